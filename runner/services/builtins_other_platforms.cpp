// The builtins only other platforms implement (consoles, phone and store
// platforms, push notifications): every name is registered so that code
// written for them still runs, and answers a fixed value, some with a line
// saying the functionality is not supported here.
#include "runner/services/builtins_other_platforms.h"

#include <array>
#include <iterator>
#include <utility>

#include "runner/base/console.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/core/script/code_function.h"

namespace {

// Shared by every phone tile builtin for a well-formed call, so F_Tile, F_TileCycleImages,
// F_TileNotSupported and F_TileWideContent all print the same text when they accept their
// arguments.
constexpr const char* kWinPhoneLine = "Windows Phone functionality not supported on this platform\n";
// Upper bound on argc for winphone_tile_cycle_images, matching the "up to filename9" in its usage
// line: a call with ten names takes the error path.
constexpr int32_t kMostCycleImages = 9;

// Answers -1, prints nothing and reads no argument, so it works for any argument count; it serves
// every name in kOtherPlatformNames and five of the six push rows.
void F_OtherPlatformStub(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&result, -1.0);
}

// Prints one line and answers 0 on each call; every win8_ row in kWin8Rows uses it whatever count
// the row declares, since no argument is read.
void F_Win8Stub(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  DebugOutputConsole->Output("Windows8 functionality not supported\n");
  RValue_SetReal(&result, 0.0);
}

// The uwp_ counterpart of F_Win8Stub: same 0 answer, its own line, no argument read.
void F_UwpStub(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  DebugOutputConsole->Output("Windows UWP functionality not supported\n");
  RValue_SetReal(&result, 0.0);
}

// Of the push rows only push_local_notification prints a line and answers 0; the others go to the
// silent -1 stub.
void F_PushLocalNotification(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  DebugOutputConsole->Output("Push notification functionality not supported on this platform\n");
  RValue_SetReal(&result, 0.0);
}

// The one-text tile rows, each with its own line for wrong arguments.
struct TileRow {
  // The script-visible name; TileBuiltinRows registers it with one argument.
  const char* name;
  // Printed in place of kWinPhoneLine when the call is not exactly one string argument.
  const char* wrong_arguments;
};

// A row's position is the Index template argument of its F_Tile, so name and wrong-argument line
// always come from the same row; reordering rows keeps each pair matched.
constexpr TileRow kTileRows[] = {
    {"winphone_tile_title", "incorrect arguments to winphone_tile_title( title )\n"},
    {"winphone_tile_back_title", "incorrect arguments to winphone_tile_back_title( title )\n"},
    {"winphone_tile_back_content", "incorrect arguments to winphone_tile_back_content( content )\n"},
    {"winphone_tile_back_content_wide", "incorrect arguments to winphone_tile_back_content_wide( content )\n"},
    {"winphone_tile_front_image", "incorrect arguments to winphone_tile_front_image( filename )\n"},
    {"winphone_tile_front_image_small", "incorrect arguments to winphone_tile_front_image_small( filename )\n"},
    {"winphone_tile_front_image_wide", "incorrect arguments to winphone_tile_front_image_wide( filename )\n"},
    {"winphone_tile_back_image", "incorrect arguments to winphone_tile_back_image( filename )\n"},
    {"winphone_tile_back_image_wide", "incorrect arguments to winphone_tile_back_image_wide( filename )\n"},
    {"winphone_tile_icon_image", "incorrect arguments to winphone_tile_icon_image( filename )\n"},
    {"winphone_tile_small_icon_image", "incorrect arguments to winphone_tile_small_icon_image( filename )\n"},
    {"winphone_tile_small_background_image", "incorrect arguments to winphone_tile_small_background_image( filename )\n"},
};

