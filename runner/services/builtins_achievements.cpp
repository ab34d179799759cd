// The achievement, leaderboard, cloud, advertising and analytics rows of
// the platform family. No such service exists here: the rows check their
// arguments and give their fixed results.
#include "runner/services/builtins_achievements.h"

#include <cstdio>
#include <cstring>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/foundation/builtin_args.h"
#include "runner/foundation/runtime_error.h"
#include "runner/foundation/rvalue.h"
#include "runner/io/load_save.h"
#include "runner/io/request_context.h"
#include "runner/script/builtin_rows.h"
#include "runner/services/achievements.h"

namespace {

constexpr int32_t kAdSlots = 5;

bool IsString(const RValue* v) { return RValue_Kind(v) == KIND_STRING; }
bool IsReal(const RValue* v) { return RValue_Kind(v) == KIND_NUMBER; }

void F_Nothing(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}
void F_Zero(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&result, 0.0);
}
void F_EmptyString(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetString(&result, "");
}
void F_Available(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&result, Achievement_SignedIn() ? 1.0 : 0.0);
}

// The posts: a name and a number, handed on only while signed in.
void Post(RValue& result, int32_t argc, RValue* args, int32_t kind, bool integer) {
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
  const double number = Arg_GetReal(args, 1);
  Achievement_QueueRequest(kind, Arg_GetString(args, 0),
                           integer ? int32_t(number) : int32_t(float(number)));
}
void F_Post(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Post(r, argc, args, 1, false);
}
void F_Increment(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Post(r, argc, args, 1, false);
}
void F_PostScore(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Post(r, argc, args, 2, true);
}

void F_Event(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  OutputConsole->Output("Calling F_Vael_AchievementEvent\n");
  RValue_SetReal(&result, 0.0);
  Arg_GetString(args, 0);
}
void F_GetInfo(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(&result, 0.0);
  Arg_GetString(args, 0);
}
void F_ReadString(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Arg_GetString(args, 0);
}
void F_ReadTwoStrings(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Arg_GetString(args, 0);
  Arg_GetString(args, 1);
}
void F_ReadThreeStrings(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Arg_GetString(args, 0);
  Arg_GetString(args, 1);
  Arg_GetString(args, 2);
}
void F_LoadLeaderboard(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(&result, 0.0);
  Arg_GetInt32(args, 3);
  Arg_GetInt32(args, 2);
  Arg_GetInt32(args, 1);
  Arg_GetString(args, 0);
}
void F_SendChallenge(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(&result, 0.0);
  Arg_GetString(args, 4);
  Arg_GetInt32(args, 3);
  Arg_GetInt32(args, 2);
  Arg_GetString(args, 1);
  Arg_GetString(args, 0);
}
void F_ShowChallengeNotifications(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Arg_GetInt32(args, 2);
  Arg_GetInt32(args, 0);
}
void F_Show(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc > 2) Arg_GetInt32(args, 2);
  Arg_GetString(args, 1);
  Arg_GetInt32(args, 0);
}
void F_MapLeaderboard(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc == 3) Arg_GetInt32(args, 2);
  Arg_GetString(args, 0);
  Arg_GetString(args, 1);
}
void F_SendResult(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Arg_GetString(args, 0);
  Arg_GetInt32(args, 1);
}

// The platform's cloud save: no service, nothing is saved and no request
// is made, so the id handed back is the one the next request would take.
void CloudSave(const char* /*data*/, const char* /*description*/) {}

void F_CloudStringSave(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(&result, 0.0);
  if (argc != 2) {
    VM_ReportErrorText("Illegal argument count");
    return;
  }
  if (!IsString(&args[0]) && !IsString(&args[1])) {
    VM_ReportErrorText("Illegal argument type");
    return;
  }
  const int32_t id = HttpRequests_NextId();
  CloudSave(Arg_GetString(args, 0), Arg_GetString(args, 1));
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
  if (LoadSave_SaveFileExists(name)) {
    LoadSave_MapToSavePath(path, sizeof path, name);
  } else if (LoadSave_BundleFileExists(name)) {
    LoadSave_MapToBundlePath(path, sizeof path, name);
  } else {
    DebugOutputConsole->Output("ERROR!!! :: Failed to open file: %s\n", name);
    return;
  }
  int32_t size = 0;
  uint8_t* block = LoadSave_ReadFileUTF8(path, &size);
  if (block == nullptr) {
    DebugOutputConsole->Output("ERROR!!! :: Failed to open file: %s\n", path);
    return;
  }
  const int32_t id = HttpRequests_NextId();
  CloudSave(reinterpret_cast<const char*>(block), Arg_GetString(args, 1));
  RValue_SetReal(&result, double(id));
  MM_Free(block);
}

void F_CloudSynchronise(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&result, double(HttpRequests_NextId()));
}

