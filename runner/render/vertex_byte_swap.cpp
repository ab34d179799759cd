// Byte order of vertex data: every 4-byte component of a range of vertices
// reversed in place, for the copies between buffers and vertex buffers on a
// big-endian machine (vertex data is exchanged little-endian).
#include <cstdint>
#include <utility>

#include "runner/render/vertex_format.h"

namespace {

// The positions of a component's four bytes; with a limit above 0 each one
// is taken modulo the limit (a range that runs past a wrap buffer's end).
void SwapComponent(uint8_t* data, int64_t at, int64_t modulo) {
  int64_t p[4];
  for (int64_t k = 0; k < 4; ++k) p[k] = modulo > 0 ? (at + k) % modulo : at + k;
  std::swap(data[p[0]], data[p[3]]);
  std::swap(data[p[1]], data[p[2]]);
}

}  // namespace

void VertexFormat_ByteSwap(const VertexFormat* format, uint8_t* data, int32_t vertex_count,
                           int32_t start_offset, int32_t size_limit, bool wrap) {
  if (data == nullptr || format == nullptr || (wrap && size_limit < 0)) return;
  // A format without elements has no stride to step by.
  const int64_t stride = format->stride;
  if (stride <= 0) return;
  int64_t count = vertex_count;
  int64_t start = start_offset;
  int64_t modulo = 0;
  if (!wrap) {
    // A range before the block is refused rather than written.
    if (start < 0) return;
    if (size_limit >= 0 && start + stride * count > size_limit) {
      count = (size_limit - start) / stride;
    }
  } else {
    if (stride * count > size_limit) count = size_limit / stride;
    if (count <= 0) return;  // also a limit of 0, which has no modulo
    start = ((start % size_limit) + size_limit) % size_limit;
    if (start + stride * count > size_limit) modulo = size_limit;
  }
  for (int64_t v = 0; v < count; ++v) {
    const int64_t vertex = start + v * stride;
    for (int32_t e = 0; e < format->element_count; ++e) {
      const VertexFormatElement& element = format->elements[e];
      // Colours and ubyte4 are one 4-byte component, floatN are N.
      const int32_t components = VertexFormat_TypeSize(element.type) / 4;
      for (int32_t c = 0; c < components; ++c) {
        SwapComponent(data, vertex + element.offset + 4 * c, modulo);
      }
    }
  }
}
