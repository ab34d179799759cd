// The rows of the miscellaneous builtins in the order their registrar must
// enter them, with where each family is built: the script core, the
// instance world (installed), the platform services, the views
// (installed), or not part of the runner yet.
#pragma once

#include <cstdint>

namespace test_support {

// Each builtin's home family. kMiscRows keeps the rows of one home apart from each other:
// extension_get_string is the last row and a kServices row, and it follows the kCore date and game
// rows. A reader of the table cannot find a family by taking one contiguous range. The five
// kNotBuilt rows are window_handle, window_device and the three clipboard rows.
enum class MiscRowHome { kCore, kWorld, kServices, kViews, kNotBuilt };

// One builtin's entry. kMiscRows is a constexpr array, so every name points at a string literal
// with static storage, and a row never owns or frees its text. Every name in the table is
// distinct.
struct MiscRow {
  // The builtin's script name, matched exactly as written in the table.
  const char* name;
  // Signed, so -1 can be stored. Only external_define, external_call and gif_open carry -1. The
  // other rows hold 0 to 6, and 6 appears only on date_create_datetime and date_valid_datetime.
  int32_t argument_count;
  // Where the builtin is built. kWorld covers the four event rows and the two alarm rows.
  // kServices covers the three external rows and extension_get_string. kViews covers the four gif
  // rows.
  MiscRowHome home;
};

// external_define, external_call and external_free stand only where the
// Steam flag is clear.
inline constexpr MiscRow kMiscRows[] = {
    {"event_inherited", 0, MiscRowHome::kWorld},
    {"event_perform", 2, MiscRowHome::kWorld},
    {"event_user", 1, MiscRowHome::kWorld},
    {"event_perform_object", 3, MiscRowHome::kWorld},
    {"external_define", -1, MiscRowHome::kServices},
    {"external_call", -1, MiscRowHome::kServices},
    {"external_free", 1, MiscRowHome::kServices},
    {"window_handle", 0, MiscRowHome::kNotBuilt},
    {"window_device", 0, MiscRowHome::kNotBuilt},
    {"show_debug_message", 1, MiscRowHome::kCore},
    {"show_debug_overlay", 1, MiscRowHome::kCore},
    {"debug_event", 1, MiscRowHome::kCore},
    {"debug_get_callstack", 0, MiscRowHome::kCore},
    {"gif_add_surface", 3, MiscRowHome::kViews},
    {"gif_save", 2, MiscRowHome::kViews},
    {"gif_save_buffer", 1, MiscRowHome::kViews},
    {"gif_open", -1, MiscRowHome::kViews},
    {"alarm_set", 2, MiscRowHome::kWorld},
    {"alarm_get", 1, MiscRowHome::kWorld},
    {"variable_global_exists", 1, MiscRowHome::kCore},
    {"variable_global_get", 1, MiscRowHome::kCore},
    {"variable_global_set", 2, MiscRowHome::kCore},
    {"variable_instance_exists", 2, MiscRowHome::kCore},
    {"variable_instance_get", 2, MiscRowHome::kCore},
    {"variable_instance_set", 3, MiscRowHome::kCore},
    {"variable_instance_get_names", 1, MiscRowHome::kCore},
    {"variable_instance_names_count", 1, MiscRowHome::kCore},
    {"variable_struct_exists", 2, MiscRowHome::kCore},
    {"variable_struct_get", 2, MiscRowHome::kCore},
    {"variable_struct_set", 3, MiscRowHome::kCore},
    {"variable_struct_set_pre", 3, MiscRowHome::kCore},
    {"variable_struct_set_post", 3, MiscRowHome::kCore},
    {"variable_struct_get_names", 1, MiscRowHome::kCore},
    {"variable_struct_names_count", 1, MiscRowHome::kCore},
    {"variable_struct_remove", 2, MiscRowHome::kCore},
    {"gc_collect", 0, MiscRowHome::kCore},
    {"gc_enable", 1, MiscRowHome::kCore},
    {"gc_is_enabled", 0, MiscRowHome::kCore},
    {"gc_get_stats", 0, MiscRowHome::kCore},
    {"gc_target_frame_time", 1, MiscRowHome::kCore},
    {"gc_get_target_frame_time", 1, MiscRowHome::kCore},
    {"clipboard_has_text", 0, MiscRowHome::kNotBuilt},
    {"clipboard_set_text", 1, MiscRowHome::kNotBuilt},
    {"clipboard_get_text", 0, MiscRowHome::kNotBuilt},
    {"date_current_datetime", 0, MiscRowHome::kCore},
    {"date_create_datetime", 6, MiscRowHome::kCore},
    {"date_valid_datetime", 6, MiscRowHome::kCore},
    {"date_inc_year", 2, MiscRowHome::kCore},
    {"date_inc_month", 2, MiscRowHome::kCore},
    {"date_inc_week", 2, MiscRowHome::kCore},
    {"date_inc_day", 2, MiscRowHome::kCore},
    {"date_inc_hour", 2, MiscRowHome::kCore},
    {"date_inc_minute", 2, MiscRowHome::kCore},
    {"date_inc_second", 2, MiscRowHome::kCore},
    {"date_get_year", 1, MiscRowHome::kCore},
    {"date_get_month", 1, MiscRowHome::kCore},
    {"date_get_week", 1, MiscRowHome::kCore},
    {"date_get_day", 1, MiscRowHome::kCore},
    {"date_get_hour", 1, MiscRowHome::kCore},
    {"date_get_minute", 1, MiscRowHome::kCore},
    {"date_get_second", 1, MiscRowHome::kCore},
    {"date_get_weekday", 1, MiscRowHome::kCore},
    {"date_get_day_of_year", 1, MiscRowHome::kCore},
    {"date_get_hour_of_year", 1, MiscRowHome::kCore},
    {"date_get_minute_of_year", 1, MiscRowHome::kCore},
    {"date_get_second_of_year", 1, MiscRowHome::kCore},
    {"date_year_span", 2, MiscRowHome::kCore},
    {"date_month_span", 2, MiscRowHome::kCore},
    {"date_week_span", 2, MiscRowHome::kCore},
    {"date_day_span", 2, MiscRowHome::kCore},
    {"date_hour_span", 2, MiscRowHome::kCore},
    {"date_minute_span", 2, MiscRowHome::kCore},
    {"date_second_span", 2, MiscRowHome::kCore},
    {"date_compare_datetime", 2, MiscRowHome::kCore},
    {"date_compare_date", 2, MiscRowHome::kCore},
    {"date_compare_time", 2, MiscRowHome::kCore},
    {"date_date_of", 1, MiscRowHome::kCore},
    {"date_time_of", 1, MiscRowHome::kCore},
    {"date_datetime_string", 1, MiscRowHome::kCore},
    {"date_date_string", 1, MiscRowHome::kCore},
    {"date_time_string", 1, MiscRowHome::kCore},
    {"date_days_in_month", 1, MiscRowHome::kCore},
    {"date_days_in_year", 1, MiscRowHome::kCore},
    {"date_leap_year", 1, MiscRowHome::kCore},
    {"date_is_today", 1, MiscRowHome::kCore},
    {"date_set_timezone", 1, MiscRowHome::kCore},
    {"date_get_timezone", 0, MiscRowHome::kCore},
    {"game_set_speed", 2, MiscRowHome::kCore},
    {"game_get_speed", 2, MiscRowHome::kCore},
    {"extension_get_string", 2, MiscRowHome::kServices},
};

}  // namespace test_support
