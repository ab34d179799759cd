// Helpers shared by the runtime's test programs: builders of script values,
// bare structs and plain objects, texts of values, the message of the
// runtime error an operation raises, and a console that records what is
// written to it.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "runner/base/console.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/script_exception.h"
#include "runner/core/structs/js_object.h"

namespace test_support {

// A value as one of the RValue setters makes it.
template <typename T>
RValue SetBy(void (*set)(RValue*, T), T x) {
  RValue v;
  set(&v, x);
  return v;
}

inline RValue Real(double x) { return SetBy(RValue_SetReal, x); }
inline RValue Int32(int32_t i) { return SetBy(RValue_SetInt32, i); }
inline RValue Int64(int64_t i) { return SetBy(RValue_SetInt64, i); }
inline RValue Bool(bool b) { return SetBy(RValue_SetBool, b); }

// In a death test's child: sends standard output to standard error, where
// the death test reads what the child printed before it died (the
// out-of-memory report and the consoles write to standard output).
inline void StdoutToStderr() { std::freopen("/dev/stderr", "w", stdout); }

inline RValue Undefined() {
  RValue v;
  RValue_SetUndefined(&v);
  return v;
}

// An undefined value relabelled with another kind.
inline RValue OfKind(uint32_t kind) {
  RValue v = Undefined();
  v.kind = kind;
  return v;
}

inline RValue Null() { return OfKind(KIND_NULL); }
inline RValue Unset() { return OfKind(KIND_UNSET); }

inline RValue ObjectValue(KKObjectBase* object, uint32_t flags = 0) {
  RValue v;
  v.obj = object;
  v.flags = flags;
  v.kind = KIND_OBJECT;
  return v;
}

inline RValue ArrayValue(RefDynamicArrayOfRValue* array) {
  RValue v = OfKind(KIND_ARRAY);
  v.arr = array;
  return v;
}

// A pooled struct without slots, prototype or members.
inline KKObjectBase* NewStruct() {
  return KKObjectBase_AllocPooled(0, KIND_UNSET, OBJECT_KIND_STRUCT, false);
}

// A plain object: the Object prototype, extensible, class "Object".
inline KKObjectBase* NewPlain() {
  RValue v = Undefined();
  JS_NewPlainObject(&v);
  return v.obj;
}

// The caller releases it.
inline RValue String(const char* text) {
  RValue v;
  RValue_InitString(&v, text);
  return v;
}

inline std::string TextOf(const RValue& v) {
  if (RValue_Kind(&v) != KIND_STRING || v.str == nullptr || v.str->text == nullptr) {
    return "<not a string>";
  }
  return v.str->text;
}

// The value as RValue_AppendText writes it.
inline std::string AppendedText(const RValue& v) {
  GrowingText text = {nullptr, nullptr, 0};
  RValue_AppendText(&text, &v);
  std::string s = text.base != nullptr ? text.base : "";
  CodeMain_Free(text.base);
  return s;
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
    if (RValue_Kind(&e.value) == KIND_OBJECT && e.value.obj != nullptr) {
      if (RValue* member = e.value.obj->FindMemberByName("message")) message = TextOf(*member);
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

}  // namespace test_support
