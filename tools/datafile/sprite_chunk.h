// SPRT records as the writer lays them out: the plain layout (frame count
// at +56) or the extended one of layout version 1, 2 or 3 (marker -1, the
// kind, playback speed, from version 2 a sequence and from version 3
// nine-slice data), with a bitmap
// body of page entries and packed masks, a vector body with its entry list
// and block, or a raw body for other kinds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/sequence_chunk.h"

namespace datafile {

struct NineSliceRecord {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool enabled = true;
  // Left, top, right, bottom edge, centre.
  int32_t modes[5] = {};
};

// A skeleton body: the format version (0 and 1 carry one texture, 2 a
// counted list), the JSON and atlas texts (written scrambled) and the
// textures' size and encoded bytes.
struct SkeletonTextureRecord {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> data;
};
struct SkeletonBodyRecord {
  uint32_t version = 2;
  std::string json, atlas;
  std::vector<SkeletonTextureRecord> textures;
};

struct SpriteRecord {
  std::string name;
  int32_t width = 0, height = 0;
  // Stored in the record's order: left, right, bottom, top.
  int32_t box_left = 0, box_right = 0, box_bottom = 0, box_top = 0;
  bool transparent = true;
  bool smooth = false;
  bool preload = true;
  int32_t box_mode = 0;
  int32_t collision = 0;  // 1 precise, 2 rotated rectangle
  int32_t x_origin = 0, y_origin = 0;
  // 0: the plain layout; 1 to 3: the extended layout of that version.
  int32_t layout_version = 0;
  // Plain layout only: 0 at +56 and the frame count in the next word.
  bool count_after_zero = false;
  int32_t kind = 0;
  float speed = 30.0f;
  int32_t speed_kind = 0;
  // Version 2 and later; a place in another chunk, or none.
  Label sequence;
  // Version 2 and later, in place of `sequence`: the sprite's own sequence,
  // written after the body (and the nine-slice data) at a 4-byte boundary of
  // the chunk, behind a word.
  std::optional<SequenceRecord> embedded_sequence;
  std::optional<NineSliceRecord> nine_slice;
  // Bitmap body: one page entry per frame (Label{} for none) and the packed
  // masks, each height rows of (width + 7) / 8 bytes.
  std::vector<Label> frames;
  std::vector<std::vector<uint8_t>> masks;
  // Any other kind: these words are the body. A vector body (kind 1) with
  // vector_format 0 or above starts with that format number and, above 7,
  // the frames' page entries as its entry list; body_words then hold the
  // vector data block.
  std::vector<uint32_t> body_words;
  int32_t vector_format = -1;
  // A skeleton body (kind 2), written before body_words.
  std::optional<SkeletonBodyRecord> skeleton;
};

// The sprite chunk; an empty slot is written as offset 0.
Body& WriteSprt(DataFileWriter& writer, const std::vector<std::optional<SpriteRecord>>& sprites);

}  // namespace datafile
