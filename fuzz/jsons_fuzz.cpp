// Fuzz target of the JSON-struct library: the input, as a text, goes
// through jsons_decode, jsons_decode_safe and jsons_decrypt (a fixed key),
// and, as the content of the best-times file "hs.sav", through
// jsons_load_encrypted with the game's key and jsons_load, each inside a
// try as a script would call them. Parse exceptions and runtime errors are
// the only outcomes besides a value: nothing may crash or overflow the
// stack, and no work buffer or open text file may be left behind.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fuzz/fuzz_setup.h"
#include "game/jsons/jsons_functions.h"
#include "runner/base/console.h"
#include "runner/foundation/function_types.h"
#include "runner/foundation/gc.h"
#include "runner/foundation/kk_object.h"
#include "runner/foundation/rvalue.h"
#include "runner/foundation/script_exception.h"
#include "runner/io/buffer.h"
#include "runner/io/save_area.h"
#include "runner/script/code_function.h"
#include "runner/structs/js_globals.h"
#include "runner/structs/js_services.h"
#include "runner/vm/vm_services.h"
#include "tests/game/jsons/jsons_game.h"

namespace {

std::vector<uint8_t> g_image;
std::filesystem::path g_best_times;

// Every text-file slot is free when the next open gets the first.
bool NoFileOpen() {
  int32_t open = -1, close = -1;
  Code_Function_Find("file_text_open_from_string", &open);
  Code_Function_Find("file_text_close", &close);
  RValue text, slot, ignored;
  RValue_InitString(&text, "");
  RValue_SetUndefined(&slot);
  RValue_SetUndefined(&ignored);
  RValue* args[1] = {&text};
  CInstance* self = JS_AsSelf(g_JSGlobalObject);
  VM_CallBuiltin(self, self, slot, 1, open, args);
  args[0] = &slot;
  VM_CallBuiltin(self, self, ignored, 1, close, args);
  const bool first = slot.real == 1;
  RValue_Free(&text);
  return first;
}

void Run(CompiledScriptFunction function, const std::string& text, bool with_key,
         const char* key = "fuzz key") {
  RValue args[2];
  RValue_InitString(&args[0], text.c_str());
  RValue_InitString(&args[1], key);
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
  Fuzz_StartScriptRuntime();
  if (!JsonsGame_Load(g_image)) std::abort();
  // A save area of the fuzzer's own for the best-times file.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("jsons_fuzz_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(root / "hexbees");
  setenv("XDG_DATA_HOME", root.c_str(), 1);
  SaveArea_SetProject("hexbees", false);
  SaveArea_SetGameFile((root / "data.win").c_str());
  g_best_times = root / "hexbees" / "hs.sav";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  Run(Jsons_Decode, text.c_str(), false);
  Run(Jsons_DecodeSafe, text.c_str(), false);
  Run(Jsons_DecryptEntry, text.c_str(), true);
  std::ofstream(g_best_times, std::ios::binary).write(text.data(), std::streamsize(text.size()));
  Run(Jsons_LoadEncrypted, "hs.sav", true, "h");
  Run(Jsons_Load, "hs.sav", false);
  if (!NoFileOpen()) std::abort();
  // What the calls made is garbage now.
  GC_CollectCore(4, 0, true);
  return 0;
}
