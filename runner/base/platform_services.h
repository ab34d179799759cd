// The platform services the platform builtins call: the user's language
// and region, the OS version, the network state, and the services this
// platform does not have (achievements, leaderboards, challenges, ads,
// analytics, cloud), which do nothing and answer neutral values.
#pragma once

#include <cstdint>
#include <span>

struct HTTP_REQ_CONTEXT;

// The completion a cloud request would be delivered through.
using PlatformCloudCompletion = int32_t (*)(HTTP_REQ_CONTEXT* context, void* user_data,
                                            int32_t* map);

// One key and number of an analytics event.
struct PlatformAnalyticsParam {
  const char* key;
  double value;
};

// The language code of the user's locale through the table of primary
// language identifiers (the first row of the locale language's identifier
// wins, so Upper Sorbian gives "dsb"); "--" when none matches. Constant.
const char* Platform_GetLanguage();
// The table's code for the identifier, or "--".
const char* Platform_LanguageOf(int32_t primary_language);
// The primary language identifier of a language code, or -1.
int32_t Platform_LanguageId(const char* code);
// The locale's two-letter country code (a new text); empty without one.
char* Platform_GetRegion();
// The kernel version as major * 65536 + minor, or -1.
int32_t Platform_GetOSVersion();
bool Platform_IsNetworkConnected();
// The user-name prefix of the achievement cache's file name.
const char* Platform_GetDefaultUserName();

// Neutral answers of services this platform does not have.
int32_t Platform_GetDeviceType();  // -1
int32_t Platform_GetCPUDetails();  // 0
int32_t Platform_LeaveRating();    // 0
void Platform_SetPowerSave();
void Platform_SetOrientationLock(bool landscape, bool portrait, bool landscape_flipped,
                                 bool portrait_flipped);
int32_t Platform_GetOrientation();  // 0
void Platform_OSConstantsHook();
void Platform_TickHook();
void Platform_VirtualButtonsHook();

// Achievements: there is no service to sign in to, so start-up clears the
// signed-in flag and nothing ever sets it.
void Platform_InitAchievements(bool* signed_in);
void Platform_ShutdownAchievements();
void Platform_AchievementLogin();
int32_t Platform_AchievementLoginStatus();  // 0
void Platform_AchievementLogout();
void Platform_AchievementReset();
void Platform_AchievementEvent(const char* name);
void Platform_AchievementGetChallenges();
void Platform_AchievementGetInfo(const char* id);
void Platform_AchievementGetPic(const char* name);
void Platform_AchievementLoadFriends();
void Platform_AchievementLoadLeaderboard(const char* board, int32_t first, int32_t last,
                                         int32_t filter);
void Platform_AchievementLoadProgress();
// The builtin's arguments in order: two texts, two numbers, a text.
void Platform_AchievementSendChallenge(const char* to, const char* board, int32_t score,
                                       int32_t type, const char* message);
void Platform_AchievementShow(int32_t type, const char* name, int32_t count);
void Platform_AchievementShowAchievements();
// The builtin's first and third arguments.
void Platform_AchievementShowChallengeNotifications(int32_t first, int32_t third);
void Platform_AchievementShowLeaderboards();
// Reached only while signed in.
void Platform_AchievementPost(const char* name, const float* percent);
void Platform_AchievementIncrement(const char* name, const float* amount);
void Platform_AchievementPostScore(const char* board, const int32_t* score);
void Platform_MapAchievement(const char* name, const char* service_name);
void Platform_AddLeaderboard(const char* name, const char* service_name, int32_t type);
// A new empty text, for the caller to free.
char* Platform_AcceptChallenge();
void Platform_SendChallenge(const char* to, const char* challenge, const char* text);
void Platform_SendChallengeResult(const char* challenge, int32_t result);
void Platform_SendInvite(const char* to);
void Platform_SendSocial(const char* title, const char* text, const char* image);
void Platform_SetSocialURL(const char* url);
void Platform_StartDashboard();

// Advertising: no slot ever shows anything.
void Platform_AdsSetup(const char* id);
void Platform_AdsEvent(const char* name);
void Platform_AdsEventPreload(const char* name);
void Platform_AdsMove(int32_t x, int32_t y, int32_t slot);
int32_t Platform_GetAdsDisplayWidth(int32_t slot);   // 0
int32_t Platform_GetAdsDisplayHeight(int32_t slot);  // 0
int32_t Platform_EnableAds(int32_t x, int32_t y, int32_t slot);  // 0
int32_t Platform_DisableAds(int32_t slot);                       // 0

// Analytics and cloud: nothing is sent, no request is made.
void Platform_AnalyticsEvent(const char* name);
void Platform_AnalyticsEventExt(const char* name, std::span<const PlatformAnalyticsParam> params);
void Platform_CloudSave(const char* data, const char* description,
                        PlatformCloudCompletion completion);
void Platform_CloudSynchronise(PlatformCloudCompletion completion);
