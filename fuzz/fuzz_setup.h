// What every fuzz target's LLVMFuzzerInitialize starts with: the consoles
// silenced (refused input prints), and for targets that run script values,
// the value runtime with the collector freeing on the calling thread so a
// run's garbage is gone before the next input.
#pragma once

#include "runner/base/console.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/script/vm_services.h"
#include "runner/core/structs/js_services.h"

inline void Fuzz_QuietConsoles() {
  static DummyConsole quiet;
  OutputConsole = &quiet;
  DebugOutputConsole = &quiet;
}

inline void Fuzz_StartScriptRuntime() {
  Fuzz_QuietConsoles();
  GC_SetThreadedFreeing(false);
  JS_InstallServices();
  VM_InstallServices();
}
