// Fuzz target of a skeletal sprite's record body: each input is the body
// (format version, text lengths, textures, scrambled texts) read by the
// sprite loader from a block of exactly its size, then handed to the
// skeletal sprites over the absent runtime (unscrambled, nothing parsed).
// Nothing may read past the body, crash or leak, and no skeleton loads.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_setup.h"
#include "runner/base/data_image.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_skeleton.h"
#include "runner/sequences/skeletons/skeleton_sprite.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_QuietConsoles();
  Skeleton_InstallServices();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // A block of the input's size alone, so that a read past it is caught.
  std::vector<uint8_t> body(data, data + size);
  const DataImage image{body.data(), uint64_t(body.size())};
  CSprite sprite;
  sprite.name = "spr_fuzz";
  sprite.kind = SPRITE_KIND_SKELETON;
  Sprite_ReadSkeletonBody(&sprite, image, 0);
  if (sprite.skeleton != nullptr) std::abort();
  sprite.name = nullptr;
  return 0;
}
