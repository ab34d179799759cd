// The platform family's constants, in their fixed order: the older
// runtime has "os_psp", the newer one the on-screen keyboard families.
#include <cstdint>

#include "runner/base/platform_services.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/script/code_constant.h"
#include "runner/services/builtins_platform.h"

namespace {

// One script constant: its name and the real value it is registered with.
struct PlatformConstant {
  const char* name;
  double value;
};

// Registered first; os_win32 and os_windows share 0.
constexpr PlatformConstant kOsBeforePsp[] = {
    {"os_unknown", -1}, {"os_win32", 0}, {"os_windows", 0}, {"os_macosx", 1}};
// Added only under the older runtime, so under the newer runtime no os_ constant has the value 2.
constexpr PlatformConstant kOsPsp[] = {{"os_psp", 2}};
// Families share values across names, such as device_tablet and device_ios_ipad both 2, so a value
// alone does not tell which name produced it.
constexpr PlatformConstant kOsAfterPsp[] = {
    {"os_ios", 3},         {"os_android", 4},      {"os_symbian", 5},      {"os_linux", 6},
    {"os_winphone", 7},    {"os_tizen", 8},        {"os_win8native", 9},   {"os_wiiu", 10},
    {"os_3ds", 11},        {"os_psvita", 12},      {"os_bb10", 13},        {"os_ps4", 14},
    {"os_xboxone", 15},    {"os_ps3", 16},         {"os_xbox360", 17},     {"os_uwp", 18},
    {"os_amazon", 19},
    {"os_llvm_win32", 65536},   {"os_llvm_macosx", 65537},  {"os_llvm_psp", 65538},
    {"os_llvm_ios", 65539},     {"os_llvm_android", 65540}, {"os_llvm_symbian", 65541},
    {"os_llvm_linux", 65542},   {"os_llvm_winphone", 65543},
    {"device_ios_unknown", -1}, {"device_ios_iphone", 0},   {"device_ios_iphone_retina", 1},
    {"device_ios_ipad", 2},     {"device_ios_ipad_retina", 3}, {"device_ios_iphone5", 4},
    {"device_emulator", 256},   {"device_tablet", 2},
    {"browser_not_a_browser", -1}, {"browser_unknown", 0},  {"browser_ie", 1},
    {"browser_firefox", 2},     {"browser_chrome", 3},      {"browser_safari", 4},
    {"browser_safari_mobile", 5}, {"browser_opera", 6},     {"browser_android_default", 7},
    {"browser_windows_store", 8}, {"browser_tizen", 9},     {"browser_ie_mobile", 10},
    {"of_challenge_win", 0},    {"of_challenge_lose", 1},   {"of_challenge_tie", 2},
    {"leaderboard_type_number", 0}, {"leaderboard_type_time_mins_secs", 1},
    {"achievement_our_info", 1002}, {"achievement_friends_info", 1003},
    {"achievement_leaderboard_info", 1004}, {"achievement_achievement_info", 1005},
    {"achievement_pic_loaded", 1006}, {"achievement_challenge_completed", 1007},
    {"achievement_challenge_completed_by_remote", 1008},
    {"achievement_challenge_received", 1009}, {"achievement_challenge_list_received", 1010},
    {"achievement_challenge_launched", 1011}, {"achievement_stat_event", 1015},
    {"achievement_filter_all_players", 0}, {"achievement_filter_friends_only", 1},
    {"achievement_filter_favorites_only", 2}, {"achievement_filter_friends_alt", 3},
    {"achievement_type_achievement_challenge", 0}, {"achievement_type_achievement_score", 1},
    {"asset_unknown", -1},      {"asset_object", 0},        {"asset_sprite", 1},
    {"asset_sound", 2},         {"asset_room", 3},          {"asset_background", 4},
    {"asset_path", 5},          {"asset_script", 6},        {"asset_font", 7},
    {"asset_timeline", 8},
    {"ds_type_map", 1},         {"ds_type_list", 2},        {"ds_type_stack", 3},
    {"ds_type_queue", 4},       {"ds_type_grid", 5},        {"ds_type_priority", 6},
};
// Added only under the newer runtime; each of the three families restarts its numbering at 0.
constexpr PlatformConstant kKeyboardFamilies[] = {
    {"kbv_type_default", 0},    {"kbv_type_ascii", 1},      {"kbv_type_url", 2},
    {"kbv_type_email", 3},      {"kbv_type_numbers", 4},    {"kbv_type_phone", 5},
    {"kbv_type_phone_name", 6},
    {"kbv_returnkey_default", 0}, {"kbv_returnkey_go", 1},  {"kbv_returnkey_google", 2},
    {"kbv_returnkey_join", 3},  {"kbv_returnkey_next", 4},  {"kbv_returnkey_route", 5},
    {"kbv_returnkey_search", 6}, {"kbv_returnkey_send", 7}, {"kbv_returnkey_yahoo", 8},
    {"kbv_returnkey_done", 9},  {"kbv_returnkey_continue", 10},
    {"kbv_returnkey_emergency", 11},
    {"kbv_autocapitalize_none", 0}, {"kbv_autocapitalize_words", 1},
    {"kbv_autocapitalize_sentences", 2}, {"kbv_autocapitalize_characters", 3},
};

// The array size is a template parameter, so each table is walked in full in its declared order.
template <int32_t N>
void Add(const PlatformConstant (&rows)[N]) {
  // Every value is added as a real, including ids such as 65536.
  for (const PlatformConstant& row : rows) Code_Constant_AddReal(row.name, row.value);
}

}  // namespace

void Platform_RegisterConstants() {
  // The runtime flag is read once, so both of its tests below see the same value.
  const bool newer = g_GameHeaderFlags.newer_runtime;
  // The hook runs before any table constant is added.
  Platform_OSConstantsHook();
  Add(kOsBeforePsp);
  // Keeps the fixed order: os_psp, when present, falls between os_macosx and os_ios.
  if (!newer) Add(kOsPsp);
  Add(kOsAfterPsp);
  if (newer) Add(kKeyboardFamilies);
}
