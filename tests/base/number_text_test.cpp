/*
 * Tests the conversions between doubles and text: shortest round-trip decimal text, text with a
 * given number of significant digits, the byte limit the decimal formatter must respect, integer
 * and fraction digits in other radixes, radix digit classification, the JavaScript whitespace
 * lookup with its range table, and the non-finite check. Each test runs a table of cases through
 * one function. The decimal tests all go through ToText, which also checks for writes past the
 * allowed size.
 */
#include "runner/base/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "runner/base/unicode_space.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// A filler byte that none of the expected texts contain, so any write past the allowed size shows
// up as a changed byte.
constexpr char kSentinel = 0x7F;

// Formats into a buffer of exactly size bytes followed by sentinels, checks
// that nothing past size was touched and that the result ends the text.
// Returns "<null>" for a null result.
std::string ToText(double x, int n, int size = 256) {
  // The 16 extra bytes past size catch overruns of up to 16 bytes.
  std::string buffer(size + 16, kSentinel);
  // The return points at the terminating NUL, or is null when the text does not fit in size bytes.
  char* end = Number_ToShortestText(buffer.data(), x, n, size);
  for (int i = size; i < size + 16; ++i) EXPECT_EQ(buffer[i], kSentinel) << "wrote past size for " << x;
  if (end == nullptr) return "<null>";
  EXPECT_EQ(*end, '\0');
  // Makes sure the returned end is the first NUL, so no earlier NUL cuts the text short.
  EXPECT_EQ(static_cast<size_t>(end - buffer.data()), std::strlen(buffer.data()));
  return buffer.data();
}

}  // namespace

