// Number to text. The digits come from the standard library's correctly
// rounded conversion; the layout around them is the runtime's own.
#include "runner/base/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "runner/base/unicode_space.h"

namespace {

const char kDigitsLower[] = "0123456789abcdefghijklmnopqrstuvwxyz";
const char kDigitsUpper[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// No double's exact decimal expansion has more than 767 significant digits,
// so asking for more only adds zeros, which are dropped anyway.
constexpr int kMaxDigits = 800;

// Digits d1..dk of |x| (not zero, finite) with no trailing zeros, and the
// exponent e such that |x| = 0.d1d2...dk x 10^e. Returns k.
int Number_Digits(double magnitude, int n, char* digits, int* exponent) {
  char text[kMaxDigits + 16];
  std::to_chars_result r =
      n == 0 ? std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific)
             : std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific,
                             std::min(n, kMaxDigits) - 1);
  // The text is "d[.ddd]e[+-]xx".
  int k = 0;
  const char* p = text;
  for (; *p != 'e'; ++p) {
    if (*p != '.') digits[k++] = *p;
  }
  ++p;
  bool negative_exponent = *p++ == '-';
  int power = 0;
  std::from_chars(p, r.ptr, power);
  while (k > 1 && digits[k - 1] == '0') --k;
  *exponent = (negative_exponent ? -power : power) + 1;
  return k;
}

char* Number_Layout(char* buffer, int size, bool negative, const char* digits, int k, int e) {
  if (size < k + 6) return nullptr;
  bool exponential = e <= -6 || e > k + 20;
  int power = e - 1 < 0 ? 1 - e : e - 1;
  int length = negative ? 1 : 0;
  if (exponential) {
    length += (k > 1 ? k + 1 : 1) + 2 + (power >= 100 ? 3 : power >= 10 ? 2 : 1);
  } else if (e >= 1) {
    length += std::max(k, e) + (k > e ? 1 : 0);
  } else {
    length += 2 - e + k;
  }
  if (length + 1 > size) return nullptr;

  char* p = buffer;
  if (negative) *p++ = '-';
  if (exponential) {
    *p++ = digits[0];
    if (k > 1) {
      *p++ = '.';
      p = std::copy(digits + 1, digits + k, p);
    }
    *p++ = 'e';
    *p++ = e - 1 >= 0 ? '+' : '-';
    p = std::to_chars(p, buffer + size, power).ptr;
  } else if (e >= 1) {
    if (k > e) {
      p = std::copy(digits, digits + e, p);
      *p++ = '.';
      p = std::copy(digits + e, digits + k, p);
    } else {
      p = std::copy(digits, digits + k, p);
      p = std::fill_n(p, e - k, '0');
    }
  } else {
    *p++ = '0';
    *p++ = '.';
    p = std::fill_n(p, -e, '0');
    p = std::copy(digits, digits + k, p);
  }
  *p = '\0';
  return p;
}

char* Number_CopyText(char* buffer, const char* text) {
  size_t length = std::strlen(text);
  std::memcpy(buffer, text, length + 1);
  return buffer + length;
}

}  // namespace

char* Number_ToShortestText(char* buffer, double x, int n, int size) {
  if (n < 0) n = 0;
  if (size < static_cast<int64_t>(n) + 10) return nullptr;
  // From here size >= 10, room for the longest of these texts.
  if (Double_IsNonFinite(&x)) {
    return Number_CopyText(buffer, std::isnan(x) ? "NaN" : x < 0 ? "-Infinity" : "Infinity");
  }
  if (x == 0) return Number_CopyText(buffer, std::signbit(x) ? "-0" : "0");

  char digits[kMaxDigits];
  int e = 0;
  int k = Number_Digits(std::fabs(x), n, digits, &e);
  return Number_Layout(buffer, size, x < 0, digits, k, e);
}

void Number_IntegerToRadix(double x, char* out, int radix) {
  // Callers deal with the sign and with NaN and the infinities; anything else
  // would never end or index outside the digit table.
  if (!(x >= 0) || std::isinf(x) || radix < 2 || radix > 36) {
    out[0] = '0';
    out[1] = '\0';
    return;
  }
  char scratch[1280];
  int count = 0;
  do {
    scratch[count++] = kDigitsLower[static_cast<int>(std::fmod(x, radix))];
    x = std::floor(x / radix);
  } while (x > 0);
  for (int i = 0; i < count; ++i) out[i] = scratch[count - 1 - i];
  out[count] = '\0';
}

void Number_FractionToRadix(double x, char* out, int radix, int size) {
  if (size <= 0) return;
  int count = 0;
  while (x > 0 && count < size - 1) {
    x *= radix;
    int digit = static_cast<int>(x);
    out[count++] = kDigitsLower[digit];
    x -= digit;
  }
  out[count] = '\0';
}

int RadixDigitValue(int c, int radix) {
  for (int i = 0; i < radix && i < 36; ++i) {
    if (c == kDigitsLower[i] || c == kDigitsUpper[i]) return i;
  }
  return -1;
}

bool IsRadixDigit(int c, int radix) { return RadixDigitValue(c, radix) >= 0; }

bool IsJSWhiteSpace(uint32_t c) {
  if (c <= 0xA0) return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0xA0;
  const UnicodeRange* end = kUnicodeSpaceRanges + kUnicodeSpaceRangeCount;
  const UnicodeRange* range = std::upper_bound(
      kUnicodeSpaceRanges, end, c, [](uint32_t code, const UnicodeRange& r) { return code < r.first; });
  return range != kUnicodeSpaceRanges && c <= range[-1].last;
}

bool Double_IsNonFinite(const double* x) {
  uint64_t bits;
  std::memcpy(&bits, x, sizeof bits);
  return (bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull;
}
