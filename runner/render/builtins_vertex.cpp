// The vertex-buffer builtins. The writers come in two forms: checked ones
// that find the element the builtin names, and release-mode ones that write
// at the next position in the format's order. Both keep the tests that
// guard memory (buffer index, open, being built, room in the block).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#include "runner/base/text_util.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/ibuffer.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/core/script/code_function.h"
#include "runner/io/buffer.h"
#include "runner/render/shader_table.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_batch.h"
#include "runner/render/vertex_buffer.h"
#include "runner/render/vertex_format.h"

namespace {

// The default block size in bytes for vertex_create_buffer (32768).
constexpr uint32_t kDefaultSize = 0x8000;
// The smallest block created; smaller requested sizes are raised to this.
constexpr uint32_t kMinimumSize = 256;

// A buffer is open when it exists and is not frozen. Frozen buffers refuse writes, begin, end and
// freeze.
bool Open(const VertexBuffer* buffer) { return buffer != nullptr && !buffer->frozen; }

// A buffer being built, with room for the vertex being written; null after
// the runtime error.
VertexBuffer* CheckArgs(RValue& result, int32_t argc, RValue* args, int32_t expected) {
  // The result is 0 on every path; only the error decides whether the writer goes on.
  RValue_SetReal(&result, 0.0);
  if (argc != expected) {
    VM_ReportError("VERTEX BUILDER: Illegal argument count");
    return nullptr;
  }
  VertexBuffer* buffer = VertexBuffer_Get(Arg_GetInt32(args, 0));
  if (!Open(buffer)) {
    VM_ReportError("VERTEX BUILDER: Illegal vertex buffer specified.");
    return nullptr;
  }
  if (buffer->building_format == -1) {
    VM_ReportError("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
    return nullptr;
  }
  // Room for a whole vertex as it starts, before any element is looked up:
  // every element of the vertex then lies inside the block, whichever
  // writer comes first. The writer may still refuse the element; the room
  // stays.
  if (buffer->written_mask == 0) {
    const VertexFormat* format = VertexFormat_Find(buffer->building_format);
    if (format != nullptr && !VertexBuffer_Reserve(buffer, uint32_t(format->stride))) {
      return nullptr;
    }
  }
  return buffer;
}

// The place of the element the writer names, the vertex completed when it
// was the last; null after the runtime error.
uint8_t* WriteElement(VertexBuffer* buffer, int32_t usage, int32_t type, bool by_type,
                      const char* builtin) {
  const VertexFormat* format = VertexFormat_Find(buffer->building_format);
  if (format == nullptr) {
    VM_ReportError("VERTEX BUILDER: vertex format invalid\n\n");
    return nullptr;
  }
  const VertexFormatElement* found = nullptr;
  bool skipped = false;
  // Takes the first unwritten element of the matching type, and of the matching usage unless
  // by_type is set. So a format with two float2 texcoords fills them in declaration order.
  for (int32_t i = 0; i < format->element_count && found == nullptr; ++i) {
    const VertexFormatElement& e = format->elements[i];
    if (e.type != type || (!by_type && e.usage != usage)) continue;
    if ((buffer->written_mask & e.bit) != 0) {
      // Every match was already written in this vertex, which gets its own error text.
      skipped = true;
      continue;
    }
    found = &e;
  }
  if (found == nullptr) {
    VM_ReportError(skipped ? "VERTEX BUILDER: element already written, must write the whole "
                             "vertex first\n\n"
                           : "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
    return nullptr;
  }
  buffer->written_mask |= found->bit;
  if (!by_type) {
    // Warns once for each lower bit still unwritten. For example, with bits 1, 2 and 4, writing
    // bit 4 first gives two warnings. The write itself still goes ahead.
    for (uint32_t bit = 1; bit < found->bit; bit <<= 1) {
      if ((buffer->written_mask & bit) == 0) {
        OutputConsole->Output(
            "warning - %s - vertex buffer is being filled out of order, should be filled in same "
            "order as format declaration\n",
            builtin);
      }
    }
  }
  // The place is taken inside the current vertex before write_position moves on.
  uint8_t* destination = buffer->data + buffer->write_position + found->offset;
  // The vertex is complete only when every bit of the format is written; then the mask clears, the
  // vertex is counted and the position advances one stride.
  if (buffer->written_mask == format->element_mask) {
    buffer->written_mask = 0;
    ++buffer->vertex_count;
    buffer->write_position += uint32_t(format->stride);
  }
  return destination;
}

// The release-mode writer's place for bytes more: no element lookup, the
// vertex counted by elements.
uint8_t* WriteNext(RValue* args, uint32_t bytes) {
  VertexBuffer* buffer = VertexBuffer_Get(Arg_GetInt32(args, 0));
  if (!Open(buffer) || buffer->building_format == -1) {
    VM_ReportError("VERTEX BUILDER: Illegal vertex buffer specified.");
    return nullptr;
  }
  // Reserves at least a whole stride even for a 4-byte element.
  if (!VertexBuffer_Reserve(buffer, std::max(buffer->stride, bytes))) return nullptr;
  uint8_t* destination = buffer->data + buffer->write_position;
  buffer->write_position += bytes;
  // Counts vertices by element writes alone. For example, with three elements per vertex every
  // third write adds a vertex.
  if (++buffer->element_counter >= buffer->elements_per_vertex) {
    ++buffer->vertex_count;
    buffer->element_counter = 0;
  }
  return destination;
}

// memcpy writes each float at 4-byte steps without needing the destination aligned.
void Floats(uint8_t* destination, RValue* args, int32_t first, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const float value = Arg_GetFloat(args, first + i);
    std::memcpy(destination + 4 * i, &value, 4);
  }
}

uint32_t Colour(RValue* args) {
  // Alpha comes from argument 2 as 0..1, is scaled to a byte and clamped; NaN (alpha != alpha)
  // gives 0. For example, 0.5 gives 127, so 0x123456 becomes 0x7F123456.
  const uint32_t colour = Arg_GetUint32(args, 1);
  const float alpha = Arg_GetFloat(args, 2) * 255.0f;
  const uint32_t byte = alpha > 255.0f ? 255u : alpha < 0.0f || alpha != alpha ? 0u : uint32_t(alpha);
  return (colour & 0xFFFFFF) | (byte << 24);
}

void Word(uint8_t* destination, uint32_t word) { std::memcpy(destination, &word, 4); }

// Arguments 1 to 4 are masked to a byte each, argument 1 lowest. For example, 1, 2, 3, 4 give
// 0x04030201.
uint32_t Ubyte4(RValue* args) {
  uint32_t word = 0;
  for (int32_t i = 0; i < 4; ++i) word |= (Arg_GetUint32(args, 1 + i) & 0xFF) << (8 * i);
  return word;
}

// The checked writers.

template <int32_t Usage, int32_t Type, int32_t Floats_>
void Named(RValue& result, int32_t argc, RValue* args, const char* builtin) {
  // Expects the buffer plus Floats_ numbers. The vertex's room is reserved before the element is
  // looked up.
  VertexBuffer* buffer = CheckArgs(result, argc, args, 1 + Floats_);
  if (buffer == nullptr) return;
  uint8_t* at = WriteElement(buffer, Usage, Type, false, builtin);
  if (at != nullptr) Floats(at, args, 1, Floats_);
}

void F_VertexPosition(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Named<VERTEX_USAGE_POSITION, VERTEX_TYPE_FLOAT2, 2>(result, argc, args, "vertex_position");
}
void F_VertexPosition3d(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Named<VERTEX_USAGE_POSITION, VERTEX_TYPE_FLOAT3, 3>(result, argc, args, "vertex_position_3d");
}
void F_VertexTexcoord(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Named<VERTEX_USAGE_TEXCOORD, VERTEX_TYPE_FLOAT2, 2>(result, argc, args, "vertex_texcoord");
}
void F_VertexNormal(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Named<VERTEX_USAGE_NORMAL, VERTEX_TYPE_FLOAT3, 3>(result, argc, args, "vertex_normal");
}

void F_VertexColour(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  VertexBuffer* buffer = CheckArgs(result, argc, args, 3);
  if (buffer == nullptr) return;
  uint8_t* at = WriteElement(buffer, VERTEX_USAGE_COLOR, VERTEX_TYPE_COLOUR, false, "vertex_colour");
  if (at != nullptr) Word(at, Colour(args));
}

void F_VertexArgb(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  VertexBuffer* buffer = CheckArgs(result, argc, args, 2);
  if (buffer == nullptr) return;
  uint8_t* at = WriteElement(buffer, VERTEX_USAGE_COLOR, VERTEX_TYPE_COLOUR, false, "vertex_argb");
  // The colour word is stored exactly as given, with no alpha scaling.
  if (at != nullptr) Word(at, Arg_GetUint32(args, 1));
}

template <int32_t N>
void F_VertexFloat(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  VertexBuffer* buffer = CheckArgs(result, argc, args, 1 + N);
  if (buffer == nullptr) return;
  // Matches by type alone, with N used as the type code itself; usage 0 is ignored.
  uint8_t* at = WriteElement(buffer, 0, N, true, nullptr);
  if (at != nullptr) Floats(at, args, 1, N);
}

void F_VertexUbyte4(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  VertexBuffer* buffer = CheckArgs(result, argc, args, 5);
  if (buffer == nullptr) return;
  uint8_t* at = WriteElement(buffer, 0, VERTEX_TYPE_UBYTE4, true, nullptr);
  if (at != nullptr) Word(at, Ubyte4(args));
}

// The release-mode writers.

template <int32_t N>
void F_VertexFloatsFast(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Skips the count check, the element lookup and the out-of-order warning, writing 4 * N bytes
  // next.
  uint8_t* at = WriteNext(args, 4 * N);
  if (at != nullptr) Floats(at, args, 1, N);
}

void F_VertexColourFast(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  uint8_t* at = WriteNext(args, 4);
  if (at != nullptr) Word(at, Colour(args));
}

void F_VertexArgbFast(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  uint8_t* at = WriteNext(args, 4);
  if (at != nullptr) Word(at, Arg_GetUint32(args, 1));
}

void F_VertexUbyte4Fast(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  uint8_t* at = WriteNext(args, 4);
  if (at != nullptr) Word(at, Ubyte4(args));
}

// The texture of a submit: a live id, a known page entry's texture, or none.
D3DTexture* SubmitTexture(int64_t value) {
  // Unlike ResolveTexture, no value is refused here: anything the table does not resolve gives
  // null.
  switch (GR_Texture_CheckValue(value)) {
    case TEXTURE_VALUE_ID: return GR_Texture_GetD3DTexture(int32_t(value));
    case TEXTURE_VALUE_PAGE:
      return GR_Texture_GetD3DTexture(
          reinterpret_cast<const TexturePageEntry*>(uintptr_t(value))->texture_id);
    case TEXTURE_VALUE_NONE: break;
  }
  return nullptr;
}

void Submit(RValue& result, RValue* args) {
  // -1 stays the result on every path, including success, unless VertexBuffer_Submit sets it.
  RValue_SetReal(&result, -1.0);
  VertexBuffer* buffer = VertexBuffer_Get(Arg_GetInt32(args, 0));
  if (buffer == nullptr) {
    VM_ReportError("vertex_submit: Illegal vertex buffer specified.");
    return;
  }
  // A contents format of -1 means vertex_end has not been called on this buffer.
  if (buffer->contents_format == -1) {
    VM_ReportError("vertex_submit: Must finish with vertex_end() before submitting.");
    return;
  }
  const int32_t kind = Arg_GetInt32(args, 1);
  // Triangle fans are refused for frozen buffers only.
  if (kind < PRIMITIVE_POINT_LIST || kind > PRIMITIVE_TRIANGLE_FAN ||
      (buffer->frozen && kind == PRIMITIVE_TRIANGLE_FAN)) {
    VM_ReportError("vertex_submit: Primitive type error.");
    return;
  }
  D3DTexture* texture = SubmitTexture(Arg_GetPtrOrInt(args, 2));
  if (!buffer->frozen) {
    const VertexFormat* format = VertexFormat_Find(buffer->contents_format);
    if (format == nullptr) {
      VM_ReportError("vertex_submit: vertex format invalid");
      return;
    }
    // Without a wanted shader, the format must carry position and colour; frozen buffers skip this
    // check.
    if (g_ShaderState.wanted == nullptr && !GR_D3D_FormatHasPositionColour(format->usage_mask)) {
      VM_ReportError(
          "vertex_submit: vertex format not supported by fixed function emulation (at a minimum "
          "you need position and colour)");
      return;
    }
  }
  VertexBuffer_Submit(buffer, kind, texture);
}

void F_VertexSubmit(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc != 3) {
    RValue_SetReal(&result, -1.0);
    VM_ReportError("vertex_submit: Illegal argument count");
    return;
  }
  Submit(result, args);
}

// Release mode drops the argument count only: the buffer, its state and
// the primitive kind guard what is read.
void F_VertexSubmitFast(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  Submit(result, args);
}

void Freeze(RValue& result, RValue* args) {
  RValue_SetReal(&result, -1.0);
  VertexBuffer* buffer = VertexBuffer_Get(Arg_GetInt32(args, 0));
  if (!Open(buffer)) {
    VM_ReportError("vertex_freeze: Illegal vertex buffer specified.");
    return;
  }
  // A buffer still being built cannot be frozen.
  if (buffer->building_format != -1) {
    VM_ReportError("vertex_freeze: must end the vertex builder first");
    return;
  }
  VertexBuffer_Freeze(buffer);
}

void F_VertexFreeze(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc != 1) {
    RValue_SetReal(&result, -1.0);
    VM_ReportError("vertex_freeze: Illegal argument count");
    return;
  }
  Freeze(result, args);
}

