// The object-runtime way of the arithmetic, logic and shift instructions.
// Every value taken from the stack or made here is held by a ValueGuard,
// released on every exit, the thrown errors included.
#include "runner/core/script/vm_arith_object.h"

#include <cstring>

#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/vm_arith_operands.h"
#include "runner/core/script/vm_items.h"
#include "runner/core/structs/js_conversions.h"
#include "runner/core/structs/js_errors.h"
#include "runner/core/structs/js_globals.h"

namespace {

inline bool IsUnset(const RValue& v) { return RValue_Kind(&v) == KIND_UNSET; }

inline double NumberOf(const RValue& v) {
  switch (RValue_Kind(&v)) {
    case KIND_INT32:
      return v.i32;
    case KIND_INT64:
      return double(v.i64);
    default:
      return v.real;
  }
}

// Converts a value; false after the TypeError or when an exception is
// under way.
bool Convert(VMObjectConversion conversion, const RValue* value, const char* error_text,
             double* out) {
  // Kinds without a number leave the start value: NaN.
  ValueGuard number;
  number.value = g_JSNaN;
  int status;
  switch (conversion) {
    case VM_TO_INT32:
      status = JS_ToInt32(&number.value, value);
      break;
    case VM_TO_UINT32:
      status = JS_ToUint32(&number.value, value);
      break;
    default:
      status = JS_ToNumber(&number.value, value, false);
      break;
  }
  if (status == JS_STATUS_TYPE_ERROR) JS_ThrowTypeError(error_text);
  if (status != JS_STATUS_OK) return false;
  *out = NumberOf(number.value);
  return true;
}

// Only the payload and the kind are written; the flags word stays as it
// lay.
uint8_t* PushVariable(const VMContext* context, uint8_t* end, uint32_t kind, const void* payload) {
  return VMItem_PutPayload(context, end, kind, payload);
}

// Takes the two operands; false after the ReferenceError for a missing one,
// or (with *end at sp) after the fatal error for items not of the word's
// types.
bool ReadBoth(uint32_t word, uint8_t* sp, VMContext* context, const char* unset_left,
              const char* unset_right, ValueGuard* left, ValueGuard* right, uint8_t** end) {
  *end = sp;
  if (!VMItem_Expect(context, sp, "Operator", VM_FirstType(word), VM_SecondType(word))) {
    return false;
  }
  // An operand that no item gives stays unset.
  right->value.kind = KIND_UNSET;
  left->value.kind = KIND_UNSET;
  const uint8_t* left_item = VMItem_Take(context, &right->value, VM_FirstType(word), sp);
  *end = sp + (VMItem_Take(context, &left->value, VM_SecondType(word), left_item) - sp);
  if (IsUnset(left->value)) {
    JS_ThrowReferenceError(unset_left);
    return false;
  }
  if (IsUnset(right->value)) {
    JS_ThrowReferenceError(unset_right);
    return false;
  }
  return true;
}

}  // namespace

bool VMObject_ReadNumbers(uint32_t word, uint8_t* sp, VMContext* context, const VMObjectTexts& texts,
                          VMObjectConversion left_conversion, VMObjectConversion right_conversion,
                          double* left, double* right, uint8_t** end) {
  ValueGuard left_value;
  ValueGuard right_value;
  return ReadBoth(word, sp, context, texts.unset_left, texts.unset_right, &left_value,
                  &right_value, end) &&
         Convert(left_conversion, &left_value.value, texts.convert_left, left) &&
         Convert(right_conversion, &right_value.value, texts.convert_right, right);
}

bool VMObject_ReadNumber(uint32_t word, uint8_t* sp, VMContext* context, const char* unset_text,
                         const char* convert_text, VMObjectConversion conversion, double* value,
                         uint8_t** end) {
  ValueGuard operand;
  operand.value.kind = KIND_UNSET;  // unless an item gives it
  *end = sp;
  if (!VMItem_Expect(context, sp, "Operator", VM_FirstType(word))) return false;
  *end = sp + (VMItem_Take(context, &operand.value, VM_FirstType(word), sp) - sp);
  if (IsUnset(operand.value)) {
    JS_ThrowReferenceError(unset_text);
    return false;
  }
  return Convert(conversion, &operand.value, convert_text, value);
}

uint8_t* VMObject_PushNumber(const VMContext* context, uint8_t* end, double x) {
  return PushVariable(context, end, KIND_NUMBER, &x);
}

uint8_t* VMObject_Add(uint32_t word, uint8_t* sp, VMContext* context) {
  ValueGuard left;
  ValueGuard right;
  uint8_t* end;
  if (!ReadBoth(word, sp, context, "could not find variable before '+' operator",
                "could not find variable after '+' operator", &left, &right, &end)) {
    return end;
  }
  // The preferred type is Number: a struct's valueOf comes before toString.
  ValueGuard left_primitive;
  ValueGuard right_primitive;
  int status = F_JS_ToPrimitive(&left_primitive.value, &left.value, KIND_NUMBER);
  if (status == JS_STATUS_TYPE_ERROR) {
    JS_ThrowTypeError("Could not convert left-hand-side of add operator to a primitive");
  }
  if (status != JS_STATUS_OK) return end;
  status = F_JS_ToPrimitive(&right_primitive.value, &right.value, KIND_NUMBER);
  if (status == JS_STATUS_TYPE_ERROR) {
    JS_ThrowTypeError("Could not convert right-hand-side of add operator to a primitive");
  }
  if (status != JS_STATUS_OK) return end;

  if (RValue_Kind(&left_primitive.value) == KIND_STRING ||
      RValue_Kind(&right_primitive.value) == KIND_STRING) {
    // Primitives always have a text.
    ValueGuard left_text;
    ValueGuard right_text;
    JS_ToString(&left_text.value, &left_primitive.value);
    JS_ToString(&right_text.value, &right_primitive.value);
    RefCountedString* joined = VMArith_Join(left_text.value.str, right_text.value.str);
    return PushVariable(context, end, KIND_STRING, &joined);
  }
  double l;
  double r;
  if (!Convert(VM_TO_NUMBER, &left_primitive.value,
               "Could not convert left-hand-side of add operator to a number", &l) ||
      !Convert(VM_TO_NUMBER, &right_primitive.value,
               "Could not convert right-hand-side of add operator to a number", &r)) {
    return end;
  }
  return VMObject_PushNumber(context, end, l + r);
}

uint8_t* VMObject_LogicalNot(uint32_t word, uint8_t* sp, VMContext* context) {
  ValueGuard operand;
  operand.value.kind = KIND_UNSET;  // unless an item gives it
  if (!VMItem_Expect(context, sp, "DoNot", VM_FirstType(word))) return sp;
  uint8_t* end = sp + (VMItem_Take(context, &operand.value, VM_FirstType(word), sp) - sp);
  if (IsUnset(operand.value)) {
    JS_ThrowReferenceError("could not find lhs variable in logical not");
    return end;
  }
  return VMItem_Push<int32_t>(context, end, JS_ToBoolean(&operand.value) ? 0 : 1);
}
