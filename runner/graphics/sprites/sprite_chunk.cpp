// Reading one SPRT record: the plain layout and the extended one (layout
// versions 1 to 3, with the kind, playback speed and nine-slice parts). The
// data file is untrusted: frame counts, entry offsets, mask sizes, the
// embedded sequence and the nine-slice offset must lie inside the image,
// else the chunk is refused.
#include <cinttypes>
#include <algorithm>
#include <cstring>

#include "runner/base/console.h"
#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/data/chunk_walk.h"
#include "runner/data/sequence_services.h"
#include "runner/graphics/sprites/nine_slice.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_skeleton.h"
#include "runner/render/texture_table.h"

namespace {

constexpr uint64_t kPageEntrySize = 22;
constexpr uint64_t kPlainRecordSize = 60;
constexpr uint64_t kNineSliceSize = 40;
constexpr int32_t kExtendedMarker = -1;

// Reads of one record; a read outside the image clears ok.
struct RecordReader {
  const DataImage& image;
  uint64_t record;
  bool ok = true;

  int32_t I32(uint64_t at) {
    uint32_t v = 0;
    if (!DataImage_ReadU32(image, record + at, &v)) ok = false;
    return int32_t(v);
  }
  float F32(uint64_t at) {
    const int32_t bits = I32(at);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
};

const char* RecordName(const DataImage& image, uint64_t record) {
  uint32_t offset = 0;
  const char* name = DataImage_ReadU32(image, record, &offset) && offset != 0
                         ? DataImage_Text(image, offset)
                         : nullptr;
  return name != nullptr ? name : "<undefined>";
}

// A list of count u32 entry offsets at `at`, each 0 or a whole entry inside
// the image.
bool CheckEntryList(const DataImage& image, uint64_t at, int64_t count, const char* name) {
  if (count < 0 || !DataImage_Contains(image, at, uint64_t(count) * 4)) {
    return DataFile_Reject("SPRT", "sprite %s: %" PRId64 " frames run past the end of the file",
                           name, count);
  }
  for (int64_t i = 0; i < count; ++i) {
    uint32_t entry = 0;
    DataImage_ReadU32(image, at + 4 * uint64_t(i), &entry);
    if (entry != 0 && !DataImage_Contains(image, entry, kPageEntrySize)) {
      return DataFile_Reject("SPRT", "sprite %s: page entry of frame %" PRId64
                                     " lies outside the file", name, i);
    }
  }
  return true;
}

}  // namespace

bool CSprite::ReadBitmapBody(const DataImage& image, uint64_t at, int32_t frames) {
  const char* record_name = name;
  if (!CheckEntryList(image, at, frames, record_name)) return false;
  uint32_t masks = 0;
  const uint64_t masks_at = at + 4 * uint64_t(frames);
  if (!DataImage_ReadU32(image, masks_at, &masks)) {
    return DataFile_Reject("SPRT", "sprite %s: mask count lies outside the file", record_name);
  }
  const auto mask_count = int32_t(masks);
  if (mask_count >= 1) {
    const uint64_t bytes = uint64_t(mask_count) * uint64_t(height) * ((uint64_t(width) + 7) / 8);
    if (!DataImage_Contains(image, masks_at + 4, bytes)) {
      return DataFile_Reject("SPRT", "sprite %s: %d masks of %d x %d run past the end of the file",
                             record_name, mask_count, width, height);
    }
    packed_masks = image.base + masks_at + 4;
    packed_mask_count = mask_count;
    packed_mask_width = width;
    packed_mask_height = height;
    separate_masks = mask_count == frames;
  } else {
    packed_masks = nullptr;
    packed_mask_count = 0;
  }
  if (frames > 0) {
    entries = static_cast<TexturePageEntry**>(MM_Alloc(uint64_t(frames) * sizeof(void*)));
    // The entries are used in place; drawing repairs a zero target size in
    // them, as the loaded image is the game's own copy.
    uint8_t* base = const_cast<uint8_t*>(image.base);
    for (int32_t i = 0; i < frames; ++i) {
      uint32_t entry = 0;
      DataImage_ReadU32(image, at + 4 * uint64_t(i), &entry);
      entries[i] = entry != 0 ? reinterpret_cast<TexturePageEntry*>(base + entry) : nullptr;
    }
  }
  frame_count = frames;
  ComputeCullingRadius();
  return true;
}

// The format number, the page entries of format 8 and later, then the
// vector data block, which may reach to the end of the image.
bool CSprite::ReadVectorBody(const DataImage& image, uint64_t body) {
  uint32_t format = 0;
  if (!DataImage_ReadU32(image, body, &format)) {
    return DataFile_Reject("SPRT", "sprite %s: vector body lies outside the file", name);
  }
  uint64_t block = body + 4;
  if (format > 7) {
    uint32_t count = 0;
    if (!DataImage_ReadU32(image, block, &count)) {
      return DataFile_Reject("SPRT", "sprite %s: vector body lies outside the file", name);
    }
    if (!CheckEntryList(image, block + 4, int32_t(count), name)) return false;
    vector_entries =
        static_cast<TexturePageEntry**>(MM_Alloc(uint64_t(count) * sizeof(void*) + 1));
    vector_entry_count = int32_t(count);
    uint8_t* base = const_cast<uint8_t*>(image.base);
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t entry = 0;
      DataImage_ReadU32(image, block + 4 + 4 * uint64_t(i), &entry);
      vector_entries[i] =
          entry != 0 ? reinterpret_cast<TexturePageEntry*>(base + entry) : nullptr;
    }
    block += 4 + 4 * uint64_t(count);
  }
  vector_from_data = true;
  const uint64_t left = block < image.size ? image.size - block : 0;
  if (!LoadVectorData(image.base + std::min(block, image.size), left, x_origin, y_origin)) {
    return DataFile_Reject("SPRT", "sprite %s: vector data runs past the end of the file",
                           name);
  }
  return true;
}

