// Fuzz target of the JSON-struct library: the input, as a text, goes
// through jsons_decode, jsons_decode_safe and jsons_decrypt (a fixed key),
// each inside a try as a script would call them. Parse exceptions and
// runtime errors are the only outcomes besides a value: nothing may crash
// or overflow the stack, and no work buffer may be left behind.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/jsons/jsons_functions.h"
#include "runner/base/console.h"
#include "runner/foundation/function_types.h"
#include "runner/foundation/gc.h"
#include "runner/foundation/kk_object.h"
#include "runner/foundation/rvalue.h"
#include "runner/foundation/script_exception.h"
#include "runner/io/buffer.h"
#include "runner/script/vm_services.h"
#include "runner/structs/js_globals.h"
#include "runner/structs/js_services.h"
#include "tests/game/jsons/jsons_game.h"

namespace {

DummyConsole g_quiet;
std::vector<uint8_t> g_image;

void Run(CompiledScriptFunction function, const std::string& text, bool with_key) {
  RValue args[2];
  RValue_InitString(&args[0], text.c_str());
  RValue_InitString(&args[1], "fuzz key");
  RValue* pointers[2] = {&args[0], &args[1]};
  RValue result;
  RValue_SetUndefined(&result);
  CInstance* self = JS_AsSelf(g_JSGlobalObject);
  try {
    function(self, self, result, with_key ? 2 : 1, pointers);
  } catch (KKVSLException& e) {
    RValue_Free(&e.value);
  }
  RValue_Free(&result);
  RValue_Free(&args[0]);
  RValue_Free(&args[1]);
  if (Buffer_CountInUse() != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  OutputConsole = &g_quiet;
  DebugOutputConsole = &g_quiet;
  GC_SetThreadedFreeing(false);
  JS_InstallServices();
  VM_InstallServices();
  if (!JsonsGame_Load(g_image)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  Run(Jsons_Decode, text.c_str(), false);
  Run(Jsons_DecodeSafe, text.c_str(), false);
  Run(Jsons_DecryptEntry, text.c_str(), true);
  // What the calls made is garbage now.
  GC_CollectCore(4, 0, true);
  return 0;
}
