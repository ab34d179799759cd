// Conversions that a runtime error or a script exception leaves half way:
// the values they had already taken must give their references back.
#include "runner/foundation/array.h"
#include "runner/foundation/runtime_error.h"
#include "runner/structs/js_conversions.h"
#include "runner/structs/js_error_objects.h"
#include "runner/structs/js_function.h"
#include "structs_test_support.h"

namespace {

using namespace structs_test;

class ConversionUnwindTest : public StructsTest {};

void Throws(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  VM_ReportError("%s", "toString failed");
}

// A struct whose "toString" raises a runtime error.
KKObjectBase* ThrowingStruct() {
  KKObjectBase* object = NewPlain();
  object->AddObjectMember("toString", JS_NewNativeFunction(Throws, 0, false), JS_PROPERTY_HIDDEN);
  return object;
}

TEST_F(ConversionUnwindTest, NonCallableToStringKeepsTheArrayCount) {
  RefDynamicArrayOfRValue* array = Array_New();
  RValue array_value = ArrayValue(array);
  KKObjectBase* object = NewPlain();
  object->AddValueMember("toString", &array_value, JS_PROPERTY_DEFAULT);
  const int32_t count = array->refcount;

  RValue value = ObjectValue(object);
  RValue text = Undefined();
  // An array is a kind the callable test reports.
  EXPECT_EQ(RaisedMessage([&] { JS_ToString(&text, &value); }),
            "unhandled type for JS_IsCallable 2");
  EXPECT_EQ(array->refcount, count);
  RValue_Free(&text);
  RValue_Free(&array_value);
}

TEST_F(ConversionUnwindTest, ErrorTextReleasesTheNameWhenTheMessageThrows) {
  RValue error = Undefined();
  JS_NewError("Error", nullptr, &error, nullptr, 0, nullptr);
  RValue* name = error.obj->FindMemberByName("name");
  ASSERT_EQ(RValue_Kind(name), KIND_STRING);
  RefCountedString* name_text = name->str;
  const int32_t count = name_text->ref_count;
  RValue* message = error.obj->FindMemberByName("message");
  RValue_Free(message);
  *message = ObjectValue(ThrowingStruct());

  RValue text = Undefined();
  EXPECT_EQ(RaisedMessage([&] {
              JS_Error_ToString(text, JS_AsSelf(error.obj), nullptr, 0, nullptr);
            }),
            "toString failed");
  EXPECT_EQ(name_text->ref_count, count);
  RValue_Free(&text);
}

}  // namespace
