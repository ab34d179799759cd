// The buffer builtins: each reads its arguments, checks the buffer index and
// what the operation cannot take, and calls the buffer table or the
// buffer's operations. Registration creates the table's mutex first.
#include <cmath>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/io/buffer.h"
#include "runner/io/buffer_async.h"
#include "runner/io/buffer_internal.h"
#include "runner/io/buffer_surface.h"

namespace {

// The buffer named by argument i; raises "Illegal Buffer Index" when there
// is none (null returned where errors are suppressed).
IBuffer* BufferArg(RValue* args, int32_t i) {
  const int32_t index = Arg_GetInt32(args, i);
  IBuffer* buffer = Buffer_Get(index);
  // Reports the error but still returns null, so every caller also returns early.
  if (buffer == nullptr) VM_ReportError("Illegal Buffer Index %d", index);
  return buffer;
}

// The buffer an argument names without ever raising an error: numbers,
// texts, integers and bools only.
IBuffer* QuietBufferArg(const RValue* arg) {
  double x;
  switch (RValue_Kind(arg)) {
    case KIND_NUMBER:
    case KIND_BOOL:
      x = arg->real;
      break;
    case KIND_INT32:
      // An int32 index goes straight to Buffer_Get, which refuses values outside the table.
      return Buffer_Get(arg->i32);
    case KIND_INT64:
      x = double(arg->i64);
      break;
    case KIND_STRING:
      if (arg->str == nullptr || arg->str->text == nullptr ||
          !String_TryParseReal(arg->str->text, &x)) {
        return nullptr;
      }
      break;
    default:
      return nullptr;
  }
  // The comparisons are false for NaN, so NaN is refused too. The int32 cast truncates toward
  // zero, so 3.7 names buffer 3 and -0.5 names buffer 0.
  if (!(x > -1.0 && x < 2147483648.0)) return nullptr;
  return Buffer_Get(int32_t(x));
}

// Releases the old value first, so a result written more than once, as most builtins here do,
// leaks nothing.
void SetNumber(RValue& result, double x) {
  RValue_Free(&result);
  RValue_SetReal(&result, x);
}

// A new empty grow buffer filled by `fill`; destroyed again when it fails.
template <typename Fill>
int32_t CreateFilled(Fill fill) {
  // Stored before filling so fill reaches it through the table. On failure the slot is freed again
  // and -1 is returned.
  const int32_t index = Buffer_AllocSlot();
  Buffer_Store(index, new Buffer_Standard());
  if (fill(Buffer_Get(index))) return index;
  Buffer_Free(index);
  return -1;
}

void F_BufferCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // -1 stays as the result for every refusal below.
  SetNumber(result, -1);
  const int32_t size = Arg_GetInt32(args, 0);
  const int32_t type = Arg_GetInt32(args, 1);
  const int32_t alignment = Arg_GetInt32(args, 2);
  // Sizes that leave no room for the alignment in an int32 are refused too.
  if (size < 0 || size > BUFFER_MAX_SIZE) {
    VM_ReportError("buffer_create: Illegal size %d", size);
    return;
  }
  // An alignment outside 1 to 1024 is refused before the table is touched.
  if (alignment < 1 || alignment > 1024) {
    VM_ReportError("buffer_create: Illegal alignment size %d", alignment);
    return;
  }
  const int32_t index = Buffer_Create(size, type, alignment);
  // Buffer_Create reports a bad type itself and returns -1, which leaves the result at -1.
  if (index >= 0) SetNumber(result, index);
}

void F_BufferDelete(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Unlike most builtins here, an invalid index is ignored without an error.
  const int32_t index = Arg_GetInt32(args, 0);
  IBuffer* buffer = Buffer_Get(index);
  if (buffer == nullptr) return;
  // A buffer that still has asynchronous work pending is kept, and the number of holders is
  // reported.
  if (buffer->pending_count > 0) {
    VM_ReportError("Cannot delete buffer, it's in use by %d others", buffer->pending_count);
    return;
  }
  Buffer_Free(index);
}

void F_BufferWrite(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  SetNumber(result, -1);
  IBuffer* buffer = BufferArg(args, 0);
  if (buffer == nullptr) return;
  SetNumber(result, buffer->Write(Arg_GetInt32(args, 1), &args[2]));
}

