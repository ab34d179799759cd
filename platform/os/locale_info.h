// The user's language and region, read from the locale environment
// (LC_ALL, then LC_MESSAGES, then LANG: the first one set and not empty).
#pragma once

#include <string>

// The language code of the locale in lower case ("en" for "en_GB.UTF-8");
// "--" when no locale names one ("C", "POSIX", nothing set).
std::string PlatLocale_Language();
// The country code in upper case ("GB" for "en_GB.UTF-8"); "--" when the
// locale names none.
std::string PlatLocale_Region();
