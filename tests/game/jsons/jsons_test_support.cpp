// The test game of the JSON-struct library.
#include "tests/game/jsons/jsons_test_support.h"

#include "tests/game/jsons/jsons_game.h"

#include <vector>

#include "runner/core/foundation/kk_object.h"
#include "runner/core/script/code_function.h"
#include "runner/core/structs/js_globals.h"
#include "runner/io/buffer.h"

namespace jsons_test {

// Str and Num build the argument values the helpers take; each helper frees the arguments it is
// given.
RValue Str(const char* text) { return String(text); }
RValue Num(double x) {
  RValue value;
  RValue_SetReal(&value, x);
  return value;
}

// The game is loaded into the image LoaderTest prepared; on failure the loader's output explains
// why.
void JsonsTest::SetUp() {
  LoaderTest::SetUp();
  ASSERT_TRUE(JsonsGame_Load(image)) << output.text;
}

// The buffer count is checked before the game is freed, so every test also asserts the library
// released all its buffers.
void JsonsTest::TearDown() {
  EXPECT_EQ(LiveBuffers(), 0);
  JsonsGame_Free();
  LoaderTest::TearDown();
}

// The arguments are copied and the pointer array is built only after all are in place, so no
// pointer is invalidated by a reallocation. The global struct is both self and other.
RValue JsonsTest::Call(CompiledScriptFunction function, std::initializer_list<RValue> args) {
  std::vector<RValue> values(args);
  std::vector<RValue*> pointers;
  for (RValue& v : values) pointers.push_back(&v);
  RValue result;
  RValue_SetUndefined(&result);
  CInstance* self = JS_AsSelf(g_JSGlobalObject);
  // Its destructor frees the arguments even when the function throws, which Throws relies on.
  struct Release {
    std::vector<RValue>& values;
    ~Release() {
      for (RValue& v : values) RValue_Free(&v);
    }
  } release{values};
  function(self, self, result, int32_t(pointers.size()), pointers.data());
  return result;
}

// Only KKVSLException is caught, and its value is handed to the caller. Any other exception
// propagates. A normal return is freed and recorded as a failure.
RValue JsonsTest::Throws(CompiledScriptFunction function, std::initializer_list<RValue> args) {
  try {
    RValue result = Call(function, args);
    ADD_FAILURE() << "nothing thrown; the result is " << AppendedText(result);
    RValue_Free(&result);
  } catch (KKVSLException& e) {
    return e.value;
  }
  return Undefined();
}

// The method value is copied out of member slot id and called with the struct as self and the
// global struct as other.
RValue JsonsTest::CallMember(const RValue& object, int32_t id,
                             std::initializer_list<RValue> args) {
  std::vector<RValue> values(args);
  std::vector<RValue*> pointers;
  for (RValue& v : values) pointers.push_back(&v);
  RValue method;
  RValue_SetUndefined(&method);
  RValue_Copy(&method, object.obj->GetMemberSlot(id));
  RValue result;
  RValue_SetUndefined(&result);
  VM_CallMethodValue(JS_AsSelf(object.obj), JS_AsSelf(g_JSGlobalObject), result,
                     int32_t(pointers.size()), method, pointers.data());
  RValue_Free(&method);
  for (RValue& v : values) RValue_Free(&v);
  return result;
}

// The constructor's function index goes first, ahead of the given arguments, in a call to the
// @@NewVSLObject@@ builtin.
RValue JsonsTest::New(const VSLFunctionRecord& constructor, std::initializer_list<RValue> args) {
  std::vector<RValue> values;
  values.push_back(Num(constructor.index));
  values.insert(values.end(), args);
  RValue result;
  RValue_SetUndefined(&result);
  int32_t row = -1;
  Code_Function_Find("@@NewVSLObject@@", &row);
  std::vector<RValue*> pointers;
  for (RValue& v : values) pointers.push_back(&v);
  CInstance* self = JS_AsSelf(g_JSGlobalObject);
  VM_CallBuiltin(self, self, result, int32_t(pointers.size()), row, pointers.data());
  for (RValue& v : values) RValue_Free(&v);
  return result;
}

// An unknown name records a failure and leaves the result undefined instead of calling.
RValue JsonsTest::Builtin(const char* name, std::initializer_list<RValue> args) {
  std::vector<RValue> values(args);
  std::vector<RValue*> pointers;
  for (RValue& v : values) pointers.push_back(&v);
  RValue result;
  RValue_SetUndefined(&result);
  int32_t row = -1;
  Code_Function_Find(name, &row);
  EXPECT_GE(row, 0) << name;
  CInstance* self = JS_AsSelf(g_JSGlobalObject);
  if (row >= 0) VM_CallBuiltin(self, self, result, int32_t(pointers.size()), row, pointers.data());
  for (RValue& v : values) RValue_Free(&v);
  return result;
}

// Non-struct exceptions give a marker text; otherwise the member at a fixed id is read.
std::string JsonsTest::Description(const RValue& exception) {
  if (RValue_Kind(&exception) != KIND_OBJECT) return "<not a struct>";
  return TextOf(*exception.obj->GetMemberSlot(100019));
}

double JsonsTest::Position(const RValue& exception) {
  if (RValue_Kind(&exception) != KIND_OBJECT) return -1;
  return RValue_ToReal(exception.obj->GetMemberSlot(100059));
}

// Unlike the two above, the message is found by its name.
std::string JsonsTest::ErrorMessage(const RValue& exception) {
  if (RValue_Kind(&exception) != KIND_OBJECT || exception.obj == nullptr) return "<not a struct>";
  RValue* member = exception.obj->FindMemberByName("message");
  return member != nullptr ? TextOf(*member) : "<no message>";
}

int32_t JsonsTest::LiveBuffers() { return Buffer_CountInUse(); }

}  // namespace jsons_test
