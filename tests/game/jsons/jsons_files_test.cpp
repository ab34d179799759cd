// JSON text files and the best-times file "hs.sav": the whole-file read's
// line rules, the saved format byte for byte, the round trips, every
// damaged file ending in a script exception with nothing left open, and
// failed saves that leave the old file whole.
#include <string>

#include "game/jsons/jsons_functions.h"
#include "game/jsons/jsons_ids.h"
#include "game/jsons/jsons_kit.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/script/method.h"
#include "runner/io/load_save.h"
#include "tests/game/jsons/jsons_test_support.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/save_area_fixture.h"

namespace jsons_test {
namespace {

RValue Share(const RValue& value) {
  RValue copy;
  RValue_SetUndefined(&copy);
  RValue_Copy(&copy, &value);
  return copy;
}

// The game's best-times table with every difficulty at 0:59:59.
const char kBestTimes[] =
    "{\"easy\":{\"hours\":0,\"minutes\":59,\"seconds\":59},"
    "\"norm\":{\"hours\":0,\"minutes\":59,\"seconds\":59},"
    "\"hard\":{\"hours\":0,\"minutes\":59,\"seconds\":59}}";
const char kGameKey[] = "h";

class JsonsFilesTest : public JsonsTest {
 protected:
  RValue Decode(const char* text) { return Call(Jsons_Decode, {Str(text)}); }
  std::string Encode(const RValue& value) {
    RValue text = Call(Jsons_Encode, {Share(value)});
    std::string out = TextOf(text);
    RValue_Free(&text);
    return out;
  }
  double Member(const RValue& object, const char* outer, const char* inner) {
    RValue level = Builtin("variable_struct_get", {Share(object), Str(outer)});
    RValue number = Builtin("variable_struct_get", {Share(level), Str(inner)});
    const double out = RValue_ToReal(&number);
    RValue_Free(&level);
    RValue_Free(&number);
    return out;
  }
  // Every text-file slot is free: the next open gets the first one.
  bool NoFileOpen() {
    RValue slot = Builtin("file_text_open_from_string", {Str("")});
    RValue closed = Builtin("file_text_close", {Share(slot)});
    RValue_Free(&closed);
    return slot.real == 1;
  }
  // The parse exception's description or the runtime error's message.
  std::string Failure(const RValue& thrown) {
    const std::string description = Description(thrown);
    return description.front() != '<' ? description : ErrorMessage(thrown);
  }

