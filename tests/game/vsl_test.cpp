// The compiled game's value helpers against the general operations they
// shorten for some values.
#include <gtest/gtest.h>

#include "game/vsl.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/value_compare.h"

namespace {

// A case label matches as the value compared with a text of the label
// does; a text value is compared without that text being made.
TEST(VslCaseEquals, MatchesAsTheComparisonWithTheLabelsText) {
  vsl::Text easy("easy"), empty(""), accented("\xC3\xA9t\xC3\xA9"), upper("Easy");
  vsl::Text number_text("2");
  RValue missing;  // a text value without its record
  missing.str = nullptr;
  missing.flags = 0;
  missing.kind = KIND_STRING;
  RefCountedString blank{nullptr, 1, 0};  // a record without its text
  RValue emptied = missing;
  emptied.str = &blank;
  const RValue two = vsl::Real(2), nothing = vsl::Undefined();
  const struct {
    const RValue* value;
    const char* label;
    bool equal;
  } cases[] = {{&easy.value, "easy", true},
               {&easy.value, "eas", false},
               {&easy.value, "easy!", false},
               {&upper.value, "easy", false},
               {&empty.value, "", true},
               {&empty.value, "easy", false},
               {&accented.value, "\xC3\xA9t\xC3\xA9", true},
               {&accented.value, "\xC3\xA9t", false},
               {&missing, "", true},
               {&missing, "easy", false},
               {&emptied, "", true},
               {&emptied, "easy", false},
               {&number_text.value, "2", true},
               {&two, "2", true},
               {&two, "easy", false},
               {&nothing, "easy", false}};
  for (const auto& c : cases) {
    vsl::Text label(c.label);
    EXPECT_EQ(RValue_Compare(c.value, &label.value, g_MathEpsilon, false) == 0, c.equal) << c.label;
    EXPECT_EQ(vsl::CaseEquals(*c.value, c.label), c.equal) << c.label;
  }
}

}  // namespace
