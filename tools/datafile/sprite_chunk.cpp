// The writer's SPRT chunk.
#include "tools/datafile/sprite_chunk.h"

#include "runner/base/skeleton_scramble.h"

namespace datafile {

namespace {

// Four edge words, the enabled flag as 0 or 1, then all five modes.
void NineSlice(Body& b, const NineSliceRecord& n) {
  for (int32_t v : {n.left, n.top, n.right, n.bottom}) b.I32(v);
  b.U32(n.enabled ? 1 : 0);
  for (int32_t mode : n.modes) b.I32(mode);
}

// One page-entry offset per frame, then the mask count and the masks back to back with no per-mask
// length. The frame count is written by the caller.
void BitmapBody(Body& b, const SpriteRecord& s) {
  for (const Label& frame : s.frames) b.Offset(frame);
  b.I32(int32_t(s.masks.size()));
  for (const auto& mask : s.masks) b.Bytes(mask.data(), mask.size());
}

// Scrambles a copy of the text and writes it with no length or terminator; SkeletonBody writes
// both lengths ahead of the texts.
void ScrambledText(Body& b, const std::string& text) {
  std::vector<uint8_t> bytes(text.begin(), text.end());
  Skeleton_Scramble(bytes.data(), bytes.size());
  b.Bytes(bytes.data(), bytes.size());
}

// Version, JSON length and atlas length come first. Versions 0 and 1 put one texture's size, width
// and height before the texts and its bytes after them. Later versions write a texture count, the
// texts, then width, height, size and bytes per texture.
void SkeletonBody(Body& b, const SkeletonBodyRecord& s) {
  b.U32(s.version);
  b.U32(uint32_t(s.json.size()));
  b.U32(uint32_t(s.atlas.size()));
  if (s.version <= 1) {
    // With no textures, versions 0 and 1 still write a zero-size, zero-dimension texture.
    const SkeletonTextureRecord none;
    const SkeletonTextureRecord& t = s.textures.empty() ? none : s.textures.front();
    b.I32(int32_t(t.data.size()));
    b.I32(t.width);
    b.I32(t.height);
    ScrambledText(b, s.json);
    ScrambledText(b, s.atlas);
    b.Bytes(t.data.data(), t.data.size());
    return;
  }
  b.I32(int32_t(s.textures.size()));
  ScrambledText(b, s.json);
  ScrambledText(b, s.atlas);
  for (const SkeletonTextureRecord& t : s.textures) {
    b.I32(t.width);
    b.I32(t.height);
    b.U32(uint32_t(t.data.size()));
    b.Bytes(t.data.data(), t.data.size());
  }
}

}  // namespace

// Each present sprite gets its shared fields, then either the plain layout or the extended one.
// Extended records may fill reserved offsets for a sequence and nine-slice data written after the
// body.
Body& WriteSprt(DataFileWriter& writer, const std::vector<std::optional<SpriteRecord>>& sprites) {
  Body& b = writer.Chunk("SPRT");
  b.U32(uint32_t(sprites.size()));
  std::vector<uint32_t> slots;
  for (size_t i = 0; i < sprites.size(); ++i) slots.push_back(b.Reserve());
  for (size_t i = 0; i < sprites.size(); ++i) {
    if (!sprites[i].has_value()) continue;
    const SpriteRecord& s = *sprites[i];
    b.Point(slots[i], b.Here());
    b.Text(s.name);
    for (int32_t v : {s.width, s.height, s.box_left, s.box_right, s.box_bottom, s.box_top}) {
      b.I32(v);
    }
    b.U32(s.transparent ? 1 : 0);
    b.U32(s.smooth ? 1 : 0);
    b.U32(s.preload ? 1 : 0);
    b.I32(s.box_mode);
    b.I32(s.collision);
    b.I32(s.x_origin);
    b.I32(s.y_origin);
    // Plain layout: an optional zero word, the frame count, then the bitmap body.
    if (s.layout_version == 0) {
      if (s.count_after_zero) b.I32(0);
      b.I32(int32_t(s.frames.size()));
      BitmapBody(b, s);
      continue;
    }
    // The -1 marks the extended layout, followed by its version.
    b.I32(-1);
    b.I32(s.layout_version);
    b.I32(s.kind);
    b.F32(s.speed);
    b.I32(s.speed_kind);
    uint32_t nine_slice_slot = 0;
    uint32_t sequence_slot = 0;
    // From version 2 the word is either a reserved slot for the embedded sequence or the offset of
    // the sequence label.
    if (s.layout_version >= 2 && s.embedded_sequence.has_value()) {
      sequence_slot = b.Reserve();
    } else if (s.layout_version >= 2) {
      b.Offset(s.sequence);
    }
    // The nine-slice slot stays unpointed when the sprite has no nine-slice data.
    if (s.layout_version >= 3) nine_slice_slot = b.Reserve();
    if (s.kind == 0) {
      b.I32(int32_t(s.frames.size()));
      BitmapBody(b, s);
    } else {
      // Only kind 1 with a format of 0 or more writes the format. Above 7 it also writes the
      // counted page-entry list before body_words.
      if (s.kind == 1 && s.vector_format >= 0) {
        b.I32(s.vector_format);
        if (s.vector_format > 7) {
          b.I32(int32_t(s.frames.size()));
          for (const Label& entry : s.frames) b.Offset(entry);
        }
      }
      if (s.skeleton.has_value()) SkeletonBody(b, *s.skeleton);
      for (uint32_t word : s.body_words) b.U32(word);
    }
    if (s.layout_version >= 3 && s.nine_slice.has_value()) {
      b.Point(nine_slice_slot, b.Here());
      NineSlice(b, *s.nine_slice);
    }
    if (s.layout_version >= 2 && s.embedded_sequence.has_value()) {
      // Pads to a multiple of 4 from the chunk body's start; a body of 37 bytes gets 3 zeros.
      b.Zeros((4 - b.Size() % 4) % 4);
      b.Point(sequence_slot, b.Here());
      // The word 1 precedes the sequence record, as in each SEQN record.
      b.U32(1);
      WriteSequenceRecord(b, *s.embedded_sequence);
    }
  }
  return b;
}

}  // namespace datafile