  test_support::SaveAreaFixture files_;
};

TEST_F(JsonsFilesTest, TheWholeFileReadJoinsLinesWithLineFeeds) {
  struct Case {
    const char* content;
    const char* plain;  // what jsons_load then encodes back
  } cases[] = {
      {"{\"a\":1}", "{\"a\":1}"},
      {"[1,\r\n2]", "[1,2]"},
      {"[1,\n2]\n", "[1,2]"},
      {"\xEF\xBB\xBF[3]", "[3]"},
  };
  for (const Case& c : cases) {
    files_.WriteSave("t.json", c.content);
    RValue loaded = Call(Jsons_Load, {Str("t.json")});
    EXPECT_EQ(Encode(loaded), c.plain) << c.content;
    RValue_Free(&loaded);
  }
  files_.WriteSave("t.json", "{\"a\":1}");
  RValue safe = Call(Jsons_LoadSafe, {Str("t.json")});
  RValue kind = Builtin("instanceof", {Share(safe)});
  EXPECT_EQ(TextOf(kind), "JsonStruct");
  RValue_Free(&safe);
  RValue_Free(&kind);

  files_.WriteSave("t.json", "");
  for (CompiledScriptFunction load : {Jsons_Load, Jsons_LoadSafe}) {
    RValue thrown = Throws(load, {Str("t.json")});
    EXPECT_EQ(Description(thrown), "Unexpected end of string");
    RValue_Free(&thrown);
    RValue missing = Throws(load, {Str("missing.json")});
    EXPECT_EQ(ErrorMessage(missing), "File is not opened for reading.");
    RValue_Free(&missing);
  }
  EXPECT_TRUE(NoFileOpen());
}

TEST_F(JsonsFilesTest, SaveWritesOneLineWithoutALineEndAndKeepsTheOldFileWhenEncodingFails) {
  RValue ignored = Call(Jsons_Save, {Str("s.json")});
  EXPECT_EQ(files_.ReadSave("s.json"), "null");
  RValue value = Decode("{\"t\":\"a\\nb\",\"n\":[1,2.5]}");
  ignored = Call(Jsons_Save, {Str("s.json"), Share(value)});
  const std::string saved = *files_.ReadSave("s.json");
  EXPECT_EQ(saved.find('\n'), std::string::npos);
  RValue loaded = Call(Jsons_Load, {Str("s.json")});
  EXPECT_EQ(Encode(loaded), saved);

  RValue method;
  RValue_SetUndefined(&method);
  RValue_SetMethod(&method, Jsons_Save, nullptr);
  RValue thrown = Throws(Jsons_Save, {Str("s.json"), Share(method)});
  EXPECT_EQ(files_.ReadSave("s.json"), saved);
  EXPECT_TRUE(NoFileOpen());
  for (RValue* v : {&value, &loaded, &method, &thrown}) RValue_Free(v);
}

TEST_F(JsonsFilesTest, TheBestTimesFileIsOneBase64LineAndLoadsBackByName) {
  // Plain structs give their members in slot order: the table in the
  // order of its text, as a JsonStruct, pins the bytes.
  RValue bests = Call(Jsons_DecodeSafe, {Str(kBestTimes)});
  ASSERT_EQ(Encode(bests), kBestTimes);
  ASSERT_EQ(Encode(bests).size(), 136u);
  RValue ignored = Call(Jsons_SaveEncrypted, {Str("hs.sav"), Share(bests), Str(kGameKey)});
  const std::string file = *files_.ReadSave("hs.sav");
  EXPECT_EQ(file.size(), 184u);
  EXPECT_EQ(file.substr(182), "==");
  EXPECT_EQ(file.find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
            std::string::npos);
  // An independent RC4 and Base64 over the 136 JSON bytes.
  EXPECT_EQ(file,
            "2m/N7CSQ8muCuC4ipNnHXe6ZEnocm9iZR1B6SMQC0BCRWfc111H0uRtrPBTH0fllVJmikfIPkOmzLCn8/Dltx8HhzcwMbz35GN0Ld5L74HF6daG2L4XsfgXWlwoI6knsxq2oZJ3IMY9TKzK0KBoeov7khe1kJ4Hahn5ZXcNrpLbzbMNyrT9qlw==");

  RValue plain = Decode(kBestTimes);
  ignored = Call(Jsons_SaveEncrypted, {Str("hs.sav"), Share(plain), Str(kGameKey)});
  EXPECT_EQ(files_.ReadSave("hs.sav")->size(), 184u);
  RValue loaded = Call(Jsons_LoadEncrypted, {Str("hs.sav"), Str(kGameKey)});
  for (const char* level : {"easy", "norm", "hard"}) {
    EXPECT_EQ(Member(loaded, level, "hours"), 0);
    EXPECT_EQ(Member(loaded, level, "minutes"), 59);
    EXPECT_EQ(Member(loaded, level, "seconds"), 59);
  }
  // _safe keeps the saved key order; no key on both sides is the default.
  ignored = Call(Jsons_SaveEncrypted, {Str("o.sav"), Call(Jsons_DecodeSafe, {Str("{\"b\":1,\"a\":2}")})});
  RValue safe = Call(Jsons_LoadEncryptedSafe, {Str("o.sav")});
  EXPECT_EQ(Encode(safe), "{\"b\":1,\"a\":2}");
  for (RValue* v : {&bests, &plain, &loaded, &safe}) RValue_Free(v);
  EXPECT_TRUE(NoFileOpen());
}

TEST_F(JsonsFilesTest, TheEncipheredFilesCheckTheirArgumentCounts) {
  struct Case {
    CompiledScriptFunction function;
    int32_t count;
    const char* message;
  } cases[] = {
      {Jsons_LoadEncrypted, 0, "Expected 1-3 arguments, got 0."},
      {Jsons_LoadEncryptedSafe, 4, "Expected 1-3 arguments, got 4."},
      {Jsons_SaveEncrypted, 1, "Expected 2-4 arguments, got 1."},
  };
  for (const Case& c : cases) {
    RValue thrown = c.count == 0   ? Throws(c.function, {})
                    : c.count == 1 ? Throws(c.function, {Str("x.sav")})
                                   : Throws(c.function, {Str("x.sav"), Str("k"), Undefined(),
                                                         Num(1)});
    EXPECT_EQ(ErrorMessage(thrown), c.message);
    RValue_Free(&thrown);
  }
  EXPECT_FALSE(files_.ReadSave("x.sav").has_value());
}

// A string of the text, enciphered with the game's key as hs.sav holds it.
std::string Enciphered(JsonsTest& t, const std::string& json) {
  RValue cipher = t.Call(Jsons_Encrypt, {Str(json.c_str()), Str(kGameKey)});
  std::string out = TextOf(cipher);
  RValue_Free(&cipher);
  return out;
}

TEST_F(JsonsFilesTest, EveryDamagedBestTimesFileEndsInAScriptExceptionWithNothingLeftOpen) {
  RValue bests = Decode(kBestTimes);
  const std::string good = Enciphered(*this, Encode(bests));
  RValue_Free(&bests);
  const std::string deep = Enciphered(*this, std::string(10000, '['));
  const std::string long_string = Enciphered(*this, "\"" + std::string(1 << 17, 'x'));
  // Past the runner's bound on files read whole: refused before it is read.
  const std::string too_large(size_t(LOADSAVE_TEXT_FILE_LIMIT) + 1, 'A');
  struct Case {
    const char* name;
    std::string content;
    const char* failure;
  } cases[] = {
      {"empty", "", "Illegal Buffer Index -1"},
      {"not base64", "!!!!", "Illegal Buffer Index -1"},
      {"truncated", good.substr(0, 40), "Unexpected character"},
      {"wrong key", good, nullptr},
      {"deep brackets", deep, "Nesting too deep"},
      {"unterminated 128 KB string", long_string, "Expected \""},
      {"too large", too_large, "File is not opened for reading."},
  };
  for (const Case& c : cases) {
    files_.WriteSave("hs.sav", c.content);
    if (c.failure == nullptr) {
      // The game's file read with another key.
      RValue thrown = Throws(Jsons_LoadEncrypted, {Str("hs.sav"), Str("g")});
      EXPECT_FALSE(Failure(thrown).empty()) << c.name;
      RValue_Free(&thrown);
    } else {
      RValue thrown = Throws(Jsons_LoadEncrypted, {Str("hs.sav"), Str(kGameKey)});
      EXPECT_NE(Failure(thrown).find(c.failure), std::string::npos) << c.name << ": "
                                                                   << Failure(thrown);
      RValue_Free(&thrown);
    }
    EXPECT_EQ(LiveBuffers(), 0) << c.name;
    EXPECT_TRUE(NoFileOpen()) << c.name;
  }
  RValue missing = Throws(Jsons_LoadEncrypted, {Str("none.sav"), Str(kGameKey)});
  EXPECT_EQ(ErrorMessage(missing), "File is not opened for reading.");
  RValue_Free(&missing);
}

TEST_F(JsonsFilesTest, AFailedSaveLeavesThePreviousFileByteForByte) {
  RValue bests = Decode(kBestTimes);
  RValue ignored = Call(Jsons_SaveEncrypted, {Str("hs.sav"), Share(bests), Str(kGameKey)});
  const std::string before = *files_.ReadSave("hs.sav");

  // A value that cannot be encoded.
  RValue method;
  RValue_SetUndefined(&method);
  RValue_SetMethod(&method, Jsons_Save, nullptr);
  Builtin("variable_struct_set", {Share(bests), Str("easy"), Share(method)});
  RValue thrown = Throws(Jsons_SaveEncrypted, {Str("hs.sav"), Share(bests), Str(kGameKey)});
  EXPECT_EQ(files_.ReadSave("hs.sav"), before);
  // An empty key stops the cipher.
  RValue empty_key = Throws(Jsons_SaveEncrypted, {Str("hs.sav"), Num(1), Str("")});
  EXPECT_EQ(ErrorMessage(empty_key), "unable to mod by 0");
  EXPECT_EQ(files_.ReadSave("hs.sav"), before);

  // A disk that cannot take the file (a file-size limit, which stops root
  // too, where folder permissions do not): the write-back fails, the slot
  // is closed and the old file stays.
  {
    test_support::FileSizeLimit limit(2);
    ignored = Call(Jsons_SaveEncrypted, {Str("hs.sav"), Num(2), Str(kGameKey)});
  }
  EXPECT_EQ(files_.ReadSave("hs.sav"), before);
  EXPECT_TRUE(NoFileOpen());
  for (RValue* v : {&bests, &method, &thrown, &empty_key}) RValue_Free(v);
}

}  // namespace
}  // namespace jsons_test