// With n = 0 the formatter picks the shortest digits that read back as the same double. The cases
// pin the switch to exponent form: 1e21 uses an exponent while 1.5e21 is written out in 22 digits
// and 1.5e22 again uses an exponent. On the small side 0.000001 stays plain and 1e-7 does not.
TEST(NumberText, ShortestDigits) {
  struct Case {
    double x;
    const char* text;
  };
  const Case cases[] = {
      {0.1, "0.1"},
      {1.0 / 3, "0.3333333333333333"},
      {123.456, "123.456"},
      {-2.5, "-2.5"},
      {100, "100"},
      {1e21, "1e+21"},
      {1.5e21, "1500000000000000000000"},
      {1e20, "100000000000000000000"},
      {1.5e22, "1.5e+22"},
      {123456789012345680000.0, "123456789012345680000"},
      {9007199254740992.0, "9007199254740992"},
      {1e-7, "1e-7"},
      {-1.5e-7, "-1.5e-7"},
      {0.000001, "0.000001"},
      {0.0000012345, "0.0000012345"},
      {1e-300, "1e-300"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {0.0, "0"},
      {-0.0, "-0"},
      {kNaN, "NaN"},
      {kInf, "Infinity"},
      {-kInf, "-Infinity"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToText(c.x, 0), c.text) << c.x;
}

// With n > 0 the value is rounded to n significant digits of its exact binary value, and trailing
// zeros are then removed. So 2.5 at n = 5 gives "2.5", and 0.1 at n = 25 shows the digits actually
// stored. A tie goes to the even digit: 9.5 at n = 1 gives 10 and 0.125 at n = 2 gives 0.12.
TEST(NumberText, SignificantDigitsDropTrailingZeros) {
  struct Case {
    double x;
    int n;
    const char* text;
  };
  const Case cases[] = {
      {1.0 / 3, 3, "0.333"},
      {2.5, 5, "2.5"},
      {123456, 2, "120000"},
      {0.000123456, 3, "0.000123"},
      {1e21, 1, "1e+21"},
      {2.5, 1, "2"},  // exact ties round to even
      {3.5, 1, "4"},
      {0.125, 2, "0.12"},
      {0.1, 25, "0.1000000000000000055511151"},
      {-9.5, 1, "-10"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToText(c.x, c.n), c.text) << c.x << " n=" << c.n;
}

TEST(NumberText, BufferSizes) {
  struct Case {
    double x;
    int n;
    int size;
    const char* text;
  };
  // Any size below n + 10 is refused before the value is looked at, so n = 5 needs at least 15
  // bytes. Above that, the text still needs room for its NUL: "-Infinity" is 9 characters and fits
  // in 10, and the 21 digits of 1e20 need 22 bytes.
  const Case cases[] = {
      {1, 0, 9, "<null>"},           // below n + 10, whatever the value
      {kNaN, 0, 9, "<null>"},
      {0.0, 0, 9, "<null>"},
      {-kInf, 0, 10, "-Infinity"},
      {1, 5, 14, "<null>"},
      {1, 5, 15, "1"},
      {0.1, -5, 10, "0.1"},          // negative n counts as 0
      {1.0 / 3, 0, 21, "<null>"},    // 16 digits need 22 bytes
      {1.0 / 3, 0, 22, "0.3333333333333333"},
      {1e20, 0, 21, "<null>"},       // the text itself does not fit
      {1e20, 0, 22, "100000000000000000000"},
      {-1.2345e-300, 0, 12, "<null>"},
      {-1.2345e-300, 0, 13, "-1.2345e-300"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToText(c.x, c.n, c.size), c.text) << c.x << " size=" << c.size;
}

// The fixed seed makes the run reproducible. Random bit patterns cover negatives, subnormals and
// huge exponents. Non-finite patterns are skipped because a NaN's payload bits cannot survive its
// text.
TEST(NumberText, RandomDoublesRoundTrip) {
  std::mt19937_64 bits(20240611);
  for (int i = 0; i < 20000; ++i) {
    uint64_t pattern = bits();
    double x;
    std::memcpy(&x, &pattern, sizeof x);
    if (!std::isfinite(x)) continue;
    std::string text = ToText(x, 0);
    double back = std::strtod(text.c_str(), nullptr);
    uint64_t back_bits;
    std::memcpy(&back_bits, &back, sizeof back);
    // Compares bits, not values, so a zero that reads back with the wrong sign also fails.
    ASSERT_EQ(back_bits, pattern) << text;
  }
}

TEST(NumberText, IntegerToRadix) {
  struct Case {
    double x;
    int radix;
    std::string text;
  };
  const Case cases[] = {
      {255, 16, "ff"},
      {0, 10, "0"},
      {35, 36, "z"},
      {123456789, 10, "123456789"},
      {9007199254740992.0, 2, "1" + std::string(53, '0')},
      {std::numeric_limits<double>::max(), 2, std::string(53, '1') + std::string(971, '0')},
      // Inputs the callers should have handled stay safe.
      {-5, 10, "0"},
      {std::numeric_limits<double>::infinity(), 10, "0"},
      {std::numeric_limits<double>::quiet_NaN(), 16, "0"},
  };
  // Holds the longest expected text: the largest double in radix 2 is 53 ones and 971 zeros, 1024
  // digits, plus the NUL.
  char out[1025];
  for (const Case& c : cases) {
    Number_IntegerToRadix(c.x, out, c.radix);
    EXPECT_EQ(out, c.text) << c.x << " radix " << c.radix;
  }
}

TEST(NumberText, FractionToRadixStopsAtTheBufferSize) {
  struct Case {
    double x;
    int radix;
    int size;
    const char* text;
  };
  // Here size counts the NUL too: size 8 leaves room for seven digits of the endless radix-3
  // expansion of 0.5, and size 1 leaves room for the NUL alone.
  const Case cases[] = {
      {0.5, 2, 64, "1"},
      {0.75, 16, 64, "c"},
      {0.0, 10, 64, ""},
      {0.5, 3, 8, "1111111"},  // never ends by itself
      {0.5, 3, 1, ""},
  };
  for (const Case& c : cases) {
    std::string out(c.size + 16, kSentinel);
    Number_FractionToRadix(c.x, out.data(), c.radix, c.size);
    EXPECT_STREQ(out.c_str(), c.text) << c.x << " radix " << c.radix;
    EXPECT_EQ(out.substr(c.size), std::string(16, kSentinel));
  }
}

TEST(NumberText, RadixDigits) {
  struct Case {
    int c;
    int radix;
    int value;
  };
  // Letters count in either case, and a digit must be below the radix, so '2' fails in radix 2 and
  // 'g' fails in radix 16.
  const Case cases[] = {
      {'0', 10, 0}, {'9', 10, 9}, {'a', 16, 10}, {'F', 16, 15}, {'g', 16, -1}, {'z', 36, 35},
      {'Z', 36, 35}, {'2', 2, -1}, {'.', 10, -1}, {' ', 36, -1}, {0, 36, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RadixDigitValue(c.c, c.radix), c.value) << static_cast<char>(c.c) << " radix " << c.radix;
    EXPECT_EQ(IsRadixDigit(c.c, c.radix), c.value >= 0);
  }
}

TEST(NumberText, WhiteSpace) {
  const uint32_t spaces[] = {0x09, 0x0D, 0x20, 0xA0, 0xAD, 0x0903, 0x1680, 0x2000, 0x200A,
                             0x2028, 0x2029, 0x3000, 0xFEFF, 0xD800, 0xE000, 0x10FFFD};
  const uint32_t others[] = {0x00, 0x08, 0x0E, 0x1F, 0x41, 0x85, 0x9F, 0xA1,
                             0x05FF, 0x4E00, 0xFFFD, 0x10FFFE, 0x110000, 0xFFFFFFFF};
  // The rejected values include some past the last Unicode code point, 0x10FFFF.
  for (uint32_t c : spaces) EXPECT_TRUE(IsJSWhiteSpace(c)) << std::hex << c;
  for (uint32_t c : others) EXPECT_FALSE(IsJSWhiteSpace(c)) << std::hex << c;
}

// The lookup's binary search relies on this.
TEST(NumberText, SpaceTableIsSortedAndDisjoint) {
  ASSERT_GT(kUnicodeSpaceRangeCount, 0);
  EXPECT_GT(kUnicodeSpaceRanges[0].first, 0xA0u);
  for (int i = 0; i < kUnicodeSpaceRangeCount; ++i) {
    EXPECT_LE(kUnicodeSpaceRanges[i].first, kUnicodeSpaceRanges[i].last);
    if (i > 0) {
      // Requires a gap of at least one code point, so touching ranges such as [5,6] and [7,9] fail
      // too: each run of spaces must be a single range.
      EXPECT_GT(kUnicodeSpaceRanges[i].first, kUnicodeSpaceRanges[i - 1].last + 1);
    }
  }
}

TEST(NumberText, NonFinite) {
  const double non_finite[] = {kInf, -kInf, kNaN, -kNaN};
  const double finite[] = {0.0, -0.0, 1.0, std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::denorm_min()};
  // Both signs of infinity and of NaN count as non-finite; signed zeros, the largest double and
  // the smallest subnormal do not.
  for (double x : non_finite) EXPECT_TRUE(Double_IsNonFinite(&x)) << x;
  for (double x : finite) EXPECT_FALSE(Double_IsNonFinite(&x)) << x;
}
