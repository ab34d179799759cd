#include "platform/os/locale_info.h"

#include <cctype>
#include <cstdlib>

namespace {

// The locale name that decides messages, as setlocale would choose it.
std::string LocaleName() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return std::string();
}

// Letters from position start up to the first character that is not one;
// a code is two or three letters, anything else names nothing.
std::string Code(const std::string& locale, size_t start, bool upper) {
  std::string code;
  for (size_t i = start; i < locale.size() && std::isalpha(static_cast<unsigned char>(locale[i]));
       ++i) {
    const int c = static_cast<unsigned char>(locale[i]);
    code += char(upper ? std::toupper(c) : std::tolower(c));
  }
  const char end = start + code.size() < locale.size() ? locale[start + code.size()] : '\0';
  const bool ends_well = end == '\0' || end == '_' || end == '.' || end == '@' || end == '-';
  if (code.size() < 2 || code.size() > 3 || !ends_well) return "--";
  return code;
}

}  // namespace

std::string PlatLocale_Language() {
  const std::string locale = LocaleName();
  if (locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0) return "--";
  return Code(locale, 0, false);
}

std::string PlatLocale_Region() {
  const std::string locale = LocaleName();
  const size_t separator = locale.find_first_of("_-");
  if (separator == std::string::npos || Code(locale, 0, false) == "--") return "--";
  return Code(locale, separator + 1, true);
}
