// Fuzz target of the ACRV and SEQN readers: each input is a data image
// whose "ACRV" and "SEQN" chunk bodies (the whole input as the SEQN body
// when it has neither) are read as the loader reads them, so every offset
// in them may point anywhere in the image. Then the prepare step binds
// names, the tables are emptied and a full collection frees what was made.
// Nothing may read outside the input, crash, loop or leak.
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_setup.h"
#include "runner/base/data_image.h"
#include "runner/core/foundation/gc.h"
#include "runner/sequences/tracks/anim_curve.h"
#include "runner/sequences/tracks/sequence_load.h"
#include "runner/sequences/tracks/sequence_manager.h"

namespace {

// The body of the first chunk with that tag, within the input.
bool FindBody(const uint8_t* data, size_t size, const char* tag, uint64_t* body,
              uint64_t* length) {
  for (uint64_t at = 8; at + 8 <= size;) {
    uint32_t chunk = 0;
    std::memcpy(&chunk, data + at + 4, 4);
    if (chunk > size - at - 8) return false;
    if (std::memcmp(data + at, tag, 4) == 0) {
      *body = at + 8;
      *length = chunk;
      return true;
    }
    at += 8 + uint64_t(chunk);
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_StartScriptRuntime();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const DataImage image{data, size};
  uint64_t body = 0;
  uint64_t length = 0;
  const bool curves = FindBody(data, size, "ACRV", &body, &length);
  if (curves) AnimCurve_Load(image, body, length);
  if (FindBody(data, size, "SEQN", &body, &length)) {
    Sequence_Load(image, body, length);
  } else if (!curves) {
    Sequence_Load(image, 0, size);
  }
  Sequence_Prepare();
  Sequence_FreeAll();
  GC_CollectCore(GC_GENERATION_COUNT - 1, 0, true);
  return 0;
}
