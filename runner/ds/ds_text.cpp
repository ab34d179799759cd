// Writing and reading the tagged values of the structure texts.
#include "runner/ds/ds_text.h"

#include <algorithm>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/ref_string.h"

namespace {

// Arrays nest this deep only in damaged or hostile data (or a cycle): past
// it a written array becomes undefined and a read one stops.
constexpr int32_t kMaxNesting = 256;

// The fewest bytes one value can take: its kind, and in the legacy encoding
// also its number and string length.
int64_t MinValueBytes(DsEncoding encoding) { return encoding == DS_ENCODING_LEGACY ? 16 : 4; }

int64_t BytesLeft(const MemoryStream* stream) { return stream->size - stream->position; }

// A count of values as far as the bytes left can hold them.
int32_t BoundedCount(MemoryStream* stream, DsEncoding encoding) {
  const int32_t count = stream->ReadInt32();
  if (count <= 0) return 0;
  return int32_t(std::min<int64_t>(count, BytesLeft(stream) / MinValueBytes(encoding)));
}

void SetText(RValue* value, MemoryStream* stream) {
  char* text = nullptr;
  stream->ReadString(&text);
  RValue_SetString(value, text);
  MM_Free(text);
}

void WriteAt(MemoryStream* stream, const RValue* value, int32_t depth) {
  const uint32_t kind = RValue_Kind(value);
  if (kind == KIND_ARRAY && depth >= kMaxNesting) {
    stream->WriteInt32(KIND_UNDEFINED);
    return;
  }
  stream->WriteInt32(int32_t(kind));
  switch (kind) {
    case KIND_NUMBER:
    case KIND_BOOL:
      stream->WriteDouble(value->real);
      break;
    case KIND_STRING:
      stream->WriteString(value->str != nullptr ? value->str->text : nullptr);
      break;
    case KIND_ARRAY: {
      const RefDynamicArrayOfRValue* array = value->arr;
      const int32_t count = array != nullptr ? array->length : 0;
      stream->WriteInt32(count);
      for (int32_t i = 0; i < count; ++i) WriteAt(stream, &array->items[i], depth + 1);
      break;
    }
    case KIND_PTR:
    case KIND_INT64:
      stream->WriteInt64(value->i64);
      break;
    case KIND_INT32:
      stream->WriteInt32(value->i32);
      break;
    case KIND_UNDEFINED:
      break;
    default:
      DebugOutputConsole->Output("Attempting to WriteValue for unsupported type %d\n",
                                 int32_t(value->kind));
      break;
  }
}

void ReadAt(RValue* value, MemoryStream* stream, DsEncoding encoding, int32_t depth);

// A new array of count items read by `item` (which reads into the slot),
// stored in value; the array is the collector owner while it fills.
template <typename F>
void ReadArray(RValue* value, int32_t count, F&& item) {
  RefDynamicArrayOfRValue* array = Array_New();
  value->arr = array;
  value->flags = 0;
  value->kind = KIND_ARRAY;
  GC_WriteBarrier(GCOwner_Top(), array);
  if (count <= 0) return;
  GCOwnerScope owner(array);
  // Zero-filled: each item reads as the number 0 until it is read.
  array->items = static_cast<RValue*>(MM_Alloc(uint64_t(count) * sizeof(RValue)));
  array->length = count;
  for (int32_t i = 0; i < count; ++i) item(&array->items[i]);
}

// Two-dimensional arrays: rows, each an int32 length and its values. In
// the x02 encoding a single row stands for a plain array.
void ReadRows(RValue* value, MemoryStream* stream, DsEncoding encoding, int32_t depth) {
  int32_t rows = BoundedCount(stream, encoding);
  if (encoding == DS_ENCODING_TWO_D && rows == 1) {
    ReadArray(value, BoundedCount(stream, encoding),
              [&](RValue* item) { ReadAt(item, stream, encoding, depth + 1); });
    return;
  }
  ReadArray(value, rows, [&](RValue* row) {
    RValue_SetUndefined(row);
    ReadArray(row, BoundedCount(stream, encoding),
              [&](RValue* item) { ReadAt(item, stream, encoding, depth + 2); });
  });
}

void ReadLegacy(RValue* value, MemoryStream* stream) {
  const int32_t kind = stream->ReadInt32();
  const double number = stream->ReadDouble();
  if (kind == KIND_STRING) {
    SetText(value, stream);
    return;
  }
  char* skipped = nullptr;
  stream->ReadString(&skipped);
  MM_Free(skipped);
  // Other kinds have no meaning here, and never become references.
  if (kind == KIND_NUMBER) RValue_SetReal(value, number);
}

void ReadAt(RValue* value, MemoryStream* stream, DsEncoding encoding, int32_t depth) {
  RValue_Free(value);
  RValue_SetUndefined(value);
  if (encoding == DS_ENCODING_LEGACY) {
    ReadLegacy(value, stream);
    return;
  }
  const int32_t kind = stream->ReadInt32();
  switch (kind) {
    case KIND_NUMBER:
      RValue_SetReal(value, stream->ReadDouble());
      return;
    case KIND_STRING:
      SetText(value, stream);
      return;
    case KIND_ARRAY:
      if (depth >= kMaxNesting) return;
      if (encoding == DS_ENCODING_CURRENT) {
        ReadArray(value, BoundedCount(stream, encoding),
                  [&](RValue* item) { ReadAt(item, stream, encoding, depth + 1); });
      } else {
        ReadRows(value, stream, encoding, depth);
      }
      return;
    default:
      break;
  }
  if (encoding == DS_ENCODING_OLDEST) {
    // Only the kind is there; the payload stays zero, and only where zero
    // is a value.
    if (kind == KIND_INT32) RValue_SetInt32(value, 0);
    if (kind == KIND_INT64) RValue_SetInt64(value, 0);
    if (kind == KIND_BOOL) RValue_SetBool(value, false);
    return;
  }
  switch (kind) {
    case KIND_PTR:
    case KIND_INT64:
      RValue_SetInt64(value, stream->ReadInt64());
      break;
    case KIND_INT32:
      RValue_SetInt32(value, stream->ReadInt32());
      break;
    case KIND_BOOL:
      RValue_SetReal(value, stream->ReadDouble());
      value->kind = KIND_BOOL;
      break;
    case KIND_UNDEFINED:
      break;
    default:
      DebugOutputConsole->Output("Attempting to ReadValue for unsupported type %d\n", kind);
      break;
  }
}

}  // namespace