void F_VertexFreezeFast(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  Freeze(result, args);
}

void F_VertexCreateBuffer(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*) {
  RValue_SetReal(&result, -1.0);
  if (argc != 0) {
    VM_ReportError("vertex_create_buffer: Illegal argument count");
    return;
  }
  // The result is the new buffer index.
  RValue_SetReal(&result, VertexBuffer_Create(kDefaultSize));
}

void F_VertexCreateBufferExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(&result, -1.0);
  const int64_t size = Arg_GetInt64(args, 0);
  // Refuses negative sizes and sizes above VERTEX_BUFFER_MAX_BYTES. A size of 10, or 0, becomes
  // 256.
  if (size < 0 || size > int64_t(VERTEX_BUFFER_MAX_BYTES)) {
    VM_ReportError("vertex_create_buffer_ext: Illegal size %lld", static_cast<long long>(size));
    return;
  }
  RValue_SetReal(&result, VertexBuffer_Create(std::max(uint32_t(size), kMinimumSize)));
}

// The buffer and format of the from-buffer forms; null after the error.
IBuffer* SourceArgs(const char* builtin, int32_t argc, int32_t expected, RValue* args,
                    const VertexFormat** format) {
  if (argc != expected) {
    VM_ReportError("%s: Illegal argument count", builtin);
    return nullptr;
  }
  IBuffer* source = Buffer_Get(Arg_GetInt32(args, 0));
  if (source == nullptr) {
    VM_ReportError("%s: specified buffer doesn't exists", builtin);
    return nullptr;
  }
  *format = VertexFormat_Find(Arg_GetInt32(args, 1));
  // A stride above zero is required because the from-buffer forms divide and multiply by it.
  if (*format == nullptr || (*format)->stride <= 0) {
    VM_ReportError("%s: specified vertex format doesn't exist", builtin);
    return nullptr;
  }
  return source;
}

