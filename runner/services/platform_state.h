// The platform's per-frame hooks and the state behind them: the pause
// event a deactivated window raises, the queue of script callbacks that
// platform code may post, and the device positions and GUI mapping the
// gesture code reads.
#pragma once

#include <cstdint>

// Creates the callback mutex; InitVaelFunctions calls it before the rows.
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

// Device d's window position for d in 0..9, else 0.
int32_t IO_GetMouseRawX(int32_t device);
int32_t IO_GetMouseRawY(int32_t device);
// A window point through the window-to-GUI matrix, unrounded.
void GUI_TransformPoint(float x, float y, float* gui_x, float* gui_y);

// The OS type number other subsystems report: Windows (0).
double ReturnZeroValue();

// Pause flags cleared, the mutex freed.
void Platform_Reset();
