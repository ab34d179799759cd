// What values and the collector need of the struct runtime above them: the
// number of an object, a struct's "toString" call for its text, and the
// "dispose" call the collector makes before it frees a plain struct. The
// struct runtime installs its entries at start-up; until then objects act
// as if they had no methods: no number (the caller's NaN stays), nothing
// callable, nothing to dispose.
#pragma once

#include <cstdint>

struct RValue;
class KKObjectBase;

struct ObjectServices {
  // ToNumber of any value into out, which holds NaN on entry; false while a
  // script exception is unwinding.
  bool (*to_number)(RValue* out, const RValue* value, bool prefer_int64);
  bool (*is_callable)(const RValue* value);
  // Calls the function object without arguments, the object as self and
  // other.
  void (*call)(KKObjectBase* self, KKObjectBase* function, RValue* result);
  // The "dispose" method a struct owes before it is freed: its kind is
  // unset when there is none.
  void (*get_dispose_method)(RValue* out, KKObjectBase* object);
  // Makes that call once; false when there was none to make.
  bool (*call_dispose)(KKObjectBase* object);
};
extern ObjectServices g_ObjectServices;