// A buffer ready for submitting: written bytes, vertices, contents format.
// The bytes came from a buffer, where vertices are kept little-endian.
void Ready(VertexBuffer* buffer, uint32_t bytes, int32_t vertices, const VertexFormat* format) {
  if (Platform_IsBigEndian()) {
    // Swaps from little-endian in place over all the copied bytes.
    VertexFormat_ByteSwap(format, buffer->data, vertices, 0, int32_t(bytes), false);
  }
  buffer->write_position = bytes;
  buffer->vertex_count = vertices;
  buffer->element_counter = 0;
  buffer->written_mask = 0;
  buffer->elements_per_vertex = uint32_t(format->element_count);
  // building_format -1 closes the buffer to writers until vertex_begin, while contents_format lets
  // vertex_submit accept it at once.
  buffer->building_format = -1;
  buffer->contents_format = format->id;
  buffer->stride = uint32_t(format->stride);
}

void F_VertexCreateBufferFromBuffer(RValue& result, CInstance*, CInstance*, int32_t argc,
                                    RValue* args) {
  static const char kName[] = "vertex_create_buffer_from_buffer";
  RValue_SetReal(&result, -1.0);
  const VertexFormat* format = nullptr;
  IBuffer* source = SourceArgs(kName, argc, 2, args, &format);
  if (source == nullptr) return;
  // A negative used size counts as 0, and only the used bytes are copied.
  const uint32_t size = uint32_t(std::max(source->used_size, 0));
  const int32_t index = VertexBuffer_Create(std::max(size, kMinimumSize));
  VertexBuffer* buffer = VertexBuffer_Get(index);
  if (buffer == nullptr) {
    VM_ReportError("%s: could not create vertex buffer", kName);
    return;
  }
  if (size > 0 && source->data != nullptr) std::memcpy(buffer->data, source->data, size);
  // Vertices are counted by truncation. For example, 100 bytes at stride 24 give 4 vertices, and
  // write_position still records all 100 bytes.
  Ready(buffer, size, int32_t(size / uint32_t(format->stride)), format);
  RValue_SetReal(&result, index);
}

