// Compiled code's assignments, element reads, comparisons with an int, and
// the operator type error with the value texts it names.
#include "runner/core/foundation/value_ops.h"

#include <cstring>

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/value_compare.h"

namespace {

constexpr int32_t kScratchSize = 256;

// The scratch text a value is written into, freed on every exit: a struct's
// "toString" may raise.
struct ScratchText {
  ScratchText() {
    t.base = static_cast<char*>(CodeMain_Alloc(kScratchSize));
    t.base[0] = '\0';
    t.pos = t.base;
    t.capacity = kScratchSize;
  }
  ~ScratchText() { CodeMain_Free(t.base); }
  ScratchText(const ScratchText&) = delete;
  ScratchText& operator=(const ScratchText&) = delete;
  GrowingText t;
};

struct HeldBuilder {
  HeldBuilder() = default;
  ~HeldBuilder() { b.Free(); }
  HeldBuilder(const HeldBuilder&) = delete;
  HeldBuilder& operator=(const HeldBuilder&) = delete;
  const char* Text() const { return b.data != nullptr ? b.data : ""; }
  StringBuilder b;
};

int32_t CompareWithInt(const RValue* value, int32_t n, bool ordering) {
  RValue number;
  RValue_SetReal(&number, double(n));
  return RValue_Compare(value, &number, Math_GetEpsilon(), ordering);
}

}  // namespace

// RValue_Copy takes its copy before releasing the destination, so a source
// that only the destination kept alive (an item of the destination's array,
// a borrowed bit copy of its string) survives the assignment.
RValue* RValue_Assign(RValue* dest, const RValue* src) {
  RValue_Copy(dest, src);
  return dest;
}

RValue* RValue_AssignOther(RValue* dest, const RValue* src) {
  RValue_Copy(dest, src);
  return dest;
}

// RValue_SetString makes the new record before the release, so the text may
// be the one the value is about to drop.
RValue* RValue_AssignString(RValue* value, const char* text) {
  RValue_SetString(value, text);
  return value;
}

RValue* RValue_ArrayElement(RValue* value, int32_t index) {
  if (RValue_Kind(value) == KIND_ARRAY && value->arr != nullptr) {
    RefDynamicArrayOfRValue* array = value->arr;
    array->ClaimOwner();
    if (uint32_t(index) < uint32_t(array->length)) return &array->items[index];
    VM_ReportError("index out of bounds request %d maximum size is %d", index, array->length);
    return nullptr;
  }
  VM_ReportError("trying to index variable that is not an array");
  return value;
}

bool RValue_EqualsInt(const RValue* value, int32_t n) {
  return CompareWithInt(value, n, false) == 0;
}

bool RValue_GreaterInt(const RValue* value, int32_t n) {
  return CompareWithInt(value, n, true) > 0;
}

StringBuilder* StringBuilder_AppendValue(StringBuilder* builder, const RValue* value) {
  if (RValue_Kind(value) == KIND_UNDEFINED) {
    VM_ReportError("unable to add undefined to a string");
    return builder;
  }
  ScratchText scratch;
  RValue_AppendText(&scratch.t, value);
  auto n = int32_t(scratch.t.pos - scratch.t.base);
  char* at = builder->Grow(n);
  std::memcpy(at, scratch.t.base, size_t(n) + 1);
  builder->length += n;
  return builder;
}

void RValue_OperatorTypeError(const char* op, const RValue* left, const RValue* right) {
  HeldBuilder left_text;
  HeldBuilder right_text;
  StringBuilder_AppendValue(&left_text.b, left);
  StringBuilder_AppendValue(&right_text.b, right);
  VM_ReportError("invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", op, left_text.Text(),
                 int(RValue_Kind(left)), right_text.Text(), int(RValue_Kind(right)));
}