void F_BufferRead(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  SetNumber(result, 0);
  IBuffer* buffer = BufferArg(args, 0);
  if (buffer == nullptr) return;
  // Read writes the value into result. A negative status with -3 left as the number is reported
  // and replaced by 0.
  const int32_t status = buffer->Read(Arg_GetInt32(args, 1), &result);
  if (status < 0 && RValue_Kind(&result) == KIND_NUMBER && result.real == -3.0) {
    SetNumber(result, 0);
    VM_ReportError("Attempting to read from outside the buffer, returning 0");
  }
}

void F_BufferPoke(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  IBuffer* buffer = BufferArg(args, 0);
  if (buffer == nullptr) return;
  buffer->Poke(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), &args[3]);
}

void F_BufferPeek(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  IBuffer* buffer = BufferArg(args, 0);
  if (buffer == nullptr) return;
  buffer->Peek(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), &result);
}

void F_BufferSeek(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  SetNumber(result, -1);
  IBuffer* buffer = BufferArg(args, 0);
  if (buffer == nullptr) return;
  SetNumber(result, buffer->Seek(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2)));
}

void F_BufferSave(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  SetNumber(result, 0);
  IBuffer* buffer = BufferArg(args, 0);
  if (buffer == nullptr) return;
  // Offset 0 with count -1 saves the whole buffer. The result stays 0 whatever Save does.
  buffer->Save(Arg_GetString(args, 1), 0, -1);
}

void F_BufferSaveExt(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  IBuffer* buffer = BufferArg(args, 0);
  if (buffer == nullptr) return;
  buffer->Save(Arg_GetString(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3));
}

void F_BufferLoad(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  SetNumber(result, -1);
  const char* name = Arg_GetString(args, 0);
  // A load that fails frees the new buffer, so only the message remains and the result stays -1.
  const int32_t index = CreateFilled([&](IBuffer* b) { return b->Load(name, 0, -1, 0); });
  if (index < 0) {
    DebugOutputConsole->Output("ERROR!!! :: Failed to open file: %s for buffer_load()\n", name);
    return;
  }
  SetNumber(result, index);
}

void F_BufferLoadExt(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  IBuffer* buffer = BufferArg(args, 0);
  if (buffer == nullptr) return;
  // Loads the whole file (offset 0, count -1) into the existing buffer, with argument 2 as the
  // last parameter.
  buffer->Load(Arg_GetString(args, 1), 0, -1, Arg_GetInt32(args, 2));
}

void F_BufferLoadPartial(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  IBuffer* buffer = BufferArg(args, 0);
  if (buffer == nullptr) return;
  buffer->Load(Arg_GetString(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3),
               Arg_GetInt32(args, 4));
}

// Both indices are checked, each with its own message, before the same-buffer check, so a missing
// buffer is what gets reported first.
void F_BufferCopy(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  SetNumber(result, 0);
  const int32_t from = Arg_GetInt32(args, 0);
  const int32_t to = Arg_GetInt32(args, 3);
  IBuffer* source = Buffer_Get(from);
  if (source == nullptr) {
    VM_ReportError("Illegal Source Buffer Index %d", from);
    return;
  }
  IBuffer* destination = Buffer_Get(to);
  if (destination == nullptr) {
    VM_ReportError("Illegal Destination Buffer Index %d", to);
    return;
  }
  if (from == to) {
    VM_ReportError("Source and Destination buffers can't be the same");
    return;
  }
  // Arguments 1 and 2 go with the source and argument 4 with the destination.
  source->Copy(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), destination, Arg_GetInt32(args, 4));
}

void F_BufferExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_Free(&result);
  // Goes through QuietBufferArg, so an argument that names no buffer gives false and no error.
  RValue_SetBool(&result, QuietBufferArg(&args[0]) != nullptr);
}

void F_BufferGetType(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  IBuffer* buffer = QuietBufferArg(&args[0]);
  // -1 for any argument that names no buffer.
  SetNumber(result, buffer != nullptr ? buffer->type : -1);
}

