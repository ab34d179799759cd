// The "Vael.." group's own registrar.
#include "runner/core/script/js_builtins.h"
#include "runner/services/achievements.h"
#include "runner/services/builtins_achievements.h"
#include "runner/services/builtins_device_mouse.h"
#include "runner/services/builtins_other_platforms.h"
#include "runner/services/builtins_platform.h"
#include "runner/services/platform_state.h"

// Sets up shared state before any builtin is registered: first the platform and achievement
// mutexes, then the achievement cache and platform, then the five Platform_ builtin families, and
// last the language builtins.
void InitVaelFunctions() {
  Platform_CreateMutexes();
  Achievement_CreateMutex();
  AchievementCache_Load();
  Achievement_InitPlatform();
  Platform_RegisterQueryFunctions();
  Platform_RegisterTextFunctions();
  Platform_RegisterAchievementFunctions();
  Platform_RegisterDeviceMouseFunctions();
  Platform_RegisterOtherPlatformFunctions();
  JS_RegisterLanguageBuiltins();
}
