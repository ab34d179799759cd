// Fuzz target of the regular expressions and the String methods: the input
// is split at its zero bytes into pattern, flags, subject and replacement;
// the pattern is constructed with the flags, then exec, test, match,
// replace (with the text and with a function), search, split with a limit
// (the second byte) and the other String methods run on the subject, as
// script code calls them. Script exceptions are expected; nothing may
// crash, read outside a text or leak, and the match limits bound the time.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_setup.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/script_exception.h"
#include "runner/core/foundation/script_ref.h"
#include "runner/core/script/js_function_prototype.h"
#include "runner/core/structs/js_array_prototype.h"
#include "runner/core/structs/js_error_objects.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_globals.h"
#include "runner/core/structs/js_object.h"
#include "runner/core/structs/js_object_prototype.h"
#include "runner/core/structs/js_regexp_object.h"
#include "runner/core/structs/js_string_object.h"

namespace {

// The RegExp constructor, the String constructor and the replacement function are looked up or
// made once in LLVMFuzzerInitialize, while new objects go to the last generation, and every input
// reads them.
KKObjectBase* g_regexp = nullptr;
KKObjectBase* g_string = nullptr;
KKObjectBase* g_replacer = nullptr;

// The replacement function: the text of its first argument twice.
void Replacer(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // The text is empty when there is no argument, when the first one is not a string, or when its
  // string pointer is null. A match of "ab" gives "abab".
  const char* text = argc >= 1 && RValue_Kind(&args[0]) == KIND_STRING && args[0].str != nullptr
                         ? args[0].str->text
                         : "";
  RValue_SetString(&result, (std::string(text) + text).c_str());
}

RValue Text(const std::string& text) {
  RValue value;
  RValue_InitString(&value, text.c_str());
  return value;
}

// Builds an object value by setting the pointer and the kind over an undefined value, with no
// other call.
RValue ObjectOf(KKObjectBase* object) {
  RValue v;
  RValue_SetUndefined(&v);
  v.obj = object;
  v.kind = KIND_OBJECT;
  return v;
}

// Calls the function (self = this) and releases the arguments; a script
// exception ends the call. The result is the caller's.
RValue Call(KKObjectBase* function, KKObjectBase* self, std::vector<RValue> args) {
  RValue result;
  RValue_SetUndefined(&result);
  if (function != nullptr) {
    try {
      CInstance* as_self = JS_AsSelf(self);
      // The vector's elements are the argument array. A throw skips to the catch, and the loop
      // below still frees every argument.
      JS_CallFunction(as_self, as_self, &result, function, int32_t(args.size()), args.data());
    } catch (KKVSLException& e) {
      RValue_Free(&e.value);
    }
  }
  for (RValue& v : args) RValue_Free(&v);
  ArgTextArena_Reset();
  return result;
}

// Gives null when the member is missing or is not an object. Call then returns undefined without
// calling anything.
KKObjectBase* Method(KKObjectBase* prototype, const char* name) {
  RValue* member = prototype->FindMemberByName(name);
  return member != nullptr && RValue_Kind(member) == KIND_OBJECT ? member->obj : nullptr;
}

// Takes the result by value and frees it, so a call's outcome can be dropped in one expression.
void Discard(RValue v) { RValue_Free(&v); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_StartScriptRuntime();
  // The header flags and variable init come before the prototypes are built.
  g_GameHeaderFlags.object_runtime = true;
  g_GameHeaderFlags.bytecode_format = 17;
  Code_Variable_Init(0, 0);
  // Everything made during setup lands in the last generation, and the global object is also added
  // to that generation's set by hand.
  GC_SetNewObjectGeneration(GC_GENERATION_COUNT - 1);
  RValue global;
  RValue_SetUndefined(&global);
  RValue_SetNewObject(&global);
  g_JSGlobalObject = global.obj;
  g_JSGlobalScope = global.obj;
  g_GCGenerations[GC_GENERATION_COUNT - 1].AddToSet(g_JSGlobalObject);
  JS_InitFunctionPrototype();
  JS_InitObjectPrototype();
  JS_InitArrayPrototype();
  JS_InitStringPrototype();
  JS_InitErrorPrototypes();
  JS_InitRegExpPrototype();
  g_regexp = g_JSGlobalObject->FindMemberByName("RegExp")->obj;
  g_string = g_JSGlobalObject->FindMemberByName("String")->obj;
  g_replacer = JS_NewNativeFunction(Replacer, 0, false);
  g_JSGlobalObject->AddObjectMember("replacer", g_replacer, 0);
  // From here on, each input's objects are made in generation 0.
  GC_SetNewObjectGeneration(0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte is only the limit, so an input needs a second byte to have any text.
  if (size < 2 || size > 4096) return 0;
  // Takes data[0] % 8, so the limit is 0 to 7: byte 251 gives 3.
  const double limit = double(data[0] % 8);
  std::vector<std::string> parts(4);
  size_t part = 0;
  for (size_t i = 1; i < size; ++i) {
    // The first three zero bytes advance to the next part, and any later zero is dropped. Bytes
    // {5,'a',0,'g',0,'x','y'} give limit 5 and parts "a", "g", "xy", "".
    if (data[i] == 0 && part < 3) {
      ++part;
    } else if (data[i] != 0) {
      parts[part] += char(data[i]);
    }
  }
  const std::string& subject_text = parts[2];

  RValue rx;
  RValue_SetUndefined(&rx);
  RValue pattern_args[] = {Text(parts[0]), Text(parts[1])};
  // A pattern or flags the constructor rejects throws, and rx stays undefined. The check below
  // then skips every RegExp call.
  try {
    ScriptRef_GetConstruct(static_cast<CScriptRef*>(g_regexp))(rx, nullptr, nullptr, 2,
                                                               pattern_args);
  } catch (KKVSLException& e) {
    RValue_Free(&e.value);
  }
  RValue_Free(&pattern_args[0]);
  RValue_Free(&pattern_args[1]);
  RValue subject;
  RValue_SetUndefined(&subject);
  {
    RValue args[] = {Text(subject_text)};
    ScriptRef_GetConstruct(static_cast<CScriptRef*>(g_string))(subject, nullptr, nullptr, 1, args);
    RValue_Free(&args[0]);
  }
  // The String object is the `this` of every String method below.
  KKObjectBase* s = subject.obj;
  if (RValue_Kind(&rx) == KIND_OBJECT) {
    KKObjectBase* r = rx.obj;
    Discard(Call(Method(g_JSRegExpPrototype, "exec"), r, {Text(subject_text)}));
    Discard(Call(Method(g_JSRegExpPrototype, "test"), r, {Text(subject_text)}));
    Discard(Call(Method(g_JSRegExpPrototype, "toString"), r, {}));
    // Each call gets the RegExp as its first argument.
    Discard(Call(Method(g_JSStringPrototype, "match"), s, {ObjectOf(r)}));
    Discard(Call(Method(g_JSStringPrototype, "replace"), s, {ObjectOf(r), Text(parts[3])}));
    Discard(Call(Method(g_JSStringPrototype, "replace"), s, {ObjectOf(r), ObjectOf(g_replacer)}));
    Discard(Call(Method(g_JSStringPrototype, "search"), s, {ObjectOf(r)}));
    RValue n;
    RValue_SetReal(&n, limit);
    // The split limit is the same 0 to 7 value.
    Discard(Call(Method(g_JSStringPrototype, "split"), s, {ObjectOf(r), n}));
  }
  // The text methods, with the pattern's text as their text argument.
  RValue n;
  RValue_SetReal(&n, limit);
  // These calls run even when the pattern was rejected, since they take its raw text.
  Discard(Call(Method(g_JSStringPrototype, "replace"), s, {Text(parts[0]), Text(parts[3])}));
  Discard(Call(Method(g_JSStringPrototype, "replace"), s, {Text(parts[0]), ObjectOf(g_replacer)}));
  Discard(Call(Method(g_JSStringPrototype, "split"), s, {Text(parts[0]), n}));
  Discard(Call(Method(g_JSStringPrototype, "indexOf"), s, {Text(parts[0]), n}));
  Discard(Call(Method(g_JSStringPrototype, "lastIndexOf"), s, {Text(parts[0])}));
  Discard(Call(Method(g_JSStringPrototype, "concat"), s, {Text(parts[3])}));
  Discard(Call(Method(g_JSStringPrototype, "localeCompare"), s, {Text(parts[3])}));
  RValue from, to;
  // The first byte read as signed gives -128 to 127, so negative positions reach charAt, slice and
  // substring. Byte 0xFB gives from = -5 and to = 3.
  RValue_SetReal(&from, double(int8_t(data[0])));
  RValue_SetReal(&to, limit);
  Discard(Call(Method(g_JSStringPrototype, "charAt"), s, {from}));
  Discard(Call(Method(g_JSStringPrototype, "charCodeAt"), s, {to}));
  Discard(Call(Method(g_JSStringPrototype, "slice"), s, {from, to}));
  // The order is reversed on purpose, with to before from.
  Discard(Call(Method(g_JSStringPrototype, "substring"), s, {to, from}));
  Discard(Call(Method(g_JSStringPrototype, "toLowerCase"), s, {}));
  Discard(Call(Method(g_JSStringPrototype, "toUpperCase"), s, {}));
  Discard(Call(Method(g_JSStringPrototype, "trim"), s, {}));
  RValue element;
  // Reads the element "0" of the String object through the generic property get.
  JS_Get(s, &element, "0");
  RValue_Free(&element);
  RValue_Free(&rx);
  RValue_Free(&subject);
  // Runs after every value of this input has been freed.
  GC_CollectCore(4, 0, true);
  return 0;
}
