// Helpers of the struct-runtime tests: a fixture that frees every object a
// test made, small builders of values and objects, and the capture of the
// runtime error that an operation raises.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "runner/foundation/console.h"
#include "runner/foundation/game_header_flags.h"
#include "runner/foundation/gc.h"
#include "runner/foundation/kk_object.h"
#include "runner/foundation/ref_string.h"
#include "runner/foundation/runtime_error.h"
#include "runner/foundation/script_exception.h"
#include "runner/structs/js_errors.h"
#include "runner/structs/js_globals.h"
#include "runner/structs/js_object.h"

namespace structs_test {

class StructsTest : public ::testing::Test {
 protected:
  void SetUp() override { GC_SetThreadedFreeing(false); }
  // Everything a test made is unreachable once the globals are cleared: a
  // full collection frees it.
  void TearDown() override {
    g_JSObjectPrototype = nullptr;
    g_JSFunctionPrototype = nullptr;
    g_JSBooleanPrototype = nullptr;
    g_JSGlobalObject = nullptr;
    g_JSPlainStructPrototype = nullptr;
    g_GameHeaderFlags.object_runtime = false;
    g_ExceptionUnwinding = false;
    GC_CollectCore(4, 0, true);
    KKObjectBase_FreePools();
  }
};

inline RValue Real(double x) {
  RValue v;
  RValue_SetReal(&v, x);
  return v;
}

inline RValue Int32(int32_t i) {
  RValue v;
  RValue_SetInt32(&v, i);
  return v;
}

inline RValue Int64(int64_t i) {
  RValue v;
  RValue_SetInt64(&v, i);
  return v;
}

inline RValue Bool(bool b) {
  RValue v;
  RValue_SetBool(&v, b);
  return v;
}

inline RValue Undefined() {
  RValue v;
  RValue_SetUndefined(&v);
  return v;
}

inline RValue Null() {
  RValue v = Undefined();
  v.kind = VALUE_NULL;
  return v;
}

inline RValue Unset() {
  RValue v = Undefined();
  v.kind = VALUE_UNSET;
  return v;
}

inline RValue ObjectValue(KKObjectBase* object, uint32_t flags = 0) {
  RValue v;
  v.pObj = object;
  v.flags = flags;
  v.kind = VALUE_OBJECT;
  return v;
}

// The caller releases it.
inline RValue String(const char* text) {
  RValue v;
  RValue_InitString(&v, text);
  return v;
}

inline std::string TextOf(const RValue& v) {
  if (RValue_Kind(&v) != VALUE_STRING || v.pRefString == nullptr || v.pRefString->text == nullptr) {
    return "<not a string>";
  }
  return v.pRefString->text;
}

inline KKObjectBase* NewPlain() {
  RValue v = Undefined();
  JS_NewPlainObject(&v);
  return v.pObj;
}

// Defines an own property through the object's put callback.
inline int Define(KKObjectBase* object, const char* name, RValue value, uint32_t flags,
                  bool throw_flag = false) {
  value.flags = flags;
  return object->put_callback(object, name, &value, throw_flag);
}

// The own property as the default get callback sees it (a borrowed view).
inline RValue Own(KKObjectBase* object, const char* name) {
  RValue v;
  JS_Object_Get(object, &v, name);
  return v;
}

// Runs an operation with errors suppressed; true when it reported one.
template <typename F>
bool ReportsError(F&& operation) {
  ErrorSuppressScope scope;
  operation();
  return scope.Pending();
}

// The message of the runtime error an operation raises (the exception
// struct's "message"), or "" when it raises none.
template <typename F>
std::string RaisedMessage(F&& operation) {
  try {
    operation();
  } catch (KKVSLException& e) {
    std::string message;
    if (RValue_Kind(&e.value) == VALUE_OBJECT && e.value.pObj != nullptr) {
      if (RValue* member = e.value.pObj->FindMemberByName("message")) message = TextOf(*member);
    }
    RValue_Free(&e.value);
    return message;
  }
  return "";
}

// Takes the place of one of the global consoles for its lifetime.
class RecordingConsole : public tagIConsole {
 public:
  explicit RecordingConsole(tagIConsole*& slot) : slot_(slot), previous_(slot) { slot = this; }
  ~RecordingConsole() override { slot_ = previous_; }
  void OutputV(const char* format, va_list args) override {
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    text += buffer;
  }
  std::string text;

 private:
  tagIConsole*& slot_;
  tagIConsole* previous_;
};

}  // namespace structs_test
