// The loader's platform steps: nothing to do on this platform.
#include "runner/data/platform_hooks.h"

void Platform_OnGameDataLoaded(uint8_t*, int32_t) {}

void LoadSave_ApplyIniOptions(IniFile*) {}
