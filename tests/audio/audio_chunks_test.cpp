/*
 * Checks how sound tables from data-file images become sound records. A writer builds images with
 * a "SOND" table of record offsets and an "AUDO" table of audio entries, and `ReadAudioChunks`
 * loads them. Tests then patch single 32-bit fields, found through `ChunkBody` and `SetU32`, to
 * check malformed input. Errors in the table itself refuse the whole chunk and leave no sounds.
 * Bad audio entries only leave their sound without data, and group membership decides which table
 * supplies a sound's data.
 */
#include <cstring>
#include <string>

#include "runner/audio/audio_chunks.h"
#include "runner/audio/audio_groups.h"
#include "runner/audio/audio_playback.h"
#include "runner/audio/sound_asset.h"
#include "tests/audio/audio_front_support.h"

namespace {

using audio_test::ReadAudioChunks;
using datafile::SoundRecord;

class AudioChunksTest : public audio_test::ManualDeviceTest {};

// Serialises `sounds`, and any group names, into one data-file image.
std::vector<uint8_t> Image(const std::vector<SoundRecord>& sounds,
                           const std::vector<std::string>& groups = {}) {
  datafile::DataFileWriter writer;
  datafile::WriteSounds(writer, sounds, groups);
  return writer.Finish();
}

SoundRecord Sound(const std::string& name, int32_t kind = datafile::kSoundWav,
                  int32_t group = 0) {
  SoundRecord s;
  s.name = name;
  s.kind = kind;
  s.group = group;
  s.volume = 0.5f;
  // Every sound carries the same small WAV image of eight bytes of 128.
  s.audio = datafile::WavImage(1, 8, 8000, std::vector<uint8_t>(8, 128));
  return s;
}

// The body offset of a chunk in a writer image.
uint64_t ChunkBody(const std::vector<uint8_t>& image, const char* tag) {
  const DataImage data{image.data(), image.size()};
  ChunkWalk walk(data);
  ChunkHeader chunk;
  while (walk.Next(&chunk)) {
    if (Chunk_Is(chunk, tag)) return chunk.body;
  }
  // Zero means the tag was not found; callers rely on the tag being present.
  return 0;
}

// Overwrites four bytes at `at` in the machine's byte order, as the reader reads them.
void SetU32(std::vector<uint8_t>& image, uint64_t at, uint32_t v) { std::memcpy(&image[at], &v, 4); }

TEST_F(AudioChunksTest, KindsGiveTheFlagsOfTheTable) {
  struct Case {
    int32_t kind;
    uint8_t streamed, compressed, decompress;
  };
  // Kinds up to 0 and from 104 set no flags; 1 to 100 are streamed and compressed. 101 sets
  // nothing, 102 only compressed, 103 only decompress-on-load.
  const Case cases[] = {{-5, 0, 0, 0}, {0, 0, 0, 0},   {1, 1, 1, 0},   {2, 1, 1, 0},
                        {99, 1, 1, 0}, {100, 1, 1, 0}, {101, 0, 0, 0}, {102, 0, 1, 0},
                        {103, 0, 0, 1}, {104, 0, 0, 0}, {5000, 0, 0, 0}};
  std::vector<SoundRecord> sounds;
  for (const Case& c : cases) sounds.push_back(Sound("k" + std::to_string(c.kind), c.kind));
  const auto image = Image(sounds);
  ASSERT_TRUE(ReadAudioChunks(image));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].kind);
    const SoundAsset* s = Audio_GetSoundRecord(int32_t(i));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->streamed, cases[i].streamed);
    EXPECT_EQ(s->compressed, cases[i].compressed);
    EXPECT_EQ(s->decompress_on_load, cases[i].decompress);
    // The record's volume of 0.5 becomes the gain; pitch starts at 1 and length at −1.
    EXPECT_EQ(s->gain, 0.5f);
    EXPECT_EQ(s->pitch, 1.0f);
    EXPECT_EQ(s->length, -1.0f);
    EXPECT_EQ(s->audio_index, int32_t(i));
    ASSERT_NE(s->data, nullptr);
    // The WAV image begins four bytes into the data; the bytes before it come from the entry.
    EXPECT_EQ(std::memcmp(s->data + 4, "RIFF", 4), 0);
  }
}

TEST_F(AudioChunksTest, AnEmptyRecordOffsetLeavesThatIndexEmpty) {
  auto image = Image({Sound("a"), Sound("b"), Sound("c"), Sound("d"), Sound("e")});
  // The body starts with the count, then one offset per record; this zeroes record 3's offset.
  SetU32(image, ChunkBody(image, "SOND") + 4 + 4 * 3, 0);
  ASSERT_TRUE(ReadAudioChunks(image));
  EXPECT_EQ(Audio_GetSoundRecord(3), nullptr);
  EXPECT_EQ(Audio_GetSoundName(3), nullptr);
  EXPECT_STREQ(Audio_GetSoundName(4), "e");
  EXPECT_EQ(Audio_GetSoundRecord(4)->audio_index, 4);
  // The count still includes the empty index.
  EXPECT_EQ(Audio_GetSoundCount(), 5);
}

