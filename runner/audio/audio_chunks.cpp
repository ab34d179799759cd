// The audio chunk readers.
#include "runner/audio/audio_chunks.h"

#include <cstring>

#include "runner/audio/audio_groups.h"
#include "runner/audio/audio_main.h"
#include "runner/audio/sound_asset.h"
#include "runner/base/console.h"
#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/data/chunk_walk.h"

namespace {

// A sound record is nine u32 fields; the last, at offset 32, ends at 36.
constexpr uint64_t kSoundRecordSize = 36;

uint32_t U32(const DataImage& file, uint64_t at) {
  // Starts at 0, and that is returned if DataImage_ReadU32 does not write it.
  uint32_t v = 0;
  DataImage_ReadU32(file, at, &v);
  return v;
}

float F32(const DataImage& file, uint64_t at) {
  const uint32_t bits = U32(file, at);
  float v;
  // The bits are copied rather than cast, so the pointer is not reinterpreted.
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// A text reference: 0 is none; any other must name a terminated text.
bool TextOk(const DataImage& file, uint32_t reference) {
  return reference == 0 || DataImage_Text(file, reference) != nullptr;
}

const char* Text(const DataImage& file, uint32_t reference) {
  return reference == 0 ? nullptr : DataImage_Text(file, reference);
}

// A table of a count and that many u32 offsets at the start of a body.
bool TableFits(const DataImage& file, uint64_t body, uint64_t size, uint32_t* count) {
  // The size check is needed before the count can be read, and the whole body must lie inside the
  // file.
  if (size < 4 || !DataImage_Contains(file, body, size)) return false;
  *count = U32(file, body);
  // Divides instead of multiplying the count, so a huge count cannot wrap: a body of 12 bytes
  // allows (12 - 4) / 4 = 2 entries, and a count of 3 is refused.
  return uint64_t(*count) <= (size - 4) / 4;
}

bool Inside(uint64_t body, uint64_t size, uint64_t at, uint64_t bytes) {
  // Written with subtractions so no sum can wrap. With body 100, size 50, at 140 and 36 bytes: 40
  // fits in 50, but 36 exceeds the 10 left, so the answer is false.
  return at >= body && at - body <= size && bytes <= size - (at - body);
}

}  // namespace

void Sound_SetKind(SoundAsset* s, int32_t kind) {
  // Kinds 1 to 100 are streamed and compressed, 102 is compressed only and 103 is decompressed on
  // load; any other kind, such as 0, clears all three flags.
  const bool streamed = (kind >= 1 && kind <= 100);
  s->streamed = streamed ? 1 : 0;
  s->compressed = streamed || kind == 102 ? 1 : 0;
  s->decompress_on_load = kind == 103 ? 1 : 0;
}

void Sound_LoadFromRecord(SoundAsset* sound, const DataImage& file, uint64_t at) {
  // Field 12 is the file name, 4 the kind, 20 the gain, 28 the group and 32 the index into the
  // embedded-audio table; offset 0 holds the name, which Audio_Load reads itself.
  const char* file_name = Text(file, U32(file, at + 12));
  sound->file_name = file_name != nullptr ? String_Duplicate(file_name) : nullptr;
  Sound_SetKind(sound, int32_t(U32(file, at + 4)));
  sound->gain = F32(file, at + 20);
  sound->pitch = 1.0f;
  sound->group = int32_t(U32(file, at + 28));
  sound->audio_index = int32_t(U32(file, at + 32));
  sound->sample_buffer = 0;
  sound->length = -1.0f;
}

bool Audio_Load(const DataImage& file, uint64_t body, uint64_t size) {
  DebugOutputConsole->Output("Audio_Load()\n");
  uint32_t n = 0;
  // The first pass only checks, so a rejection leaves the old tables whole.
  if (!TableFits(file, body, size, &n)) return DataFile_Reject("SOND", "sound table too long");
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t at = U32(file, body + 4 + 4ull * i);
    // An offset of 0 is an absent sound; its slot becomes null in the second pass.
    if (at == 0) continue;
    if (!Inside(body, size, at, kSoundRecordSize)) {
      return DataFile_Reject("SOND", "sound %u lies outside the chunk", i);
    }
    if (!TextOk(file, U32(file, at)) || !TextOk(file, U32(file, at + 12))) {
      return DataFile_Reject("SOND", "sound %u names a text outside the file", i);
    }
  }
  // Both tables take exactly the chunk's count.
  AudioTable_SetLength(&g_Audio.sounds, int32_t(n));
  AudioTable_SetLength(&g_Audio.names, int32_t(n));
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t at = U32(file, body + 4 + 4ull * i);
    SoundAsset* sound = nullptr;
    char* name = nullptr;
    if (at != 0) {
      sound = new SoundAsset();
      Sound_InitRecord(sound);
      Sound_LoadFromRecord(sound, file, at);
      const char* text = Text(file, U32(file, at));
      name = text != nullptr ? String_Duplicate(text) : nullptr;
    }
    // A second table replaces the records and names of the first.
    if (SoundAsset* old = g_Audio.sounds.items[i]) {
      Sound_FreeRecord(old);
      delete old;
    }
    // The old name is freed whether or not the new entry has one.
    MemoryManager::Free(g_Audio.names.items[i]);
    g_Audio.sounds.items[i] = sound;
    g_Audio.names.items[i] = name;
  }
  return true;
}