// One instantiation per kTileRows entry, with Index fixed at compile time, so no name lookup
// happens at call time. The result is set to 0 first, so both paths answer 0. For example
// winphone_tile_title(5) has argc 1 but a non-string kind, so it prints "incorrect arguments to
// winphone_tile_title( title )".
template <int32_t Index>
void F_Tile(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(&result, 0.0);
  // argc is tested before args[0] is read, so a call with no arguments never touches args.
  if (argc == 1 && RValue_Kind(&args[0]) == KIND_STRING) {
    DebugOutputConsole->Output("%s", kWinPhoneLine);
  } else {
    // Passing the line through "%s" keeps it from being read as a format string.
    DebugOutputConsole->Output("%s", kTileRows[Index].wrong_arguments);
  }
}

template <int32_t... I>
constexpr auto TileBuiltinRows(std::integer_sequence<int32_t, I...>) {
  // Outer braces initialise the std::array, the next pair its inner array, and each pack element
  // one row.
  return std::array<BuiltinRow, sizeof...(I)>{{{kTileRows[I].name, F_Tile<I>, 1}...}};
}

// Registered with count -1, so it checks the count itself: one to nine arguments with the first a
// string pass, and the later arguments' kinds are not checked. Zero arguments or ten names print
// the usage line and then report "Illegal argument count".
void F_TileCycleImages(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Set before the checks so the error path also leaves a real 0 in the result.
  RValue_SetReal(&result, 0.0);
  if (argc >= 1 && argc <= kMostCycleImages && RValue_Kind(&args[0]) == KIND_STRING) {
    DebugOutputConsole->Output("%s", kWinPhoneLine);
    // Returning here keeps an accepted call from reaching the usage line and the error report.
    return;
  }
  DebugOutputConsole->Output(
      "incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to "
      "filename9 )\n");
  // Comes after the usage line, so the console shows the usage before the error is reported.
  VM_ReportErrorText("Illegal argument count");
}

// Unlike the other tile stubs it never sets the result. It serves winphone_tile_count and both
// spellings of the background colour row, ignoring their one argument.
void F_TileNotSupported(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  DebugOutputConsole->Output("%s", kWinPhoneLine);
}

// Registered for two arguments, reads neither, and answers 0 after the shared line.
void F_TileWideContent(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&result, 0.0);
  DebugOutputConsole->Output("%s", kWinPhoneLine);
}

