/*
 * Answers the platform builtins' questions about language, region, OS version and network state
 * from the OS layer. Every achievement, leaderboard, ad, analytics and cloud entry point has a
 * body that does nothing or returns a fixed neutral value. Language codes go through one table of
 * primary language identifiers, scanned from the top in both directions, so a code is normalised
 * by mapping it to its identifier and back again. Texts handed to callers are memory-manager
 * blocks that the callers free.
 */
#include "runner/base/platform_services.h"

#include <cstring>
#include <string>

#include "platform/os/locale_info.h"
#include "platform/os/network.h"
#include "platform/os/system_info.h"
#include "runner/base/memory_manager.h"

namespace {

// One row of the language table: a primary language identifier and its code.
struct LanguageRow {
  int32_t id;
  const char* code;
};

// Scanned in order, first match wins: "hsb" and the second "ca" are never
// answered.
constexpr LanguageRow kLanguages[] = {
    {0x36, "af"}, {0x1c, "sq"}, {0x84, "gsw"}, {0x5e, "am"}, {0x01, "ar"}, {0x2b, "hy"},
    {0x4d, "as"}, {0x2c, "az"}, {0x6d, "ba"}, {0x2d, "eu"}, {0x23, "be"}, {0x45, "bn"},
    {0x7e, "br"}, {0x02, "bg"}, {0x92, "ku"}, {0x5c, "chr"}, {0x03, "ca"}, {0x04, "zh"},
    {0x83, "co"}, {0x1a, "hr"}, {0x05, "cs"}, {0x06, "da"}, {0x8c, "prs"}, {0x65, "dv"},
    {0x13, "nl"}, {0x09, "en"}, {0x25, "et"}, {0x38, "fo"}, {0x64, "fil"}, {0x0b, "fi"},
    {0x0c, "fr"}, {0x62, "fy"}, {0x56, "gl"}, {0x37, "ka"}, {0x07, "de"}, {0x08, "el"},
    {0x6f, "kl"}, {0x47, "gu"}, {0x68, "ha"}, {0x75, "haw"}, {0x0d, "he"}, {0x39, "hi"},
    {0x0e, "hu"}, {0x0f, "is"}, {0x70, "ig"}, {0x21, "id"}, {0x5d, "iu"}, {0x3c, "ga"},
    {0x34, "xh"}, {0x35, "zu"}, {0x10, "it"}, {0x11, "ja"}, {0x4b, "kn"}, {0x3f, "kk"},
    {0x53, "kh"}, {0x86, "qut"}, {0x87, "rw"}, {0x57, "kok"}, {0x12, "ko"}, {0x40, "ky"},
    {0x54, "lo"}, {0x26, "lv"}, {0x27, "lt"}, {0x2e, "dsb"}, {0x6e, "lb"}, {0x2f, "mk"},
    {0x3e, "ms"}, {0x4c, "ml"}, {0x3a, "mt"}, {0x81, "mi"}, {0x7a, "arn"}, {0x4e, "mr"},
    {0x7c, "moh"}, {0x50, "mn"}, {0x61, "ne"}, {0x14, "no"}, {0x82, "oc"}, {0x48, "or"},
    {0x63, "ps"}, {0x15, "pl"}, {0x16, "pt"}, {0x67, "ff"}, {0x46, "pa"}, {0x6b, "quz"},
    {0x18, "ro"}, {0x17, "rm"}, {0x19, "ru"}, {0x85, "sah"}, {0x3b, "smn"}, {0x4f, "sa"},
    {0x6c, "nso"}, {0x32, "tn"}, {0x5b, "si"}, {0x1b, "sk"}, {0x24, "sl"}, {0x0a, "es"},
    {0x41, "sw"}, {0x1d, "sv"}, {0x5a, "syr"}, {0x28, "tg"}, {0x5f, "tzm"}, {0x49, "ta"},
    {0x44, "tt"}, {0x4a, "te"}, {0x1e, "th"}, {0x51, "bo"}, {0x73, "ti"}, {0x1f, "tr"},
    {0x42, "tk"}, {0x22, "uk"}, {0x2e, "hsb"}, {0x20, "ur"}, {0x80, "ug"}, {0x43, "uz"},
    {0x03, "ca"}, {0x2a, "vi"}, {0x52, "cy"}, {0x88, "wo"}, {0x78, "ii"}, {0x6a, "yo"},
};

// Copies the text and its terminator into a new memory-manager block that the caller owns.
char* Copy(const std::string& text) {
  auto* copy = static_cast<char*>(MM_Alloc(text.size() + 1));
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace

// Linear scan where the first matching row wins, so an identifier that appears twice always gives
// its earlier code.
const char* Platform_LanguageOf(int32_t primary_language) {
  for (const LanguageRow& row : kLanguages) {
    if (row.id == primary_language) return row.code;
  }
  return "--";
}

// The match is exact and case-sensitive. "--" is not in the table, so it gives -1, as does any
// code the table lacks.
int32_t Platform_LanguageId(const char* code) {
  for (const LanguageRow& row : kLanguages) {
    if (std::strcmp(row.code, code) == 0) return row.id;
  }
  return -1;
}

// Round trip through the identifier. For example, "hsb" maps to 0x2e, whose first row is "dsb", so
// the answer is "dsb". An unknown code gives -1, which matches no row, so the answer is "--".
const char* Platform_GetLanguage() {
  return Platform_LanguageOf(Platform_LanguageId(PlatLocale_Language().c_str()));
}

// A locale that names no country gives "", not the placeholder "--".
char* Platform_GetRegion() {
  // The OS layer's "--" placeholder becomes an empty text; any other region is copied unchanged.
  const std::string region = PlatLocale_Region();
  return Copy(region == "--" ? std::string() : region);
}

// Passed straight through from the OS layer, including its -1.
int32_t Platform_GetOSVersion() { return PlatSystem_OSVersion(); }

bool Platform_IsNetworkConnected() { return PlatNetwork_IsConnected(); }

// A fixed name that is the same for every user.
const char* Platform_GetDefaultUserName() { return "player"; }

// The services from here to the end of the file ignore their arguments. They only return the
// neutral values that the header lists.
int32_t Platform_GetDeviceType() { return -1; }
int32_t Platform_GetCPUDetails() { return 0; }
int32_t Platform_LeaveRating() { return 0; }
void Platform_SetPowerSave() {}
void Platform_SetOrientationLock(bool, bool, bool, bool) {}
int32_t Platform_GetOrientation() { return 0; }
void Platform_OSConstantsHook() {}
void Platform_TickHook() {}
void Platform_VirtualButtonsHook() {}

// Writes through the pointer unconditionally, so the caller must pass a valid flag.
void Platform_InitAchievements(bool* signed_in) { *signed_in = false; }
void Platform_ShutdownAchievements() {}
void Platform_AchievementLogin() {}
int32_t Platform_AchievementLoginStatus() { return 0; }
void Platform_AchievementLogout() {}
void Platform_AchievementReset() {}
void Platform_AchievementEvent(const char*) {}
void Platform_AchievementGetChallenges() {}
void Platform_AchievementGetInfo(const char*) {}
void Platform_AchievementGetPic(const char*) {}
void Platform_AchievementLoadFriends() {}
void Platform_AchievementLoadLeaderboard(const char*, int32_t, int32_t, int32_t) {}
void Platform_AchievementLoadProgress() {}
void Platform_AchievementSendChallenge(const char*, const char*, int32_t, int32_t, const char*) {}
void Platform_AchievementShow(int32_t, const char*, int32_t) {}
void Platform_AchievementShowAchievements() {}
void Platform_AchievementShowChallengeNotifications(int32_t, int32_t) {}
void Platform_AchievementShowLeaderboards() {}
void Platform_AchievementPost(const char*, const float*) {}
void Platform_AchievementIncrement(const char*, const float*) {}
void Platform_AchievementPostScore(const char*, const int32_t*) {}
void Platform_MapAchievement(const char*, const char*) {}
void Platform_AddLeaderboard(const char*, const char*, int32_t) {}
// An empty text is still a one-byte block holding only the terminator, so the caller can free it
// like any other returned text.
char* Platform_AcceptChallenge() { return Copy(std::string()); }
void Platform_SendChallenge(const char*, const char*, const char*) {}
void Platform_SendChallengeResult(const char*, int32_t) {}
void Platform_SendInvite(const char*) {}
void Platform_SendSocial(const char*, const char*, const char*) {}
void Platform_SetSocialURL(const char*) {}
void Platform_StartDashboard() {}

void Platform_AdsSetup(const char*) {}
void Platform_AdsEvent(const char*) {}
void Platform_AdsEventPreload(const char*) {}
void Platform_AdsMove(int32_t, int32_t, int32_t) {}
int32_t Platform_GetAdsDisplayWidth(int32_t) { return 0; }
int32_t Platform_GetAdsDisplayHeight(int32_t) { return 0; }
int32_t Platform_EnableAds(int32_t, int32_t, int32_t) { return 0; }
int32_t Platform_DisableAds(int32_t) { return 0; }

void Platform_AnalyticsEvent(const char*) {}
void Platform_AnalyticsEventExt(const char*, std::span<const PlatformAnalyticsParam>) {}
// The completion is never called, so a caller waiting on it is never answered.
void Platform_CloudSave(const char*, const char*, PlatformCloudCompletion) {}
void Platform_CloudSynchronise(PlatformCloudCompletion) {}
