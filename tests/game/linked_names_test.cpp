// The names the compiled game resolves once: struct members read and written
// through the ids their names resolved to at link, which must find what the
// struct builtins find by name, and builtins called by name through the row
// their call site keeps until the function tables change.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/vsl.h"
#include "runner/core/script/code_function.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_object.h"
#include "runner/world/instances/instance.h"
#include "tests/game/game_fixture.h"
#include "tests/support/runtime_test_support.h"

namespace game_test {
namespace {

using test_support::RaisedMessage;

class LinkedNamesTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StandIns({"randomize", "sprite_get_width", "sprite_get_height", "draw_set_halign",
              "draw_set_valign"});
    StandInRows({kRow_obj_init_Create_0});
    ASSERT_TRUE(Start(BoardWorld(false)) && Game() != nullptr) << output.text;
  }

  // What a read gives, as text: the value's kind and number, or the error.
  static std::string Outcome(const std::function<void(RValue*)>& read) {
    std::string seen;
    const std::string error = RaisedMessage([&] {
      ValueGuard v;
      read(&v.value);
      seen = std::to_string(RValue_Kind(&v.value)) + ":" +
             (vsl::IsUndefined(v.value) ? "undefined" : std::to_string(RValue_ToReal(&v.value)));
    });
    return error.empty() ? seen : "error: " + error;
  }
};

TEST_F(LinkedNamesTest, MembersReadAsTheStructBuiltinsFindThemByName) {
  ValueGuard cell, summits, plain, derived, playing, instance_id, nothing;
  cell.value = Cell(0, 0);
  vsl::StructGet(Game(), Game(), cell.value, "summits", &summits.value);
  JS_NewPlainObject(&plain.value);
  // A struct whose prototype is the cell: members found there.
  JS_NewPlainObject(&derived.value);
  derived.value.obj->SetPrototype(cell.value.obj);
  RValue_SetObject(&playing.value, JS_SelfObject(Game()));
  instance_id.value = vsl::Real(Game()->id);
  struct Case {
    const char* what;
    const RValue* target;
    vsl::Member member;
  } cases[] = {
      {"a cell's own member", &cell.value, kVar_mined},
      {"a member named as a builtin variable", &cell.value, kNamed_x},
      {"a nested struct's member", &summits.value, kVar_y_top},
      {"a member the struct lacks", &plain.value, kVar_uncovered},
      {"a member of the prototype", &derived.value, kVar_grid_x},
      {"an instance's member", &playing.value, kVar_lives_left},
      {"an instance's builtin variable", &playing.value, kNamed_x},
      {"an instance by its id", &instance_id.value, kVar_lives_left},
      {"no target", &nothing.value, kVar_mined},
  };
  for (const Case& c : cases) {
    const std::string by_name = Outcome([&](RValue* out) {
      vsl::StructGet(Game(), Game(), *c.target, vsl::NameOf(c.member), out);
    });
    const std::string linked =
        Outcome([&](RValue* out) { vsl::StructGet(Game(), Game(), *c.target, c.member, out); });
    EXPECT_EQ(linked, by_name) << c.what;
  }
  // A member the struct gains later is read from then on.
  vsl::StructSet(Game(), Game(), plain.value, "uncovered", vsl::Real(7));
  ValueGuard gained;
  vsl::StructGet(Game(), Game(), plain.value, kVar_uncovered, &gained.value);
  EXPECT_EQ(RValue_ToReal(&gained.value), 7);
}

TEST_F(LinkedNamesTest, MembersWrittenAreWhatTheBuiltinsReadByName) {
  ValueGuard plain, cell;
  JS_NewPlainObject(&plain.value);
  cell.value = Cell(1, 2);
  vsl::StructSet(Game(), Game(), plain.value, kVar_flagged, vsl::Real(1));
  vsl::StructSet(Game(), Game(), plain.value, kNamed_x, vsl::Real(12));
  const double count = Member(cell.value, "mined_neighbors");
  vsl::StructIncrement(Game(), Game(), cell.value, kVar_mined_neighbors);
  vsl::StructIncrement(Game(), Game(), cell.value, kVar_mined_neighbors);
  EXPECT_EQ(Member(plain.value, "flagged"), 1);
  EXPECT_EQ(Member(plain.value, "x"), 12);
  EXPECT_EQ(Member(cell.value, "mined_neighbors"), count + 2);
  // With no object, the builtin's own error, as by name.
  ValueGuard none;
  const RValue one = vsl::Real(1);
  EXPECT_EQ(RaisedMessage([&] { vsl::StructSet(Game(), Game(), none.value, kVar_flagged, one); }),
            RaisedMessage([&] { vsl::StructSet(Game(), Game(), none.value, "flagged", one); }));
}

double g_probe_answer = 0;

void Probe(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&result, g_probe_answer);
}

TEST_F(LinkedNamesTest, ANamedBuiltinIsLookedUpAgainOnlyWhenTheTablesChange) {
  vsl::NamedBuiltin probe{"linked_names_probe"};
  auto call = [&] {
    ValueGuard result;
    vsl::CallNamed(probe, Game(), Game(), result.value, {});
    return RValue_ToReal(&result.value);
  };
  // Unknown, it is the same error on every call.
  for (int32_t k = 0; k < 2; ++k) {
    EXPECT_EQ(RaisedMessage(call), "linked_names_probe is not a builtin function") << k;
  }
  // Registered later, it is found at the next call and kept.
  Code_Function_Register("linked_names_probe", Probe, 0, true);
  g_probe_answer = 3;
  EXPECT_EQ(call(), 3);
  const int32_t row = probe.row;
  EXPECT_EQ(probe.epoch, Code_Function_NamesEpoch());
  // A stand-in put in its row is called through the kept row.
  Code_Function_Replace("linked_names_probe",
                        [](RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
                          RValue_SetReal(&result, -1);
                        });
  EXPECT_EQ(call(), -1);
  EXPECT_EQ(probe.row, row);
}

}  // namespace
}  // namespace game_test