// The names other platforms implement, bound to the stub that answers -1.
constexpr const char* kOtherPlatformNames[] = {
    "ps4_share_screenshot_enable", "ps4_share_video_enable", "ps4_touchpad_mouse_enable",
    "ps4_gamepad_reset_color", "ps4_gamepad_reset_colour", "xboxone_get_user_count",
    "xboxone_get_user", "xboxone_get_activating_user", "xboxone_user_is_active",
    "xboxone_user_is_guest", "xboxone_user_is_signed_in", "xboxone_user_is_remote",
    "xboxone_gamedisplayname_for_user", "xboxone_appdisplayname_for_user",
    "xboxone_user_id_for_user", "xboxone_agegroup_for_user", "xboxone_gamerscore_for_user",
    "xboxone_reputation_for_user", "xboxone_user_for_pad", "xboxone_pad_count_for_user",
    "xboxone_pad_for_user", "xboxone_sponsor_for_user", "xboxone_show_account_picker",
    "xboxone_sprite_add_from_gamerpicture", "xboxone_show_profile_card_for_user",
    "xboxone_verify_string_async", "xboxone_generate_player_session_id",
    "xboxone_set_savedata_user", "xboxone_get_savedata_user", "xboxone_get_file_error",
    "xboxone_was_terminated", "xboxone_is_suspending", "xboxone_is_constrained", "xboxone_suspend",
    "xboxone_show_help", "xboxone_check_privilege", "xboxone_fire_event",
    "xboxone_get_stats_for_user", "xboxone_stats_setup", "xboxone_stats_set_stat_real",
    "xboxone_stats_set_stat_int", "xboxone_stats_set_stat_string", "xboxone_stats_delete_stat",
    "xboxone_stats_get_stat", "xboxone_stats_get_stat_names", "xboxone_stats_add_user",
    "xboxone_stats_remove_user", "xboxone_stats_flush_user", "xboxone_stats_get_leaderboard",
    "xboxone_stats_get_social_leaderboard", "xboxone_achievements_set_progress",
    "xboxone_set_rich_presence", "xboxone_matchmaking_create", "xboxone_matchmaking_find",
    "xboxone_matchmaking_start", "xboxone_matchmaking_stop",
    "xboxone_matchmaking_session_get_users", "xboxone_matchmaking_session_leave",
    "xboxone_matchmaking_send_invites", "xboxone_matchmaking_set_joinable_session",
    "xboxone_matchmaking_join_invite", "xboxone_matchmaking_join_session",
    "xboxone_matchmaking_set_find_timeout", "xboxone_chat_add_user_to_channel",
    "xboxone_chat_remove_user_from_channel", "xboxone_chat_set_muted", "xboxone_chat_get_muted",
    "xboxone_chat_add_user", "xboxone_chat_remove_user",
    "xboxone_chat_set_communication_relationship", "xboxone_set_service_configuration_id",
    "xboxone_read_player_leaderboard", "xboxlive_get_user_count", "xboxlive_get_user",
    "xboxlive_get_activating_user", "xboxlive_user_is_active", "xboxlive_user_is_guest",
    "xboxlive_user_is_signed_in", "xboxlive_user_is_signing_in", "xboxlive_user_is_remote",
    "xboxlive_gamedisplayname_for_user", "xboxlive_appdisplayname_for_user",
    "xboxlive_gamertag_for_user", "xboxlive_user_id_for_user", "xboxlive_agegroup_for_user",
    "xboxlive_gamerscore_for_user", "xboxlive_reputation_for_user", "xboxlive_user_for_pad",
    "xboxlive_pad_count_for_user", "xboxlive_pad_for_user", "xboxlive_sponsor_for_user",
    "xboxlive_show_account_picker", "xboxlive_sprite_add_from_gamerpicture",
    "xboxlive_show_profile_card_for_user", "xboxlive_verify_string_async", "xboxlive_get_store_id",
    "xboxlive_get_token_and_signature", "xboxlive_generate_player_session_id",
    "xboxlive_read_player_leaderboard", "xboxlive_set_savedata_user", "xboxlive_get_savedata_user",
    "xboxlive_get_file_error", "xboxlive_fire_event", "xboxlive_get_stats_for_user",
    "xboxlive_stats_setup", "xboxlive_stats_set_stat_real", "xboxlive_stats_set_stat_int",
    "xboxlive_stats_set_stat_string", "xboxlive_stats_delete_stat", "xboxlive_stats_get_stat",
    "xboxlive_stats_get_stat_names", "xboxlive_stats_add_user", "xboxlive_stats_remove_user",
    "xboxlive_stats_flush_user", "xboxlive_stats_get_leaderboard",
    "xboxlive_stats_get_social_leaderboard", "xboxlive_achievements_set_progress",
    "xboxlive_set_rich_presence", "xboxlive_matchmaking_create", "xboxlive_matchmaking_find",
    "xboxlive_matchmaking_start", "xboxlive_matchmaking_stop",
    "xboxlive_matchmaking_session_get_users", "xboxlive_matchmaking_session_leave",
    "xboxlive_matchmaking_send_invites", "xboxlive_matchmaking_set_joinable_session",
    "xboxlive_matchmaking_join_invite", "xboxlive_matchmaking_join_session",
    "xboxlive_matchmaking_set_find_timeout", "xboxlive_chat_add_user_to_channel",
    "xboxlive_chat_remove_user_from_channel", "xboxlive_chat_set_muted", "xboxlive_chat_get_muted",
    "xboxlive_chat_add_user", "xboxlive_chat_remove_user",
    "xboxlive_chat_set_communication_relationship", "xboxlive_set_service_configuration_id",
    "uwp_was_terminated", "uwp_is_suspending", "uwp_is_constrained", "uwp_suspend",
    "uwp_show_help", "uwp_check_privilege", "psn_get_leaderboard_score_range",
    "psn_default_user_name", "psn_name_for_pad", "psn_account_id_for_pad", "psn_unlock_trophy",
    "psn_get_trophy_unlock_state", "psn_init_np_libs", "psn_exit_np_libs",
    "psn_get_leaderboard_score", "psn_post_leaderboard_score",
    "psn_post_leaderboard_score_comment", "psn_check_np_availability", "psn_tick_error_dialog",
    "psn_get_friends_scores", "psn_name_for_user", "psn_default_user", "psn_user_for_pad",
    "psn_np_commerce_dialog_open", "psn_np_commerce_dialog_tick", "psn_set_content_restriction",
    "psn_load_modules", "psn_get_avatar_url", "psn_get_tus_data", "psn_set_tus_data",
    "psn_get_tus_variable", "psn_set_tus_variable", "psn_delete_tus_data",
    "psn_content_restriction_add", "psn_mask_profanity", "psn_tick", "psn_init_trophy",
    "psn_init_leaderboard", "psn_np_status", "psn_show_error_dialog",
    "matchmaking_reset_create_params", "matchmaking_add_create_param",
    "matchmaking_session_create", "matchmaking_session_get_users", "matchmaking_session_get_owner",
    "matchmaking_session_set_closed", "matchmaking_session_set_open",
    "matchmaking_session_set_hidden", "matchmaking_reset_find_params",
    "matchmaking_add_find_param", "matchmaking_session_find", "matchmaking_session_join",
    "matchmaking_session_leave", "matchmaking_session_update", "matchmaking_start",
    "matchmaking_stop", "matchmaking_session_invite_start", "matchmaking_send_invites_no_ui",
    "matchmaking_send_invites", "matchmaking_tick_invites", "matchmaking_join_invite",
    "video_open", "video_close", "video_draw", "video_set_volume", "switch_get_operation_mode",
    "switch_get_performance_mode", "switch_set_performance_config", "switch_set_cpu_boost_mode",
    "switch_get_performance_config", "switch_language_get_desired_language",
    "switch_set_local_network_mode", "switch_controller_vibration_permitted",
    "switch_controller_show_strap_guide", "switch_controller_support_show",
    "switch_controller_support_set_defaults", "switch_controller_support_set_all",
    "switch_controller_support_set_identification_color",
    "switch_controller_support_set_identification_colour",
    "switch_controller_support_set_show_explain_text",
    "switch_controller_support_set_show_identification_colors",
    "switch_controller_support_set_show_identification_colours",
    "switch_controller_support_set_left_justify",
    "switch_controller_support_set_permit_joycon_dual",
    "switch_controller_support_set_singleplayer_only",
    "switch_controller_support_set_maintain_connections",
    "switch_controller_support_set_player_min", "switch_controller_support_set_player_max",
    "switch_controller_support_set_explain_text", "switch_controller_support_get_player_count",
    "switch_controller_support_get_selected_id", "switch_controller_joycon_set_holdtype",
    "switch_controller_joycon_get_holdtype", "switch_controller_joycon_left_connected",
    "switch_controller_joycon_right_connected", "switch_controller_set_supported_styles",
    "switch_controller_get_supported_styles", "switch_controller_set_handheld_activation_mode",
    "switch_controller_get_handheld_activation_mode", "switch_controller_vibrate_hd",
    "switch_controller_acceleration", "switch_controller_angular_velocity",
    "switch_controller_direction", "switch_controller_angle", "switch_controller_is_at_rest",
    "switch_controller_get_sixaxis_handle_count", "switch_controller_set_gyro_zero_drift_mode",
    "switch_controller_get_gyro_zero_drift_mode", "switch_controller_is_sensor_fusion_enabled",
    "switch_controller_enable_sensor_fusion", "switch_controller_set_sensor_fusion_params",
    "switch_controller_get_sensor_fusion_params", "switch_controller_reset_sensor_fusion_params",
    "switch_screenshot_disable", "switch_screenshot_enable", "switch_screenshot_set_orientation",
    "switch_recording_enable", "switch_recording_disable", "switch_save_data_mount",
    "switch_save_data_commit", "switch_save_data_unmount", "switch_theme_set",
    "switch_add_ssl_certificate", "switch_accounts_get_accounts", "switch_accounts_get_nickname",
    "switch_accounts_get_handle", "switch_accounts_open_preselected_user",
    "switch_accounts_open_user", "switch_accounts_close_user", "switch_accounts_login_user",
    "switch_accounts_is_user_open", "switch_accounts_is_user_online",
    "switch_accounts_select_account", "switch_accounts_get_online_token",
    "switch_accounts_network_service_available", "switch_irsensor_get_mode",
    "switch_irsensor_set_mode", "switch_accounts_get_netid",
    "switch_irsensor_common_config_set_all", "switch_irsensor_common_config_set_exposure_time",
    "switch_irsensor_common_config_set_light_target", "switch_irsensor_common_config_set_gain",
    "switch_irsensor_common_config_is_negative_image_used",
    "switch_irsensor_cluster_config_set_defaults",
    "switch_irsensor_cluster_config_set_window_of_interest",
    "switch_irsensor_cluster_config_set_object_pixel_count_min",
    "switch_irsensor_cluster_config_set_object_pixel_count_max",
    "switch_irsensor_cluster_config_set_object_intensity_min",
    "switch_irsensor_cluster_config_set_external_light_filtering",
    "switch_irsensor_cluster_create_state_buffer", "switch_irsensor_moment_config_set_defaults",
    "switch_irsensor_moment_config_set_window_of_interest",
    "switch_irsensor_moment_config_set_preprocess",
    "switch_irsensor_moment_config_set_preprocess_intensity_threshold",
    "switch_irsensor_moment_create_state_buffer", "switch_irsensor_image_config_set_defaults",
    "switch_irsensor_image_config_set_format", "switch_irsensor_image_config_set_orig_format",
    "switch_irsensor_image_config_set_trimming_format",
    "switch_irsensor_image_config_set_trimming_start",
    "switch_irsensor_image_config_set_external_light_filtering",
    "switch_irsensor_image_create_state_buffers", "switch_irsensor_hand_config_set_mode",
    "switch_irsensor_hand_create_state_buffers", "switch_bnvib_load", "switch_bnvib_unload",
    "switch_bnvib_get_value", "switch_bnvib_is_looping", "switch_bnvib_get_loop_end_position",
    "switch_bnvib_get_loop_interval", "switch_bnvib_get_loop_start_position",
    "switch_bnvib_get_length", "switch_bnvib_get_sampling_rate", "switch_matchmaking_start",
    "switch_matchmaking_stop", "switch_matchmaking_session_create",
    "switch_matchmaking_session_leave", "switch_matchmaking_session_find",
    "switch_matchmaking_session_join", "switch_matchmaking_session_autojoin",
    "switch_gameserver_login_user", "switch_gameserver_logout_user",
    "switch_controller_get_default joycon_assignment",
    "switch_controller_set_default_joycon_assignment", "switch_controller_start_lr_assignment",
    "switch_controller_stop_lr_assignment", "switch_leaderboard_get_scores",
    "switch_leaderboard_post_score", "switch_leaderboard_post_common_data",
    "switch_error_show_os_code", "switch_show_store", "switch_show_store_product_details",
    "switch_error_get_os_code_info", "switch_error_begin", "switch_error_end",
    "switch_error_set_application_code", "switch_error_set_dialog_message",
    "switch_error_set_fullscreen_message", "switch_error_set_language_code", "switch_query_store",
    "switch_free_communication_start", "switch_free_communication_end",
    "switch_free_communication_available", "switch_check_profanity", "switch_mask_profanity",
};

