// The "Vael.." group's own registrar.
#include "runner/services/builtins_platform.h"
#include "runner/services/platform_state.h"
#include "runner/script/js_builtins.h"

void InitVaelFunctions() {
  Platform_CreateMutexes();
  Platform_RegisterQueryFunctions();
  Platform_RegisterTextFunctions();
  JS_RegisterLanguageBuiltins();
}
