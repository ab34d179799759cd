// Numbers to and from text under the C library's "C" locale, whatever
// locale the process or a library linked into it has chosen: "3.5" always
// reads as three and a half, and printed numbers always use a full stop.
#pragma once

#include <cstddef>

// strtod in the "C" locale: the same prefixes (decimal, hexadecimal
// floating forms, inf, infinity, nan in any case). *out_of_range is set when
// the result overflowed or underflowed.
double PlatNumber_ParseC(const char* text, const char** end, bool* out_of_range);

// The printf conversions of one double with a precision, in the "C" locale.
enum class PlatNumberForm {
  kFixed,     // "%.*f"
  kExponent,  // "%.*e"
  kGeneral,   // "%.*g"
};
// The snprintf result: the text's full length (it was cut when that is not
// below size).
int PlatNumber_FormatC(char* out, size_t size, PlatNumberForm form, int precision, double x);
