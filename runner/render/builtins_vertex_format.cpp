// The vertex-format builtins: a format is begun, given its elements one
// builtin at a time, and ended into the table under a new id.
#include <cstdint>

#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/render/vertex_batch.h"
#include "runner/render/vertex_format.h"

namespace {

// Adds an element to the format under construction; the texts name the
// builtin.
void Add(const char* builtin, int32_t type, int32_t usage) {
  // Add serves every add builtin. It works on the one shared builder that vertex_format_begin
  // fills and vertex_format_end clears. Each element gets next_bit as its bit, and the bit is then
  // shifted left, giving 1, 2, 4 and so on. Once the bit shifts past the top of its type it
  // becomes 0, and that is the "Too many elements" case.
  VertexFormatBuilder& builder = g_VertexFormatBuilder;
  if (builder.format == nullptr) {
    VM_ReportError("%s(): haven't started a new format.", builtin);
    return;
  }
  if (builder.next_bit == 0) {
    VM_ReportError("%s(): Too many elements", builtin);
    return;
  }
  VertexFormat_AddElement(builder.format, type, usage, builder.next_bit);
  builder.next_bit <<= 1;
}

// Takes no arguments. It refuses while a format is still open, so only one format can be under
// construction at a time. On any error the result is left as it came in.
void F_VertexFormatBegin(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*) {
  if (argc != 0) {
    VM_ReportError("vertex_format_begin(): Illegal argument count");
    return;
  }
  VertexFormatBuilder& builder = g_VertexFormatBuilder;
  if (builder.format != nullptr) {
    VM_ReportError("vertex_format_begin(): Can't start a new format, still creating another one.");
    return;
  }
  // The new format stays in the builder until vertex_format_end hands it to VertexFormat_Register.
  builder.format = new VertexFormat();
  builder.next_bit = 1;
  // -1 is returned on success; the real id only comes from vertex_format_end.
  RValue_SetReal(&result, -1.0);
}

// The fixed add builtins read neither their arguments nor their result. Each only picks the type
// and usage passed to Add.
void F_VertexFormatAddPosition(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  Add("vertex_format_add_position", VERTEX_TYPE_FLOAT2, VERTEX_USAGE_POSITION);
}

void F_VertexFormatAddPosition3d(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  Add("vertex_format_add_position_3d", VERTEX_TYPE_FLOAT3, VERTEX_USAGE_POSITION);
}

void F_VertexFormatAddColour(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  Add("vertex_format_add_colour", VERTEX_TYPE_COLOUR, VERTEX_USAGE_COLOR);
}

void F_VertexFormatAddNormal(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  Add("vertex_format_add_normal", VERTEX_TYPE_FLOAT3, VERTEX_USAGE_NORMAL);
}

void F_VertexFormatAddTextcoord(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  Add("vertex_format_add_textcoord", VERTEX_TYPE_FLOAT2, VERTEX_USAGE_TEXCOORD);
}

// Blend weights and indices are recorded as texture coordinates.
void F_VertexFormatAddCustom(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // The type must lie in the inclusive range from VERTEX_TYPE_FLOAT1 to VERTEX_TYPE_UBYTE4. The
  // usage must be from 1 up to VERTEX_USAGE_COUNT - 1, so usage 0 is refused.
  const int32_t type = Arg_GetInt32(args, 0);
  int32_t usage = Arg_GetInt32(args, 1);
  if (type < VERTEX_TYPE_FLOAT1 || type > VERTEX_TYPE_UBYTE4) {
    VM_ReportError("vertex_format_add_custom(): illegal types");
    return;
  }
  if (usage < 1 || usage >= VERTEX_USAGE_COUNT) {
    VM_ReportError("vertex_format_add_custom(): illegal usage");
    return;
  }
  // The remapping comes before Add, so the element is stored with the texcoord usage.
  if (usage == VERTEX_USAGE_BLENDWEIGHT || usage == VERTEX_USAGE_BLENDINDICES) {
    usage = VERTEX_USAGE_TEXCOORD;
  }
  Add("vertex_format_add_custom", type, usage);
}

void F_VertexFormatEnd(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  VertexFormatBuilder& builder = g_VertexFormatBuilder;
  if (builder.format == nullptr) {
    VM_ReportError("vertex_format_end(): Can't end format, you haven't started one yet.");
    return;
  }
  // The format is registered first, and only then is the builder reset and the id returned as a
  // real.
  const int32_t id = VertexFormat_Register(builder.format);
  builder = VertexFormatBuilder{};
  RValue_SetReal(&result, double(id));
}

void F_VertexFormatDelete(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Batched vertices are flushed before the lookup and delete. An unknown id is ignored without an
  // error.
  GR_D3D_FlushVerts();
  VertexFormat* format = VertexFormat_Find(int32_t(Arg_GetUint32(args, 0)));
  if (format != nullptr) VertexFormat_Delete(format);
}

// Each row holds the script name, its function and the argument count that function reads. Both
// "textcoord" and "texcoord" spellings lead to the same function.
constexpr BuiltinRow kRows[] = {
    {"vertex_format_begin", F_VertexFormatBegin, 0},
    {"vertex_format_add_position", F_VertexFormatAddPosition, 0},
    {"vertex_format_add_position_3d", F_VertexFormatAddPosition3d, 0},
    {"vertex_format_add_colour", F_VertexFormatAddColour, 0},
    {"vertex_format_add_normal", F_VertexFormatAddNormal, 0},
    {"vertex_format_add_textcoord", F_VertexFormatAddTextcoord, 0},
    {"vertex_format_add_texcoord", F_VertexFormatAddTextcoord, 0},
    {"vertex_format_add_custom", F_VertexFormatAddCustom, 2},
    {"vertex_format_end", F_VertexFormatEnd, 0},
    {"vertex_format_delete", F_VertexFormatDelete, 1},
};

}  // namespace

void VertexFormat_RegisterBuiltins() { BuiltinRows_Register(kRows); }
