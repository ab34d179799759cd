#include "runner/audio/audio_groups.h"

#include <cstring>

#include "runner/audio/audio_main.h"
#include "runner/audio/audio_playback.h"
#include "runner/audio/sound_asset.h"
#include "tests/audio/audio_group_test_support.h"

namespace {

using audio_test::DeliverEvents;
using audio_test::g_Now;
using test_support::RecordingConsole;

class AudioGroupsTest : public audio_test::GroupTest {};

void SetU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); }

// Load threads that never start: the group is prepared by the caller.
bool RefuseStart(ThreadObject*, int (*)(ThreadObject*), void*, const char*, int) { return false; }

// Load threads that start and never end on their own: the test plays their
// part.
ThreadObject* g_held = nullptr;
bool HoldStart(ThreadObject* thread, int (*)(ThreadObject*), void* argument, const char*, int) {
  thread->argument = argument;
  thread->running.store(true);
  g_held = thread;
  return true;
}

TEST_F(AudioGroupsTest, RequestsFollowTheStateTable) {
  LoadGame();
  RecordingConsole console(OutputConsole);
  // Group 0, ids outside the table and a group without sounds.
  EXPECT_FALSE(AudioGroup_StartLoad(0));
  EXPECT_TRUE(AudioGroup_IsLoaded(0));
  EXPECT_EQ(AudioGroups_LoadProgress(0), 100.0);
  EXPECT_FALSE(AudioGroup_Unload(0));
  for (int32_t g : {-1, 4, 3}) {
    EXPECT_FALSE(AudioGroup_StartLoad(g)) << g;
    EXPECT_FALSE(AudioGroup_IsLoaded(g)) << g;
    EXPECT_EQ(AudioGroups_LoadProgress(g), 0.0) << g;
  }
  EXPECT_STREQ(AudioGroups_GetName(2), "effects");
  EXPECT_STREQ(AudioGroups_GetName(4), "<undefined>");
  EXPECT_EQ(console.text, "");

  // 0 -> 1: a second load does not read the file again.
  EXPECT_FALSE(AudioGroup_Unload(1));
  ASSERT_TRUE(AudioGroup_StartLoad(1));
  std::remove(files->BundlePath("audiogroup1.dat").c_str());
  EXPECT_FALSE(AudioGroup_StartLoad(1));
  EXPECT_FALSE(AudioGroup_Unload(1));
  // 1 -> 2 once the thread has ended.
  FinishLoad(1);
  EXPECT_TRUE(AudioGroup_IsLoaded(1));
  EXPECT_EQ(AudioGroups_LoadProgress(1), 100.0);
  EXPECT_FALSE(AudioGroup_StartLoad(1));
  // 2 -> 3 -> 0.
  EXPECT_TRUE(AudioGroup_Unload(1));
  EXPECT_FALSE(AudioGroup_StartLoad(1));
  EXPECT_FALSE(AudioGroup_Unload(1));
  EXPECT_FALSE(AudioGroup_IsLoaded(1));
  AudioGroup_Update();
  EXPECT_EQ(AudioGroups_Get(1)->state, AUDIO_GROUP_UNLOADED);
  EXPECT_EQ(AudioGroups_Get(1)->image, nullptr);
  EXPECT_EQ(AudioGroups_LoadProgress(1), 0.0);
  EXPECT_EQ(console.text,
            "Audio group 1 -> Loading...\nAudio group 1 -> Loaded\n"
            "Audio group 1 -> Unloading...\nAudio group 1 -> Unloaded\n");

  // Loaded again from a new file, on the same thread record.
  ThreadObject* thread = AudioGroups_Get(1)->thread;
  WriteGroupFile(1, datafile::AudioGroupFile(sounds, 1));
  ASSERT_TRUE(AudioGroup_StartLoad(1));
  FinishLoad(1);
  EXPECT_TRUE(AudioGroup_IsLoaded(1));
  EXPECT_EQ(AudioGroups_Get(1)->thread, thread);
}

TEST_F(AudioGroupsTest, MalformedFilesAreRefused) {
  LoadGame();
  const std::vector<uint8_t> good = datafile::AudioGroupFile(sounds, 1);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"short", std::vector<uint8_t>(good.begin(), good.begin() + 15)});
  cases.push_back({"wrong tag", good});
  std::memcpy(&cases.back().bytes[8], "AUDX", 4);
  cases.push_back({"zero length", good});
  SetU32(cases.back().bytes, 12, 0);
  cases.push_back({"no entry count", std::vector<uint8_t>(good.begin(), good.begin() + 16)});
  cases.push_back({"entry table past the end", good});
  SetU32(cases.back().bytes, 16, uint32_t(good.size()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteGroupFile(1, c.bytes);
    RecordingConsole console(OutputConsole);
    EXPECT_FALSE(AudioGroup_StartLoad(1));
    EXPECT_EQ(console.text, "Format error loading audiogroup1.dat\n");
    EXPECT_EQ(AudioGroups_Get(1)->state, AUDIO_GROUP_UNLOADED);
    EXPECT_EQ(AudioGroups_Get(1)->image, nullptr);
  }
  std::remove(files->BundlePath("audiogroup2.dat").c_str());
  RecordingConsole console(OutputConsole);
  EXPECT_FALSE(AudioGroup_StartLoad(2));
  EXPECT_EQ(console.text, "Failed to load audiogroup2.dat\n");
  EXPECT_EQ(AudioGroups_Get(2)->state, AUDIO_GROUP_UNLOADED);
}

