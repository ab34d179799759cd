// Readers of the game data's audio chunks: the sound table "SOND", the
// audio-group table "AGRP" and the embedded audio "AUDO" (whose layout the
// audio-group files share). The data is untrusted: every count, offset,
// text reference and length is checked against the chunk and the file.
#pragma once

#include <cstdint>

struct DataImage;
struct SoundAsset;

// "SOND": the sound records and their names. A malformed table or record
// refuses the chunk (reported naming it) before anything changes.
bool Audio_Load(const DataImage& file, uint64_t body, uint64_t size);
// "AGRP": the group table and its names.
bool AudioGroup_Load(const DataImage& file, uint64_t body, uint64_t size);
// An embedded-audio block of the file: each sound of the group gets its
// entry as data; an entry that is missing or does not fit leaves the sound
// without data. A table that does not fit the block refuses it.
bool Audio_WAVs(const DataImage& file, uint64_t block, uint64_t size, int32_t group);

// Fills a fresh record from the sound record at that offset of the file,
// which Audio_Load has checked.
void Sound_LoadFromRecord(SoundAsset* sound, const DataImage& file, uint64_t record);

// The flags of a sound record's kind: streamed, compressed, decompressed on
// load.
void Sound_SetKind(SoundAsset* sound, int32_t kind);
