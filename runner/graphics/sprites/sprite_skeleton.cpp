// The skeleton body of a SPRT record, the skeletal sprites' entries and
// the slot query of a skeleton sprite.
// Lengths, counts and texture sizes come from an untrusted file: each is
// bounded by the image before anything is read, and a body that does not
// fit refuses the chunk.
#include "runner/graphics/sprites/sprite_skeleton.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runner/base/console.h"
#include "runner/base/data_image.h"
#include "runner/base/hook_tables.h"
#include "runner/data/chunk_walk.h"
#include "runner/ds/ds_table.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/skeleton_services.h"

namespace {

CSkeletonSprite* NoSkeleton(const uint8_t*, uint32_t, const uint8_t*, uint32_t,
                            const SkeletonTexture*, int32_t) {
  return nullptr;
}
CSkeletonSprite* NoSkeletonSingle(const uint8_t*, uint32_t, const uint8_t*, uint32_t,
                                  const uint8_t*, uint32_t, int32_t, int32_t) {
  return nullptr;
}
CSkeletonSprite* NoSkeletonFile(const char*) { return nullptr; }
bool NotLoaded(const CSkeletonSprite*) { return false; }
const char* NoRuntime() { return "no skeletal animation runtime on this platform"; }
void KeepError(const char*) {}
void FreeNothing(CSkeletonSprite*) {}
void DrawNothing(CSprite*, float, float, float, float, float, float, uint32_t, float) {}
void FindNothing(CSprite*, CInstance*, float, float, float, float, float, float, float, float,
                 int32_t) {}
int32_t NoAtlasPages(int32_t) { return 0; }
int32_t NoAtlasTexture(int32_t, int32_t) { return -1; }

constexpr SkeletonSpriteServices kDefaults = {
    NoSkeleton,  NoSkeletonSingle, NoSkeletonFile, NotLoaded,    NoRuntime,     KeepError,
    FreeNothing, DrawNothing,      FindNothing,    NoAtlasPages, NoAtlasTexture};

// The loader's notice for a skeleton that did not load, between two pairs
// of rows of "!"; the notice becomes the last error text.
void ReportNotLoaded(const char* name) {
  static const char kRow[] =
      "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n";
  const std::string error = g_SkeletonSpriteServices.last_error();
  const char* format = "Spine Error Detected: %s - %s\n";
  const int length = std::snprintf(nullptr, 0, format, name, error.c_str());
  std::string message(size_t(std::max(length, 0)), '\0');
  std::snprintf(message.data(), message.size() + 1, format, name, error.c_str());
  g_SkeletonSpriteServices.set_last_error(message.c_str());
  DebugOutputConsole->Output(kRow);
  DebugOutputConsole->Output(kRow);
  // Written whole: a name may be longer than one formatted console line.
  DebugOutputConsole->Output("%s", message.c_str());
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
const HookTable kSkeletonSpriteServicesHooks(
    "g_SkeletonSpriteServices", g_SkeletonSpriteServices, kDefaults,
    {"load_from_game_data", "load_from_game_data_single", "load_file", "is_loaded", "last_error",
     "set_last_error", "free", "draw", "find_slots", "atlas_page_count", "atlas_page_texture"});
CInstance* SkeletonCurrentInstance = nullptr;

bool Sprite_ReadSkeletonBody(CSprite* sprite, const DataImage& image, uint64_t body) {
  BodyReader r{image, body};
  const uint32_t version = r.U32();
  const uint32_t json_length = r.U32();
  const uint32_t atlas_length = r.U32();
  std::vector<SkeletonTexture> textures;
  const uint8_t* json = nullptr;
  const uint8_t* atlas = nullptr;
  bool single = false;
  SkeletonTexture one{};
  if (r.ok && version <= 1) {
    const uint32_t size = r.U32();
    const int32_t width = int32_t(r.U32());
    const int32_t height = int32_t(r.U32());
    json = r.Bytes(json_length);
    atlas = r.Bytes(atlas_length);
    one = {width, height, size, r.Bytes(size)};
    single = true;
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
  CSkeletonSprite* skeleton =
      single ? g_SkeletonSpriteServices.load_from_game_data_single(
                   json, json_length, atlas, atlas_length, one.data, one.size, one.width,
                   one.height)
             : g_SkeletonSpriteServices.load_from_game_data(json, json_length, atlas,
                                                            atlas_length, textures.data(),
                                                            int32_t(textures.size()));
  if (skeleton != nullptr && g_SkeletonSpriteServices.is_loaded(skeleton)) {
    sprite->skeleton = skeleton;
    return true;
  }
  ReportNotLoaded(sprite->name);
  if (skeleton != nullptr) g_SkeletonSpriteServices.free(skeleton);
  return true;
}

bool CSprite::FindSkeletonSlot(CInstance* instance, float x, float y, int32_t list) {
  // The builtin has reported a missing list already.
  if (instance == nullptr || !DsTable_IsValid(DsTable_Of(DS_KIND_LIST), list) ||
      kind != SPRITE_KIND_SKELETON) {
    return false;
  }
  float frames = 0.0f;
  g_InstanceSkeletonServices.frame_count(instance, &frames);
  const float position = Math_FModPositive(instance->image_index, frames);
  g_SkeletonSpriteServices.find_slots(this, instance, position, instance->x, instance->y,
                                      instance->image_xscale, instance->image_yscale,
                                      instance->image_angle, x, y, list);
  return true;
}