void F_VertexCreateBufferFromBufferExt(RValue& result, CInstance*, CInstance*, int32_t argc,
                                       RValue* args) {
  static const char kName[] = "vertex_create_buffer_from_buffer_ext";
  RValue_SetReal(&result, -1.0);
  const VertexFormat* format = nullptr;
  IBuffer* source = SourceArgs(kName, argc, 4, args, &format);
  if (source == nullptr) return;
  const int32_t offset = Arg_GetInt32(args, 2);
  const int64_t vertices = Arg_GetInt64(args, 3);
  // Computed in 64 bits, so a large count is caught by the limit check rather than wrapping.
  const int64_t bytes = int64_t(format->stride) * vertices;
  if (vertices < 0 || bytes > int64_t(VERTEX_BUFFER_MAX_BYTES)) {
    VM_ReportError("%s: Illegal vertex count %lld", kName, static_cast<long long>(vertices));
    return;
  }
  // Created at the exact byte count, with no 256-byte floor; a count of 0 makes a 0-byte request.
  const int32_t index = VertexBuffer_Create(uint32_t(bytes));
  VertexBuffer* buffer = VertexBuffer_Get(index);
  if (buffer == nullptr) {
    VM_ReportError("%s: could not create vertex buffer", kName);
    return;
  }
  if (bytes > 0 && source->data != nullptr) {
    // Copies from the given offset in the source; wrap-type buffers are read wrapping.
    Buffer_CopyBetweenBlocks(buffer->data, int32_t(bytes), source->data, source->size, offset, bytes,
                             0, false, source->type == BUFFER_WRAP);
  }
  Ready(buffer, uint32_t(bytes), int32_t(vertices), format);
  RValue_SetReal(&result, index);
}

