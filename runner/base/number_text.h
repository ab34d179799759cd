// Number to text: the shortest round-trip decimal text of a double, digits in
// radices 2 to 36, and the character classes the number parser uses.
#pragma once

#include <cstdint>

// Writes x as text: the shortest digits that read back to x when n is 0, else
// n significant digits (trailing zeros dropped). Returns the end of the text
// (its terminating zero), or null when size is below n + 10 or the text and its
// terminator do not fit.
char* Number_ToShortestText(char* buffer, double x, int n, int size);

// Digits of a finite, non-negative, integral x, most significant first,
// zero-terminated. out holds up to 1025 bytes (the largest double in radix 2).
// Above 2^53 the digits for radices that are not powers of two are only
// approximate, as each step divides in floating point.
void Number_IntegerToRadix(double x, char* out, int radix);

// Digits of a fraction x in [0, 1), zero-terminated within size bytes. Stops
// at size - 1 digits, as some fractions never end in radices that are not
// powers of two (0.5 in radix 3).
void Number_FractionToRadix(double x, char* out, int radix, int size);

// Value of digit c in the radix (either letter case), or -1.
int RadixDigitValue(int c, int radix);
bool IsRadixDigit(int c, int radix);

// White space and line terminators as the number parser skips them.
bool IsJSWhiteSpace(uint32_t c);

// True for the infinities and NaN (all exponent bits set).
bool Double_IsNonFinite(const double* x);
