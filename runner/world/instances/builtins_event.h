// The event and alarm builtins, and the two event calls compiled game code
// makes directly.
#pragma once

#include <cstdint>

class CInstance;

// Runs the current event of the parent of the class whose event is running.
void Event_PerformInherited(CInstance* self, CInstance* other);
// Runs user event n (other event n + 10).
void Event_PerformUser(CInstance* self, CInstance* other, int32_t n);

// event_inherited, event_perform, event_user, event_perform_object.
void Function_Event_Register();
// alarm_set, alarm_get.
void Function_Alarm_Register();
