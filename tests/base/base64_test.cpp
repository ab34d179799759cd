#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "runner/base/base64.h"

namespace {

struct Vector {
  std::string plain;
  const char* encoded;
};

const Vector kVectors[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
    {"Man", "TWFu"},
    {"M", "TQ=="},
    {"\xFB\xFF\xBF", "+/+/"},
};

}  // namespace

TEST(Base64, StandardVectorsBothWays) {
  for (const Vector& v : kVectors) {
    char encoded[16];
    Base64_Encode(v.plain.data(), int32_t(v.plain.size()), encoded);
    EXPECT_STREQ(encoded, v.encoded);

    int32_t size = Base64_DecodedSize(v.encoded);
    EXPECT_EQ(size, int32_t(v.plain.size())) << v.encoded;
    char decoded[16];
    std::memset(decoded, '#', sizeof decoded);
    Base64_Decode(v.encoded, size, decoded, false);
    EXPECT_EQ(std::string(decoded, size + 1), v.plain + '#') << v.encoded;
  }
}

TEST(Base64, DecodedSize) {
  EXPECT_EQ(Base64_DecodedSize("TWE="), 2);
  EXPECT_EQ(Base64_DecodedSize("TWFuTQ"), 4);  // unpadded last group
  EXPECT_EQ(Base64_DecodedSize("TWFuT"), 3);   // a lone character carries no byte
  EXPECT_EQ(Base64_DecodedSize(nullptr), 0);
}

// Each output is an exact-size heap block, so a write past its end is caught
// by the address sanitizer; bytes never written keep the filler "#".
TEST(Base64, DecodeStaysInsideOutput) {
  struct Case {
    const char* text;
    int32_t size;
    bool terminate;
    std::string expected;
  };
  const Case cases[] = {
      {"TWFu", 5, true, std::string("Man\0#", 5)},
      {"TWFu", 4, true, "Man#"},  // the last position is kept back
      {"TWFu", 3, true, "Ma#"},
      {"TWFu", 3, false, "Man"},
      {"TWFu", 2, false, "Ma"},
      {"TWFu", 1, true, "#"},
      {"TWFu", 0, true, ""},
      {"TWFu", 0, false, ""},
      {"TW!Fu", 4, true, std::string("M\0##", 4)},  // decoding stops at a stranger
      {"TQ==TWFu", 4, true, std::string("M\0##", 4)},
      {"Zm9vYmFy", 8, true, std::string("foobar\0#", 8)},
      {"Zm9vYmFy", 6, true, "fooba#"},
      {nullptr, 2, true, std::string("\0#", 2)},  // a missing text reads as empty
  };
  for (const Case& c : cases) {
    auto* out = static_cast<char*>(std::malloc(size_t(c.size)));
    std::memset(out, '#', size_t(c.size));
    Base64_Decode(c.text, c.size, out, c.terminate);
    EXPECT_EQ(std::string(out, size_t(c.size)), c.expected) << (c.text ? c.text : "(null)") << " size " << c.size;
    std::free(out);
  }
}
