// The vertex-format table: 128 buckets of doubly linked entries by id, a
// one-entry lookup cache, and the input elements of each format.
#include "runner/render/vertex_format.h"

#include <cstring>

namespace {

// One entry per registered format in its bucket's list; key is the id the format got at
// registration.
struct FormatEntry {
  FormatEntry* previous;
  FormatEntry* next;
  int32_t key;
  VertexFormat* format;
};

struct FormatBucket {
  FormatEntry* head;
  FormatEntry* tail;
};

// A power of two, so id & (kBuckets - 1) picks the bucket; ids are handed out one after another,
// so id 0x1000081 falls in bucket 1.
constexpr int32_t kBuckets = 128;

// count is the number of entries over all buckets, cache the last format found (null after a
// miss), next_id the counter the next id is made from.
struct VertexFormatTable {
  FormatBucket buckets[kBuckets];
  int32_t count;
  VertexFormat* cache;
  int32_t next_id;
};
VertexFormatTable g_formats;

// Any type other than the four float types and colour, ubyte4 and unknown types included, maps to
// RGBA8_UINT.
GpuElementFormat ElementFormat(int32_t type) {
  switch (type) {
    case VERTEX_TYPE_FLOAT1: return GPU_ELEMENT_FLOAT1;
    case VERTEX_TYPE_FLOAT2: return GPU_ELEMENT_FLOAT2;
    case VERTEX_TYPE_FLOAT3: return GPU_ELEMENT_FLOAT3;
    case VERTEX_TYPE_FLOAT4: return GPU_ELEMENT_FLOAT4;
    case VERTEX_TYPE_COLOUR: return GPU_ELEMENT_RGBA8_UNORM;
    default: return GPU_ELEMENT_RGBA8_UINT;
  }
}

// Moves the bucket's head or tail when entry sits at an end; entry's own links are left as they
// were and the caller deletes it.
void Unlink(FormatBucket& bucket, FormatEntry* entry) {
  if (entry->previous != nullptr) {
    entry->previous->next = entry->next;
  } else {
    bucket.head = entry->next;
  }
  if (entry->next != nullptr) {
    entry->next->previous = entry->previous;
  } else {
    bucket.tail = entry->previous;
  }
}

// Frees memory only; the caller must first remove any table entry that points at the format.
void FreeFormat(VertexFormat* format) {
  VertexFormat_FreeInputElements(format);
  delete[] format->elements;
  delete format;
}

}  // namespace

VertexFormatBuilder g_VertexFormatBuilder;

const char* const VertexUsageSemanticNames[VERTEX_USAGE_COUNT] = {
    "INVALID",      "POSITION", "COLOR",   "NORMAL",     "TEXCOORD",
    "BLENDWEIGHT",  "BLENDINDICES", "PSIZE", "TANGENT", "BINORMAL",
    "TESSFACTOR",   "POSITIONT", "FOG",    "DEPTH",      "SAMPLE"};

int32_t VertexFormat_TypeSize(int32_t type) {
  static const int32_t kSizes[7] = {0, 4, 8, 12, 16, 4, 4};
  return type >= 0 && type <= 6 ? kSizes[type] : 0;
}

// A cache hit skips the bucket walk; a miss clears the cache rather than leave it on another
// format.
VertexFormat* VertexFormat_Find(int32_t id) {
  if (g_formats.cache != nullptr && g_formats.cache->id == id) return g_formats.cache;
  for (FormatEntry* e = g_formats.buckets[id & (kBuckets - 1)].head; e != nullptr; e = e->next) {
    if (e->key == id) {
      g_formats.cache = e->format;
      return e->format;
    }
  }
  g_formats.cache = nullptr;
  return nullptr;
}

// The array grows by exactly one per call. Elements pack in order with no gaps: float3 then colour
// gives offsets 0 and 12 and a stride of 16. The bit is ORed in as given.
void VertexFormat_AddElement(VertexFormat* format, int32_t type, int32_t usage, uint32_t bit) {
  const int32_t n = format->element_count;
  auto* grown = new VertexFormatElement[size_t(n) + 1];
  if (n > 0) std::memcpy(grown, format->elements, sizeof(VertexFormatElement) * size_t(n));
  delete[] format->elements;
  format->elements = grown;
  format->element_count = n + 1;
  const int32_t offset = n > 0 ? format->elements[n - 1].offset +
                                     VertexFormat_TypeSize(format->elements[n - 1].type)
                               : 0;
  format->elements[n] = {offset, type, usage, bit};
  format->element_mask |= bit;
  format->stride = offset + VertexFormat_TypeSize(type);
  format->usage_mask |= 1u << (uint32_t(usage) & 31);
}

// Old input elements are freed first, and at least one slot is allocated. Each element's semantic
// index counts the earlier elements of the same usage: two TEXCOORD elements get indexes 0 and 1.
void VertexFormat_BuildInputElements(VertexFormat* format) {
  VertexFormat_FreeInputElements(format);
  const int32_t n = format->element_count;
  format->input_elements = new GpuInputElement[size_t(n > 0 ? n : 1)];
  for (int32_t i = 0; i < n; ++i) {
    const VertexFormatElement& e = format->elements[i];
    int32_t index = 0;
    for (int32_t k = 0; k < i; ++k) index += format->elements[k].usage == e.usage ? 1 : 0;
    format->input_elements[i] = {GpuSemantic(e.usage), index, ElementFormat(e.type), e.offset};
  }
}

void VertexFormat_FreeInputElements(VertexFormat* format) {
  delete[] format->input_elements;
  format->input_elements = nullptr;
}

int32_t VertexFormat_Register(VertexFormat* format) {
  // next_id is read before it increments, so the first id after start-up or FreeAll is
  // VERTEX_FORMAT_CUSTOM itself.
  const int32_t id = g_formats.next_id++ | VERTEX_FORMAT_CUSTOM;
  format->id = id;
  FormatBucket& bucket = g_formats.buckets[id & (kBuckets - 1)];
  auto* entry = new FormatEntry{bucket.tail, nullptr, id, format};
  if (bucket.tail != nullptr) {
    bucket.tail->next = entry;
  } else {
    bucket.head = entry;
  }
  bucket.tail = entry;
  ++g_formats.count;
  VertexFormat_BuildInputElements(format);
  return id;
}

void VertexFormat_Delete(VertexFormat* format) {
  if (format == nullptr) return;
  if (g_formats.cache == format) g_formats.cache = nullptr;
  // The entry is matched by pointer, not key, and the format is freed even when no entry is found.
  FormatBucket& bucket = g_formats.buckets[format->id & (kBuckets - 1)];
  for (FormatEntry* e = bucket.head; e != nullptr; e = e->next) {
    if (e->format == format) {
      Unlink(bucket, e);
      delete e;
      --g_formats.count;
      break;
    }
  }
  FreeFormat(format);
}

void VertexFormat_FreeAll() {
  // Pending batched vertices are drawn before any format is freed.
  GR_D3D_FlushVerts();
  if (g_VertexFormatBuilder.format != nullptr) FreeFormat(g_VertexFormatBuilder.format);
  g_VertexFormatBuilder = VertexFormatBuilder{};
  for (int32_t b = kBuckets - 1; b >= 0; --b) {
    FormatBucket& bucket = g_formats.buckets[b];
    while (bucket.head != nullptr) {
      FormatEntry* e = bucket.head;
      bucket.head = e->next;
      FreeFormat(e->format);
      delete e;
      --g_formats.count;
    }
    bucket.tail = nullptr;
  }
  g_formats = VertexFormatTable{};
}

int32_t VertexFormat_Count() { return g_formats.count; }