// The sequence record follows a word at `at`; the sprite takes the
// sequence's origin.
bool CSprite::ReadSequence(const DataImage& image, uint64_t at) {
  if (!DataImage_Contains(image, at, 4)) {
    return DataFile_Reject("SPRT", "sprite %s: sequence lies outside the file", name);
  }
  float x = 0.0f;
  float y = 0.0f;
  const char* fault = nullptr;
  KKObjectBase* loaded = g_SequenceServices.load_embedded(image, at + 4, &x, &y, &fault);
  if (fault != nullptr) return DataFile_Reject("SPRT", "sprite %s: sequence: %s", name, fault);
  if (loaded == nullptr) return true;
  // The origins are whole numbers from the record; out-of-range floats
  // would not convert.
  x_origin = int32_t(std::clamp(x, -2147483520.0f, 2147483520.0f));
  y_origin = int32_t(std::clamp(y, -2147483520.0f, 2147483520.0f));
  if (GC_IsEnabled()) GC_AddGlobalRoot(loaded);
  sequence = loaded;
  return true;
}

bool CSprite::LoadFromChunk(const DataImage& image, uint64_t record) {
  Clear();
  const char* record_name = RecordName(image, record);
  if (!DataImage_Contains(image, record, kPlainRecordSize)) {
    return DataFile_Reject("SPRT", "sprite record at %" PRIu64 " lies outside the file", record);
  }
  RecordReader r{image, record};
  width = r.I32(4);
  height = r.I32(8);
  bbox_left = r.I32(12);
  bbox_right = r.I32(16);
  bbox_bottom = r.I32(20);
  bbox_top = r.I32(24);
  transparent = r.I32(28) != 0;
  smooth = r.I32(32) != 0;
  preload = r.I32(36) != 0;
  box_mode = r.I32(40);
  const int32_t collision = r.I32(44);
  precise = collision == 1;
  rotated_rectangle = collision == 2;
  x_origin = r.I32(48);
  y_origin = r.I32(52);
  if (width < 0 || height < 0) {
    return DataFile_Reject("SPRT", "sprite %s: size %d x %d", record_name, width, height);
  }
  // Messages while the table has not named the sprite yet.
  name = record_name;
  const bool newer = g_GameHeaderFlags.newer_runtime;
  const int32_t marker = r.I32(56);
  bool ok = true;
  if (marker != kExtendedMarker) {
    kind = SPRITE_KIND_BITMAP;
    if (marker == 0 && newer) {
      const int32_t frames = r.I32(60);
      ok = r.ok && ReadBitmapBody(image, record + 64, frames);
    } else {
      ok = ReadBitmapBody(image, record + 60, marker);
    }
  } else if (!newer) {
    // Only the kind: the body is not read and the frame count stays 0.
    kind = r.I32(64);
    ok = r.ok;
  } else {
    int32_t version = r.I32(60);
    if (version < 2) version = 1;
    if (version > 3) version = 3;
    kind = r.I32(64);
    playback_speed = r.F32(68);
    playback_speed_kind = r.I32(72);
    const uint32_t sequence_at = version > 1 ? uint32_t(r.I32(76)) : 0;
    const uint32_t nine_slice_at = version > 2 ? uint32_t(r.I32(80)) : 0;
    const uint64_t body = record + (version == 1 ? 76 : version == 2 ? 80 : 84);
    ok = r.ok;
    if (ok && kind == SPRITE_KIND_BITMAP) {
      uint32_t frames = 0;
      ok = DataImage_ReadU32(image, body, &frames)
               ? ReadBitmapBody(image, body + 4, int32_t(frames))
               : DataFile_Reject("SPRT", "sprite %s: frame count lies outside the file",
                                 record_name);
    } else if (ok && kind == SPRITE_KIND_VECTOR) {
      ok = ReadVectorBody(image, body);
    } else if (ok && kind == SPRITE_KIND_SKELETON) {
      ok = Sprite_ReadSkeletonBody(this, image, body);
    }
    if (ok && sequence_at != 0) ok = ReadSequence(image, sequence_at);
    if (ok && nine_slice_at != 0) {
      if (!DataImage_Contains(image, nine_slice_at, kNineSliceSize)) {
        ok = DataFile_Reject("SPRT", "sprite %s: nine-slice data lies outside the file",
                             record_name);
      } else {
        RecordReader n{image, nine_slice_at};
        auto* data = new CNineSliceData();
        data->left = n.I32(0);
        data->top = n.I32(4);
        data->right = n.I32(8);
        data->bottom = n.I32(12);
        data->enabled = n.I32(16) != 0;
        for (int32_t i = 0; i < NINESLICE_PARTS; ++i) data->tile_modes[i] = n.I32(20 + 4 * i);
        data->changed = true;
        SetNineSliceData(data);
      }
    }
  }
  if (ok && kind == SPRITE_KIND_SKELETON) frame_count = SKELETON_FRAME_COUNT;
  return ok;
}
