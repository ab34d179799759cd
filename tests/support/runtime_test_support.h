// Helpers shared by the runtime's test programs: builders of script values,
// the message of the runtime error an operation raises, and a console that
// records what is written to it.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "runner/foundation/console.h"
#include "runner/foundation/kk_object.h"
#include "runner/foundation/ref_string.h"
#include "runner/foundation/runtime_error.h"
#include "runner/foundation/rvalue.h"
#include "runner/foundation/script_exception.h"

namespace test_support {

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
  v.kind = KIND_NULL;
  return v;
}

inline RValue Unset() {
  RValue v = Undefined();
  v.kind = KIND_UNSET;
  return v;
}

inline RValue ObjectValue(KKObjectBase* object, uint32_t flags = 0) {
  RValue v;
  v.obj = object;
  v.flags = flags;
  v.kind = KIND_OBJECT;
  return v;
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