// Entries are checked against the file, not the chunk length it claims:
// one that does not fit leaves its sound without data, the others load.
TEST_F(AudioGroupsTest, EntriesOutsideTheFileLeaveTheirSoundsWithoutData) {
  LoadGame();
  std::vector<uint8_t> file = datafile::AudioGroupFile(sounds, 1);
  uint32_t entry1 = 0;
  std::memcpy(&entry1, &file[20 + 4], 4);
  SetU32(file, 12, 0x7FFFFFFF);                    // a chunk length past the file
  SetU32(file, 20 + 0, uint32_t(file.size()));      // b0: offset at the end
  SetU32(file, entry1, uint32_t(file.size()));      // b1: length past the end
  SetU32(file, 20 + 8, 0);                          // b2: no entry
  WriteGroupFile(1, file);
  AudioGroups_SetThreadStart(RefuseStart);
  ASSERT_TRUE(AudioGroup_StartLoad(1));
  AudioGroup_Update();
  ASSERT_TRUE(AudioGroup_IsLoaded(1));
  for (int32_t id : {1, 2, 3}) {
    EXPECT_EQ(Audio_GetSoundRecord(id)->data, nullptr) << id;
    EXPECT_LE(Audio_GetSoundRecord(id)->sample_buffer, 0) << id;
  }
  EXPECT_GT(Audio_GetSoundRecord(4)->sample_buffer, 0);
}

TEST_F(AudioGroupsTest, ProgressCountsPreparedSounds) {
  LoadGame();
  AudioGroups_SetThreadStart(HoldStart);
  ASSERT_TRUE(AudioGroup_StartLoad(1));
  AudioGroup* group = AudioGroups_Get(1);
  ASSERT_EQ(g_held, group->thread);
  EXPECT_EQ(AudioGroups_LoadProgress(1), 0.0);
  for (double expected : {25.0, 50.0, 75.0}) {
    AudioGroup_CountPrepared(group);
    AudioGroup_Update();
    EXPECT_EQ(AudioGroups_LoadProgress(1), expected);
    EXPECT_FALSE(AudioGroup_IsLoaded(1));
  }
  AudioGroup_CountPrepared(group);
  g_held->running.store(false);
  AudioGroup_Update();
  EXPECT_TRUE(AudioGroup_IsLoaded(1));
  EXPECT_EQ(AudioGroups_LoadProgress(1), 100.0);
  ASSERT_TRUE(AudioGroup_Unload(1));
  EXPECT_EQ(AudioGroups_LoadProgress(1), 0.0);
}

// A load thread that cannot start: the group is prepared at once, so that
// "Loaded" and its event come with every sound ready, once.
TEST_F(AudioGroupsTest, AFailedThreadStartPreparesTheGroupAndPostsOneEvent) {
  LoadGame();
  AudioGroups_SetThreadStart(RefuseStart);
  ASSERT_TRUE(AudioGroup_StartLoad(2));
  EXPECT_EQ(AudioGroups_Get(2)->prepared, 1);
  EXPECT_TRUE(DeliverEvents().empty());
  AudioGroup_Update();
  AudioGroup_Update();
  EXPECT_TRUE(AudioGroup_IsLoaded(2));
  EXPECT_GT(Audio_GetSoundRecord(5)->sample_buffer, 0);
  const auto events = DeliverEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].number, 72);
  EXPECT_EQ(events[0].type, "audiogroup_load");
  EXPECT_EQ(events[0].group_id, 2.0);
  AudioGroup_Update();
  EXPECT_TRUE(DeliverEvents().empty());
}

TEST_F(AudioGroupsTest, TheLoadThreadPreparesEverySoundOfTheGroup) {
  LoadGame();
  ASSERT_TRUE(AudioGroup_StartLoad(1));
  FinishLoad(1);
  for (int32_t id : {1, 2, 3, 4}) EXPECT_GT(Audio_GetSoundRecord(id)->sample_buffer, 0) << id;
  EXPECT_LE(Audio_GetSoundRecord(5)->sample_buffer, 0);  // group 2's
  EXPECT_EQ(AudioGroups_Get(1)->prepared, 4);
}

TEST_F(AudioGroupsTest, UnloadWaitsForPlayingVoices) {
  LoadGame();
  EXPECT_EQ(Audio_PlaySimpleSound(1, 1.0, 1), -1);  // not loaded yet
  ASSERT_TRUE(AudioGroup_StartLoad(1));
  FinishLoad(1);
  const int32_t voice = Audio_PlaySimpleSound(1, 1.0, 1);
  ASSERT_GE(voice, kAudioFirstVoiceId);
  ASSERT_TRUE(AudioGroup_Unload(1));
  EXPECT_EQ(AudioGroups_Get(1)->state, AUDIO_GROUP_UNLOADING);
  // The stop is soft: the voice ends within a few ticks, the group after it.
  Tick(g_Now + 16000);
  EXPECT_EQ(AudioGroups_Get(1)->state, AUDIO_GROUP_UNLOADING);
  EXPECT_FALSE(AudioGroup_StartLoad(1));
  for (int i = 0; i < 5 && AudioGroups_Get(1)->state != AUDIO_GROUP_UNLOADED; ++i) {
    Tick(g_Now + 16000);
  }
  EXPECT_EQ(AudioGroups_Get(1)->state, AUDIO_GROUP_UNLOADED);
  EXPECT_FALSE(Audio_SoundIsPlaying(voice));
  EXPECT_EQ(Audio_GetSoundRecord(1)->sample_buffer, -1);
  EXPECT_EQ(Audio_GetSoundRecord(1)->data, nullptr);
}

}  // namespace