// A slot outside 0..4 is refused; true when the slot may be used.
bool AdSlot(int32_t slot) {
  if (slot >= 0 && slot < kAdSlots) return true;
  VM_ReportErrorText("Illegal advertising slot number");
  return false;
}

void F_AdsEnable(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Arg_GetInt32(args, 0);
  Arg_GetInt32(args, 1);
  Arg_GetInt32(args, 2);
}
void F_VaelEnableAds(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Arg_GetInt32(args, 0);
  Arg_GetInt32(args, 1);
}
void F_AdsDisable(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc > 0) AdSlot(Arg_GetInt32(args, 0));
}
void F_AdsMove(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  if (!AdSlot(Arg_GetInt32(args, 2))) return;
  Arg_GetInt32(args, 0);
  Arg_GetInt32(args, 1);
}
void F_AdsDisplaySize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(&result, 0.0);
  AdSlot(Arg_GetInt32(args, 0));
}

void F_AnalyticsEventExt(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Arg_GetString(args, 0);
  for (int32_t i = 1; i + 1 < argc; i += 2) {
    if (args[i].kind != KIND_STRING || args[i + 1].kind != KIND_NUMBER) {
      VM_ReportErrorText("malformed analytics parameter must be string, number pair");
      return;
    }
  }
}

constexpr BuiltinRow kRows[] = {
    {"achievement_login", F_Nothing, 0},
    {"Vael_LoginAchievements", F_Nothing, 0},
    {"achievement_logout", F_Nothing, 0},
    {"Vael_LogoutAchievements", F_Nothing, 0},
    {"achievement_available", F_Available, 0},
    {"Vael_AchievementsAvailable", F_Available, 0},
    {"achievement_login_status", F_Zero, 0},
    {"Vael_OF_IsOnline", F_Zero, 0},
    {"achievement_post", F_Post, 2},
    {"Vael_PostAchievement", F_Post, 2},
    {"achievement_increment", F_Increment, 2},
    {"achievement_post_score", F_PostScore, 2},
    {"Vael_PostScore", F_PostScore, 2},
    {"achievement_event", F_Event, 1},
    {"achievement_get_info", F_GetInfo, 1},
    {"achievement_get_pic", F_ReadString, 1},
    {"achievement_load_leaderboard", F_LoadLeaderboard, 4},
    {"achievement_load_progress", F_Zero, 0},
    {"achievement_send_challenge", F_SendChallenge, 5},
    {"achievement_show_challenge_notifications", F_ShowChallengeNotifications, 3},
    {"achievement_show", F_Show, 2},
    {"achievement_get_challenges", F_Nothing, 0},
    {"achievement_reset", F_Nothing, 0},
    {"achievement_load_friends", F_Nothing, 0},
    {"achievement_show_achievements", F_Nothing, 0},
    {"achievement_show_leaderboards", F_Nothing, 0},
    {"achievement_map_achievement", F_ReadTwoStrings, 2},
    {"Vael_OF_AddAchievement", F_ReadTwoStrings, 2},
    {"achievement_map_leaderboard", F_MapLeaderboard, 3},
    {"Vael_OF_AddLeaderboard", F_MapLeaderboard, 3},
    {"openfeint_start", F_Nothing, 0},
    {"Vael_OF_StartDashboard", F_Nothing, 0},
    {"openfeint_send_challenge", F_ReadThreeStrings, 3},
    {"Vael_OF_SendChallenge", F_ReadThreeStrings, 3},
    {"openfeint_send_invite", F_ReadString, 1},
    {"Vael_OF_SendInvite", F_ReadString, 1},
    {"openfeint_send_social", F_ReadThreeStrings, 3},
    {"Vael_OF_SendSocial", F_ReadThreeStrings, 3},
    {"openfeint_set_url", F_ReadString, 1},
    {"Vael_OF_SetURL", F_ReadString, 1},
    {"openfeint_accept_challenge", F_EmptyString, 0},
    {"Vael_OF_AcceptChallenge", F_EmptyString, 0},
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
    {"ads_get_display_width", F_AdsDisplaySize, 1},
    {"ads_get_display_height", F_AdsDisplaySize, 1},
    {"ads_setup", F_ReadString, 2},
    {"ads_event", F_ReadString, 1},
    {"ads_event_preload", F_ReadString, 1},
    {"ads_interstitial_available", F_Zero, 0},
    {"ads_interstitial_display", F_Zero, 0},
    {"ads_engagement_available", F_Zero, 1},
    {"ads_engagement_active", F_Zero, 1},
    {"ads_engagement_launch", F_Nothing, 1},
    {"ads_set_reward_callback", F_Nothing, 1},
    {"analytics_event", F_ReadString, 1},
    {"analytics_event_ext", F_AnalyticsEventExt, -1},
};

}  // namespace

void Platform_RegisterAchievementFunctions() { BuiltinRows_Register(kRows); }
