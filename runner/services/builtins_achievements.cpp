// The achievement, leaderboard, cloud, advertising and analytics rows of
// the platform family. They check their arguments and hand them to the
// platform's services, which have nothing behind them here, and give their
// fixed results.
#include "runner/services/builtins_achievements.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/platform_services.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/io/load_save.h"
#include "runner/io/request_context.h"
#include "runner/services/achievements.h"

namespace {

// Slots 0..4 are accepted by AdSlot.
constexpr int32_t kAdSlots = 5;

// Type tests run before an argument is read. Post and the cloud saves use them to refuse bad
// calls.
bool IsString(const RValue* v) { return RValue_Kind(v) == KIND_STRING; }
bool IsReal(const RValue* v) { return RValue_Kind(v) == KIND_NUMBER; }

// F_Nothing leaves the result as the caller set it, while F_Zero sets it to 0. The advertising
// rows with a fixed answer use one of the two.
void F_Nothing(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}
void F_Zero(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&result, 0.0);
}

// The rows that only reach a service without arguments.
#define SERVICE_ROW(function, service) \
  void function(RValue&, CInstance*, CInstance*, int32_t, RValue*) { service(); }
// Each row function made by the macro ignores its result and arguments and just calls the service.
SERVICE_ROW(F_Login, Platform_AchievementLogin)
SERVICE_ROW(F_Logout, Platform_AchievementLogout)
SERVICE_ROW(F_GetChallenges, Platform_AchievementGetChallenges)
SERVICE_ROW(F_Reset, Platform_AchievementReset)
SERVICE_ROW(F_LoadFriends, Platform_AchievementLoadFriends)
SERVICE_ROW(F_ShowAchievements, Platform_AchievementShowAchievements)
SERVICE_ROW(F_ShowLeaderboards, Platform_AchievementShowLeaderboards)
SERVICE_ROW(F_StartDashboard, Platform_StartDashboard)
#undef SERVICE_ROW

void F_LoginStatus(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // The service's login status is passed on as a real.
  RValue_SetReal(&result, Platform_AchievementLoginStatus());
}
void F_LoadProgress(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // The result is set to 0 before the service runs, whatever the service does.
  RValue_SetReal(&result, 0.0);
  Platform_AchievementLoadProgress();
}
void F_AcceptChallenge(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // The returned text is copied into the result, then released here with MM_Free.
  char* text = Platform_AcceptChallenge();
  RValue_SetString(&result, text);
  MM_Free(text);
}
void F_Available(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // Reads the flag set by Achievement_InitPlatform and answers 1 or 0.
  RValue_SetReal(&result, Achievement_SignedIn() ? 1.0 : 0.0);
}

// Selects which service Post calls and whether the number is read as an integer or a float.
enum class PostKind { kAchievement, kIncrement, kScore };

// The posts: a name and a number, handed on only while signed in.
void Post(RValue& result, int32_t argc, RValue* args, PostKind kind) {
  // The result is 0 on every path. A wrong count or wrong types reports an error, but not being
  // signed in returns quietly.
  RValue_SetReal(&result, 0.0);
  if (argc != 2) {
    VM_ReportErrorText("Illegal argument count");
    return;
  }
  if (!IsString(&args[0]) || !IsReal(&args[1])) {
    VM_ReportErrorText("Illegal argument type");
    return;
  }
  if (!Achievement_SignedIn()) return;
  const char* name = Arg_GetString(args, 0);
  if (kind == PostKind::kScore) {
    // A score is read as an int32 and passed by address.
    const int32_t score = Arg_GetInt32(args, 1);
    Platform_AchievementPostScore(name, &score);
    return;
  }
  // Achievement values are narrowed to float, so 0.1 reaches the service as the nearest float.
  const float value = float(Arg_GetReal(args, 1));
  if (kind == PostKind::kIncrement) {
    Platform_AchievementIncrement(name, &value);
  } else {
    Platform_AchievementPost(name, &value);
  }
}
void F_Post(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Post(r, argc, args, PostKind::kAchievement);
}
void F_Increment(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Post(r, argc, args, PostKind::kIncrement);
}
void F_PostScore(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Post(r, argc, args, PostKind::kScore);
}

