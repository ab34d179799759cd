// Fuzz target of the standard objects' text readers, called through their
// function objects as script code calls them: the first byte picks
// JSON.parse, Date.parse, parseInt (the radix from the second byte, as a
// signed number) or parseFloat, and the rest is the text (up to its first
// zero byte). A reader may raise a script exception; it must never crash,
// read outside the text or leak.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_setup.h"
#include "runner/base/console.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/script_exception.h"
#include "runner/core/script/js_function_prototype.h"
#include "runner/core/script/vm_services.h"
#include "runner/core/structs/js_date_object.h"
#include "runner/core/structs/js_error_objects.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_global_functions.h"
#include "runner/core/structs/js_globals.h"
#include "runner/core/structs/js_math_object.h"
#include "runner/core/structs/js_number_object.h"
#include "runner/core/structs/js_object.h"
#include "runner/core/structs/js_object_prototype.h"
#include "runner/core/structs/js_services.h"
#include "runner/ds/js_json_object.h"

namespace {

// The readers, in the order of the first byte's choice.
KKObjectBase* g_readers[4];

RValue Text(const std::string& text) {
  RValue value;
  RValue_InitString(&value, text.c_str());
  return value;
}

void CallReader(KKObjectBase* reader, int32_t argc, RValue* args) {
  RValue result;
  RValue_SetUndefined(&result);
  try {
    JS_CallFunction(nullptr, nullptr, &result, reader, argc, args);
  } catch (KKVSLException& e) {
    RValue_Free(&e.value);
  }
  RValue_Free(&result);
  for (int32_t i = 0; i < argc; ++i) RValue_Free(&args[i]);
  ArgTextArena_Reset();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_StartScriptRuntime();
  g_GameHeaderFlags.object_runtime = true;
  // Parsed objects get members named like a game's.
  g_GameHeaderFlags.bytecode_format = 17;
  Code_Variable_Init(0, 0);
  // The global object, a root in the oldest generation as the loader makes
  // it, keeps the standard objects alive between inputs.
  GC_SetNewObjectGeneration(GC_GENERATION_COUNT - 1);
  RValue global;
  RValue_SetUndefined(&global);
  RValue_SetNewObject(&global);
  g_JSGlobalObject = global.obj;
  g_GCGenerations[GC_GENERATION_COUNT - 1].AddToSet(g_JSGlobalObject);
  JS_InitFunctionPrototype();
  JS_InitObjectPrototype();
  JS_InitMathObject();
  JS_InitBooleanPrototype();
  JS_InitErrorPrototypes();
  JS_InitNumberPrototype();
  JS_InitDatePrototype();
  JS_InitJSONObject();
  g_JSGlobalObject->AddObjectMember("parseInt", JS_NewNativeFunction(JS_ParseInt, 0, false), 6);
  g_JSGlobalObject->AddObjectMember("parseFloat", JS_NewNativeFunction(JS_ParseFloat, 0, false),
                                    6);
  auto member = [](KKObjectBase* holder, const char* name) {
    return holder->FindMemberByName(name)->obj;
  };
  g_readers[0] = member(member(g_JSGlobalObject, "JSON"), "parse");
  g_readers[1] = member(member(g_JSGlobalObject, "Date"), "parse");
  g_readers[2] = member(g_JSGlobalObject, "parseInt");
  g_readers[3] = member(g_JSGlobalObject, "parseFloat");
  GC_SetNewObjectGeneration(0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  const int choice = data[0] % 4;
  size_t start = 1;
  RValue args[2];
  int32_t argc = 1;
  if (choice == 2 && size >= 2) {
    RValue_SetReal(&args[1], double(int8_t(data[1])));
    argc = 2;
    start = 2;
  }
  args[0] = Text(std::string(reinterpret_cast<const char*>(data + start), size - start).c_str());
  CallReader(g_readers[choice], argc, args);
  // What the reader made is unreachable now: the collection frees it.
  GC_CollectCore(4, 0, true);
  return 0;
}
