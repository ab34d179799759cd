// Pause flags and the script-callback lock.
#include "runner/services/platform_state.h"

#include "runner/base/console.h"
#include "runner/base/mutex.h"
#include "runner/base/platform_services.h"
#include "runner/input/devices/input_state.h"
#include "runner/services/achievements.h"
#include "runner/views/screen/draw_frame.h"

namespace {

// A pause event only sets this flag; Platform_Tick turns it into g_paused, so a single event
// pauses exactly one tick: the event sets this, the next tick sets paused, and a tick without a
// new event clears it.
bool g_pause_pending = false;
bool g_paused = false;
Mutex* g_callbacks_mutex = nullptr;

}  // namespace

void Platform_CreateMutexes() {
  // Creates the mutex only when none exists, so repeated calls keep one mutex.
  if (g_callbacks_mutex == nullptr) g_callbacks_mutex = Mutex_CreateNamed("comsvslcallbacks");
}

void Platform_SetPauseEvent() { g_pause_pending = true; }

void Platform_Tick() {
  Platform_TickHook();
  Achievement_ProcessQueue();
  if (g_pause_pending) {
    DebugOutputConsole->Output("Pause event has been registered for this frame\n");
    g_paused = true;
    g_pause_pending = false;
  } else if (g_paused) {
    DebugOutputConsole->Output("Pause event has been unregistered\n");
    g_paused = false;
  }
}

bool Platform_IsPaused() { return g_paused; }

void Platform_RunScriptCallbacks() {
  if (g_callbacks_mutex == nullptr) return;
  // Locking then unlocking at once waits until any other holder releases the lock.
  Mutex_Lock(g_callbacks_mutex);
  Mutex_Unlock(g_callbacks_mutex);
}

void Platform_RunQueuedCallbacks() { Platform_RunScriptCallbacks(); }

double ReturnZeroValue() { return 0.0; }

void Platform_Reset() {
  g_pause_pending = false;
  g_paused = false;
  if (g_callbacks_mutex != nullptr) {
    // The mutex is destroyed before its object is deleted; a later Platform_CreateMutexes makes a
    // new one.
    Mutex_Destroy(g_callbacks_mutex);
    delete g_callbacks_mutex;
  }
  g_callbacks_mutex = nullptr;
}
