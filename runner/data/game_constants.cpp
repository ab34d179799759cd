// The options chunk's constant names into the constants table. Their value
// texts are not used: every game constant reads 0 at run time, since the
// compiled code already holds the values.
#include "runner/data/game_constants.h"

#include "runner/base/memory_manager.h"
#include "runner/core/script/code_constant.h"
#include "runner/data/options.h"

bool Code_Constant_Prepare() {
  for (int32_t i = 0; i < g_GameOptions.constant_count; ++i) {
    char* name = nullptr;
    String_AssignTrimmed(&name, g_GameOptions.constant_names[i]);
    const bool valid = Code_Constant_IsValidName(name);
    if (valid) {
      Code_Constant_AddReal(name, 0.0);
    } else {
      Code_Constant_ReportInvalidName(name);
    }
    MM_Free(name);
    if (!valid) return false;
  }
  return true;
}
