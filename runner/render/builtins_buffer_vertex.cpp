// The buffer builtins that read vertex buffers: a new buffer of a vertex
// buffer's vertices, or a copy of them into a buffer. They take their place
// among the buffer rows through the buffer registrar.
#include <algorithm>
#include <cstdint>

#include "runner/base/text_util.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/ibuffer.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/io/buffer.h"
#include "runner/render/vertex_buffer.h"
#include "runner/render/vertex_format.h"

namespace {

// Each builtin's own texts for the three ways Source can fail.
struct Texts {
  const char* missing;
  const char* frozen;
  const char* empty;
};

// The vertex buffer with vertices to read, or null after the error.
const VertexBuffer* Source(RValue* args, const Texts& texts) {
  // Argument 0 is the vertex buffer's index.
  const VertexBuffer* buffer = VertexBuffer_Get(Arg_GetInt32(args, 0));
  if (buffer == nullptr) {
    VM_ReportError("%s", texts.missing);
    return nullptr;
  }
  if (buffer->frozen) {
    VM_ReportError("%s", texts.frozen);
    return nullptr;
  }
  // A buffer counts as empty here when it has no vertices, no contents format (-1) or no data
  // block.
  if (buffer->vertex_count <= 0 || buffer->contents_format == -1 || buffer->data == nullptr) {
    VM_ReportError("%s", texts.empty);
    return nullptr;
  }
  return buffer;
}

// The vertices [start, start + count) clipped to those in the buffer, as a
// byte range of its block, and their format; false after the error.
bool Range(const VertexBuffer* buffer, int32_t start, int32_t count, const char* prefix,
           int64_t* offset, int64_t* bytes, const VertexFormat** found) {
  if (count <= 0) {
    VM_ReportError("%s: Specified number of verts invalid.", prefix);
    return false;
  }
  // The count is checked before the start, and only the start must lie inside the buffer; a count
  // that runs past the end is clipped below.
  if (start < 0 || start >= buffer->vertex_count) {
    VM_ReportError("%s: Specified start vertex out of range.", prefix);
    return false;
  }
  const VertexFormat* format = VertexFormat_Find(buffer->contents_format);
  if (format == nullptr || format->stride <= 0) {
    VM_ReportError("%s: vertex format is invalid.", prefix);
    return false;
  }
  *found = format;
  // Worked case: 10 vertices of stride 24 with start 8 and count 5 clip to 2 vertices, offset 192
  // and 48 bytes. With a block capacity of 200, the bytes fall to 8.
  const int64_t n = std::min<int64_t>(count, buffer->vertex_count - start);
  *offset = int64_t(start) * format->stride;
  // Never past the bytes the block holds.
  *bytes = std::clamp<int64_t>(int64_t(buffer->capacity) - *offset, 0, n * format->stride);
  return true;
}

bool AlignmentFits(RValue* args, const char* prefix) {
  const int32_t alignment = Arg_GetInt32(args, 2);
  // Argument 2 is the alignment, accepted from 1 to 1024.
  if (alignment >= 1 && alignment <= 1024) return true;
  VM_ReportError("%s: Illegal alignment size", prefix);
  return false;
}

// Buffers keep vertices little-endian.
void ToBufferOrder(const VertexFormat* format, IBuffer* buffer, int64_t bytes, int32_t offset) {
  // On little-endian platforms the copied bytes are already in buffer order. The swap covers whole
  // vertices only (bytes / stride), so 8 bytes of a 24-byte vertex swap nothing.
  if (!Platform_IsBigEndian()) return;
  VertexFormat_ByteSwap(format, buffer->data, int32_t(bytes / format->stride), offset,
                        buffer->size, buffer->type == BUFFER_WRAP);
}

void Create(RValue& result, RValue* args, const VertexBuffer* buffer, const VertexFormat* format,
            int64_t offset, int64_t bytes) {
  // A byte count over BUFFER_MAX_SIZE never reaches Buffer_Create and ends in the same error as a
  // failed creation. The result then keeps the -1 its caller set.
  const int32_t alignment = Arg_GetInt32(args, 2);
  IBuffer* created = nullptr;
  int32_t index = -1;
  if (bytes <= BUFFER_MAX_SIZE) {
    index = Buffer_Create(int32_t(bytes), Arg_GetInt32(args, 1), alignment);
    created = Buffer_Get(index);
  }
  if (created == nullptr) {
    VM_ReportError("buffer_create_from_vertex_buffer: Error occurred created buffer");
    return;
  }
  // With no bytes to copy, the new buffer is left as it was created.
  if (bytes > 0) {
    IBuffer::CopyFromMemory(created, buffer->data + offset, int32_t(bytes), 0, int32_t(bytes), 0,
                            false, false, false);
    ToBufferOrder(format, created, bytes, 0);
  }
  // The result is the new buffer's index.
  RValue_SetReal(&result, index);
}

void F_BufferCreateFromVertexBuffer(RValue& result, CInstance*, CInstance*, int32_t,
                                    RValue* args) {
  static const char kPrefix[] = "buffer_create_from_vertex_buffer";
  static const Texts kTexts = {
      "buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist.",
      "buffer_create_from_vertex_buffer: Can't create buffer from frozen vertex buffer.",
      "buffer_create_from_vertex_buffer: Can't create buffer from empty vertex buffer."};
  // -1 stands as the result for every failure below.
  RValue_SetReal(&result, -1.0);
  const VertexBuffer* buffer = Source(args, kTexts);
  if (buffer == nullptr || !AlignmentFits(args, kPrefix)) return;
  // The whole contents; a format gone since reads as the ranged form does.
  int64_t offset = 0, bytes = 0;
  const VertexFormat* format = nullptr;
  // The range is every vertex; arguments 1 and 2 go to the new buffer.
  if (!Range(buffer, 0, buffer->vertex_count, kPrefix, &offset, &bytes, &format)) return;
  Create(result, args, buffer, format, offset, bytes);
}

void F_BufferCreateFromVertexBufferExt(RValue& result, CInstance*, CInstance*, int32_t,
                                       RValue* args) {
  static const char kPrefix[] = "buffer_create_from_vertex_buffer_ext";
  static const Texts kTexts = {
      "buffer_create_from_vertex_buffer_ext: Specified vertex buffer doesn't exist.",
      "buffer_create_from_vertex_buffer_ext: Can't create buffer from frozen vertex buffer.",
      "buffer_create_from_vertex_buffer_ext: Can't create buffer from empty vertex buffer."};
  RValue_SetReal(&result, -1.0);
  const VertexBuffer* buffer = Source(args, kTexts);
  if (buffer == nullptr || !AlignmentFits(args, kPrefix)) return;
  int64_t offset = 0, bytes = 0;
  const VertexFormat* format = nullptr;
  // Arguments 3 and 4 give the start vertex and the count.
  if (!Range(buffer, Arg_GetInt32(args, 3), Arg_GetInt32(args, 4), kPrefix, &offset, &bytes,
             &format)) {
    return;
  }
  Create(result, args, buffer, format, offset, bytes);
}

void F_BufferCopyFromVertexBuffer(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  static const char kPrefix[] = "buffer_copy_from_vertex_buffer";
  static const Texts kTexts = {
      "buffer_copy_from_vertex_buffer: Illegal Vertex Buffer Index",
      "buffer_copy_from_vertex_buffer: Can't copy from frozen vertex buffer.",
      "buffer_copy_from_vertex_buffer: Can't copy from empty vertex buffer."};
  // This builtin leaves its result alone and checks no alignment. Its arguments are the vertex
  // buffer, start, count, destination buffer and destination offset.
  const VertexBuffer* buffer = Source(args, kTexts);
  if (buffer == nullptr) return;
  int64_t offset = 0, bytes = 0;
  const VertexFormat* format = nullptr;
  if (!Range(buffer, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), kPrefix, &offset, &bytes,
             &format)) {
    return;
  }
  IBuffer* destination = Buffer_Get(Arg_GetInt32(args, 3));
  if (destination == nullptr) {
    VM_ReportError("%s: Illegal Destination Buffer Index", kPrefix);
    return;
  }
  // A range clipped to no bytes copies nothing and leaves the destination unchanged.
  if (bytes <= 0) return;
  const int32_t at = Arg_GetInt32(args, 4);
  const bool wraps = destination->type == BUFFER_WRAP;
  // Growing is allowed for a grow buffer or a buffer of size 0. The swap runs only when the copy
  // returns a non-negative value.
  if (IBuffer::CopyFromMemory(destination, buffer->data + offset, int32_t(bytes), 0,
                              int32_t(bytes), at,
                              destination->type == BUFFER_GROW || destination->size == 0, wraps,
                              false) >= 0) {
    // The copy puts an offset below 0 at 0 unless the buffer wraps.
    ToBufferOrder(format, destination, bytes, wraps ? at : std::max(at, 0));
  }
}

}  // namespace

void Vertex_RegisterBufferRows() {
  // The numbers are the argument counts each builtin takes.
  static constexpr BuiltinRow kRows[] = {
      {"buffer_create_from_vertex_buffer", F_BufferCreateFromVertexBuffer, 3},
      {"buffer_create_from_vertex_buffer_ext", F_BufferCreateFromVertexBufferExt, 5},
      {"buffer_copy_from_vertex_buffer", F_BufferCopyFromVertexBuffer, 5},
  };
  BuiltinRows_Register(kRows);
}