void F_VertexDeleteBuffer(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(&result, -1.0);
  if (argc != 1) {
    VM_ReportError("vertex_delete_buffer: Illegal argument count");
    return;
  }
  const uint32_t index = Arg_GetUint32(args, 0);
  // Values above INT32_MAX are refused before the cast, as is any index that VertexBuffer_Delete
  // rejects.
  if (index > uint32_t(INT32_MAX) || !VertexBuffer_Delete(int32_t(index))) {
    VM_ReportError("vertex_delete_buffer: Invalid vertex buffer specified");
  }
}

void F_VertexBegin(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  VertexBuffer* buffer = VertexBuffer_Get(Arg_GetInt32(args, 0));
  if (!Open(buffer)) {
    VM_ReportError("Illegal vertex buffer specified");
    return;
  }
  // VertexBuffer_Begin judges the format and reports failure by returning false.
  if (!VertexBuffer_Begin(buffer, Arg_GetInt32(args, 1))) {
    VM_ReportError("Illegal vertex format specified");
  }
}

void F_VertexEnd(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  VertexBuffer* buffer = VertexBuffer_Get(Arg_GetInt32(args, 0));
  if (!Open(buffer)) {
    VM_ReportError("Illegal vertex buffer specified.");
    return;
  }
  // A partly written vertex blocks the end; a buffer never begun just copies -1 into
  // contents_format.
  if (buffer->written_mask != 0) {
    VM_ReportError("Must finish writing vertex before end.");
    return;
  }
  buffer->contents_format = buffer->building_format;
  buffer->building_format = -1;
  buffer->written_mask = 0;
}

void F_VertexGetNumber(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(&result, 0.0);
  if (argc != 1) {
    VM_ReportError("vertex_get_number: Illegal argument count");
    return;
  }
  const VertexBuffer* buffer = VertexBuffer_Get(Arg_GetInt32(args, 0));
  if (buffer == nullptr) {
    VM_ReportError("vertex_get_number: specified vertex buffer doesn't exists");
    return;
  }
  RValue_SetReal(&result, buffer->vertex_count);
}

