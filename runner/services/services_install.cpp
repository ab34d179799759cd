/*
 * Connects the platform services to the runner. Installing adds two frame-stage rows, the platform
 * tick and then the Steam pump. It also points the window's pause hook and the asynchronous pump's
 * queued-callback hook at the platform functions. Services_Reset clears the platform, achievement
 * and Steam state, then unhooks the queued callbacks.
 */
#include "runner/services/services_install.h"

#include "platform/window/window_services.h"
#include "runner/io/request_pump.h"
#include "runner/services/achievements.h"
#include "runner/services/builtins_platform.h"
#include "runner/services/platform_state.h"
#include "runner/services/steam.h"
#include "runner/world/rooms/frame_stages.h"

namespace {

constexpr FrameStageRow kStageRows[] = {
    {FRAME_STAGE_PLATFORM_TICK, Platform_Tick},
    {FRAME_STAGE_STEAM, Steam_Process},
};

}  // namespace

void Services_InstallServices() {
  FrameStages_Register(kStageRows);
  g_WindowServices.pause = Platform_SetPauseEvent;
  g_AsyncEventServices.run_queued_callbacks = Platform_RunQueuedCallbacks;
}

void Services_Reset() {
  Platform_Reset();
  Achievement_Reset();
  Steam_Reset();
  // Null puts back the runner's own back end, which reports the library as absent.
  Steam_SetBackend(nullptr);
  g_AsyncEventServices.run_queued_callbacks = nullptr;
}