void F_BufferGetAlignment(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  IBuffer* buffer = QuietBufferArg(&args[0]);
  SetNumber(result, buffer != nullptr ? buffer->alignment : -1);
}

void F_BufferFill(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  IBuffer* buffer = BufferArg(args, 0);
  if (buffer == nullptr) return;
  // The script's argument order differs from the call's: argument 4 is passed second and argument
  // 2 third, with -1 and true fixed as the last two.
  buffer->Fill(Arg_GetInt32(args, 1), Arg_GetInt32(args, 4), Arg_GetInt32(args, 2), &args[3], -1,
               true);
}

void F_BufferGetSize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  SetNumber(result, -1);
  IBuffer* buffer = BufferArg(args, 0);
  // Stays -1 unless the buffer exists.
  if (buffer != nullptr) SetNumber(result, buffer->size);
}

void F_BufferTell(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  SetNumber(result, -1);
  IBuffer* buffer = BufferArg(args, 0);
  if (buffer != nullptr) SetNumber(result, buffer->position);
}

void F_BufferResize(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  IBuffer* buffer = BufferArg(args, 0);
  // A refusal from Resize, such as for pending work or a size out of range, is silent.
  if (buffer != nullptr) buffer->Resize(Arg_GetInt32(args, 1));
}

void F_BufferMD5(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  IBuffer* buffer = BufferArg(args, 0);
  if (buffer != nullptr) buffer->MD5(&result, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_BufferSHA1(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  IBuffer* buffer = BufferArg(args, 0);
  if (buffer != nullptr) buffer->SHA1(&result, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_BufferCRC32(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  IBuffer* buffer = BufferArg(args, 0);
  if (buffer != nullptr) buffer->CRC32(&result, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_BufferBase64Encode(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  IBuffer* buffer = BufferArg(args, 0);
  if (buffer == nullptr) return;
  buffer->Base64Encode(&result, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_BufferBase64Decode(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  SetNumber(result, -1);
  const char* text = Arg_GetString(args, 0);
  // Decoded into a new buffer. A failed decode deletes it and leaves -1, with no message.
  const int32_t index = CreateFilled([&](IBuffer* b) { return b->Base64Decode(text, 0, -1); });
  if (index >= 0) SetNumber(result, index);
}

void F_BufferBase64DecodeExt(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  IBuffer* buffer = BufferArg(args, 0);
  if (buffer == nullptr) return;
  // Decodes into the existing buffer at the offset given by argument 2, with -1 as the count.
  buffer->Base64Decode(Arg_GetString(args, 1), Arg_GetInt32(args, 2), -1);
}

void F_BufferSizeof(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // 0 for any type outside 1 to BUFFER_TEXT.
  SetNumber(result, Buffer_DataTypeSize(Arg_GetInt32(args, 0)));
}

void F_BufferGetAddress(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_Free(&result);
  // A null pointer stays as the result when the index is bad.
  RValue_SetPtr(&result, nullptr);
  IBuffer* buffer = BufferArg(args, 0);
  if (buffer != nullptr) RValue_SetPtr(&result, buffer->data);
}

// The buffer and a surface that exists; null after raising the error.
IBuffer* BufferAndSurface(RValue* args, int32_t* surface) {
  IBuffer* buffer = BufferArg(args, 0);
  if (buffer == nullptr) return nullptr;
  *surface = Arg_GetInt32(args, 1);
  // Checked here so the error is raised. The buffer methods check again but return silently.
  if (!g_BufferSurfaceServices.exists(*surface)) {
    VM_ReportError("surface does not exist %d", *surface);
    return nullptr;
  }
  return buffer;
}

void F_BufferGetSurface(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  int32_t surface = -1;
  IBuffer* buffer = BufferAndSurface(args, &surface);
  if (buffer == nullptr) return;
  // GetSurface writes at the buffer's position, so the offset is applied by seeking first.
  buffer->Seek(BUFFER_SEEK_START, Arg_GetInt32(args, 2));
  buffer->GetSurface(surface);
}

void F_BufferSetSurface(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  int32_t surface = -1;
  IBuffer* buffer = BufferAndSurface(args, &surface);
  if (buffer == nullptr) return;
  // The offset goes straight to SetSurface, which refuses a negative offset and a rectangle that
  // runs past the size.
  buffer->SetSurface(surface, Arg_GetInt32(args, 2));
}

// Compressed or inflated bytes as a new buffer of the source's type and
// alignment.
template <typename Transform>
void TransformInto(RValue& result, RValue* args, Transform transform) {
  SetNumber(result, -1);
  IBuffer* buffer = Buffer_Get(Arg_GetInt32(args, 0));
  if (buffer == nullptr) {
    VM_ReportError("Error in buffer_compress(): Illegal Buffer Index");
    return;
  }
  int32_t size = 0;
  uint8_t* block = transform(buffer, &size);
  // A null block means the transform failed, and the result stays -1.
  if (block == nullptr) return;
  // An empty output makes no buffer. The block is freed here because nothing else owns it.
  if (size == 0) {
    MM_Free(block);
    return;
  }
  // Ownership of block passes to the new buffer, which keeps the source's type and alignment.
  SetNumber(result, Buffer_CreateFromMemory(block, size, true, buffer->type, buffer->alignment));
}

void F_BufferCompress(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  TransformInto(result, args, [&](IBuffer* b, int32_t* size) {
    // Arguments 1 and 2 are the offset and count of the used range that gets compressed.
    return b->Compress(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), size);
  });
}

void F_BufferDecompress(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Takes no range: the whole used area is inflated.
  TransformInto(result, args, [](IBuffer* b, int32_t* size) { return b->Decompress(size); });
}

}  // namespace

void Buffer_Manager_Register() {
  // Creates the table's mutex before any builtin below can reserve a slot.
  Buffer_Manager_CreateMutex();
  static constexpr BuiltinRow kRows[] = {
      {"buffer_create", F_BufferCreate, 3},
      {"buffer_delete", F_BufferDelete, 1},
      {"buffer_write", F_BufferWrite, 3},
      {"buffer_read", F_BufferRead, 2},
      {"buffer_poke", F_BufferPoke, 4},
      {"buffer_peek", F_BufferPeek, 3},
      {"buffer_seek", F_BufferSeek, 3},
      {"buffer_save", F_BufferSave, 2},
      {"buffer_save_ext", F_BufferSaveExt, 4},
      {"buffer_load", F_BufferLoad, 1},
      {"buffer_load_ext", F_BufferLoadExt, 3},
      {"buffer_load_partial", F_BufferLoadPartial, 5},
  };
  BuiltinRows_Register(kRows);
  // The asynchronous buffer builtins are registered between the two tables.
  Buffer_RegisterAsyncFunctions();
  static constexpr BuiltinRow kRows2[] = {
      {"buffer_copy", F_BufferCopy, 5},
      {"buffer_exists", F_BufferExists, 1},
      {"buffer_get_type", F_BufferGetType, 1},
      {"buffer_get_alignment", F_BufferGetAlignment, 1},
      {"buffer_fill", F_BufferFill, 5},
      {"buffer_get_size", F_BufferGetSize, 1},
      {"buffer_tell", F_BufferTell, 1},
      {"buffer_resize", F_BufferResize, 2},
      {"buffer_md5", F_BufferMD5, 3},
      {"buffer_sha1", F_BufferSHA1, 3},
      {"buffer_crc32", F_BufferCRC32, 3},
      {"buffer_base64_encode", F_BufferBase64Encode, 3},
      {"buffer_base64_decode", F_BufferBase64Decode, 1},
      {"buffer_base64_decode_ext", F_BufferBase64DecodeExt, 3},
      {"buffer_sizeof", F_BufferSizeof, 1},
      {"buffer_get_address", F_BufferGetAddress, 1},
      {"buffer_get_surface", F_BufferGetSurface, 3},
      {"buffer_set_surface", F_BufferSetSurface, 3},
  };
  BuiltinRows_Register(kRows2);
}

// Kept apart from Buffer_Manager_Register, so these two builtins exist only once this is called.
void Buffer_RegisterCompressionFunctions() {
  static constexpr BuiltinRow kRows[] = {
      {"buffer_compress", F_BufferCompress, 3},
      {"buffer_decompress", F_BufferDecompress, 1},
  };
  BuiltinRows_Register(kRows);
}
