// The platform's per-frame hooks and the state behind them: the pause
// event a deactivated window raises and the queue of script callbacks that
// platform code may post.
#pragma once

#include <cstdint>

// Creates the callback mutex; InitVaelFunctions calls it before the rows
// (app/builtin_registration.cpp).
void Platform_CreateMutexes();
// The window lost activation to another application.
void Platform_SetPauseEvent();
// Once per frame: the achievement queue, then the pause flag raised for
// exactly the frame after each pause event.
void Platform_Tick();
bool Platform_IsPaused();
// Once per frame from the asynchronous stage: drains the script callbacks
// under their mutex. Nothing here creates the queue, so it only takes and
// releases the lock.
void Platform_RunScriptCallbacks();
// The name the request pump knows it by.
void Platform_RunQueuedCallbacks();

// The OS type number other subsystems report: Windows (0).
double ReturnZeroValue();

// Pause flags cleared, the mutex freed.
void Platform_Reset();
