// ECMAScript ==, < and === over script values, with the runtime's own
// departures: kinds outside the ECMAScript types (arrays, pointers, int32,
// int64, vectors) are never loosely equal, and strict equality treats the
// numeric kinds and bool as one family.
#include "runner/core/structs/js_comparisons.h"

#include <cmath>
#include <cstring>

#include "runner/core/foundation/ref_string.h"
#include "runner/core/structs/js_conversions.h"
#include "runner/core/structs/js_errors.h"

namespace {

const char* TextOf(const RValue* v) {
  return v->str != nullptr && v->str->text != nullptr ? v->str->text : "";
}

double RealOf(const RValue* v) {
  switch (RValue_Kind(v)) {
    case KIND_NUMBER:
    case KIND_BOOL: return v->real;
    case KIND_INT32: return v->i32;
    case KIND_INT64: return double(v->i64);
    default: return NAN;
  }
}

bool SameKindEquals(uint32_t kind, const RValue* x, const RValue* y) {
  switch (kind) {
    case KIND_UNDEFINED:
    case KIND_NULL: return true;
    case KIND_NUMBER:
    case KIND_BOOL: return x->real == y->real;
    case KIND_STRING: return std::strcmp(TextOf(x), TextOf(y)) == 0;
    case KIND_OBJECT: return x->obj == y->obj;
    default: return false;
  }
}

// Replaces *operand by its conversion, held in slot. to_number: ToNumber,
// else ToPrimitive with the number hint. A status 1 raises the TypeError
// naming the side.
int ConvertSide(const RValue** operand, ValueGuard* slot, bool to_number, bool right) {
  RValue converted;
  RValue_SetUndefined(&converted);
  int status = to_number ? JS_ToNumber(&converted, *operand, false)
                         : F_JS_ToPrimitive(&converted, *operand, KIND_NUMBER);
  if (status != JS_STATUS_OK) {
    RValue_Free(&converted);
    if (status == JS_STATUS_TYPE_ERROR) {
      static const char* const kMessages[2][2] = {
          {"Failed to convert left-hand-side of == to a primitive.",
           "Failed to convert right-hand-side of == to a primitive."},
          {"Failed to convert left-hand-side of == to a number.",
           "Failed to convert right-hand-side of == to a number."}};
      JS_ThrowTypeError(kMessages[to_number ? 1 : 0][right ? 1 : 0]);
    }
    return status;
  }
  // The operand may be the slot's own value: release it only now.
  RValue_Free(&slot->value);
  slot->value = converted;
  *operand = &slot->value;
  return JS_STATUS_OK;
}

}  // namespace

int JS_AbstractEquals(const RValue* x, const RValue* y, bool* equal) {
  ValueGuard left, right;
  for (;;) {
    const uint32_t kx = RValue_Kind(x), ky = RValue_Kind(y);
    if (kx == ky) {
      *equal = SameKindEquals(kx, x, y);
      return JS_STATUS_OK;
    }
    if ((kx == KIND_UNDEFINED && ky == KIND_NULL) || (kx == KIND_NULL && ky == KIND_UNDEFINED)) {
      *equal = true;
      return JS_STATUS_OK;
    }
    int status;
    if (kx == KIND_NUMBER && ky == KIND_STRING) {
      status = ConvertSide(&y, &right, true, true);
    } else if (kx == KIND_STRING && ky == KIND_NUMBER) {
      status = ConvertSide(&x, &left, true, false);
    } else if (kx == KIND_BOOL) {
      status = ConvertSide(&x, &left, true, false);
    } else if (ky == KIND_BOOL) {
      status = ConvertSide(&y, &right, true, true);
    } else if ((kx == KIND_NUMBER || kx == KIND_STRING) && ky == KIND_OBJECT) {
      status = ConvertSide(&y, &right, false, true);
    } else if (kx == KIND_OBJECT && (ky == KIND_NUMBER || ky == KIND_STRING)) {
      status = ConvertSide(&x, &left, false, false);
    } else {
      *equal = false;
      return JS_STATUS_OK;
    }
    if (status != JS_STATUS_OK) return status;
  }
}

int JS_AbstractLessThan(const RValue* x, const RValue* y, bool left_first, int* outcome) {
  ValueGuard px, py;
  int status;
  if (left_first) {
    status = F_JS_ToPrimitive(&px.value, x, KIND_NUMBER);
    if (status == JS_STATUS_OK) status = F_JS_ToPrimitive(&py.value, y, KIND_NUMBER);
  } else {
    status = F_JS_ToPrimitive(&py.value, y, KIND_NUMBER);
    if (status == JS_STATUS_OK) status = F_JS_ToPrimitive(&px.value, x, KIND_NUMBER);
  }
  if (status == JS_STATUS_TYPE_ERROR) {
    JS_ThrowTypeError("Comparison failed to convert left argument to primitive value.");
  }
  if (status != JS_STATUS_OK) return status;

  if (RValue_Kind(&px.value) == KIND_STRING && RValue_Kind(&py.value) == KIND_STRING) {
    // Unsigned byte order of UTF-8 is code-point order, and a prefix orders
    // first: exactly the rule for two texts.
    *outcome = std::strcmp(TextOf(&px.value), TextOf(&py.value)) < 0 ? JS_COMPARE_TRUE
                                                                      : JS_COMPARE_FALSE;
    return JS_STATUS_OK;
  }
  ValueGuard nx, ny;
  status = JS_ToNumber(&nx.value, &px.value, false);
  if (status == JS_STATUS_OK) status = JS_ToNumber(&ny.value, &py.value, false);
  if (status != JS_STATUS_OK) return status;
  const double a = RealOf(&nx.value), b = RealOf(&ny.value);
  if (std::isnan(a) || std::isnan(b)) {
    *outcome = JS_COMPARE_UNDEFINED;
  } else {
    *outcome = a < b ? JS_COMPARE_TRUE : JS_COMPARE_FALSE;
  }
  return JS_STATUS_OK;
}

bool JS_StrictEquals(const RValue* x, const RValue* y) {
  const uint32_t kx = RValue_Kind(x), ky = RValue_Kind(y);
  auto numeric = [](uint32_t k) {
    return k == KIND_NUMBER || k == KIND_INT32 || k == KIND_INT64 || k == KIND_BOOL;
  };
  if (numeric(kx)) {
    if (!numeric(ky)) return false;
    // NaN compares unequal by itself.
    return RealOf(x) == RealOf(y);
  }
  if (kx != ky) return false;
  return SameKindEquals(kx, x, y);
}