// Their own counts are not kept: the stub reads no argument. Both spellings
// of a colour name are listed, so every row registers as spelt.
template <size_t... I>
constexpr auto OtherPlatformRows(std::index_sequence<I...>) {
  // Every name gets F_OtherPlatformStub, count -1 and kRowAsSpelt. The length comes from std::size
  // at the call site, so a name added to kOtherPlatformNames becomes a row with no other change.
  return std::array<BuiltinRow, sizeof...(I)>{
      {{kOtherPlatformNames[I], F_OtherPlatformStub, -1, kRowAsSpelt}...}};
}

// Each row declares its own count, but the stubs read no argument. The uwp_ rows share this table,
// so InitWin8Functions registers both families in one call.
constexpr BuiltinRow kWin8Rows[] = {
    {"win8_livetile_tile_notification", F_Win8Stub, 4},
    {"win8_livetile_tile_clear", F_Win8Stub, 0},
    {"win8_livetile_badge_notification", F_Win8Stub, 1},
    {"win8_livetile_badge_clear", F_Win8Stub, 0},
    {"win8_livetile_queue_enable", F_Win8Stub, 1},
    {"win8_appbar_enable", F_Win8Stub, 1},
    {"win8_appbar_add_element", F_Win8Stub, 6},
    {"win8_appbar_remove_element", F_Win8Stub, 1},
    {"win8_share_image", F_Win8Stub, 3},
    {"win8_share_screenshot", F_Win8Stub, 2},
    {"win8_share_file", F_Win8Stub, 3},
    {"win8_share_url", F_Win8Stub, 3},
    {"win8_share_text", F_Win8Stub, 3},
    {"win8_settingscharm_add_entry", F_Win8Stub, 2},
    {"win8_settingscharm_add_html_entry", F_Win8Stub, 3},
    {"win8_settingscharm_add_xaml_entry", F_Win8Stub, 4},
    {"win8_settingscharm_set_xaml_property", F_Win8Stub, 4},
    {"win8_settingscharm_get_xaml_property", F_Win8Stub, 3},
    {"win8_settingscharm_remove_entry", F_Win8Stub, 1},
    {"win8_search_enable", F_Win8Stub, 1},
    {"win8_search_disable", F_Win8Stub, 0},
    {"win8_search_add_suggestions", F_Win8Stub, 1},
    {"win8_device_touchscreen_available", F_Win8Stub, 0},
    {"win8_secondarytile_pin", F_Win8Stub, 8},
    {"win8_secondarytile_delete", F_Win8Stub, 1},
    {"win8_secondarytile_badge_notification", F_Win8Stub, 2},
    {"win8_livetile_notification_begin", F_Win8Stub, 1},
    {"win8_livetile_notification_secondary_begin", F_Win8Stub, 2},
    {"win8_livetile_notification_expiry", F_Win8Stub, 1},
    {"win8_livetile_notification_tag", F_Win8Stub, 1},
    {"win8_livetile_notification_text_add", F_Win8Stub, 1},
    {"win8_livetile_notification_image_add", F_Win8Stub, 1},
    {"win8_livetile_notification_end", F_Win8Stub, 0},
    {"uwp_livetile_tile_clear", F_UwpStub, 0},
    {"uwp_livetile_badge_notification", F_UwpStub, 1},
    {"uwp_livetile_badge_clear", F_UwpStub, 0},
    {"uwp_livetile_queue_enable", F_UwpStub, 1},
    {"uwp_secondarytile_pin", F_UwpStub, 8},
    {"uwp_secondarytile_delete", F_UwpStub, 1},
    {"uwp_secondarytile_badge_notification", F_UwpStub, 2},
    {"uwp_secondarytile_tile_clear", F_UwpStub, 1},
    {"uwp_secondarytile_badge_clear", F_UwpStub, 1},
    {"uwp_livetile_notification_begin", F_UwpStub, 1},
    {"uwp_livetile_notification_secondary_begin", F_UwpStub, 2},
    {"uwp_livetile_notification_expiry", F_UwpStub, 1},
    {"uwp_livetile_notification_tag", F_UwpStub, 1},
    {"uwp_livetile_notification_text_add", F_UwpStub, 1},
    {"uwp_livetile_notification_image_add", F_UwpStub, 1},
    {"uwp_livetile_notification_end", F_UwpStub, 0},
    {"uwp_livetile_notification_template_add", F_UwpStub, 1},
    {"uwp_appbar_enable", F_UwpStub, 1},
    {"uwp_appbar_add_element", F_UwpStub, 7},
    {"uwp_appbar_remove_element", F_UwpStub, 1},
    {"uwp_device_touchscreen_available", F_UwpStub, 0},
};

