// The standard objects of the struct runtime made as the global set-up
// makes them, in its order, on a global object of the test's; and calls of
// their functions through function objects, as script code calls them.
#pragma once

#include <string>
#include <vector>

#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/script_ref.h"
#include "runner/core/script/js_function_prototype.h"
#include "runner/core/structs/js_array_object.h"
#include "runner/core/structs/js_array_prototype.h"
#include "runner/core/structs/js_date_object.h"
#include "runner/core/structs/js_error_objects.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_globals.h"
#include "runner/core/structs/js_math_object.h"
#include "runner/core/structs/js_number_object.h"
#include "runner/core/structs/js_object_prototype.h"
#include "runner/core/structs/js_regexp_object.h"
#include "runner/core/structs/js_string_object.h"
#include "tests/support/runtime_test_support.h"

namespace test_support {

// The initialisers this runtime has, in the set-up's order (the global
// object's own members and JSON are
// not among them).
inline void InitStandardObjects() {
  JS_InitFunctionPrototype();
  JS_InitObjectPrototype();
  JS_InitArrayPrototype();
  JS_InitStringPrototype();
  JS_InitMathObject();
  JS_InitBooleanPrototype();
  JS_InitErrorPrototypes();
  JS_InitNumberPrototype();
  JS_InitDatePrototype();
  JS_InitRegExpPrototype();
}

inline KKObjectBase* MemberObject(KKObjectBase* holder, const char* name) {
  RValue* member = holder != nullptr ? holder->FindMemberByName(name) : nullptr;
  return member != nullptr && RValue_Kind(member) == KIND_OBJECT ? member->obj : nullptr;
}

// The global object's member (a constructor or object), or null.
inline KKObjectBase* GlobalMember(const char* name) {
  return MemberObject(g_JSGlobalObject, name);
}

// Releases the arguments of a call when the call is over.
struct ArgumentsRelease {
  ~ArgumentsRelease() {
    for (RValue& v : *args) RValue_Free(&v);
  }
  std::vector<RValue>* args;
};

// Calls holder.name through JS_CallFunction with self (the holder when
// null). The call takes the arguments; the caller releases the result.
inline RValue CallMember(KKObjectBase* holder, const char* name, std::vector<RValue> args = {},
                         KKObjectBase* self = nullptr) {
  ArgumentsRelease release{&args};
  RValue result = Undefined();
  KKObjectBase* function = MemberObject(holder, name);
  CInstance* as_self = JS_AsSelf(self != nullptr ? self : holder);
  JS_CallFunction(as_self, as_self, &result, function, int32_t(args.size()), args.data());
  return result;
}

// Calls a function object's [[Construct]] as `new` does.
inline RValue Construct(KKObjectBase* constructor, std::vector<RValue> args = {}) {
  ArgumentsRelease release{&args};
  RValue result = Undefined();
  auto* function = static_cast<CScriptRef*>(constructor);
  ScriptRef_GetConstruct(function)(result, JS_AsSelf(constructor), nullptr, int32_t(args.size()),
                                   args.data());
  return result;
}

// The texts of an Array object's elements.
inline std::vector<std::string> ElementTexts(const RValue& array) {
  std::vector<std::string> texts;
  KKObjectBase* store = JS_Array_GetStore(array.obj);
  for (int32_t i = 0; store != nullptr && i < store->slot_count; ++i) {
    texts.push_back(TextOf(store->slots[i]));
  }
  return texts;
}

inline int32_t ElementCount(const RValue& array) {
  KKObjectBase* store = JS_Array_GetStore(array.obj);
  return store != nullptr ? store->slot_count : -1;
}

}  // namespace test_support
