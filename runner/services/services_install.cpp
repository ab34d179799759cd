#include "runner/services/services_install.h"

#include "platform/window/window_services.h"
#include "runner/io/request_pump.h"
#include "runner/rooms/builtin_registration.h"
#include "runner/rooms/frame_stages.h"
#include "runner/rooms/platform_hooks.h"
#include "runner/services/achievements.h"
#include "runner/services/builtins_platform.h"
#include "runner/services/platform_state.h"
#include "runner/services/push_notifications.h"
#include "runner/services/steam.h"
#include "runner/services/virtual_keys.h"

void Services_InstallServices() {
  g_FrameStages.platform_tick = Platform_Tick;
  g_FrameStages.steam_process = Steam_Process;
  g_WindowServices.pause = Platform_SetPauseEvent;
  // InitVaelFunctions ends with the language rows the group had on its own.
  BuiltinGroup_SetOwnRegistrar("Vael..", InitVaelFunctions);
  BuiltinGroup_SetRegistrar("Shaders..", InitSteamFunctions);
  g_AsyncEventServices.run_queued_callbacks = Platform_RunQueuedCallbacks;
  g_PlatformHooks = {Platform_RegisterConstants, AchievementCache_Flush, Steam_Shutdown,
                     Push_FreeAll};
}

void Services_Reset() {
  Platform_Reset();
  IO_ResetVirtualButtons();
  Steam_Reset();
  Steam_SetBackend(nullptr);
  g_AsyncEventServices.run_queued_callbacks = nullptr;
  PlatformHooks_Reset();
}
