// Number text in the "C" locale through a locale object of our own; the
// process locale is never read or changed.
#include "platform/os/number_locale.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace {

locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return locale;
}

// Puts the thread's previous locale back on every exit.
class ThreadLocaleScope {
 public:
  ThreadLocaleScope() : previous_(uselocale(CLocale())) {}
  ~ThreadLocaleScope() { uselocale(previous_); }
  ThreadLocaleScope(const ThreadLocaleScope&) = delete;
  ThreadLocaleScope& operator=(const ThreadLocaleScope&) = delete;

 private:
  locale_t previous_;
};

}  // namespace

double PlatNumber_ParseC(const char* text, const char** end, bool* out_of_range) {
  char* stop = nullptr;
  const int saved = errno;
  errno = 0;
  const double x = strtod_l(text, &stop, CLocale());
  *out_of_range = errno == ERANGE;
  errno = saved;
  *end = stop;
  return x;
}

int PlatNumber_FormatC(char* out, size_t size, PlatNumberForm form, int precision, double x) {
  ThreadLocaleScope scope;
  switch (form) {
    case PlatNumberForm::kFixed: return std::snprintf(out, size, "%.*f", precision, x);
    case PlatNumberForm::kExponent: return std::snprintf(out, size, "%.*e", precision, x);
    case PlatNumberForm::kGeneral: break;
  }
  return std::snprintf(out, size, "%.*g", precision, x);
}
