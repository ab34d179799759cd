// The skeleton body of a SPRT record and the skeletal sprites' entries.
// Lengths, counts and texture sizes come from an untrusted file: each is
// bounded by the image before anything is read, and a body that does not
// fit refuses the chunk.
#include "runner/sprites/sprite_skeleton.h"

#include <cinttypes>
#include <cstring>
#include <vector>

#include "runner/base/console.h"
#include "runner/base/data_image.h"
#include "runner/data/chunk_walk.h"
#include "runner/sprites/sprite.h"

namespace {

CSkeletonSprite* NoSkeleton(const uint8_t*, uint32_t, const uint8_t*, uint32_t,
                            const SkeletonTexture*, int32_t) {
  return nullptr;
}
CSkeletonSprite* NoSkeletonFile(const char*) { return nullptr; }
bool NotLoaded(const CSkeletonSprite*) { return false; }
const char* NoRuntime() { return "no skeletal animation runtime on this platform"; }
void FreeNothing(CSkeletonSprite*) {}
void DrawNothing(CSprite*, float, float, float, float, float, float, uint32_t, float) {}

constexpr SkeletonSpriteServices kDefaults = {NoSkeleton, NoSkeletonFile, NotLoaded, NoRuntime,
                                              FreeNothing, DrawNothing};

// The loader's notice for a skeleton that did not load, between rows of "!".
void ReportNotLoaded(const char* name) {
  static const char kRow[] =
      "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n";
  DebugOutputConsole->Output(kRow);
  DebugOutputConsole->Output(kRow);
  DebugOutputConsole->Output("Spine Error Detected: %s - %s\n", name,
                             g_SkeletonSpriteServices.last_error());
  DebugOutputConsole->Output(kRow);
  DebugOutputConsole->Output(kRow);
}

struct BodyReader {
  const DataImage& image;
  uint64_t at;
  bool ok = true;

  uint32_t U32() {
    uint32_t v = 0;
    if (!DataImage_ReadU32(image, at, &v)) ok = false;
    at += 4;
    return v;
  }
  // `size` bytes at the cursor, or null (and not ok) when they overrun.
  const uint8_t* Bytes(uint64_t size) {
    if (!ok || !DataImage_Contains(image, at, size)) {
      ok = false;
      return nullptr;
    }
    const uint8_t* bytes = image.base + at;
    at += size;
    return bytes;
  }
};

}  // namespace

SkeletonSpriteServices g_SkeletonSpriteServices = kDefaults;
CInstance* SkeletonCurrentInstance = nullptr;

bool Sprite_ReadSkeletonBody(CSprite* sprite, const DataImage& image, uint64_t body) {
  BodyReader r{image, body};
  const uint32_t version = r.U32();
  const uint32_t json_length = r.U32();
  const uint32_t atlas_length = r.U32();
  std::vector<SkeletonTexture> textures;
  const uint8_t* json = nullptr;
  const uint8_t* atlas = nullptr;
  if (r.ok && version <= 1) {
    const uint32_t size = r.U32();
    const int32_t width = int32_t(r.U32());
    const int32_t height = int32_t(r.U32());
    json = r.Bytes(json_length);
    atlas = r.Bytes(atlas_length);
    const uint8_t* data = r.Bytes(size);
    textures.push_back({width, height, size, data});
  } else if (r.ok && version == 2) {
    const uint32_t count = r.U32();
    json = r.Bytes(json_length);
    atlas = r.Bytes(atlas_length);
    // Each texture takes at least its three words: a count beyond what the
    // image can hold is refused before anything is reserved.
    if (r.ok && !DataImage_Contains(image, r.at, uint64_t(count) * 12)) r.ok = false;
    if (r.ok) textures.reserve(count);
    for (uint32_t i = 0; r.ok && i < count; ++i) {
      const int32_t width = int32_t(r.U32());
      const int32_t height = int32_t(r.U32());
      const uint32_t size = r.U32();
      const uint8_t* data = r.Bytes(size);
      textures.push_back({width, height, size, data});
    }
  } else if (r.ok) {
    ReportNotLoaded(sprite->name);
    return true;
  }
  if (!r.ok) {
    return DataFile_Reject("SPRT", "sprite %s: skeleton data lies outside the file",
                           sprite->name);
  }
  CSkeletonSprite* skeleton = g_SkeletonSpriteServices.load_from_game_data(
      json, json_length, atlas, atlas_length, textures.data(), int32_t(textures.size()));
  if (skeleton != nullptr && g_SkeletonSpriteServices.is_loaded(skeleton)) {
    sprite->skeleton = skeleton;
    return true;
  }
  ReportNotLoaded(sprite->name);
  if (skeleton != nullptr) g_SkeletonSpriteServices.free(skeleton);
  return true;
}
