// Values described in table rows and made only when a row runs, so that a
// table of cases owns no strings or arrays.
#pragma once

#include <cstdint>

#include "runner/core/foundation/rvalue.h"

namespace value_rows {

struct V {
  uint32_t kind;
  double x = 0.0;  // the number, the bool's payload, or an integer's value
  int64_t i = 0;   // the integer or the pointer's address
  const char* text = nullptr;
};
inline V R(double x) { return {KIND_NUMBER, x}; }
inline V B(double payload) { return {KIND_BOOL, payload}; }
inline V I32(int32_t i) { return {KIND_INT32, double(i), i}; }
inline V I64(int64_t i) { return {KIND_INT64, double(i), i}; }
inline V S(const char* text) { return {KIND_STRING, 0.0, 0, text}; }
inline V NullText() { return {KIND_STRING}; }
inline V U() { return {KIND_UNDEFINED}; }
inline V Ptr(int64_t address) { return {KIND_PTR, 0.0, address}; }
inline V Kind(uint32_t kind) { return {kind}; }

// Numbers, bools, integers, strings and pointers; a value of any other kind
// is an undefined one relabelled with it.
inline RValue MakeScalar(const V& v) {
  RValue r;
  RValue_SetUndefined(&r);
  switch (v.kind) {
    case KIND_NUMBER: RValue_SetReal(&r, v.x); break;
    case KIND_BOOL:
      RValue_SetReal(&r, v.x);
      r.kind = KIND_BOOL;
      break;
    case KIND_INT32: RValue_SetInt32(&r, int32_t(v.i)); break;
    case KIND_INT64: RValue_SetInt64(&r, v.i); break;
    case KIND_STRING:
      if (v.text != nullptr) {
        RValue_InitString(&r, v.text);
      } else {
        r.kind = KIND_STRING;  // no record at all
      }
      break;
    case KIND_PTR: RValue_SetPtr(&r, reinterpret_cast<void*>(v.i)); break;
    default: r.kind = v.kind; break;
  }
  return r;
}

}  // namespace value_rows
