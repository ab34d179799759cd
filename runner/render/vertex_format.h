// Custom vertex formats: ordered element lists that scripts build, kept in
// a table by id (bit 0x1000000 set, never reused), with the input elements
// the device's layouts are made from.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu_types.h"
#include "runner/render/vertex_batch.h"

enum VertexElementType : int32_t {
  VERTEX_TYPE_FLOAT1 = 1,
  VERTEX_TYPE_FLOAT2 = 2,
  VERTEX_TYPE_FLOAT3 = 3,
  VERTEX_TYPE_FLOAT4 = 4,
  VERTEX_TYPE_COLOUR = 5,
  VERTEX_TYPE_UBYTE4 = 6,
};

enum VertexUsage : int32_t {
  VERTEX_USAGE_POSITION = 1,
  VERTEX_USAGE_COLOR = 2,
  VERTEX_USAGE_NORMAL = 3,
  VERTEX_USAGE_TEXCOORD = 4,
  VERTEX_USAGE_BLENDWEIGHT = 5,
  VERTEX_USAGE_BLENDINDICES = 6,
  VERTEX_USAGE_COUNT = 15,
};

extern const char* const VertexUsageSemanticNames[VERTEX_USAGE_COUNT];

constexpr int32_t VERTEX_FORMAT_MAX_ELEMENTS = 32;

struct VertexFormatElement {
  int32_t offset;
  int32_t type;
  int32_t usage;
  uint32_t bit;
};

struct VertexFormat {
  int32_t id;
  int32_t element_count;
  VertexFormatElement* elements;
  GpuInputElement* input_elements;  // the semantic field holds the usage
  uint32_t element_mask;
  int32_t stride;
  uint32_t usage_mask;
};

// The format under construction (null: none) and the bit its next element
// takes; the bit is 0 once 32 elements were added.
struct VertexFormatBuilder {
  VertexFormat* format;
  uint32_t next_bit;
};
extern VertexFormatBuilder g_VertexFormatBuilder;

// Bytes of an element type, 0 for none.
int32_t VertexFormat_TypeSize(int32_t type);
VertexFormat* VertexFormat_Find(int32_t id);
void VertexFormat_AddElement(VertexFormat* format, int32_t type, int32_t usage, uint32_t bit);
void VertexFormat_BuildInputElements(VertexFormat* format);
void VertexFormat_FreeInputElements(VertexFormat* format);
// Puts the format into the table under the next id, which it returns.
int32_t VertexFormat_Register(VertexFormat* format);
void VertexFormat_Delete(VertexFormat* format);
// Shutdown: every format, and the builder's; ids start again at 0x1000000.
void VertexFormat_FreeAll();
int32_t VertexFormat_Count();
// Reverses the bytes of every 4-byte component of vertex_count vertices from
// start_offset. Without wrap the vertices are cut to those that end within a
// size limit of 0 or more (a negative one cuts nothing); with wrap they are
// cut to the limit's whole vertices and positions run on modulo the limit.
// Nothing is done for null data, or for a negative limit with wrap.
void VertexFormat_ByteSwap(const VertexFormat* format, uint8_t* data, int32_t vertex_count,
                           int32_t start_offset, int32_t size_limit, bool wrap);

void VertexFormat_RegisterBuiltins();