void F_VertexGetBufferSize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(&result, -1.0);
  const VertexBuffer* buffer = VertexBuffer_Get(Arg_GetInt32(args, 0));
  if (buffer == nullptr) {
    VM_ReportError("Vertex Buffer index is out of range");
    return;
  }
  // Reports the block capacity in bytes, not the bytes written.
  RValue_SetReal(&result, buffer->capacity);
}

// One builtin with its checked and release-mode routines, swapped under the same name by
// Vertex_SetCheckedBuiltins.
struct Switched {
  const char* name;
  BuiltinRoutine checked;
  BuiltinRoutine fast;
  int32_t argument_count;
};

// Both colour spellings map to the same pair. Several names share one release-mode routine, for
// example position and texcoord both use F_VertexFloatsFast<2>.
constexpr Switched kSwitched[] = {
    {"vertex_position", F_VertexPosition, F_VertexFloatsFast<2>, 3},
    {"vertex_position_3d", F_VertexPosition3d, F_VertexFloatsFast<3>, 4},
    {"vertex_colour", F_VertexColour, F_VertexColourFast, 3},
    {"vertex_color", F_VertexColour, F_VertexColourFast, 3},
    {"vertex_argb", F_VertexArgb, F_VertexArgbFast, 2},
    {"vertex_texcoord", F_VertexTexcoord, F_VertexFloatsFast<2>, 3},
    {"vertex_normal", F_VertexNormal, F_VertexFloatsFast<3>, 4},
    {"vertex_float1", F_VertexFloat<1>, F_VertexFloatsFast<1>, 2},
    {"vertex_float2", F_VertexFloat<2>, F_VertexFloatsFast<2>, 3},
    {"vertex_float3", F_VertexFloat<3>, F_VertexFloatsFast<3>, 4},
    {"vertex_float4", F_VertexFloat<4>, F_VertexFloatsFast<4>, 5},
    {"vertex_ubyte4", F_VertexUbyte4, F_VertexUbyte4Fast, 5},
    {"vertex_submit", F_VertexSubmit, F_VertexSubmitFast, 3},
    {"vertex_freeze", F_VertexFreeze, F_VertexFreezeFast, 1},
};

// The rows as registered: both spellings are listed above, where switching
// finds them.
template <size_t... I>
constexpr auto CheckedRows(std::index_sequence<I...>) {
  // Builds at compile time one row per entry, using the checked routine, its argument count and
  // kRowAsSpelt.
  return std::array<BuiltinRow, sizeof...(I)>{{{kSwitched[I].name, kSwitched[I].checked,
                                                kSwitched[I].argument_count, kRowAsSpelt}...}};
}

}  // namespace

// The switched builtins are registered in their checked forms between the two plain groups.
void Vertex_RegisterBuiltins() {
  static constexpr BuiltinRow kRows[] = {
      {"vertex_create_buffer", F_VertexCreateBuffer, 0},
      {"vertex_create_buffer_ext", F_VertexCreateBufferExt, 1},
      {"vertex_create_buffer_from_buffer", F_VertexCreateBufferFromBuffer, 2},
      {"vertex_create_buffer_from_buffer_ext", F_VertexCreateBufferFromBufferExt, 4},
      {"vertex_delete_buffer", F_VertexDeleteBuffer, 1},
      {"vertex_begin", F_VertexBegin, 2},
      {"vertex_end", F_VertexEnd, 1},
  };
  BuiltinRows_Register(kRows);
  static constexpr auto kCheckedRows =
      CheckedRows(std::make_index_sequence<std::size(kSwitched)>());
  BuiltinRows_Register(kCheckedRows.data(), int32_t(kCheckedRows.size()));
  static constexpr BuiltinRow kRows2[] = {
      {"vertex_get_number", F_VertexGetNumber, 1},
      {"vertex_get_buffer_size", F_VertexGetBufferSize, 1},
  };
  BuiltinRows_Register(kRows2);
}

// Replaces each switched builtin by name with its checked or release-mode routine.
void Vertex_SetCheckedBuiltins(bool checks) {
  for (const Switched& row : kSwitched) {
    Code_Function_Replace(row.name, checks ? row.checked : row.fast);
  }
}