void F_Event(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // A console line is written on each call, before the service runs.
  OutputConsole->Output("Calling F_Vael_AchievementEvent\n");
  RValue_SetReal(&result, 0.0);
  Platform_AchievementEvent(Arg_GetString(args, 0));
}
void F_GetInfo(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(&result, 0.0);
  // Argument 0 is taken as the achievement name; the result is 0.
  Platform_AchievementGetInfo(Arg_GetString(args, 0));
}
void F_GetPic(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // The result is left untouched.
  Platform_AchievementGetPic(Arg_GetString(args, 0));
}
void F_LoadLeaderboard(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(&result, 0.0);
  // Arguments are read from last to first, but the service receives them in argument order: name,
  // first, last, filter.
  const int32_t filter = Arg_GetInt32(args, 3);
  const int32_t last = Arg_GetInt32(args, 2);
  const int32_t first = Arg_GetInt32(args, 1);
  Platform_AchievementLoadLeaderboard(Arg_GetString(args, 0), first, last, filter);
}
void F_AchievementSendChallenge(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(&result, 0.0);
  // Arguments 0 and 1 are strings, 2 is the score, 3 the type and 4 the message.
  const char* message = Arg_GetString(args, 4);
  const int32_t type = Arg_GetInt32(args, 3);
  const int32_t score = Arg_GetInt32(args, 2);
  const char* board = Arg_GetString(args, 1);
  Platform_AchievementSendChallenge(Arg_GetString(args, 0), board, score, type, message);
}
void F_ShowChallengeNotifications(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Only arguments 0 and 2 are read; argument 1 is never used.
  const int32_t third = Arg_GetInt32(args, 2);
  Platform_AchievementShowChallengeNotifications(Arg_GetInt32(args, 0), third);
}
void F_Show(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // The third argument is optional and becomes 0 when only two are given.
  const int32_t count = argc > 2 ? Arg_GetInt32(args, 2) : 0;
  const char* name = Arg_GetString(args, 1);
  Platform_AchievementShow(Arg_GetInt32(args, 0), name, count);
}
void F_MapAchievement(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* name = Arg_GetString(args, 0);
  Platform_MapAchievement(name, Arg_GetString(args, 1));
}
void F_MapLeaderboard(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // The type is read only when exactly three arguments are given, and is 0 otherwise.
  const int32_t type = argc == 3 ? Arg_GetInt32(args, 2) : 0;
  const char* name = Arg_GetString(args, 0);
  Platform_AddLeaderboard(name, Arg_GetString(args, 1), type);
}
void F_SendChallenge(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Three strings are passed through in order.
  const char* to = Arg_GetString(args, 0);
  const char* challenge = Arg_GetString(args, 1);
  Platform_SendChallenge(to, challenge, Arg_GetString(args, 2));
}
void F_SendInvite(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // One string is passed through.
  Platform_SendInvite(Arg_GetString(args, 0));
}
void F_SendSocial(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Title, text and a third string are passed through in argument order.
  const char* title = Arg_GetString(args, 0);
  const char* text = Arg_GetString(args, 1);
  Platform_SendSocial(title, text, Arg_GetString(args, 2));
}
void F_SetSocialUrl(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // One string is passed through.
  Platform_SetSocialURL(Arg_GetString(args, 0));
}
void F_SendResult(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Argument 0 is the challenge, and argument 1 is read as an integer.
  const char* challenge = Arg_GetString(args, 0);
  Platform_SendChallengeResult(challenge, Arg_GetInt32(args, 1));
}

void F_CloudStringSave(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // The result stays 0 on an error. Otherwise it is the id taken before the save, and
  // CloudFuncAsync is handed over as the completion.
  RValue_SetReal(&result, 0.0);
  if (argc != 2) {
    VM_ReportErrorText("Illegal argument count");
    return;
  }
  if (!IsString(&args[0]) && !IsString(&args[1])) {
    VM_ReportErrorText("Illegal argument type");
    return;
  }
  // Nothing takes a request id here: the one handed back is the next.
  const int32_t id = HttpRequests_NextId();
  const char* data = Arg_GetString(args, 0);
  Platform_CloudSave(data, Arg_GetString(args, 1), CloudFuncAsync);
  RValue_SetReal(&result, double(id));
}

