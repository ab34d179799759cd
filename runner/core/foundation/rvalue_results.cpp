// Array and text results of builtins.
#include "runner/core/foundation/rvalue_results.h"

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"

namespace {

// An empty array in the result; items are stored from the last so the
// array grows once.
void NewArray(RValue* result) {
  RValue_Free(result);
  result->arr = Array_New();
  result->flags = 0;
  result->kind = KIND_ARRAY;
}

}  // namespace

void RValue_SetRealArray(RValue* result, int32_t n, const double* values) {
  NewArray(result);
  if (n <= 0) return;
  RValue item;
  RValue_SetReal(&item, values[n - 1]);
  Array_SetElement(result, &item, nullptr, n - 1);
  // The other items of the new array are the number 0 and a number holds
  // nothing: they are written in place, with no release and no owner.
  RValue* items = result->arr->items;
  for (int32_t i = 0; i < n - 1; ++i) RValue_SetReal(&items[i], values[i]);
}

void RValue_SetMixedArray(RValue* result, int32_t n, const double* reals,
                          const char* const* texts) {
  NewArray(result);
  for (int32_t i = n - 1; i >= 0; --i) {
    ValueGuard item;
    if (texts[i] != nullptr) {
      RValue_SetString(&item.value, texts[i]);
    } else {
      RValue_SetReal(&item.value, reals[i]);
    }
    Array_SetElement(result, &item.value, nullptr, i);
  }
}

char* RValue_ToNewText(const RValue* value, int32_t initial_size) {
  // Freed by the guard when a toString call raises an error.
  struct Held {
    GrowingText text{};
    ~Held() { CodeMain_Free(text.base); }
  } held;
  const int32_t capacity = initial_size > 0 ? initial_size : 1;
  held.text.base = static_cast<char*>(CodeMain_Alloc(capacity));
  held.text.base[0] = '\0';
  held.text.pos = held.text.base;
  held.text.capacity = capacity;
  RValue_AppendText(&held.text, value);
  char* text = static_cast<char*>(
      CodeMain_Realloc(held.text.base, int64_t(held.text.pos - held.text.base) + 1));
  held.text.base = nullptr;
  return text;
}
