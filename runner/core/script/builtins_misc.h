// The registrar of the miscellaneous builtins, and the registrars of the
// families whose rows it enters at their places.
#pragma once

void Function_Misc_Register();

void Function_Debug_Register();
void Function_Date_Register();

// The families of miscellaneous rows whose state lives above the script
// core; the instance world, the input layer and the platform services install them. Uninstalled, their rows are not
// registered.
struct MiscRowFamilies {
  void (*events)();  // event_inherited, event_perform, event_user, event_perform_object
  void (*external)();  // external_define, external_call, external_free
  void (*alarms)();  // alarm_set, alarm_get
  void (*window)();     // window_handle, window_device
  void (*gif)();        // gif_add_surface, gif_save, gif_save_buffer, gif_open
  void (*clipboard)();  // clipboard_has_text, clipboard_set_text, clipboard_get_text
  void (*extension_options)();  // extension_get_string
};
extern MiscRowFamilies g_MiscRowFamilies;
