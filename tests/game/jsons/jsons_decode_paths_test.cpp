// The decoder reads the text of an entry point in place and any other text
// through the string builtins: both roads give the same values and the same
// parse errors at the same character positions.
#include <string>

#include "game/jsons/jsons_functions.h"
#include "game/jsons/jsons_ids.h"
#include "runner/foundation/kk_object.h"
#include "tests/game/jsons/jsons_test_support.h"

namespace jsons_test {
namespace {

class JsonsDecodePathsTest : public JsonsTest {
 protected:
  // (Call and Throws take the arguments' references.)
  // The value decoded with the parse state made here, on the first
  // character: the text is no entry point's.
  RValue Direct(const char* text, bool ordered, bool expect_throw) {
    RValue state;
    RValue_SetUndefined(&state);
    RValue_SetNewObject(&state);
    RValue str = Str(text);
    RValue first = Num(1);
    RValue_Copy(state.obj->GetMemberSlotForWrite(jsons_id::kStr), &str);
    RValue_Copy(state.obj->GetMemberSlotForWrite(jsons_id::kPos), &first);
    RValue flag;
    RValue_SetBool(&flag, ordered);
    RValue result = expect_throw ? Throws(Jsons_DecodeSubcontent, {state, flag})
                                 : Call(Jsons_DecodeSubcontent, {state, flag});
    RValue_Free(&str);
    return result;
  }

  std::string Encoded(const RValue& value) {
    RValue copy;
    RValue_SetUndefined(&copy);
    RValue_Copy(&copy, &value);
    RValue text = Call(Jsons_Encode, {copy});
    std::string out = TextOf(text);
    RValue_Free(&text);
    return out;
  }
};

// Texts starting on their value (the direct road starts there), with
// non-ASCII characters in strings, around numbers and as whitespace.
const char* const kValues[] = {
    "[1, 2.5e3,-0.25 ,+7\xC2\xA0,\"\xC3\xA9t\xC3\xA9\"]",
    "{\"a\":{\"b\":[true,false,null]},\"\xE2\x82\xAC\" : \"x\\u20ACy\\n\\\"\"}",
    "\"\\u0041\\u00e9\\t\\/\\\\\"",
    "[\xE3\x80\x80" "1\xE2\x80\xA8,\t{} ,[ ] ]",
    "123\xE3\x80\x80",
};

const char* const kErrors[] = {
    "[\"\xC3\xA9\", x]", "[1 2]",     "{\"a\" 1}",  "\"\\x\"",   "\"\\u12G4\"",
    "\"\\u0041",         "\"ab\xC3\xA9", "1.5x",     "1e\xC3\xA9", "[2.]",
    "tRue",              "[nil]",     "{\"a\":1 \"b\"}",
};

TEST_F(JsonsDecodePathsTest, InPlaceAndBuiltinReadsAgree) {
  for (const bool ordered : {false, true}) {
    CompiledScriptFunction entry = ordered ? Jsons_DecodeSafe : Jsons_Decode;
    for (const char* text : kValues) {
      SCOPED_TRACE(text);
      RValue in_place = Call(entry, {Str(text)});
      RValue direct = Direct(text, ordered, false);
      EXPECT_EQ(Encoded(in_place), Encoded(direct));
      RValue_Free(&in_place);
      RValue_Free(&direct);
    }
    for (const char* text : kErrors) {
      SCOPED_TRACE(text);
      RValue in_place = Throws(entry, {Str(text)});
      RValue direct = Direct(text, ordered, true);
      EXPECT_EQ(Description(in_place), Description(direct));
      EXPECT_EQ(Position(in_place), Position(direct));
      RValue_Free(&in_place);
      RValue_Free(&direct);
      EXPECT_EQ(LiveBuffers(), 0);
    }
  }
}

}  // namespace
}  // namespace jsons_test