void F_CloudFileSave(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(&result, 0.0);
  if (argc != 2) {
    VM_ReportErrorText("Illegal argument count");
    return;
  }
  if (!IsString(&args[0]) && !IsString(&args[1])) {
    VM_ReportErrorText("Illegal argument type");
    return;
  }
  const char* name = Arg_GetString(args, 0);
  char path[1024];
  // The save area is searched before the bundle, so a file present in both is read from the save
  // area. A file found in neither prints a debug line and leaves the result at 0.
  if (LoadSave_SaveFileExists(name)) {
    LoadSave_MapToSavePath(path, sizeof path, name);
  } else if (LoadSave_BundleFileExists(name)) {
    LoadSave_MapToBundlePath(path, sizeof path, name);
  } else {
    DebugOutputConsole->Output("ERROR!!! :: Failed to open file: %s\n", name);
    return;
  }
  int32_t size = 0;
  // The whole file is read and its bytes are passed as the text.
  uint8_t* block = LoadSave_ReadFileUTF8(path, &size);
  if (block == nullptr) {
    DebugOutputConsole->Output("ERROR!!! :: Failed to open file: %s\n", path);
    return;
  }
  const int32_t id = HttpRequests_NextId();
  Platform_CloudSave(reinterpret_cast<const char*>(block), Arg_GetString(args, 1),
                     CloudFuncAsync);
  RValue_SetReal(&result, double(id));
  // The block is freed as soon as Platform_CloudSave returns.
  MM_Free(block);
}

void F_CloudSynchronise(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // Uses the same id scheme as the saves: the next request id is taken, then the service is called
  // with CloudFuncAsync.
  const int32_t id = HttpRequests_NextId();
  Platform_CloudSynchronise(CloudFuncAsync);
  RValue_SetReal(&result, double(id));
}

// A slot outside 0..4 is refused; true when the slot may be used.
bool AdSlot(int32_t slot) {
  // Slot 5 or -1, for example, reports an error; callers then skip the service.
  if (slot >= 0 && slot < kAdSlots) return true;
  VM_ReportErrorText("Illegal advertising slot number");
  return false;
}

void F_AdsEnable(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // No slot check here: x, y and the third argument are passed as given.
  const int32_t x = Arg_GetInt32(args, 0);
  const int32_t y = Arg_GetInt32(args, 1);
  Platform_EnableAds(x, y, Arg_GetInt32(args, 2));
}
void F_VaelEnableAds(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Only the first two arguments are read, although the row declares five; the third value passed
  // is 0.
  const int32_t x = Arg_GetInt32(args, 0);
  Platform_EnableAds(x, Arg_GetInt32(args, 1), 0);
}
void F_AdsDisable(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // A call with no arguments does nothing and reports nothing.
  if (argc == 0) return;
  const int32_t slot = Arg_GetInt32(args, 0);
  if (AdSlot(slot)) Platform_DisableAds(slot);
}
void F_AdsMove(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // The slot, argument 2, is checked before the position is read.
  const int32_t slot = Arg_GetInt32(args, 2);
  if (!AdSlot(slot)) return;
  const int32_t x = Arg_GetInt32(args, 0);
  Platform_AdsMove(x, Arg_GetInt32(args, 1), slot);
}
void AdsDisplaySize(RValue& result, RValue* args, int32_t (*service)(int32_t slot)) {
  // The result is 0 unless the slot is valid; otherwise it is the service's integer as a real.
  RValue_SetReal(&result, 0.0);
  const int32_t slot = Arg_GetInt32(args, 0);
  if (AdSlot(slot)) RValue_SetReal(&result, service(slot));
}
void F_AdsDisplayWidth(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  AdsDisplaySize(result, args, Platform_GetAdsDisplayWidth);
}
void F_AdsDisplayHeight(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  AdsDisplaySize(result, args, Platform_GetAdsDisplayHeight);
}
void F_AdsSetup(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Only argument 0 is read, although the row declares two.
  Platform_AdsSetup(Arg_GetString(args, 0));
}
void F_AdsEvent(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // One string is passed through.
  Platform_AdsEvent(Arg_GetString(args, 0));
}
void F_AdsEventPreload(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // One string is passed through.
  Platform_AdsEventPreload(Arg_GetString(args, 0));
}

void F_AnalyticsEvent(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Only the event name is passed on.
  Platform_AnalyticsEvent(Arg_GetString(args, 0));
}

void F_AnalyticsEventExt(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  const char* name = Arg_GetString(args, 0);
  std::vector<PlatformAnalyticsParam> params;
  // Arguments after the name are read as (string, number) pairs. An odd trailing argument is
  // ignored: with argc 4, arguments 1 and 2 form a pair and argument 3 is dropped. One malformed
  // pair reports an error and sends nothing.
  for (int32_t i = 1; i + 1 < argc; i += 2) {
    if (args[i].kind != KIND_STRING || args[i + 1].kind != KIND_NUMBER) {
      VM_ReportErrorText("malformed analytics parameter must be string, number pair");
      return;
    }
    params.push_back({Arg_GetString(args, i), Arg_GetReal(args, i + 1)});
  }
  // With no pairs, the plain event service is used.
  if (params.empty()) {
    Platform_AnalyticsEvent(name);
  } else {
    Platform_AnalyticsEventExt(name, params);
  }
}

