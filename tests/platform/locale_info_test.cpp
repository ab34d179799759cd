// Language and region from the locale environment, in its order of
// precedence, and "--" for what names neither.
#include "platform/os/locale_info.h"

#include <gtest/gtest.h>

#include "tests/support/scoped_env.h"

namespace {

using test_support::ScopedEnv;

// One environment per row: the three variables, then the language and region expected.
struct LocaleRow {
  const char* lc_all;
  const char* lc_messages;
  const char* lang;
  const char* language;
  const char* region;
};

TEST(LocaleInfo, LanguageAndRegionFromTheFirstLocaleSet) {
  // Rows show that a null or empty variable is passed over, an "@" modifier is dropped, the region
  // is upper-cased ("br" gives "BR"), three-letter languages are kept, and "C", "POSIX", a
  // one-letter language or a numeric region give "--".
  const LocaleRow rows[] = {
      {nullptr, nullptr, "en_GB.UTF-8", "en", "GB"},
      {nullptr, "de_AT@euro", "en_GB.UTF-8", "de", "AT"},
      {"pt_br.utf8", "de_AT", "en_GB", "pt", "BR"},
      {"", "", "fr", "fr", "--"},
      {nullptr, nullptr, "ast_ES.UTF-8", "ast", "ES"},
      {nullptr, nullptr, "C.UTF-8", "--", "--"},
      {nullptr, nullptr, "POSIX", "--", "--"},
      {nullptr, nullptr, "x_1", "--", "--"},
      {nullptr, nullptr, "en_1234", "en", "--"},
      {nullptr, nullptr, nullptr, "--", "--"},
  };
  for (const LocaleRow& row : rows) {
    // These guards live for one iteration only, so each row starts from its own three values.
    ScopedEnv all("LC_ALL", row.lc_all);
    ScopedEnv messages("LC_MESSAGES", row.lc_messages);
    ScopedEnv lang("LANG", row.lang);
    // Failures are labelled with the row's LANG.
    SCOPED_TRACE(row.lang != nullptr ? row.lang : "(none)");
    EXPECT_EQ(PlatLocale_Language(), row.language);
    EXPECT_EQ(PlatLocale_Region(), row.region);
  }
}

}  // namespace
