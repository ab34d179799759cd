// Sequence_MakeObjectArray.
#include "runner/sequences/tracks/sequence_object_array.h"

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/rvalue.h"

void Sequence_MakeObjectArray(RValue* result, KKObjectBase* const* objects, int32_t count) {
  // A new array is made even for a count of 0 or less, so the result then becomes an empty array
  // rather than staying as it was.
  RefDynamicArrayOfRValue* array = Array_New();
  if (count > 0) {
    array->items = static_cast<RValue*>(MemoryManager::Alloc(
        uint64_t(count) * sizeof(RValue), "Files/TimeLine/TimeLine_Main", 2420, true));
    array->length = count;
    for (int32_t i = 0; i < count; ++i) {
      array->items[i].obj = objects[i];
      array->items[i].flags = 0;
      array->items[i].kind = KIND_OBJECT;
      // Null entries stay as null object values and get no barrier; each non-null one goes through
      // the write barrier with the array.
      if (objects[i] != nullptr) GC_WriteBarrier(array, objects[i]);
    }
  }
  // Whatever the result held is freed before it is overwritten, so it must hold a valid value on
  // entry.
  RValue_Free(result);
  result->arr = array;
  result->flags = 0;
  result->kind = KIND_ARRAY;
}