// Each row is a name, a function and an argument count. Several names share one function, such as
// achievement_login and Vael_LoginAchievements, which both use F_Login. The -1 row reads argc
// itself.
constexpr BuiltinRow kRows[] = {
    {"achievement_login", F_Login, 0},
    {"Vael_LoginAchievements", F_Login, 0},
    {"achievement_logout", F_Logout, 0},
    {"Vael_LogoutAchievements", F_Logout, 0},
    {"achievement_available", F_Available, 0},
    {"Vael_AchievementsAvailable", F_Available, 0},
    {"achievement_login_status", F_LoginStatus, 0},
    {"Vael_OF_IsOnline", F_LoginStatus, 0},
    {"achievement_post", F_Post, 2},
    {"Vael_PostAchievement", F_Post, 2},
    {"achievement_increment", F_Increment, 2},
    {"achievement_post_score", F_PostScore, 2},
    {"Vael_PostScore", F_PostScore, 2},
    {"achievement_event", F_Event, 1},
    {"achievement_get_info", F_GetInfo, 1},
    {"achievement_get_pic", F_GetPic, 1},
    {"achievement_load_leaderboard", F_LoadLeaderboard, 4},
    {"achievement_load_progress", F_LoadProgress, 0},
    {"achievement_send_challenge", F_AchievementSendChallenge, 5},
    {"achievement_show_challenge_notifications", F_ShowChallengeNotifications, 3},
    {"achievement_show", F_Show, 2},
    {"achievement_get_challenges", F_GetChallenges, 0},
    {"achievement_reset", F_Reset, 0},
    {"achievement_load_friends", F_LoadFriends, 0},
    {"achievement_show_achievements", F_ShowAchievements, 0},
    {"achievement_show_leaderboards", F_ShowLeaderboards, 0},
    {"achievement_map_achievement", F_MapAchievement, 2},
    {"Vael_OF_AddAchievement", F_MapAchievement, 2},
    {"achievement_map_leaderboard", F_MapLeaderboard, 3},
    {"Vael_OF_AddLeaderboard", F_MapLeaderboard, 3},
    {"openfeint_start", F_StartDashboard, 0},
    {"Vael_OF_StartDashboard", F_StartDashboard, 0},
    {"openfeint_send_challenge", F_SendChallenge, 3},
    {"Vael_OF_SendChallenge", F_SendChallenge, 3},
    {"openfeint_send_invite", F_SendInvite, 1},
    {"Vael_OF_SendInvite", F_SendInvite, 1},
    {"openfeint_send_social", F_SendSocial, 3},
    {"Vael_OF_SendSocial", F_SendSocial, 3},
    {"openfeint_set_url", F_SetSocialUrl, 1},
    {"Vael_OF_SetURL", F_SetSocialUrl, 1},
    {"openfeint_accept_challenge", F_AcceptChallenge, 0},
    {"Vael_OF_AcceptChallenge", F_AcceptChallenge, 0},
    {"openfeint_send_result", F_SendResult, 2},
    {"Vael_OF_SendChallengeResult", F_SendResult, 2},
    {"cloud_file_save", F_CloudFileSave, 2},
    {"cloud_string_save", F_CloudStringSave, 2},
    {"cloud_synchronise", F_CloudSynchronise, 0},
    {"ads_enable", F_AdsEnable, 3},
    {"Vael_EnableAds", F_VaelEnableAds, 5},
    {"ads_disable", F_AdsDisable, 1},
    {"Vael_DisableAds", F_AdsDisable, 0},
    {"ads_move", F_AdsMove, 3},
    {"ads_get_display_width", F_AdsDisplayWidth, 1},
    {"ads_get_display_height", F_AdsDisplayHeight, 1},
    {"ads_setup", F_AdsSetup, 2},
    {"ads_event", F_AdsEvent, 1},
    {"ads_event_preload", F_AdsEventPreload, 1},
    {"ads_interstitial_available", F_Zero, 0},
    {"ads_interstitial_display", F_Zero, 0},
    {"ads_engagement_available", F_Zero, 1},
    {"ads_engagement_active", F_Zero, 1},
    {"ads_engagement_launch", F_Nothing, 1},
    {"ads_set_reward_callback", F_Nothing, 1},
    {"analytics_event", F_AnalyticsEvent, 1},
    {"analytics_event_ext", F_AnalyticsEventExt, -1},
};

}  // namespace

// The whole table is registered in one call.
void Platform_RegisterAchievementFunctions() { BuiltinRows_Register(kRows); }