void WriteValue(MemoryStream* stream, const RValue* value) { WriteAt(stream, value, 0); }

void ReadValue(RValue* value, MemoryStream* stream, DsEncoding encoding) {
  ReadAt(value, stream, encoding, 0);
}

bool DsTextReader::Open(const char* text, int32_t first_version, bool legacy) {
  stream.FromHex(text);
  version = stream.ReadInt32();
  if (version < first_version || version > first_version + 2) {
    DebugOutputConsole->Output("Data structure text refused: version %d, expected %d to %d\n",
                               version, first_version, first_version + 2);
    return false;
  }
  encoding = legacy                         ? DS_ENCODING_LEGACY
             : version == first_version     ? DS_ENCODING_OLDEST
             : version == first_version + 1 ? DS_ENCODING_TWO_D
                                            : DS_ENCODING_CURRENT;
  return true;
}

int32_t DsTextReader::ReadInt32() { return stream.ReadInt32(); }

bool DsTextReader::ReadCount(int32_t* count, int64_t values_per_count) {
  const int32_t read = stream.ReadInt32();
  *count = read < 0 ? 0 : read;
  // Divided, not multiplied: a count times a grid width overflows int64.
  const int64_t per_count = values_per_count * MinValueBytes(encoding);
  if (per_count == 0 || *count <= BytesLeft(&stream) / per_count) return true;
  DebugOutputConsole->Output("Data structure text refused: %d values announced, %lld bytes left\n",
                             read, static_cast<long long>(BytesLeft(&stream)));
  return false;
}

char* DsText_Finish(MemoryStream* stream) {
  char* text = nullptr;
  stream->ToHex(&text);
  return text;
}
