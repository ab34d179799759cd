// The cipher text: RC4 with the key bytes read at 1-based, clamped
// positions, in Base64; the round trip through jsons_decrypt, its key and
// decipher arguments, and the failures with no buffer left behind.
#include <string>
#include <vector>

#include "game/jsons/jsons_functions.h"
#include "runner/base/base64.h"
#include "runner/core/script/method.h"
#include "tests/game/jsons/jsons_test_support.h"

namespace jsons_test {
namespace {

using JsonsCipherTest = JsonsTest;

// An independent keystream: `clamped` reads key byte max(i mod L, 1) counted
// from 1, as the file format has it; otherwise key[i mod L].
std::vector<uint8_t> Rc4(const std::string& key, const std::string& text, bool clamped) {
  uint8_t s[256];
  for (int i = 0; i < 256; ++i) s[i] = uint8_t(i);
  const size_t l = key.size();
  // The key schedule, with the key byte index chosen per the clamped flag.
  for (int i = 0, j = 0; i < 256; ++i) {
    // Example with a key of length 3: i = 0, 1, 2, 3 read the bytes at 0, 0, 1, 0. The last byte
    // is never read. With length 2 only the first byte is ever read.
    const size_t k = clamped ? std::max<size_t>(i % l, 1) - 1 : i % l;
    j = (j + s[i] + uint8_t(key[k])) % 256;
    std::swap(s[i], s[j]);
  }
  std::vector<uint8_t> out;
  // Each text byte is XORed with the next keystream byte, so the output is exactly as long as the
  // text.
  for (size_t n = 0, i = 0, j = 0; n < text.size(); ++n) {
    i = (i + 1) % 256;
    j = (j + s[i]) % 256;
    std::swap(s[i], s[j]);
    out.push_back(uint8_t(text[n]) ^ s[(s[i] + s[j]) % 256]);
  }
  return out;
}

std::string Base64(const std::vector<uint8_t>& bytes) {
  // Base64 takes 4 characters for each started group of 3 bytes, and n * 4 / 3 + 4 leaves room for
  // them. For example, 9 bytes need 12 characters and get 16 slots.
  std::string out(bytes.size() * 4 / 3 + 4, '\0');
  Base64_Encode(bytes.data(), int32_t(bytes.size()), out.data());
  // Going through c_str() cuts the string at the first zero byte, which drops the slots the
  // encoder left unused.
  return out.c_str();
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  char digits[3];
  for (uint8_t b : bytes) {
    // %02x writes two lowercase digits, and the third slot holds snprintf's terminator.
    std::snprintf(digits, sizeof digits, "%02x", b);
    out += digits;
  }
  return out;
}

TEST(JsonsCipherOracleTest, TextbookScheduleGivesThePublishedVector) {
  // Checks the unclamped schedule against a fixed expected keystream result, so that the oracle's
  // cipher core is known to be right before its clamped form is trusted.
  EXPECT_EQ(Hex(Rc4("Key", "Plaintext", false)), "bbf316e8d940af0ad3");
}

std::string Encrypt(JsonsTest& t, const std::string& text, const std::string& key) {
  // Copies the cipher out as text and frees the returned value.
  RValue cipher = t.Call(Jsons_Encrypt, {Str(text.c_str()), Str(key.c_str())});
  std::string out = TextOf(cipher);
  RValue_Free(&cipher);
  return out;
}

TEST_F(JsonsCipherTest, CipherTextMatchesTheClampedKeySchedule) {
  // Pins one exact cipher beside the comparisons with the oracle.
  EXPECT_EQ(Encrypt(*this, "null", "plumQuartzVelvetBox"), "9Ewq8w==");
  const std::string texts[] = {"{\"easy\":12}", "h\xC3\xA9llo \xE2\x82\xAC", "a", "ab", "abc"};
  const std::string keys[] = {"k", "ke", "key", "plumQuartzVelvetBox", "\xC3\xA9"};
  for (const std::string& text : texts) {
    for (const std::string& key : keys) {
      SCOPED_TRACE(text + " / " + key);
      const std::string cipher = Encrypt(*this, text, key);
      EXPECT_EQ(cipher, Base64(Rc4(key, text, true)));
      // For example, the 11-byte text {"easy":12} gives 4 * ((11 + 2) / 3) = 16 characters.
      EXPECT_EQ(cipher.size(), 4 * ((text.size() + 2) / 3));
    }
  }
  // Empty text gives empty cipher text rather than an error.
  EXPECT_EQ(Encrypt(*this, "", "k"), "");
}

TEST_F(JsonsCipherTest, KeyRules) {
  const std::string text = "{\"norm\": 3}";
  EXPECT_EQ(Encrypt(*this, text, "q"), Encrypt(*this, text, "qz"));  // two bytes: the first only
  EXPECT_EQ(Encrypt(*this, text, "abc"), Encrypt(*this, text, "abd"));  // the last never counts
  // Changing the first byte does change the cipher, because the schedule reads it most often.
  EXPECT_NE(Encrypt(*this, text, "abc"), Encrypt(*this, text, "bbc"));
  RValue with_number = Call(Jsons_Encrypt, {Str(text.c_str()), Num(7)});
  EXPECT_EQ(TextOf(with_number), Encrypt(*this, text, "7"));  // keys go through `string`
  RValue_Free(&with_number);

  // An empty key throws, because the key length is the modulus in the schedule.
  RValue thrown = Throws(Jsons_Encrypt, {Str(text.c_str()), Str("")});
  EXPECT_EQ(ErrorMessage(thrown), "unable to mod by 0");
  RValue_Free(&thrown);
  // Decrypting an empty cipher throws a buffer index error instead of returning empty text.
  thrown = Throws(Jsons_Decrypt, {Str(""), Str("k")});
  EXPECT_EQ(ErrorMessage(thrown), "Illegal Buffer Index -1");
  RValue_Free(&thrown);
}

TEST_F(JsonsCipherTest, DecryptGivesTheTextBackForMultibyteTextsAndKeysOfEachLength) {
  const std::string texts[] = {"\"h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x90\x9D\"",
                               "{\"hard\": 61, \"name\": \"\xE6\x97\xA5\xE6\x9C\xAC\"}"};
  const std::string keys[] = {"k", "\xC3\xA9", "\xE2\x82\xAC", "plumQuartzVelvetBox"};
  for (const std::string& text : texts) {
    for (const std::string& key : keys) {
      SCOPED_TRACE(text + " / " + key);
      const std::string cipher = Encrypt(*this, text, key);
      // Decrypt returns the raw text, while DecryptEntry also parses it. Its value must therefore
      // print, through AppendedText, the same as the plain text decoded directly.
      RValue plain = Call(Jsons_Decrypt, {Str(cipher.c_str()), Str(key.c_str())});
      EXPECT_EQ(TextOf(plain), text);
      RValue_Free(&plain);
      RValue value = Call(Jsons_DecryptEntry, {Str(cipher.c_str()), Str(key.c_str())});
      RValue expected = Call(Jsons_Decode, {Str(text.c_str())});
      EXPECT_EQ(AppendedText(value), AppendedText(expected));
      RValue_Free(&value);
      RValue_Free(&expected);
    }
  }
}

TEST_F(JsonsCipherTest, DecryptArguments) {
  const std::string cipher = Encrypt(*this, "[1, 2]", "plumQuartzVelvetBox");
  // With only the cipher given, the default key must yield the same keystream as the key used
  // here, because the array comes back intact.
  RValue by_default = Call(Jsons_DecryptEntry, {Str(cipher.c_str())});
  EXPECT_EQ(AppendedText(by_default), "[ 1,2 ]");
  RValue_Free(&by_default);
  // undefined is a key too: the text "undefined".
  const std::string under_undefined = Encrypt(*this, "[3]", "undefined");
  RValue with_undefined = Call(Jsons_DecryptSafeEntry, {Str(under_undefined.c_str()), Undefined()});
  EXPECT_EQ(AppendedText(with_undefined), "[ 3 ]");
  RValue_Free(&with_undefined);

  // Zero and four arguments both fall outside the range 1 to 3, and both throw the same message
  // with the count filled in.
  for (int32_t count : {0, 4}) {
    std::vector<RValue> args;
    for (int32_t i = 0; i < count; ++i) args.push_back(Str(cipher.c_str()));
    RValue thrown;
    if (count == 0) thrown = Throws(Jsons_DecryptEntry, {});
    if (count == 4) thrown = Throws(Jsons_DecryptEntry, {args[0], args[1], args[2], args[3]});
    EXPECT_EQ(ErrorMessage(thrown), "Expected 1-3 arguments, got " + std::to_string(count) + ".");
    RValue_Free(&thrown);
  }
}

// Written by the decipher callback and reset by the test before use. The kind stays KIND_UNSET
// when no key argument arrives.
int g_decipher_calls = 0;
uint32_t g_decipher_key_kind = 0;

// A decipher function of the caller's: it gets the key as passed.
RValue& Decipher(CInstance*, CInstance*, RValue& result, int32_t argc, RValue** args) {
  ++g_decipher_calls;
  g_decipher_key_kind = argc > 1 ? RValue_Kind(args[1]) : KIND_UNSET;
  RValue_SetString(&result, "{\"k\": 5}");
  return result;
}

TEST_F(JsonsCipherTest, AMethodGivenAsDecipherReceivesTheKeyUnconverted) {
  g_decipher_calls = 0;
  // Set to undefined first, then made into a method over Decipher with no bound self.
  RValue method;
  RValue_SetUndefined(&method);
  RValue_SetMethod(&method, Decipher, nullptr);
  // The callback answers fixed JSON whatever the cipher text is. The numeric key 42 must reach it
  // as a number, not converted to text.
  RValue value = Call(Jsons_DecryptSafeEntry, {Str("ignored"), Num(42), method});
  EXPECT_EQ(g_decipher_calls, 1);
  EXPECT_EQ(g_decipher_key_kind, uint32_t(KIND_NUMBER));
  EXPECT_STREQ(value.obj->class_name, "vsl_Script_JsonStruct");
  RValue_Free(&method);
}

}  // namespace
}  // namespace jsons_test
