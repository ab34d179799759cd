// The decoder's functions called directly, as they call one another: with
// no entry point around them every character goes through the string
// builtins. A runtime error inside the string decoder leaves no buffer.
#include "game/jsons/jsons_functions.h"
#include "game/jsons/jsons_ids.h"
#include "runner/core/foundation/kk_object.h"
#include "tests/game/jsons/jsons_test_support.h"

namespace jsons_test {
namespace {

using JsonsSeekTest = JsonsTest;

// Each case writes str and pos straight into a fresh state struct and runs Jsons_DecodeSeek on it.
// pos ends on the 1-based character index of what it returns. Characters are counted, not bytes.
// From pos 0, "   7" returns "7" and leaves pos 4. Five blanks, two of them multibyte, put "x" at
// 6. From pos 5 or 6 in "abcde" nothing is left, so it returns "" and pos still moves one further.
TEST_F(JsonsSeekTest, SeekLeavesPosOnTheCharacterItReturnsOrPastTheEnd) {
  struct Case {
    const char* text;
    double pos;
    const char* found;
    double pos_after;
  } cases[] = {
      {"   7", 0, "7", 4},
      {"\t\n\r\xC2\xA0\xE3\x80\x80x", 0, "x", 6},
      {"abcde", 5, "", 6},
      {"abcde", 6, "", 7},
      {"a \xC3\xA9", 1, "\xC3\xA9", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RValue state;
    RValue_SetUndefined(&state);
    RValue_SetNewObject(&state);
    RValue text = Str(c.text);
    RValue pos = Num(c.pos);
    // The members go into the struct before the call because seek reads and advances the struct's
    // own pos.
    RValue_Copy(state.obj->GetMemberSlotForWrite(jsons_id::kStr), &text);
    RValue_Copy(state.obj->GetMemberSlotForWrite(jsons_id::kPos), &pos);
    RValue found = Call(Jsons_DecodeSeek, {state});
    EXPECT_EQ(TextOf(found), c.found);
    // pos is read back from the struct, since that is where the seek leaves its result.
    EXPECT_EQ(RValue_ToReal(state.obj->GetMemberSlot(jsons_id::kPos)), c.pos_after);
    RValue_Free(&found);
    RValue_Free(&text);
  }
}

// Jsons_IsWhitespace answers 1 or 0 as a real. The empty string is not blank. Of the four
// multibyte characters, the first two count and the last two do not.
TEST_F(JsonsSeekTest, WhitespaceSet) {
  struct Case {
    const char* ch;
    double blank;
  } cases[] = {
      {"", 0},         {" ", 1},         {"\v", 1},           {"\xC2\x85", 1},
      {"\xE2\x80\xA8", 1}, {"\xE2\x80\x8B", 0}, {"\xEF\xBB\xBF", 0}, {"x", 0},
  };
  for (const Case& c : cases) {
    RValue blank = Call(Jsons_IsWhitespace, {Str(c.ch)});
    EXPECT_EQ(blank.real, c.blank) << c.ch;
  }
}

// A string pos makes the decoder's first pos + 1 throw after it has made its work buffer. The test
// checks the runtime error's message and that the buffer was still released on that path.
TEST_F(JsonsSeekTest, ARuntimeErrorInTheStringDecoderLeavesNoBuffer) {
  RValue state;
  RValue_SetUndefined(&state);
  RValue_SetNewObject(&state);
  RValue text = Str("\"abc\"");
  RValue pos = Str("x");  // `pos` + 1 fails once the work buffer exists
  RValue_Copy(state.obj->GetMemberSlotForWrite(jsons_id::kStr), &text);
  RValue_Copy(state.obj->GetMemberSlotForWrite(jsons_id::kPos), &pos);
  // The thrown struct belongs to the test and is freed below.
  RValue thrown = Throws(Jsons_DecodeString, {state});
  EXPECT_EQ(ErrorMessage(thrown), "unable to add a number to string");
  EXPECT_EQ(LiveBuffers(), 0);
  RValue_Free(&thrown);
  RValue_Free(&text);
  RValue_Free(&pos);
}

}  // namespace
}  // namespace jsons_test
