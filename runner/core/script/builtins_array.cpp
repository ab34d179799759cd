// The array builtins: checks and messages of each, then the array core
// (array.h, array_edit.h, array_sort.h). Writes of the get/set family
// through a by-reference argument are the referenced variable's own (a
// shared array of another owner is copied into it first); an array passed
// as itself is written in place. Growth adds items of the number 0.
#include "runner/core/script/builtins_array.h"

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/array_edit.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/array_sort.h"
#include "runner/core/structs/js_function.h"

namespace {

// The value a builtin works on: the argument, or the value a by-reference
// ptr argument refers to (an element reference, or a variable passed by
// reference by compiled code).
RValue* Target(RValue* arg) {
  // An element reference is tried before a variable reference, and a plain value is its own
  // target, so callers test target != arg to learn whether the value came by reference.
  if (RValue* item = RValue_ElementRefTarget(arg)) return item;
  RValue* referenced = RValue_ReferencedValue(arg);
  return referenced != nullptr ? referenced : arg;
}

bool IsArrayKind(const RValue* v) { return RValue_Kind(v) == KIND_ARRAY; }
bool HoldsArray(const RValue* v) { return IsArrayKind(v) && v->arr != nullptr; }
bool IsImmutable(const RefDynamicArrayOfRValue* array) {
  return (array->array_flags & ARRAY_FLAG_IMMUTABLE) != 0;
}

// The copy-on-write owner for the duration of a builtin's writes.
class OwnerScope {
 public:
  // The previous owner is restored by the destructor on every return path, so nested scopes and
  // early returns leave the outer owner current.
  explicit OwnerScope(void* owner) : saved_(CurrentArrayOwner) { CurrentArrayOwner = owner; }
  ~OwnerScope() { CurrentArrayOwner = saved_; }
  OwnerScope(const OwnerScope&) = delete;
  OwnerScope& operator=(const OwnerScope&) = delete;

