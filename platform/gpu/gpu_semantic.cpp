// The fixed attribute locations of vertex semantics. Shaders declare their
// inputs at these locations, so input layouts match them without linking.
#include "platform/gpu/gpu_types.h"

int32_t GpuSemantic_Location(GpuSemantic semantic, int32_t index) {
  if (index == 0) {
    switch (semantic) {
      case GPU_SEMANTIC_POSITION: return 0;
      case GPU_SEMANTIC_COLOR: return 1;
      case GPU_SEMANTIC_NORMAL: return 2;
      case GPU_SEMANTIC_BLENDWEIGHT: return 12;
      case GPU_SEMANTIC_BLENDINDICES: return 13;
      case GPU_SEMANTIC_TANGENT: return 14;
      case GPU_SEMANTIC_BINORMAL: return 15;
      default: break;
    }
  }
  if (semantic == GPU_SEMANTIC_TEXCOORD && index >= 0 && index < 8) return 3 + index;
  if (semantic == GPU_SEMANTIC_COLOR && index == 1) return 11;
  return -1;
}
