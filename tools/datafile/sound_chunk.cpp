// The writer's audio chunks and the WAV image builder.
#include "tools/datafile/sound_chunk.h"

#include <cstring>

namespace datafile {

namespace {

// An explicit file_name wins. Otherwise the name gets ".ogg" for kinds 1 to 100, 102 and 103, and
// ".wav" for anything else; "hit" of kind 103 becomes "hit.ogg".
std::string FileName(const SoundRecord& s) {
  if (!s.file_name.empty()) return s.file_name;
  const bool ogg = (s.kind >= 1 && s.kind <= 100) || s.kind == kSoundOggCompressed ||
                   s.kind == kSoundOggDecodeOnLoad;
  return s.name + (ogg ? ".ogg" : ".wav");
}

// Index of each sound in its group's entry table.
std::vector<int32_t> AudioIndices(const std::vector<SoundRecord>& sounds) {
  // Counts sounds per group in list order, treating negative groups as group 0. For groups {0, 2,
  // 0, 2} this gives {0, 0, 1, 1}.
  std::vector<int32_t> per_group;
  std::vector<int32_t> indices;
  for (const SoundRecord& s : sounds) {
    const size_t g = size_t(s.group < 0 ? 0 : s.group);
    if (per_group.size() <= g) per_group.resize(g + 1, 0);
    indices.push_back(per_group[g]++);
  }
  return indices;
}

// Little-endian regardless of the host, unlike the memcpy-based writers.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void SetU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

// Indices are computed up front. Each record is the name, kind, flags, file name, a zero word,
// volume, pitch, group and the sound's entry index within its group.
Body& WriteSond(DataFileWriter& writer, const std::vector<SoundRecord>& sounds) {
  const std::vector<int32_t> indices = AudioIndices(sounds);
  Body& b = writer.Chunk("SOND");
  b.U32(uint32_t(sounds.size()));
  std::vector<uint32_t> slots;
  for (size_t i = 0; i < sounds.size(); ++i) slots.push_back(b.Reserve());
  for (size_t i = 0; i < sounds.size(); ++i) {
    const SoundRecord& s = sounds[i];
    b.Point(slots[i], b.Here());
    b.Text(s.name);
    b.I32(s.kind);
    b.U32(s.flags);
    b.Text(FileName(s));
    b.U32(0);
    b.F32(s.volume);
    b.F32(s.pitch);
    b.I32(s.group);
    // This matches the entry's position because WriteAudo (groups 0 and below) and AudioGroupFile
    // (one exact group) keep the same list order and grouping as AudioIndices.
    b.I32(indices[i]);
  }
  return b;
}

// A count, a slot table, then each group's name text in order.
Body& WriteAgrp(DataFileWriter& writer, const std::vector<std::string>& group_names) {
  Body& b = writer.Chunk("AGRP");
  b.U32(uint32_t(group_names.size()));
  std::vector<uint32_t> slots;
  for (size_t i = 0; i < group_names.size(); ++i) slots.push_back(b.Reserve());
  for (size_t i = 0; i < group_names.size(); ++i) {
    b.Point(slots[i], b.Here());
    b.Text(group_names[i]);
  }
  return b;
}

// Only sounds of group 0 or below are entries. A sound with no bytes still takes a slot, which
// stays unpointed.
Body& WriteAudo(DataFileWriter& writer, const std::vector<SoundRecord>& sounds) {
  Body& b = writer.Chunk("AUDO");
  std::vector<const SoundRecord*> entries;
  for (const SoundRecord& s : sounds) {
    if (s.group <= 0) entries.push_back(&s);
  }
  b.U32(uint32_t(entries.size()));
  std::vector<uint32_t> slots;
  for (size_t i = 0; i < entries.size(); ++i) slots.push_back(b.Reserve());
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i]->audio.empty()) continue;
    b.Point(slots[i], b.Here());
    // Each entry is its byte length followed by the bytes, with no padding between entries.
    b.U32(uint32_t(entries[i]->audio.size()));
    b.Bytes(entries[i]->audio.data(), entries[i]->audio.size());
  }
  return b;
}

void WriteSounds(DataFileWriter& writer, const std::vector<SoundRecord>& sounds,
                 const std::vector<std::string>& group_names) {
  // The chunks are always written in this order. AGRP is written only when group names are given.
  WriteSond(writer, sounds);
  if (!group_names.empty()) WriteAgrp(writer, group_names);
  WriteAudo(writer, sounds);
}

// Layout: "FORM", its length, "AUDO", its length, the entry count at 16, then the offset table at
// 20. Offsets count from the file's first byte.
std::vector<uint8_t> AudioGroupFile(const std::vector<SoundRecord>& sounds, int32_t group) {
  std::vector<const SoundRecord*> entries;
  for (const SoundRecord& s : sounds) {
    if (s.group == group) entries.push_back(&s);
  }
  std::vector<uint8_t> out;
  PutTag(out, "FORM");
  PutU32(out, 0);
  PutTag(out, "AUDO");
  PutU32(out, 0);
  PutU32(out, uint32_t(entries.size()));
  const size_t table = out.size();
  for (size_t i = 0; i < entries.size(); ++i) PutU32(out, 0);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i]->audio.empty()) continue;
    SetU32(out, table + 4 * i, uint32_t(out.size()));
    PutU32(out, uint32_t(entries[i]->audio.size()));
    out.insert(out.end(), entries[i]->audio.begin(), entries[i]->audio.end());
  }
  // Both lengths are patched once the size is known. With one 100-byte entry the file is 20 + 4 +
  // 4 + 100 = 128 bytes, so FORM holds 120 and AUDO holds 112.
  SetU32(out, 4, uint32_t(out.size() - 8));
  SetU32(out, 12, uint32_t(out.size() - 16));
  return out;
}

// The RIFF size 36 + n counts "WAVE" (4 bytes), the whole fmt chunk (24) and the data chunk's
// header (8).
std::vector<uint8_t> WavImage(int32_t channels, int32_t bits, int32_t rate,
                              const std::vector<uint8_t>& samples) {
  std::vector<uint8_t> out;
  PutTag(out, "RIFF");
  PutU32(out, uint32_t(36 + samples.size()));
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutU32(out, 16);
  // The block size is channels times whole bytes per sample: stereo 16-bit gives 4, and at 44100
  // Hz the byte rate is 176400.
  const uint32_t block = uint32_t(channels * (bits / 8));
  // Two 16-bit fields in one little-endian word: format 1 (integer PCM) in the low half and the
  // channel count in the high half; the word at 559 pairs the block size with the bit depth the
  // same way.
  PutU32(out, 1u | (uint32_t(channels) << 16));
  PutU32(out, uint32_t(rate));
  PutU32(out, uint32_t(rate) * block);
  PutU32(out, block | (uint32_t(bits) << 16));
  PutTag(out, "data");
  PutU32(out, uint32_t(samples.size()));
  out.insert(out.end(), samples.begin(), samples.end());
  // An odd sample count gets one pad byte after the data, while the data length keeps the unpadded
  // count.
  if (samples.size() % 2 != 0) out.push_back(0);
  return out;
}

}  // namespace datafile