 private:
  void* saved_;
};

// Writes value as item index of the array that array_value holds, growing
// it; false (the index-error record filled) for a negative index.
bool WriteItem(RValue* array_value, int32_t index, const RValue* value) {
  // The record is cleared first so that a nonzero flag afterwards can only come from this write.
  g_ArrayIndexError.index_error = 0;
  Array_SetElement(array_value, value, nullptr, index);
  return g_ArrayIndexError.index_error == 0;
}

// The message texts of one of the array_set forms and of the 2-D forms.
struct Texts {
  const char* takes;
  const char* not_array;
  const char* first_entry;
  const char* index;
};

// The 1-D forms leave first_entry null, since only the 2-D paths reach an inner array and read it.
constexpr Texts kSet = {"array_set :: takes 3 arguments", "array_set :: argument 0 is not an array",
                        nullptr, "array_set :: variable Index [%d] out of range [%d]"};
constexpr Texts kSetPre = {"array_set_pre :: takes 3 arguments",
                           "array_set_pre :: argument 0 is not an array", nullptr,
                           "array_set_pre :: variable Index [%d] out of range [%d]"};
constexpr Texts kSetPost = {"array_set_post :: takes 3 arguments",
                            "array_set_post :: argument 0 is not an array", nullptr,
                            "array_set_post :: variable Index [%d] out of range [%d]"};
constexpr Texts kGet2D = {"array_get_2D :: takes 3 arguments",
                          "array_get_2D :: argument 0 is not an array",
                          "array_get_2D :: first referenced entry is not an array",
                          "array_get_2d :: variable Index [%d] out of range [%d]"};
constexpr Texts kSet2D = {"array_set_2d :: takes 4 arguments",
                          "array_set_2d :: argument 0 is not an array",
                          "array_set_2D :: first referenced entry is not an array",
                          "array_set_2d :: variable Index [%d] out of range [%d]"};
constexpr Texts kSet2DPre = {"array_set_2d_pre :: takes 4 arguments",
                             "array_set_2d_pre :: argument 0 is not an array",
                             "array_set_2D_pre :: first referenced entry is not an array",
                             "array_set_2d_pre :: variable Index [%d] out of range [%d]"};
constexpr Texts kSet2DPost = {"array_set_2d_post :: takes 4 arguments",
                              "array_set_2d_post :: argument 0 is not an array",
                              "array_set_2D_post :: first referenced entry is not an array",
                              "array_set_2d_post :: variable Index [%d] out of range [%d]"};

// The index and then the length fill the two %d slots of the form's text.
void ReportIndex(const Texts& texts, int32_t index, int32_t length) {
  VM_ReportError(texts.index, index, length);
}

// The argument checks of the get/set forms: the count first, then the
// kind. False after a report.
bool CheckArgs(const Texts& texts, int32_t argc, int32_t expected, const RValue* target) {
  // An array-kind value with a null array is reported with the count text, not the kind text. For
  // example, argc 3 with a null array reports "takes 3 arguments", while a wrong count with a
  // number reports "argument 0 is not an array".
  if (argc != expected || (IsArrayKind(target) && target->arr == nullptr)) {
    VM_ReportErrorText(IsArrayKind(target) ? texts.takes : texts.not_array);
    return false;
  }
  if (!IsArrayKind(target)) {
    VM_ReportErrorText(texts.not_array);
    return false;
  }
  return true;
}

// a[index] = value with the texts of one array_set form. Through a
// reference the write copies first when another owner shares the array, and
// the copy lands in the referenced variable; a negative index writes
// nothing, so it needs no copy.
void SetItem(const Texts& texts, RValue* target, bool by_reference, int32_t index,
             const RValue* value) {
  // Only the by-reference path with a valid index goes through RValue_SetIndexed. The plain path
  // writes into the array as it is held, growing it, and takes the numbers of its report from the
  // error record that WriteItem filled.
  if (by_reference && index >= 0) {
    RValue_SetIndexed(target, value, nullptr, index);
  } else if (!WriteItem(target, index, value)) {
    ReportIndex(texts, g_ArrayIndexError.index, g_ArrayIndexError.length);
  }
}

void GetItem(RValue& result, RValue* target, int32_t index) {
  RefDynamicArrayOfRValue* array = target->arr;
  // The bounds are the current ones and reading never grows the array: with length 3, index 3
  // reports.
  if (index < 0 || index >= array->length) {
    VM_ReportError("array_get :: Index [%d] out of range [%d]", index, array->length);
    return;
  }
  RValue_GetIndexed(&result, target, nullptr, index, false, false);
}

// The element by reference: made an array when it is not one.
void GetItemReference(RValue& result, RValue* target, int32_t index) {
  RefDynamicArrayOfRValue* array = target->arr;
  if (index < 0 || index >= array->length) {
    VM_ReportError("array_get :: Index [%d] out of range [%d]", index, array->length);
    return;
  }
  RValue* item = &array->items[index];
  // A non-array item is released and replaced by a fresh empty array of the current owner. The
  // write barrier records that the outer array now refers to the new one.
  if (!HoldsArray(item)) {
    RValue_Free(item);
    RefDynamicArrayOfRValue* inner = Array_New();
    inner->owner = CurrentArrayOwner;
    item->arr = inner;
    item->flags = 0;
    item->kind = KIND_ARRAY;
    GC_WriteBarrier(array, inner);
  }
  // The old result is released before it becomes a reference to item index.
  RValue_Free(&result);
  RValue_SetElementRef(&result, array, index);
}

// The inner array of a 2-D write: a[i] by reference, a growing to i + 1 and
// a[i] made an array; the outer array is never copied, since the writes run
// with its own owner as the current one. Null after a report.
RValue* InnerForWrite(const Texts& texts, RValue* target, CInstance* self, int32_t i) {
  // A negative i is reported here with the outer length, before any lookup or growth.
  if (i < 0) {
    ReportIndex(texts, i, target->arr->length);
    return nullptr;
  }
  RValue reference;
  RValue_SetUndefined(&reference);
  // On failure the numbers for the report come from the index-error record, not from i.
  if (!RValue_GetIndexed(&reference, target, self, i, true, true)) {
    ReportIndex(texts, g_ArrayIndexError.index, g_ArrayIndexError.length);
    return nullptr;
  }
  RValue* inner = RValue_ElementRefTarget(&reference);
  // The lookup can succeed yet leave no element reference, or an element that is not an array;
  // both cases give the first_entry text.
  if (inner == nullptr || !HoldsArray(inner)) {
    VM_ReportErrorText(texts.first_entry);
    return nullptr;
  }
  return inner;
}

enum class Result2D { kNone, kValue, kOld };

void Set2D(const Texts& texts, RValue& result, RValue* target, CInstance* self, int32_t i,
           int32_t j, const RValue* value, Result2D kind) {
  // The scope stays in force until this function returns, so it also covers the write to the inner
  // array below.
  OwnerScope owner(target->arr->owner);
  RValue* inner = InnerForWrite(texts, target, self, i);
  if (inner == nullptr) return;
  // A negative j is reported with the inner array's length before anything is written.
  if (j < 0) {
    ReportIndex(texts, j, inner->arr->length);
    return;
  }
  // For the post forms the old value is copied out before RValue_SetIndexed overwrites it; an
  // index at or past the inner length reports instead of reading.
  if (kind == Result2D::kOld) {
    if (j >= inner->arr->length) {
      ReportIndex(texts, j, inner->arr->length);
    } else {
      RValue_Copy(&result, &inner->arr->items[j]);
    }
  }
  // The inner array is copied first when another owner shares it.
  RValue_SetIndexed(inner, value, self, j);
  // The pre forms return a copy of the assigned value, taken after the write.
  if (kind == Result2D::kValue) RValue_Copy(&result, value);
}

bool CheckSet2DArgs(const Texts& texts, int32_t argc, const RValue* target) {
  // The 2-D set forms all expect exactly 4 arguments.
  return CheckArgs(texts, argc, 4, target);
}

}  // namespace

