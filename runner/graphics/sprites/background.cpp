// CBackground: the record, the texture and page entry of a bitmap, and the
// draw wrappers over the textured quads.
#include "runner/graphics/sprites/background.h"

#include <cinttypes>
#include <cstring>

#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/data/chunk_walk.h"
#include "runner/graphics/sprites/texture_quads.h"
#include "runner/render/bitmap32.h"
#include "runner/render/texture_table.h"

namespace {

// The page entry's size in the file. The load checks that this many bytes lie inside the image
// before pointing at them; it matches the 11 int16 values that MakePageEntry fills.
constexpr uint64_t kPageEntrySize = 22;
// Six words, w[0]..w[5], read for every background.
constexpr uint64_t kPlainRecordSize = 24;
// Sixteen words, which just fits w[16].
constexpr uint64_t kTilesetRecordSize = 64;

}  // namespace

CBackground::CBackground() { Clear(); }

CBackground::~CBackground() { Clear(); }

// Clear frees the bitmap, the texture and an owned page entry; the owned entry is taken off the
// texture layer before its memory is freed. An entry that points into loaded data is only
// forgotten.
void CBackground::Clear() {
  delete bitmap;
  bitmap = nullptr;
  width = 0;
  height = 0;
  transparent = false;
  smooth = false;
  preload = false;
  if (owns_page_entry != 0) {
    GR_Texture_RemovePageEntry(page_entry);
    MM_Free(page_entry);
  }
  owns_page_entry = 0;
  page_entry = nullptr;
  FreeTexture();
  tile_width = 0;
  tile_height = 0;
  border_x = 0;
  border_y = 0;
  columns = 0;
}

bool CBackground::LoadFromRecord(const DataImage& image, uint64_t record) {
  Clear();
  // Words past the ones read stay 0.
  uint32_t w[16] = {};
  // Every read is checked, so a record cut off by the end of the file is rejected.
  for (uint64_t i = 0; i < kPlainRecordSize / 4; ++i) {
    if (!DataImage_ReadU32(image, record + 4 * i, &w[i])) {
      return DataFile_Reject("BGND", "background record at %" PRIu64 " lies outside the file",
                             record);
    }
  }
  // Offset 0 means there is no page entry. Any other offset must hold a whole entry inside the
  // image.
  if (w[4] != 0 && !DataImage_Contains(image, w[4], kPageEntrySize)) {
    return DataFile_Reject("BGND", "background at %" PRIu64 ": page entry lies outside the file",
                           record);
  }
  // Only a newer-runtime game with w[5] of 2 or more has the tileset tail.
  const bool tileset = int32_t(w[5]) >= 2 && g_GameHeaderFlags.newer_runtime;
  if (tileset) {
    for (uint64_t i = kPlainRecordSize / 4; i < kTilesetRecordSize / 4; ++i) {
      if (!DataImage_ReadU32(image, record + 4 * i, &w[i])) {
        return DataFile_Reject("BGND", "tileset record at %" PRIu64 " lies outside the file",
                               record);
      }
    }
    const auto frames = int32_t(w[11]);
    const auto tiles = int32_t(w[12]);
    // Negatives are rejected before the cast. The byte count is worked out in 64 bits, so two
    // int32 values cannot overflow it. For example, 3 tiles of 2 frames need 24 bytes after the
    // 64-byte record.
    if (frames < 0 || tiles < 0 ||
        !DataImage_Contains(image, record + kTilesetRecordSize,
                            uint64_t(frames) * uint64_t(tiles) * 4)) {
      return DataFile_Reject("BGND", "tileset at %" PRIu64 ": %d x %d tile frames run past the "
                                     "end of the file", record, tiles, frames);
    }
  }
  // page_entry and tile_frames point into the image's own bytes, not copies, so the image must
  // stay loaded while this background is used.
  uint8_t* base = const_cast<uint8_t*>(image.base);
  page_entry = w[4] != 0 ? reinterpret_cast<TexturePageEntry*>(base + w[4]) : nullptr;
  if (page_entry != nullptr) {
    // The size comes only from the page entry; without one, width and height stay 0.
    width = page_entry->frame_width;
    height = page_entry->frame_height;
  }
  transparent = w[1] != 0;
  smooth = w[2] != 0;
  preload = w[3] != 0;
  if (tileset) {
    tile_width = int32_t(w[6]);
    tile_height = int32_t(w[7]);
    border_x = int32_t(w[8]);
    border_y = int32_t(w[9]);
    columns = int32_t(w[10]);
    frames_per_tile = int32_t(w[11]);
    tile_count = int32_t(w[12]);
    // The 64-bit frame time is copied from the bytes of w[14] and w[15] together.
    std::memcpy(&frame_time, &w[14], 8);
    tile_frames = base + record + kTilesetRecordSize;
  }
  return true;
}

