#include "platform/os/char_case.h"

#include <locale.h>
#include <wctype.h>

namespace {

// Made on first use and kept for the life of the process; the process
// locale is never touched.
locale_t CaseLocale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  return locale;
}

bool IsAsciiUpper(uint32_t c) { return c >= 'A' && c <= 'Z'; }
bool IsAsciiLower(uint32_t c) { return c >= 'a' && c <= 'z'; }

// Code points beyond the wide-character range have no case.
bool InRange(uint32_t c) { return c <= 0x10FFFF; }

}  // namespace

bool PlatCase_IsUpper(uint32_t c) {
  locale_t locale = CaseLocale();
  if (locale == locale_t(0)) return IsAsciiUpper(c);
  return InRange(c) && iswupper_l(wint_t(c), locale) != 0;
}

bool PlatCase_IsLower(uint32_t c) {
  locale_t locale = CaseLocale();
  if (locale == locale_t(0)) return IsAsciiLower(c);
  return InRange(c) && iswlower_l(wint_t(c), locale) != 0;
}

uint32_t PlatCase_ToUpper(uint32_t c) {
  locale_t locale = CaseLocale();
  if (locale == locale_t(0)) return IsAsciiLower(c) ? c - 32 : c;
  return InRange(c) ? uint32_t(towupper_l(wint_t(c), locale)) : c;
}

uint32_t PlatCase_ToLower(uint32_t c) {
  locale_t locale = CaseLocale();
  if (locale == locale_t(0)) return IsAsciiUpper(c) ? c + 32 : c;
  return InRange(c) ? uint32_t(towlower_l(wint_t(c), locale)) : c;
}