RValue& Array_GetChecked(RValue& result, RValue* array, int32_t index, bool by_reference) {
  RValue* target = Target(array);
  // A null or non-array target releases result, and nothing is reported; index checks happen only
  // in GetItem and GetItemReference.
  if (!HoldsArray(target)) {
    RValue_Free(&result);
    return result;
  }
  if (by_reference) {
    GetItemReference(result, target, index);
  } else {
    GetItem(result, target, index);
  }
  return result;
}

void Array_SetChecked(RValue* array, int32_t index, const RValue* value) {
  RValue* target = Target(array);
  // The expected count is passed as the actual one, so only the kind checks can fail here.
  if (!CheckArgs(kSet, 3, 3, target)) return;
  SetItem(kSet, target, target != array, index, value);
}

void Array_Set2D(RValue* array, int32_t i, int32_t j, const RValue* value) {
  RValue* target = Target(array);
  if (!HoldsArray(target)) {
    VM_ReportErrorText(kSet2D.not_array);
    return;
  }
  // The kNone form never writes its result, so a local undefined value takes its place.
  RValue unused;
  RValue_SetUndefined(&unused);
  // The write runs with a null self.
  Set2D(kSet2D, unused, target, nullptr, i, j, value, Result2D::kNone);
}

void F_ArrayLength(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // For a non-array, result is left as the caller passed it.
  if (HoldsArray(&args[0])) RValue_SetReal(&result, args[0].arr->length);
}

void F_ArrayHeight2D(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // The height counts only when there is exactly one argument; two arguments give 0 even for an
  // array.
  bool counts = argc == 1 && HoldsArray(&args[0]);
  RValue_SetReal(&result, counts ? args[0].arr->length : 0);
}

