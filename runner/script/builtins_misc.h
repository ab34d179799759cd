// The registrar of the miscellaneous builtins, and the registrars of the
// families whose rows it enters at their places.
#pragma once

void Function_Misc_Register();

void Function_Debug_Register();
void Function_Date_Register();

// The families of miscellaneous rows whose state lives above the script
// core; the instance world installs them. Uninstalled, their rows are not
// registered.
struct MiscRowFamilies {
  void (*events)();  // event_inherited, event_perform, event_user, event_perform_object
  void (*alarms)();  // alarm_set, alarm_get
};
extern MiscRowFamilies g_MiscRowFamilies;