TEST_F(AudioChunksTest, ASecondSoundTableReplacesNamesAndRecords) {
  const auto first = Image({Sound("old0"), Sound("old1")});
  const auto second = Image({Sound("new0")});
  ASSERT_TRUE(ReadAudioChunks(first));
  ASSERT_TRUE(ReadAudioChunks(second));
  // The second table replaces the first entirely; names from the first no longer resolve.
  EXPECT_EQ(Audio_GetSoundCount(), 1);
  EXPECT_STREQ(Audio_GetSoundName(0), "new0");
  EXPECT_EQ(Audio_FindByName("old0"), -1);
  EXPECT_EQ(Audio_FindByName("new0"), 0);
  // The leak check at the end of the test catches names or records left.
}

TEST_F(AudioChunksTest, MalformedSoundTablesRefuseTheChunk) {
  const auto good = Image({Sound("a"), Sound("b")});
  const uint64_t body = ChunkBody(good, "SOND");
  struct Case {
    const char* what;
    uint64_t at;
    uint32_t value;
  };
  uint32_t first_record = 0;
  // The first record's offset, so fields inside that record can be patched.
  std::memcpy(&first_record, &good[body + 4], 4);
  const Case cases[] = {
      {"count past the chunk", body, 0x10000000},
      {"record outside the chunk", body + 4, uint32_t(good.size() - 8)},
      {"record past the file", body + 4, 0xFFFFFFF0u},
      {"name past the file", first_record, uint32_t(good.size() + 100)},
      {"file name past the file", first_record + 12, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto image = good;
    SetU32(image, c.at, c.value);
    EXPECT_FALSE(ReadAudioChunks(image));
    // A refused chunk leaves no sounds loaded.
    EXPECT_EQ(Audio_GetSoundCount(), 0);
  }
}

TEST_F(AudioChunksTest, BadEntriesLeaveTheirSoundWithoutData) {
  auto image = Image({Sound("a"), Sound("b"), Sound("c"), Sound("d")});
  const uint64_t audo = ChunkBody(image, "AUDO");
  const uint64_t sond = ChunkBody(image, "SOND");
  uint32_t entry0 = 0, record1 = 0;
  // `entry0` is the first audio entry's offset; `record1` is the second sound record's offset.
  std::memcpy(&entry0, &image[audo + 4], 4);
  std::memcpy(&record1, &image[sond + 8], 4);
  SetU32(image, entry0, 0x7FFFFFFF);           // sound 0: length past the block
  SetU32(image, record1 + 32, 9);              // sound 1: audio index past the table
  SetU32(image, audo + 4 + 8, uint32_t(audo - 2));  // sound 2: entry before the block
  ASSERT_TRUE(ReadAudioChunks(image));
  EXPECT_EQ(Audio_GetSoundRecord(0)->data, nullptr);
  EXPECT_EQ(Audio_GetSoundRecord(1)->data, nullptr);
  EXPECT_EQ(Audio_GetSoundRecord(2)->data, nullptr);
  // Only the untouched fourth sound gets its data.
  EXPECT_NE(Audio_GetSoundRecord(3)->data, nullptr);
}

TEST_F(AudioChunksTest, EntriesBindOnlyToSoundsOfTheGroup) {
  // Groups named: the sound of group 2 keeps no data from "AUDO".
  const auto image = Image({Sound("a"), Sound("b", datafile::kSoundWav, 2)}, {"d", "g1", "g2"});
  ASSERT_TRUE(ReadAudioChunks(image));
  EXPECT_NE(Audio_GetSoundRecord(0)->data, nullptr);
  EXPECT_EQ(Audio_GetSoundRecord(1)->data, nullptr);
  EXPECT_EQ(Audio_GetSoundRecord(1)->group, 2);
  EXPECT_FALSE(AudioGroup_IsLoaded(2));

  // The same sound's data from its group file.
  const auto group_file = datafile::AudioGroupFile(
      {Sound("a"), Sound("b", datafile::kSoundWav, 2)}, 2);
  const DataImage file{group_file.data(), group_file.size()};
  // The group file's data starts 16 bytes in. Sound 1's data then points into this image 24 bytes
  // in, rather than at a copy.
  ASSERT_TRUE(Audio_WAVs(file, 16, group_file.size() - 16, 2));
  EXPECT_EQ(Audio_GetSoundRecord(1)->data, group_file.data() + 24);
}

TEST_F(AudioChunksTest, WithoutGroupsEverySoundBelongsToTheDefaultGroup) {
  // The loader skips "AGRP" when the options disable audio.
  const auto image = Image({Sound("a", datafile::kSoundWav, 3)});
  ASSERT_TRUE(ReadAudioChunks(image));
  // The group number 3 from the record is replaced by 0.
  EXPECT_EQ(Audio_GetSoundRecord(0)->group, 0);
  EXPECT_EQ(Audio_GetSoundRecord(0)->data, nullptr);  // its entry is in group 3's table
}

}  // namespace