void F_ArrayLength2D(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  double length = 0;
  if (HoldsArray(&args[0])) {
    int32_t n = Arg_GetInt32(args, 1);
    const RefDynamicArrayOfRValue* array = args[0].arr;
    // A row out of range, or a row that is not an array, gives 0. For example, [[1,2],5] with n 1
    // gives 0, and with n 0 gives 2.
    if (n >= 0 && n < array->length && HoldsArray(&array->items[n])) {
      length = array->items[n].arr->length;
    }
  }
  RValue_SetReal(&result, length);
}

void F_ArrayGet(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue* target = Target(&args[0]);
  // The kind is checked before the null array, and a null array is reported with the count text.
  // The kind is printed twice, in decimal and in hex.
  if (!IsArrayKind(target)) {
    VM_ReportError("array_get :: argument 0 is not an array %d(%08x)", int(target->kind),
                   target->kind);
    return;
  }
  if (target->arr == nullptr) {
    VM_ReportError("array_get :: takes 2 arguments");
    return;
  }
  int32_t index = Arg_GetInt32(args, 1);
  // The third argument is optional; without it the element is read by value.
  bool by_reference = argc > 2 && Arg_GetBool(args, 2);
  Array_GetChecked(result, target, index, by_reference);
}

void F_ArraySet(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue* target = Target(&args[0]);
  if (!CheckArgs(kSet, argc, 3, target)) return;
  // Same as Array_SetChecked, except that the real argument count is checked.
  SetItem(kSet, target, target != &args[0], Arg_GetInt32(args, 1), &args[2]);
}

void F_ArraySetPre(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue* target = Target(&args[0]);
  if (!CheckArgs(kSetPre, argc, 3, target)) return;
  SetItem(kSetPre, target, target != &args[0], Arg_GetInt32(args, 1), &args[2]);
  // The assigned value is copied into result after the write.
  RValue_Copy(&result, &args[2]);
}

void F_ArraySetPost(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue* target = Target(&args[0]);
  if (!CheckArgs(kSetPost, argc, 3, target)) return;
  int32_t index = Arg_GetInt32(args, 1);
  RefDynamicArrayOfRValue* array = target->arr;
  // The old value is read before SetItem overwrites it; an index outside the current length
  // reports instead of reading.
  if (index < 0 || index >= array->length) {
    ReportIndex(kSetPost, index, array->length);
  } else {
    RValue_Copy(&result, &array->items[index]);
  }
  SetItem(kSetPost, target, target != &args[0], index, &args[2]);
}

void F_ArrayGet2D(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue* target = Target(&args[0]);
  if (!CheckArgs(kGet2D, argc, 3, target)) return;
  int32_t i = Arg_GetInt32(args, 1);
  int32_t j = Arg_GetInt32(args, 2);
  OwnerScope owner(target->arr->owner);
  RefDynamicArrayOfRValue* array = target->arr;
  // Unlike the 2-D writes, this read never grows: i and j are both checked against the current
  // lengths.
  if (i < 0 || i >= array->length) {
    ReportIndex(kGet2D, i, array->length);
    return;
  }
  RValue* inner = &array->items[i];
  if (!HoldsArray(inner)) {
    VM_ReportErrorText(kGet2D.first_entry);
    return;
  }
  if (j < 0 || j >= inner->arr->length) {
    ReportIndex(kGet2D, j, inner->arr->length);
    return;
  }
  RValue_GetIndexed(&result, inner, nullptr, j, false, false);
}

void F_ArraySet2D(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  // The count is checked before the target is resolved, and a null array gets the kind text, not
  // the count text that CheckArgs would give.
  if (argc != 4) {
    VM_ReportErrorText(kSet2D.takes);
    return;
  }
  RValue* target = Target(&args[0]);
  if (!HoldsArray(target)) {
    VM_ReportErrorText(kSet2D.not_array);
    return;
  }
  int32_t i = Arg_GetInt32(args, 1);
  int32_t j = Arg_GetInt32(args, 2);
  Set2D(kSet2D, result, target, self, i, j, &args[3], Result2D::kNone);
}