bool AudioGroup_Load(const DataImage& file, uint64_t body, uint64_t size) {
  DebugOutputConsole->Output("AudioGroup_Load()\n");
  uint32_t g = 0;
  if (!TableFits(file, body, size, &g)) return DataFile_Reject("AGRP", "group table too long");
  for (uint32_t i = 0; i < g; ++i) {
    const uint32_t at = U32(file, body + 4 + 4ull * i);
    // A group entry needs only its 4-byte name reference, which may be 0 for an unnamed group.
    if (at != 0 && (!Inside(body, size, at, 4) || !TextOk(file, U32(file, at)))) {
      return DataFile_Reject("AGRP", "group %u lies outside the chunk", i);
    }
  }
  // An empty group table leaves the existing groups as they are.
  if (g > 0) AudioGroups_Resize(int32_t(g));
  for (uint32_t i = 0; i < g; ++i) {
    const uint32_t at = U32(file, body + 4 + 4ull * i);
    AudioGroup_SetName(AudioGroups_Get(int32_t(i)), at != 0 ? Text(file, U32(file, at)) : nullptr);
  }
  return true;
}

bool Audio_WAVs(const DataImage& file, uint64_t block, uint64_t size, int32_t group) {
  DebugOutputConsole->Output("Audio_WAVs()\n");
  uint32_t m = 0;
  if (!TableFits(file, block, size, &m)) return DataFile_Reject("AUDO", "entry table too long");
  for (int32_t i = 0; i < g_Audio.sounds.length; ++i) {
    SoundAsset* s = g_Audio.sounds.items[i];
    if (s == nullptr) continue;
    // Without audio groups, every sound is moved into group 0 so that the block for group 0 fills
    // all of them.
    if (!AudioGroups_Exist()) s->group = 0;
    if (s->group != group) continue;
    // Cleared first, so a sound whose entry is missing or bad ends with no data rather than stale
    // data.
    s->data = nullptr;
    if (s->audio_index < 0 || uint32_t(s->audio_index) >= m) continue;
    const uint32_t at = U32(file, block + 4 + 4ull * uint32_t(s->audio_index));
    if (at == 0) continue;
    // An entry is a u32 byte count followed by that many bytes; the header is checked before the
    // count is trusted, and at + 4 is widened so it cannot wrap.
    if (!Inside(block, size, at, 4) || !Inside(block, size, at + 4ull, U32(file, at))) {
      DebugOutputConsole->Output("Audio_WAVs: sound %d has an entry outside the block\n", i);
      continue;
    }
    // The data is not copied: it points at the entry's count word inside the file image.
    s->data = file.base + at;
  }
  return true;
}
