/*
 * Checks the CRC-32, MD5 and SHA-1 routines against published digests, feeding input whole, byte
 * by byte and repeated, and checks how the SHA-1 context behaves once its result is taken.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runner/base/crc32.h"
#include "runner/base/md5.h"
#include "runner/base/sha1.h"

namespace {

// Lowercase hex, two digits per byte; the three-byte buffer holds both digits and the terminator.
std::string Hex(const uint8_t* bytes, int count) {
  std::string text;
  char pair[3];
  for (int i = 0; i < count; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
    text += pair;
  }
  return text;
}

std::string Sha1Hex(const SHA1Context& context) {
  uint8_t digest[20];
  // The hash is five 32-bit words read most significant byte first: byte 5, for instance, is bits
  // 16 to 23 of word 1.
  for (int i = 0; i < 20; ++i) digest[i] = uint8_t(context.hash[i / 4] >> (24 - 8 * (i % 4)));
  return Hex(digest, 20);
}

}  // namespace

TEST(Crc32, KnownRegisters) {
  Crc32_InitTable();
  EXPECT_EQ(Crc32_Buffer("abc", 3), 0xCADBBE3Du);
  // This is the standard check value for the input, complemented: the functions return the
  // register before the final inversion, so empty, null, zero and negative lengths all leave the
  // starting all-ones value.
  EXPECT_EQ(Crc32_String("123456789"), ~0xCBF43926u);
  EXPECT_EQ(Crc32_String(""), 0xFFFFFFFFu);
  EXPECT_EQ(Crc32_String(nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(Crc32_Buffer("abc", 0), 0xFFFFFFFFu);
  EXPECT_EQ(Crc32_Buffer("abc", -1), 0xFFFFFFFFu);
}

// The test suite of the MD5 standard, each fed whole and a byte at a time.
TEST(Md5, StandardSuite) {
  struct Case {
    const char* text;
    const char* digest;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    MD5Context whole;
    MD5_Init(&whole);
    MD5_Update(&whole, text.data(), uint32_t(text.size()));
    MD5_Final(&whole);
    EXPECT_EQ(Hex(whole.digest, 16), c.digest) << '"' << text << '"';

    MD5Context pieces;
    MD5_Init(&pieces);
    // One byte per call makes the context buffer partial blocks; the 80-byte case spans two
    // 64-byte blocks.
    for (char ch : text) MD5_Update(&pieces, &ch, 1);
    MD5_Final(&pieces);
    EXPECT_EQ(Hex(pieces.digest, 16), c.digest) << '"' << text << "\" byte by byte";
  }
}

// The test vectors of the SHA-1 reference, each input fed `repeat` times.
TEST(Sha1, ReferenceVectors) {
  struct Case {
    const char* text;
    int repeat;
    const char* digest;
  };
  const Case cases[] = {
      {"abc", 1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1,
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"a", 1000000, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {"0123456701234567012345670123456701234567012345670123456701234567", 10,
       "dea356a2cddd90c7a7ecedc5ebb563934f460452"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    SHA1Context context;
    SHA1_Reset(&context);
    // The million-'a' case is a million one-byte calls.
    for (int i = 0; i < c.repeat; ++i) SHA1_Input(&context, text.data(), uint32_t(text.size()));
    // SHA1_Result returns 1 when it could finish the digest.
    ASSERT_EQ(SHA1_Result(&context), 1);
    EXPECT_EQ(Sha1Hex(context), c.digest) << '"' << text << "\" x" << c.repeat;
  }
}

TEST(Sha1, InputAfterResultCorrupts) {
  SHA1Context context;
  SHA1_Reset(&context);
  SHA1_Input(&context, "abc", 3);
  ASSERT_EQ(SHA1_Result(&context), 1);
  ASSERT_EQ(SHA1_Result(&context), 1);  // finishing again changes nothing
  EXPECT_EQ(Sha1Hex(context), "a9993e364706816aba3e25717850c26c9cd0d89d");
  SHA1_Input(&context, "d", 1);
  // Input after the result marks the context bad, and the next result reports 0.
  EXPECT_EQ(SHA1_Result(&context), 0);
}