void F_ArraySet2DPre(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  RValue* target = Target(&args[0]);
  // These forms use CheckArgs, so their order of checks differs from array_set_2d above.
  if (!CheckSet2DArgs(kSet2DPre, argc, target)) return;
  int32_t i = Arg_GetInt32(args, 1);
  int32_t j = Arg_GetInt32(args, 2);
  Set2D(kSet2DPre, result, target, self, i, j, &args[3], Result2D::kValue);
}

void F_ArraySet2DPost(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  RValue* target = Target(&args[0]);
  if (!CheckSet2DArgs(kSet2DPost, argc, target)) return;
  int32_t i = Arg_GetInt32(args, 1);
  int32_t j = Arg_GetInt32(args, 2);
  Set2D(kSet2DPost, result, target, self, i, j, &args[3], Result2D::kOld);
}

void F_ArrayEquals(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc != 2) {
    VM_ReportError("array_equals :: takes 2 arguments");
    return;
  }
  // When argument 0 is an array, argument 1 must be the one at fault.
  if (!IsArrayKind(&args[0]) || !IsArrayKind(&args[1])) {
    VM_ReportError(IsArrayKind(&args[0]) ? "array_equals :: argument 1 is not an array"
                                         : "array_equals :: argument 0 is not an array");
    return;
  }
  RValue_SetBool(&result, Array_Compare(&args[0], &args[1]) == 0);
}

void F_ArrayCreate(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Without arguments, or with n below 1 (for example -3), the result is an empty array.
  int32_t n = argc > 0 ? Arg_GetInt32(args, 0) : 0;
  RefDynamicArrayOfRValue* array = Array_New();
  array->owner = CurrentArrayOwner;
  result.arr = array;
  result.flags = 0;
  result.kind = KIND_ARRAY;
  if (n < 1) return;
  // Without a second argument the items stay as Array_Resize leaves them.
  Array_Resize(array, n);
  if (argc > 1) {
    // The array stays on the GC owner stack while the copies run and is popped right after.
    GCOwner_Push(array);
    // Filled from the last item down to the first.
    for (int32_t k = n; k-- > 0;) RValue_Copy(&array->items[k], &args[1]);
    GCOwner_Pop(1);
  }
}

void F_ArrayCopy(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc != 5) {
    VM_ReportError("array_copy :: takes 5 arguments");
    return;
  }
  // When argument 0 holds an array, argument 2 must be the one that failed.
  if (!HoldsArray(&args[0]) || !HoldsArray(&args[2])) {
    VM_ReportError(HoldsArray(&args[0]) ? "array_copy :: argument 2 is not an array"
                                        : "array_copy :: argument 0 is not an array");
    return;
  }
  RefDynamicArrayOfRValue* dest = args[0].arr;
  int32_t dest_index = Arg_GetInt32(args, 1);
  int32_t src_index = Arg_GetInt32(args, 3);
  int32_t count = Arg_GetInt32(args, 4);
  // Only the destination is checked for immutability; the source is only read.
  if (IsImmutable(dest)) {
    VM_ReportError("Unable to write to immutable array");
    return;
  }
  Array_CopyRange(dest, dest_index, args[2].arr, src_index, count);
}

void F_ArrayResize(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  if (!HoldsArray(&args[0])) {
    VM_ReportError("array_resize :: argument 0 is not an array");
    return;
  }
  int32_t n = Arg_GetInt32(args, 1);
  // The count is read before the immutability check, so its conversion runs even when the resize
  // is refused.
  if (IsImmutable(args[0].arr)) {
    VM_ReportError("Unable to resize an immutable array");
    return;
  }
  Array_Resize(args[0].arr, n);
}