void CBackground::Delete(CBackground* background) { delete background; }

// The page entry's address is returned as a number, so callers get one value whichever way the
// background is drawn.
int64_t CBackground::GetTexture() const {
  if (page_entry != nullptr) return int64_t(reinterpret_cast<intptr_t>(page_entry));
  return texture_id;
}

// Any earlier texture is freed first, so calling this again replaces it rather than keeping two.
void CBackground::CreateTexture() {
  FreeTexture();
  texture_id = GR_Texture_CreateFromBitmap(bitmap);
  if (preload) GR_Texture_Preload(texture_id);
}

void CBackground::MakePageEntry() {
  // An entry taken from the data file is kept. Only a missing entry or one this object owns is
  // replaced.
  if (page_entry != nullptr && owns_page_entry == 0) return;
  if (owns_page_entry != 0) {
    GR_Texture_RemovePageEntry(page_entry);
    MM_Free(page_entry);
  }
  // Sizes are cut to int16. Without a bitmap the entry is 0 x 0.
  const auto w = int16_t(bitmap != nullptr ? bitmap->GetWidth() : 0);
  const auto h = int16_t(bitmap != nullptr ? bitmap->GetHeight() : 0);
  auto* entry = static_cast<TexturePageEntry*>(MM_Alloc(sizeof(TexturePageEntry)));
  *entry = {0, 0, w, h, 0, 0, w, h, w, h, int16_t(texture_id)};
  page_entry = entry;
  owns_page_entry = 1;
  GR_Texture_AddPageEntry(entry);
}

void CBackground::FreeTexture() {
  GR_Texture_Free(texture_id);
  // -1 marks "no texture".
  texture_id = -1;
}

bool CBackground::DrawGeneral(float left, float top, float w, float h, float x, float y,
                              float xscale, float yscale, float angle, uint32_t c1, uint32_t c2,
                              uint32_t c3, uint32_t c4, float alpha) {
  // Degrees are turned into radians, for example 90 gives about 1.5708. The page entry is used
  // whenever one exists.
  const float radians = angle * 3.1415927f / 180.0f;
  if (page_entry != nullptr) {
    return GR_PageEntry_DrawGeneral(page_entry, left, top, w, h, x, y, xscale, yscale, radians,
                                    c1, c2, c3, c4, alpha);
  }
  return GR_Texture_DrawGeneral(texture_id, left, top, w, h, x, y, xscale, yscale, radians, c1,
                                c2, c3, c4, alpha);
}

bool CBackground::DrawPart(float left, float top, float w, float h, float x, float y,
                           float xscale, float yscale, uint32_t colour, float alpha) {
  if (page_entry != nullptr) {
    // The part is drawn unrotated.
    return GR_PageEntry_DrawPart(page_entry, left, top, w, h, x, y, xscale, yscale, 0.0f, colour,
                                 alpha);
  }
  return GR_Texture_DrawPart(texture_id, left, top, w, h, x, y, xscale, yscale, 0.0f, colour,
                             alpha);
}

bool CBackground::DrawTiled(float x, float y, float xscale, float yscale, bool htiled,
                            bool vtiled, float left, float top, float w, float h,
                            uint32_t colour, float alpha) {
  if (page_entry != nullptr) {
    // The page-entry path tiles the whole entry; left, top, w and h reach only the texture path.
    return GR_PageEntry_DrawTiled(page_entry, 0.0f, 0.0f, x, y, xscale, yscale, htiled, vtiled,
                                  colour, alpha);
  }
  return GR_Texture_DrawTiled(texture_id, 0.0f, 0.0f, x, y, xscale, yscale, htiled, vtiled, left,
                              top, w, h, colour, alpha);
}
