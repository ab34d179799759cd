// The platform services' answers: the language through the identifier
// table, the region, the neutral services.
#include "runner/base/platform_services.h"

#include <gtest/gtest.h>

#include <string>

#include "runner/base/memory_manager.h"
#include "tests/support/scoped_env.h"

namespace {

using test_support::ScopedEnv;

TEST(PlatformServices, LanguageAndRegionFromTheLocale) {
  struct Row {
    const char* locale;
    const char* language;
    const char* region;
  };
  const Row rows[] = {
      {"da_DK.UTF-8", "da", "DK"},
      {"hsb_DE", "dsb", "DE"},  // shares its identifier with "dsb", which comes first
      {"ca_ES@valencia", "ca", "ES"},
      {"xx_YY", "--", "YY"},
      {"C", "--", ""},
      {"", "--", ""},
  };
  // LC_ALL and LC_MESSAGES are cleared, so the LANG value set in each row alone decides the
  // answers.
  ScopedEnv all("LC_ALL", nullptr);
  ScopedEnv messages("LC_MESSAGES", nullptr);
  for (const Row& row : rows) {
    ScopedEnv lang("LANG", row.locale);
    // The language comes from the part before '_'. An unknown language gives "--" while its region
    // is still read, as "xx_YY" shows. The region stops at '.' or '@'.
    EXPECT_STREQ(Platform_GetLanguage(), row.language) << row.locale;
    char* region = Platform_GetRegion();
    EXPECT_STREQ(region, row.region) << row.locale;
    // The region comes back as a memory-manager allocation that the caller frees.
    MM_Free(region);
  }
}

TEST(PlatformServices, TheTableAnswersTheFirstRowOfAnIdentifier) {
  // Maps an identifier to the first row holding it; an identifier with no row gives "--".
  EXPECT_STREQ(Platform_LanguageOf(0x2e), "dsb");
  EXPECT_STREQ(Platform_LanguageOf(0x03), "ca");
  EXPECT_STREQ(Platform_LanguageOf(0x6a), "yo") << "the last row";
  EXPECT_STREQ(Platform_LanguageOf(0x00), "--");
  // The reverse lookup also accepts the later name of a shared identifier and gives -1 for an
  // unknown name.
  EXPECT_EQ(Platform_LanguageId("hsb"), 0x2e);
  EXPECT_EQ(Platform_LanguageId("zz"), -1);
}

TEST(PlatformServices, NeutralAnswers) {
  // These services return fixed placeholder values instead of reading the device.
  EXPECT_EQ(Platform_GetDeviceType(), -1);
  EXPECT_EQ(Platform_GetCPUDetails(), 0);
  EXPECT_EQ(Platform_LeaveRating(), 0);
  EXPECT_EQ(Platform_GetOrientation(), 0);
  EXPECT_STREQ(Platform_GetDefaultUserName(), "player");
}

}  // namespace
