// Script values in buffers: the serialised form that instance and variable
// saving share, and the text helpers of the buffer interface (the buffers
// themselves are runner/io's).
#include <algorithm>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/ibuffer.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"

int32_t IBuffer::WriteNumber(int32_t type, double x) {
  RValue v;
  RValue_SetReal(&v, x);
  return Write(type, &v);
}

int32_t IBuffer::WriteCString(const char* text) {
  RValue_SetString(&scratch, text != nullptr ? text : "\x04");
  int32_t status = Write(BUFFER_STRING, &scratch);
  RValue_Free(&scratch);
  return status;
}

char* IBuffer::ReadCString() {
  Read(BUFFER_STRING, &scratch);
  char* copy = nullptr;
  if (RValue_Kind(&scratch) == KIND_STRING && scratch.str != nullptr) {
    copy = String_Duplicate(scratch.str->text);
  }
  RValue_Free(&scratch);
  return copy;
}

namespace {

// Arrays being written further out: a reference back to one of them is
// written as undefined, as the form has no way to say "the same array".
struct WritePath {
  const RefDynamicArrayOfRValue* array;
  const WritePath* outer;
};


// Items are reserved in steps, never by the count a buffer claims.
constexpr int32_t kFirstItemReserve = 64;

void WriteInt64(IBuffer* buffer, int64_t x) {
  RValue v;
  RValue_SetInt64(&v, x);
  buffer->Write(BUFFER_U64, &v);
}

bool OnPath(const WritePath* path, const RefDynamicArrayOfRValue* array) {
  for (; path != nullptr; path = path->outer) {
    if (path->array == array) return true;
  }
  return false;
}

void WriteValue(const RValue* v, IBuffer* buffer, const WritePath* path) {
  uint32_t kind = v->kind;
  if (kind == KIND_ARRAY && OnPath(path, v->arr)) kind = KIND_UNDEFINED;
  buffer->WriteNumber(BUFFER_S32, double(int32_t(kind)));
  // Chosen by the whole kind word: marks in the high bits leave the payload
  // out, and the reader takes such a word for a value without one.
  switch (kind) {
    case KIND_NUMBER:
    case KIND_BOOL:
      buffer->WriteNumber(BUFFER_F64, v->real);
      break;
    case KIND_STRING:
      buffer->WriteCString(v->str != nullptr ? v->str->text : nullptr);
      break;
    case KIND_ARRAY: {
      const RefDynamicArrayOfRValue* array = v->arr;
      if (array == nullptr) break;
      buffer->WriteNumber(BUFFER_S32, double(array->length));
      const WritePath here = {array, path};
      for (int32_t i = 0; i < array->length; ++i) WriteValue(&array->items[i], buffer, &here);
      break;
    }
    case KIND_PTR:
    case KIND_INT64:
      WriteInt64(buffer, v->i64);
      break;
    case KIND_INT32:
      buffer->WriteNumber(BUFFER_S32, double(v->i32));
      break;
    default:
      break;
  }
}

// One typed read into a scratch value; false when the buffer had nothing
// more to give.
bool ReadScratch(IBuffer* buffer, int32_t type, RValue* scratch) {
  RValue_SetUndefined(scratch);
  if (buffer->Read(type, scratch) == 0) return true;
  RValue_Free(scratch);
  return false;
}

// Arrays nest deeper than any saved game needs only in damaged or hostile
// data; past this the reader stops instead of exhausting the stack.
constexpr int32_t kMaxNesting = 256;

bool ReadValue(RValue* v, IBuffer* buffer, int32_t depth);

// The items as far as the buffer holds them; a negative count reads none.
bool ReadItems(RefDynamicArrayOfRValue* array, int32_t count, IBuffer* buffer, int32_t depth) {
  GCOwnerScope owner(array);
  int32_t reserved = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (i == reserved) {
      reserved = reserved == 0 ? std::min(count, kFirstItemReserve)
                               : int32_t(std::min(int64_t(count), int64_t(reserved) * 2));
      array->items =
          static_cast<RValue*>(MM_ReAlloc(array->items, uint64_t(reserved) * sizeof(RValue)));
    }
    RValue* item = &array->items[i];
    RValue_SetReal(item, 0.0);
    array->length = i + 1;
    if (!ReadValue(item, buffer, depth)) {
      array->length = i;
      return false;
    }
  }
  return true;
}

bool ReadValue(RValue* v, IBuffer* buffer, int32_t depth) {
  RValue_Free(v);
  RValue scratch;
  if (!ReadScratch(buffer, BUFFER_S32, &scratch)) return false;
  auto kind = uint32_t(Arg_GetInt32(&scratch, 0));
  RValue_Free(&scratch);
  switch (kind) {
    case KIND_NUMBER:
    case KIND_BOOL:
      if (!ReadScratch(buffer, BUFFER_F64, &scratch)) return false;
      RValue_SetReal(v, Arg_GetReal(&scratch, 0));
      v->kind = kind;
      break;
    case KIND_STRING: {
      char* text = buffer->ReadCString();
      if (text == nullptr) return false;
      RValue_SetString(v, text);
      MM_Free(text);
      break;
    }
    case KIND_ARRAY: {
      if (depth >= kMaxNesting) return false;
      if (!ReadScratch(buffer, BUFFER_S32, &scratch)) return false;
      int32_t count = Arg_GetInt32(&scratch, 0);
      RValue_Free(&scratch);
      RefDynamicArrayOfRValue* array = Array_New();
      v->arr = array;
      v->kind = KIND_ARRAY;
      GC_WriteBarrier(GCOwner_Top(), array);
      return ReadItems(array, count, buffer, depth + 1);
    }
    case KIND_PTR:
    case KIND_INT64:
      // Saved files are anyone's to edit: a pointer read back would be an
      // address chosen outside, so it comes back as the int64 of its bits.
      if (!ReadScratch(buffer, BUFFER_U64, &scratch)) return false;
      RValue_SetInt64(v, Arg_GetInt64(&scratch, 0));
      RValue_Free(&scratch);
      break;
    case KIND_INT32:
      if (!ReadScratch(buffer, BUFFER_S32, &scratch)) return false;
      RValue_SetInt32(v, Arg_GetInt32(&scratch, 0));
      RValue_Free(&scratch);
      break;
    case KIND_NULL:
      v->kind = KIND_NULL;
      break;
    default:
      // Undefined, and every word without a defined payload: objects,
      // vectors, accessors, iterators, unset, marked kinds.
      break;
  }
  return true;
}

}  // namespace

void RValue_WriteToBuffer(const RValue* v, IBuffer* buffer) { WriteValue(v, buffer, nullptr); }

void RValue_ReadFromBuffer(RValue* v, IBuffer* buffer) { ReadValue(v, buffer, 0); }
