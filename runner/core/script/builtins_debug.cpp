// The debug builtins: show_debug_message, show_debug_overlay, debug_event
// and debug_get_callstack.
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/core/script/builtins_misc.h"
#include "runner/core/script/debug_output.h"
#include "runner/core/script/vm_debug_info.h"

namespace {

// The argument goes over as the raw RValue, so Debug_ShowMessageValue gets it in its own kind;
// none of these three builtins sets result.
void F_ShowDebugMessage(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Debug_ShowMessageValue(&args[0]);
}

void F_ShowDebugOverlay(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Debug_ShowOverlay(Arg_GetBool(args, 0));
}

void F_DebugEvent(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Debug_RunCommand(Arg_GetString(args, 0));
}

}  // namespace

void Function_Debug_Register() {
  // Each count matches what its handler reads: one argument for each of the three handlers above.
  static constexpr BuiltinRow kRows[] = {
      {"show_debug_message", F_ShowDebugMessage, 1},
      {"show_debug_overlay", F_ShowDebugOverlay, 1},
      {"debug_event", F_DebugEvent, 1},
      {"debug_get_callstack", F_DebugGetCallstack, 0},
  };
  BuiltinRows_Register(kRows);
}
