// Values as the bytes of the buffer data types, and back.
#include <algorithm>
#include <cstring>

#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/io/buffer.h"
#include "runner/io/buffer_internal.h"
#include "runner/io/half_float.h"

namespace {

// Copies the value's bytes in host byte order and points start at out->bytes, so out must stay
// where it is while start is in use.
template <typename T>
void Store(EncodedValue* out, T x) {
  std::memcpy(out->bytes, &x, sizeof x);
  out->start = out->bytes;
  out->length = int32_t(sizeof x);
}

// Read through memcpy, so bytes needs no alignment for T.
template <typename T>
T Load(const uint8_t* bytes) {
  T x;
  std::memcpy(&x, bytes, sizeof x);
  return x;
}

}  // namespace

int32_t Buffer_DataTypeSize(int32_t type) {
  static constexpr int32_t kSizes[] = {0, 1, 1, 2, 2, 4, 4, 2, 4, 8, 1, 0, 8, 0};
  // A type outside 1 to BUFFER_TEXT gives 0 without indexing the table.
  return type >= 1 && type <= BUFFER_TEXT ? kSizes[type] : 0;
}

// The integer types keep only the low bytes of the value. For the 8-bit types, 300 is stored as 44
// and -1 as 255.
bool Buffer_EncodeValue(int32_t type, RValue* value, bool fill_rule, EncodedValue* out) {
  switch (type) {
    case BUFFER_U8:
    case BUFFER_S8:
      Store(out, uint8_t(Arg_GetInt32(value, 0)));
      return true;
    case BUFFER_U16:
      // fill_rule picks the int32 reader over the uint32 one. Either way only the low 16 bits are
      // stored.
      Store(out, uint16_t(fill_rule ? uint32_t(Arg_GetInt32(value, 0)) : Arg_GetUint32(value, 0)));
      return true;
    case BUFFER_S16:
      Store(out, uint16_t(Arg_GetInt32(value, 0)));
      return true;
    case BUFFER_U32:
      Store(out, fill_rule ? uint32_t(Arg_GetInt32(value, 0)) : Arg_GetUint32(value, 0));
      return true;
    case BUFFER_S32:
      Store(out, Arg_GetInt32(value, 0));
      return true;
    case BUFFER_F16:
      Store(out, Half_FromFloat(float(Arg_GetReal(value, 0))));
      return true;
    case BUFFER_F32:
      Store(out, Arg_GetFloat(value, 0));
      return true;
    case BUFFER_F64:
      Store(out, Arg_GetReal(value, 0));
      return true;
    case BUFFER_BOOL:
      Store(out, uint8_t(Arg_GetBool(value, 0) ? 1 : 0));
      return true;
    case BUFFER_U64:
      // The bits from the int64 reader are stored unchanged.
      Store(out, Arg_GetInt64(value, 0));
      return true;
    case BUFFER_STRING:
    // No copy is made: start points at the argument's own text. A string type counts the
    // terminating zero and a text type does not, so "abc" takes 4 bytes as a string and 3 as text.
    case BUFFER_TEXT: {
      const char* text = Arg_GetString(value, 0);
      if (text == nullptr) return false;
      const size_t length = std::strlen(text) + (type == BUFFER_STRING ? 1 : 0);
      if (length > size_t(BUFFER_MAX_SIZE)) return false;
      out->start = reinterpret_cast<const uint8_t*>(text);
      out->length = int32_t(length);
      return true;
    }
    default:
      return false;
  }
}

// Only fixed-size types decode; a string, text or unknown type gives 0.0. bytes must hold at least
// as many bytes as the type's size.
void Buffer_DecodeValue(int32_t type, const uint8_t* bytes, RValue* result) {
  RValue_Free(result);
  switch (type) {
    case BUFFER_U8:
    case BUFFER_BOOL:
      RValue_SetInt32(result, bytes[0]);
      break;
    case BUFFER_S8:
      // Sign-extended, so the byte 0xFF gives -1.
      RValue_SetInt32(result, int8_t(bytes[0]));
      break;
    case BUFFER_U16:
      RValue_SetInt32(result, Load<uint16_t>(bytes));
      break;
    case BUFFER_S16:
      RValue_SetInt32(result, Load<int16_t>(bytes));
      break;
    case BUFFER_U32:
      // Widened to int64 so values above INT32_MAX stay positive: FF FF FF FF gives 4294967295.
      RValue_SetInt64(result, Load<uint32_t>(bytes));
      break;
    case BUFFER_S32:
      RValue_SetInt32(result, Load<int32_t>(bytes));
      break;
    case BUFFER_F16:
      RValue_SetReal(result, Half_ToFloat(Load<uint16_t>(bytes)));
      break;
    case BUFFER_F32:
      RValue_SetReal(result, Load<float>(bytes));
      break;
    case BUFFER_F64:
      RValue_SetReal(result, Load<double>(bytes));
      break;
    case BUFFER_U64:
      // Read as signed, so stored values above INT64_MAX come back negative.
      RValue_SetInt64(result, Load<int64_t>(bytes));
      break;
    default:
      RValue_SetReal(result, 0.0);
      break;
  }
}

// The new string is built before result is released, and result is then marked as a string value
// holding it.
void Buffer_SetText(RValue* result, const uint8_t* text, int32_t n) {
  RefCountedString* record = RefCountedString_Alloc(n);
  if (n > 0) std::memcpy(record->text, text, size_t(n));
  record->text[n] = '\0';
  RValue_Free(result);
  result->str = record;
  result->flags = 0;
  result->kind = KIND_STRING;
}

// C++ % keeps the sign of x, hence the correction. With n 10, x -1 gives -1 and then 9, while x 25
// gives 5.
int32_t Buffer_WrapIndex(int64_t x, int32_t n) {
  int64_t r = x % n;
  return int32_t(r < 0 ? r + n : r);
}

// The offset is clamped into 0 .. n - 1 and the end to n. With 10 used bytes, offset 12 and count
// 5 give {9, 1}, and offset -3 and count 4 give {0, 4}.
BufferRange Buffer_UsedRange(const IBuffer* buffer, int32_t offset, int32_t count) {
  const int32_t n = buffer->used_size;
  if (n <= 0) return {0, 0};
  const int32_t start = offset < 0 ? 0 : (offset >= n ? n - 1 : offset);
  const int64_t wanted = count < 0 ? n : count;
  const int64_t end = std::min<int64_t>(int64_t(start) + wanted, n);
  return {start, end - start};
}

// Works over size rather than the used bytes. A wrap buffer's offset wraps and its count is not
// cut: size 10, offset -3 and count 25 give {7, 25}. Other types clamp as Buffer_UsedRange does.
BufferRange Buffer_SizedRange(const IBuffer* buffer, int32_t offset, int32_t count) {
  const int32_t n = buffer->size;
  if (n <= 0) return {0, 0};
  const int64_t wanted = count < 0 ? n : count;
  if (buffer->type == BUFFER_WRAP) return {Buffer_WrapIndex(offset, n), wanted};
  const int32_t start = offset < 0 ? 0 : (offset >= n ? n - 1 : offset);
  return {start, std::min<int64_t>(int64_t(start) + wanted, n) - start};
}
