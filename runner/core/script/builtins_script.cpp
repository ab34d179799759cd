// Script rows: `script_execute` and `script_execute_ext` call a builtin row
// or a script chosen at run time. A script gets copies of the arguments,
// since running it releases them; the caller's values stay the caller's.
#include "runner/core/script/builtins_script.h"

#include <cstddef>
#include <vector>

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/script_table.h"
#include "runner/core/structs/js_conversions.h"
#include "runner/core/structs/js_function.h"

namespace {

// An id counts as a builtin only when it is below both the script base and the row count, so an id
// at or above the script base never reaches the builtin table.
bool IsBuiltinId(int32_t id) {
  return id >= 0 && id < FUNCTION_INDEX_SCRIPT_BASE && id < g_BuiltinFunctionCount;
}

// VM_CallBuiltin takes an array of pointers, so one pointer is built per value, and a count of 0
// or less gives an empty array. The caller's values themselves are passed, not copies.
void CallBuiltin(CInstance* self, CInstance* other, RValue& result, int32_t id, int32_t count,
                 RValue* values) {
  std::vector<RValue*> pointers(std::size_t(count > 0 ? count : 0));
  for (int32_t i = 0; i < count; ++i) pointers[std::size_t(i)] = &values[i];
  VM_CallBuiltin(self, other, result, count, id, pointers.data());
}

// Copies of the values, released on every exit.
struct ArgumentCopies {
  // Each item is copy-constructed from the matching caller value. Copying the holder is disabled
  // so each item is freed exactly once.
  ArgumentCopies(const RValue* values, int32_t count) : items(std::size_t(count)) {
    for (int32_t i = 0; i < count; ++i) RValue_CopyConstruct(&items[std::size_t(i)], &values[i]);
  }
  ~ArgumentCopies() {
    for (RValue& item : items) RValue_Free(&item);
  }
  ArgumentCopies(const ArgumentCopies&) = delete;
  ArgumentCopies& operator=(const ArgumentCopies&) = delete;
  std::vector<RValue> items;
};

// Script_Perform makes the copies the running script's arguments and puts
// the caller's back when it returns.
void CallScript(CInstance* self, CInstance* other, RValue& result, int32_t id, int32_t count,
                const RValue* values) {
  // The script number is the id minus FUNCTION_INDEX_SCRIPT_BASE. The return value lands in the
  // guard, and only after the script finishes is the old result freed and replaced with the taken
  // value.
  ArgumentCopies copies(values, count);
  ValueGuard returned;
  Script_Perform(id - FUNCTION_INDEX_SCRIPT_BASE, self, other, count, &returned.value,
                 copies.items.data());
  RValue_Free(&result);
  result = returned.Take();
}

// A builtin row, a script, or the error.
void CallById(CInstance* self, CInstance* other, RValue& result, int32_t id, int32_t count,
              RValue* values) {
  // The builtin test comes first, then the script range with its existence check. An id below 0,
  // or one between the row count and the script base, falls through to the error.
  if (IsBuiltinId(id)) {
    CallBuiltin(self, other, result, id, count, values);
  } else if (id >= FUNCTION_INDEX_SCRIPT_BASE &&
             Script_Exists(id - FUNCTION_INDEX_SCRIPT_BASE)) {
    CallScript(self, other, result, id, count, values);
  } else {
    VM_ReportErrorText("Trying to execute non-existing script.");
  }
}

// Gives 1 or 0 from Script_Exists, passing the argument number as it stands.
void F_ScriptExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(&result, Script_Exists(Arg_GetInt32(args, 0)) ? 1 : 0);
}

// A callable value gives the name of its script reference. Other callable kinds, and references
// with no name, leave the result as it was. A number at or above the script base gives the
// script's name, one from 0 below the row count gives the row's name, and anything else gives
// "<unknown>".
void F_ScriptGetName(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  if (JS_IsCallable(&args[0])) {
    const KKObjectBase* object = args[0].obj;
    if (object != nullptr && object->object_kind == OBJECT_KIND_SCRIPTREF) {
      const char* name = static_cast<const CScriptRef*>(object)->name;
      if (name != nullptr) RValue_SetString(&result, name);
    }
    return;
  }
  const int32_t id = Arg_GetInt32(args, 0);
  if (id >= FUNCTION_INDEX_SCRIPT_BASE) {
    RValue_SetString(&result, Script_GetName(id));
  } else if (id >= 0 && id < g_BuiltinFunctionCount) {
    RValue_SetString(&result, g_BuiltinFunctions[id].name);
  } else {
    RValue_SetString(&result, "<unknown>");
  }
}

void F_ScriptExecute(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                     RValue* args) {
  // The first argument picks the function, and the remaining argc - 1 values pass on in place, so
  // script_execute(s, 1, 2) calls s with two values.
  if (argc < 1) {
    VM_ReportErrorText("script_execute() - needs the script to run");
    return;
  }
  CallById(self, other, result, Arg_GetInt32(args, 0), argc - 1, args + 1);
}

void F_ScriptExecuteExt(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                        RValue* args) {
  // The arguments are the target, then an optional array, start offset and count. With a 5-item
  // array, offset 2 and count 10, n ends as 3 and items 2 to 4 are copied. A second argument that
  // is not an array leaves n at 0, so only offset 0 passes the check.
  if (argc < 1) {
    VM_ReportErrorText("script_execute_ext() - needs the script to run");
    return;
  }
  RValue* items = nullptr;
  int32_t n = 0;
  if (argc >= 2 && RValue_Kind(&args[1]) == KIND_ARRAY && args[1].arr != nullptr &&
      args[1].arr->items != nullptr) {
    items = args[1].arr->items;
    n = args[1].arr->length;
  }
  if (argc >= 3) {
    const int32_t offset = Arg_GetInt32(args, 2);
    // An offset equal to n is accepted and passes no values.
    if (offset < 0 || offset > n) {
      VM_ReportError("array base offset %d is out of range 0..%d", offset, n);
      return;
    }
    if (items != nullptr) items += offset;
    n -= offset;
  }
  if (argc >= 4) {
    const int32_t count = Arg_GetInt32(args, 3);
    if (count < 0) {
      VM_ReportError("script_execute_ext() - argument count %d is negative", count);
      return;
    }
    // The count can only shorten the range; it never reaches past the array's end.
    if (count < n) n = count;
  }
  // The callee may change the array while it runs.
  ArgumentCopies selected(items, n);
  // With the object-runtime header flag set, a function object is called as a method value with
  // self only. Otherwise the first argument is read as a function number.
  if (g_GameHeaderFlags.object_runtime && RValue_Kind(&args[0]) == KIND_OBJECT &&
      args[0].obj != nullptr && args[0].obj->IsFunction()) {
    JS_CallMethodValue(self, &result, &args[0], n, selected.items.data());
    return;
  }
  CallById(self, other, result, Arg_GetInt32(args, 0), n, selected.items.data());
}

}  // namespace

// The two execute rows carry -1 as their count instead of a fixed number; their functions check
// argc themselves.
void Function_Script_Register() {
  static constexpr BuiltinRow kRows[] = {
      {"script_exists", F_ScriptExists, 1},
      {"script_get_name", F_ScriptGetName, 1},
      {"script_execute", F_ScriptExecute, -1},
      {"script_execute_ext", F_ScriptExecuteExt, -1},
  };
  BuiltinRows_Register(kRows);
}