void F_ArrayPush(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // A call with no arguments is reported as a non-array argument 0.
  if (argc < 1 || !HoldsArray(&args[0])) {
    VM_ReportError("array_push :: argument 0 is not an array");
    return;
  }
  int32_t count = argc - 1;
  if (count == 0) return;
  OwnerScope owner(args[0].arr->owner);
  int32_t length = args[0].arr->length;
  // The last value first: the array grows once.
  WriteItem(&args[0], length + count - 1, &args[count]);
  for (int32_t k = count - 1; k-- > 0;) WriteItem(&args[0], length + k, &args[k + 1]);
}

void F_ArrayPop(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  if (!HoldsArray(&args[0])) {
    VM_ReportError("array_pop :: argument 0 is not an array");
    return;
  }
  Array_Pop(args[0].arr, &result);
}

void F_ArrayInsert(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // The index is checked before the array, so a negative index reports even when argument 0 is not
  // an array.
  int32_t index = argc > 1 ? Arg_GetInt32(args, 1) : 0;
  if (index < 0) {
    VM_ReportError("array_insert :: base index cannot be negative");
    return;
  }
  if (argc < 1 || !HoldsArray(&args[0])) {
    VM_ReportError("array_insert :: argument 0 is not an array");
    return;
  }
  RefDynamicArrayOfRValue* array = args[0].arr;
  if (IsImmutable(array)) {
    VM_ReportError("Unable to resize an immutable array");
    return;
  }
  // The values to insert are args[2] onwards; argc 4 inserts two of them, and argc 2 or less
  // inserts nothing.
  int32_t count = argc > 2 ? argc - 2 : 0;
  if (count == 0) return;
  // An index past the end inserts at the end.
  if (index > array->length) index = array->length;
  // The gap is opened before the owner scope begins, then the values are copied into it from last
  // to first.
  Array_OpenGap(array, index, count);
  OwnerScope owner(array->owner);
  GCOwner_Push(array);
  for (int32_t k = count; k-- > 0;) RValue_Copy(&array->items[index + k], &args[2 + k]);
  GCOwner_Pop(1);
}

void F_ArrayDelete(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  int32_t index = Arg_GetInt32(args, 1);
  if (index < 0) {
    VM_ReportError("array_delete :: base index cannot be negative");
    return;
  }
  if (!HoldsArray(&args[0])) {
    VM_ReportError("array_delete :: argument 0 is not an array");
    return;
  }
  RefDynamicArrayOfRValue* array = args[0].arr;
  if (IsImmutable(array)) {
    VM_ReportError("Unable to resize an immutable array");
    return;
  }
  // An index equal to the length passes this check; only a larger one reports.
  if (index > array->length) {
    VM_ReportError("array_delete :: index is not within the array bounds");
    return;
  }
  // A negative count removes nothing.
  Array_RemoveRange(array, index, Arg_GetInt32(args, 2));
}

void F_ArraySort(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  if (!HoldsArray(&args[0])) {
    VM_ReportError("array_sort :: argument 0 is not an array");
    return;
  }
  RefDynamicArrayOfRValue* array = args[0].arr;
  if (IsImmutable(array)) {
    VM_ReportError("Unable to resize an immutable array");
    return;
  }
  const RValue* order = &args[1];
  // A function object sorts by calling it. Any other value selects the order by its truth value,
  // true meaning ascending.
  if (RValue_Kind(order) == KIND_OBJECT && JS_IsFunctionObject(order->obj)) {
    Array_SortByFunction(array, order->obj);
  } else {
    Array_SortByOrder(array, RValue_ToBool(order));
  }
}

void F_ArraySetOwner(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // The owner is rebuilt from the 64-bit integer argument and used only as a pointer identity.
  Array_SetCurrentOwner(reinterpret_cast<void*>(intptr_t(Arg_GetInt64(args, 0))));
}