// Only the first row prints; the rest answer -1 silently through F_OtherPlatformStub.
constexpr BuiltinRow kPushRows[] = {
    {"push_local_notification", F_PushLocalNotification, 4},
    {"push_get_first_local_notification", F_OtherPlatformStub, 1},
    {"push_get_next_local_notification", F_OtherPlatformStub, 1},
    {"push_cancel_local_notification", F_OtherPlatformStub, 1},
    {"push_get_application_badge_number", F_OtherPlatformStub, 0},
    {"push_set_application_badge_number", F_OtherPlatformStub, 1},
};

}  // namespace

// Registers three groups in order: the twelve single-text tile rows, the five remaining winphone
// rows, then every name in kOtherPlatformNames.
void Platform_RegisterOtherPlatformFunctions() {
  // The table is built at compile time and has static storage, so its data pointer outlives this
  // call; the sequence runs from 0 to one less than the kTileRows count.
  static constexpr auto kTileBuiltins =
      TileBuiltinRows(std::make_integer_sequence<int32_t, int32_t(std::size(kTileRows))>());
  // size() is a size_t, so it is cast to the int32_t count the register call takes.
  BuiltinRows_Register(kTileBuiltins.data(), int32_t(kTileBuiltins.size()));
  // winphone_tile_cycle_images takes -1 because F_TileCycleImages checks its own count; both
  // colour spellings carry kRowAsSpelt and share one stub.
  static constexpr BuiltinRow kRows[] = {
      {"winphone_tile_cycle_images", F_TileCycleImages, -1},
      {"winphone_tile_count", F_TileNotSupported, 1},
      {"winphone_tile_background_color", F_TileNotSupported, 1, kRowAsSpelt},
      {"winphone_tile_background_colour", F_TileNotSupported, 1, kRowAsSpelt},
      {"winphone_tile_wide_content", F_TileWideContent, 2},
  };
  // The array overload takes its count from the array type; the std::array tables have to pass
  // data() and size() instead.
  BuiltinRows_Register(kRows);
  // One index per name, so the row count always equals the length of kOtherPlatformNames.
  static constexpr auto kOtherPlatformRows =
      OtherPlatformRows(std::make_index_sequence<std::size(kOtherPlatformNames)>());
  BuiltinRows_Register(kOtherPlatformRows.data(), int32_t(kOtherPlatformRows.size()));
}

void InitWin8Functions() {
  // Registers the win8_ and uwp_ rows together, since both live in kWin8Rows.
  BuiltinRows_Register(kWin8Rows);
}

void InitPushFunctions() {
  // Writes its line to SilentConsole before the push rows are registered.
  SilentConsole->Output("InitPushFunctions...");
  BuiltinRows_Register(kPushRows);
}
