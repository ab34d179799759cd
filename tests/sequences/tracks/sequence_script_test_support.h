// Script reads and writes of sequence objects' properties the way compiled
// code makes them (member by variable id, with or without an element
// index), and the values they are given.
#pragma once

#include <initializer_list>
#include <string>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/array.h"
#include "runner/core/script/variable_access.h"
#include "runner/core/script/variable_struct.h"
#include "tests/sequences/tracks/sequence_test_support.h"
#include "tests/support/runtime_test_support.h"

namespace sequence_test {

// Reads go through VariableStruct_ReadId and writes through VariableStruct_WriteId, so each name
// is resolved separately for reading and for writing.
class ScriptViewTest : public SequenceTest {
 protected:
  // Starts from undefined, so whatever Variable_GetValueDirect leaves unwritten reads back as
  // undefined; the caller frees the result, as Real, Text and Object below do right after
  // converting it.
  static RValue Get(KKObjectBase* object, const char* name, int32_t index = WHOLE_VALUE_INDEX) {
    RValue out = test_support::Undefined();
    Variable_GetValueDirect(object, VariableStruct_ReadId(name), index, &out, false, false);
    return out;
  }
  static double Real(KKObjectBase* object, const char* name, int32_t index = WHOLE_VALUE_INDEX) {
    RValue v = Get(object, name, index);
    // Converted before the free, since the value's contents can no longer be used after
    // RValue_Free.
    const double x = RValue_ToReal(&v);
    RValue_Free(&v);
    return x;
  }
  static std::string Text(KKObjectBase* object, const char* name) {
    RValue v = Get(object, name);
    std::string s = test_support::TextOf(v);
    RValue_Free(&v);
    return s;
  }
  // The object of an object value, null for anything else.
  static KKObjectBase* Object(KKObjectBase* object, const char* name,
                              int32_t index = WHOLE_VALUE_INDEX) {
    RValue v = Get(object, name, index);
    // Anything other than an object kind, an undefined result from a failed read included, gives
    // null. The pointer is taken before the value is freed.
    KKObjectBase* o = RValue_Kind(&v) == KIND_OBJECT ? v.obj : nullptr;
    RValue_Free(&v);
    return o;
  }
  static void Set(KKObjectBase* object, const char* name, const RValue& value,
                  int32_t index = WHOLE_VALUE_INDEX) {
    // The value is passed by address and not freed here, so whoever built it still releases it.
    Variable_SetValueDirect(object, VariableStruct_WriteId(name), index, &value);
  }
  static void Set(KKObjectBase* object, const char* name, double value,
                  int32_t index = WHOLE_VALUE_INDEX) {
    RValue v = test_support::Real(value);
    Set(object, name, v, index);
  }
  static void SetText(KKObjectBase* object, const char* name, const char* text) {
    RValue v = test_support::String(text);
    // The destructor frees the string even when Set leaves by an exception, as it can when the
    // write raises an error.
    struct Release {
      RValue* v;
      ~Release() { RValue_Free(v); }
    } release{&v};
    Set(object, name, v);
  }
  // Errors of a read or write, "" for none.
  template <typename F>
  static std::string Raised(F&& operation) {
    return test_support::RaisedMessage(operation);
  }

  // A new array of the values (the caller releases it).
  static RValue Array(std::initializer_list<RValue> items) {
    // The given values are copied into the new storage as they are, and the array then holds them.
    // An empty list leaves the array as Array_New made it, with no item storage.
    RefDynamicArrayOfRValue* array = Array_New();
    if (items.size() > 0) {
      array->items = static_cast<RValue*>(MM_Alloc(items.size() * sizeof(RValue)));
      array->length = int32_t(items.size());
      int32_t i = 0;
      for (const RValue& item : items) array->items[i++] = item;
    }
    return test_support::ArrayValue(array);
  }
  static RValue Objects(std::initializer_list<KKObjectBase*> objects) {
    RefDynamicArrayOfRValue* array = Array_New();
    array->items = static_cast<RValue*>(MM_Alloc(objects.size() * sizeof(RValue) + 1));
    array->length = int32_t(objects.size());
    int32_t i = 0;
    // Each pointer is wrapped as an object value, in the order given.
    for (KKObjectBase* o : objects) array->items[i++] = test_support::ObjectValue(o);
    return test_support::ArrayValue(array);
  }
  static std::vector<KKObjectBase*> ObjectsOf(const RValue& v) {
    std::vector<KKObjectBase*> result;
    if (RValue_Kind(&v) != KIND_ARRAY) return result;
    // Each item's obj is read without checking its kind. Any value that is not an array gives an
    // empty list.
    for (int32_t i = 0; i < v.arr->length; ++i) result.push_back(v.arr->items[i].obj);
    return result;
  }
  static std::vector<double> RealsOf(const RValue& v) {
    std::vector<double> result;
    if (RValue_Kind(&v) != KIND_ARRAY) return result;
    // Each item's real field is read without checking its kind, as in ObjectsOf.
    for (int32_t i = 0; i < v.arr->length; ++i) result.push_back(v.arr->items[i].real);
    return result;
  }
};

}  // namespace sequence_test
