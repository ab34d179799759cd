// Sync groups over encoded tone fixtures, each pass of the group run by the
// test: the blocks mixed at the group position, the group's format, the
// limits of adding and starting, the gain ramp's clamping and the track
// position.
#include "runner/audio/ogg_sync_group.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "runner/audio/audio_playback.h"
#include "runner/audio/audio_streams.h"
#include "runner/audio/ogg_audio.h"
#include "runner/audio/ogg_channel.h"
#include "runner/audio/sound_asset.h"
#include "runner/base/thread.h"
#include "tests/audio/audio_front_support.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/save_area_fixture.h"
#include "tests/support/scratch_folder.h"

namespace {

using audio_test::FrontEndTest;
using test_support::RecordingConsole;

std::vector<uint8_t> ReadFixture(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr int32_t kLong = 0;   // 8 blocks of stereo 44100 Hz
constexpr int32_t kShort = 1;  // 4 blocks
constexpr int32_t kMono = 2;   // 1 s at 22050 Hz

class SyncGroupTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    g_OggAudio.run_threads = false;
    std::vector<datafile::SoundRecord> sounds;
    for (const char* path : {OGG_FIXTURE_SYNC_LONG, OGG_FIXTURE_SYNC_SHORT, OGG_FIXTURE_MONO}) {
      datafile::SoundRecord s;
      s.name = path;
      s.kind = datafile::kSoundOggCompressed;
      s.audio = ReadFixture(path);
      sounds.push_back(s);
    }
    LoadSounds(sounds);
  }
  static OggSyncThread* Group(int32_t id) { return g_OggAudio.SyncGroup(id); }
  static std::vector<int16_t> Half(const OggSyncThread* g, int32_t half) {
    return {g->halves[half], g->halves[half] + kOggBlockBytes / 2};
  }
  // The next block: one buffer marked played, then a pass refills it.
  std::vector<int16_t> NextBlock(OggSyncThread* g) {
    Source(g->source)->buffers_processed = 1;
    const int32_t half = g->current_half;
    OggSyncThread_Pass(g);
    return Half(g, half);
  }
  int32_t Queued(const OggSyncThread* g) {
    int32_t n = -1;
    alGetSourcei(g->source, AL_BUFFERS_QUEUED, &n);
    return n;
  }
};

TEST_F(SyncGroupTest, AHalfLengthSoundIsHeardTwicePerCycleOfALoopingGroup) {
  const int32_t id = Audio_CreateSyncGroup(true);
  EXPECT_EQ(Audio_PlayInSyncGroup(id, kLong), 0);
  EXPECT_EQ(Audio_PlayInSyncGroup(id, kShort), 1);
  // The long sound silent, the mix is the short one's alone.
  g_Audio.sounds.items[kLong]->gain = 0.0f;
  Audio_StartSyncGroup(id);
  EXPECT_TRUE(Audio_SyncGroupIsPlaying(id));
  OggSyncThread* g = Group(id);
  OggSyncThread_Pass(g);
  EXPECT_EQ(Queued(g), 2);
  std::vector<std::vector<int16_t>> blocks = {Half(g, 0), Half(g, 1)};
  for (int32_t k = 2; k < 10; ++k) blocks.push_back(NextBlock(g));
  int64_t energy = 0;
  for (int16_t s : blocks[0]) energy += std::abs(s);
  EXPECT_GT(energy, 0);
  for (int32_t k = 4; k < 10; ++k) EXPECT_EQ(blocks[size_t(k)], blocks[size_t(k - 4)]) << k;
  EXPECT_NE(blocks[1], blocks[0]);
  EXPECT_EQ(Queued(g), 2);
}

TEST_F(SyncGroupTest, AGroupOfAMonoSoundPlaysMono16InBlocksOf8192Frames) {
  const int32_t id = Audio_CreateSyncGroup(false);
  Audio_PlayInSyncGroup(id, kMono);
  Audio_StartSyncGroup(id);
  OggSyncThread* g = Group(id);
  OggSyncThread_Pass(g);
  EXPECT_EQ(g->format, AL_FORMAT_MONO16);
  EXPECT_EQ(g->frames_per_block, 8192);
  EXPECT_EQ(KKOpenAL_FindBuffer(context_, g->sample_buffers[0])->frames, 8192u);
  EXPECT_FLOAT_EQ(Audio_SyncGroupGetTrackPos(id), 2 * 8192 / 22050.0f);
}

TEST_F(SyncGroupTest, AddingPastTheCapacityOrADifferentFormatIsRefused) {
  const int32_t id = Audio_CreateSyncGroup(true);
  EXPECT_EQ(Group(id)->capacity, 32);
  for (int32_t i = 0; i < 32; ++i) ASSERT_EQ(Audio_PlayInSyncGroup(id, kLong), i);
  RecordingConsole console(OutputConsole);
  EXPECT_EQ(Audio_PlayInSyncGroup(id, kLong), -1);
  EXPECT_EQ(console.text, "Too many sounds added to sync group, not adding this one.\n");
  EXPECT_EQ(Group(id)->sounds_added, 32);
  const int32_t other = Audio_CreateSyncGroup(true);
  EXPECT_EQ(other, 1);
  Audio_PlayInSyncGroup(other, kLong);
  console.text.clear();
  EXPECT_EQ(Audio_PlayInSyncGroup(other, kMono), -1);
  EXPECT_NE(console.text.find("not adding this one"), std::string::npos);
  EXPECT_EQ(Audio_PlayInSyncGroup(7, kLong), 0);
}

TEST_F(SyncGroupTest, StartsOfAnEmptyAPlayingAndAPausedGroup) {
  const int32_t id = Audio_CreateSyncGroup(true);
  Audio_StartSyncGroup(id);
  EXPECT_FALSE(Audio_SyncGroupIsPlaying(id));
  OggSyncThread* g = Group(id);
  OggSyncThread_Pass(g);
  EXPECT_EQ(Queued(g), 0);
  Audio_PlayInSyncGroup(id, kLong);
  Audio_StartSyncGroup(id);
  OggSyncThread_Pass(g);
  Audio_StartSyncGroup(id);
  OggSyncThread_Pass(g);
  EXPECT_EQ(Queued(g), 2);
  RecordingConsole console(OutputConsole);
  NextBlock(g);  // a tick's update prints the report at the next frame
  Tick(audio_test::g_Now + 16000);
  EXPECT_EQ(console.text, "(0): OggSyncThread already playing, ignoring new play request\n");
  // Started again while paused, the group stops and empties its queue first.
  Audio_PauseSyncGroup(id);
  OggSyncThread_Pass(g);
  EXPECT_EQ(Source(g->source)->state, AL_PAUSED);
  Audio_StartSyncGroup(id);
  OggSyncThread_Pass(g);
  EXPECT_EQ(Queued(g), 2);
  EXPECT_EQ(Source(g->source)->state, AL_PLAYING);
}

TEST_F(SyncGroupTest, MixingRampsTheGainAndClamps) {
  struct Case {
    int16_t in, out;
    float g0, g1;
    int16_t first, last;
  };
  for (const Case& c : {Case{30000, 30000, 1, 1, 32767, 32767},
                        Case{-30000, -30000, 1, 1, -32767, -32767},
                        Case{1000, 0, 0, 1, 0, 750}, Case{-1001, 0, 1, 1, -1001, -1001}}) {
    const std::vector<int16_t> in(4, c.in);
    std::vector<int16_t> out(4, c.out);
    OggSync_MixRamp(in.data(), out.data(), 8, c.g0, c.g1);
    EXPECT_EQ(out[0], c.first) << c.in;
    EXPECT_EQ(out[3], c.last) << c.in;
  }
}

TEST_F(SyncGroupTest, TrackPositions) {
  EXPECT_EQ(Audio_SyncGroupGetTrackPos(0), -1.0f);
  const int32_t id = Audio_CreateSyncGroup(false);
  Group(id)->frames_submitted = 22050;
  EXPECT_FLOAT_EQ(Audio_SyncGroupGetTrackPos(id), 0.5f);
  Audio_DestroySyncGroup(id);
  EXPECT_EQ(Audio_SyncGroupGetTrackPos(id), -1.0f);
}

// A sound whose length the decoder cannot tell is read on at the group
// position, not taken modulo a length of 0.
TEST_F(SyncGroupTest, ASoundOfUnknownLengthIsNotWrapped) {
  const int32_t id = Audio_CreateSyncGroup(true);
  Audio_PlayInSyncGroup(id, kShort);
  Audio_StartSyncGroup(id);
  OggSyncThread* g = Group(id);
  OggSyncThread_Pass(g);
  g->base.channels[0].sync_length = 0;
  const std::vector<int16_t> block = NextBlock(g);
  EXPECT_EQ(g->frames_decoded, 3 * 4096);
  EXPECT_NE(block, std::vector<int16_t>(block.size(), 0));
}

TEST_F(SyncGroupTest, UncompressedSoundsAndStreamIds) {
  LoadWavSounds(1);
  RecordingConsole console(OutputConsole);
  EXPECT_EQ(Audio_PlayInSyncGroup(0, 0), -1);
  EXPECT_EQ(console.text, "Error: cannot play uncompressed sounds in a sync group\n");
  for (int32_t id : {299999, 400000}) {
    console.text.clear();
    EXPECT_EQ(Audio_DestroyStream(id), -1);
    EXPECT_EQ(console.text, "audio_destroy_stream : Invalid stream id: " + std::to_string(id) + "\n");
  }
  console.text.clear();
  EXPECT_EQ(Audio_CreateStream("missing.ogg"), -1);
  EXPECT_EQ(console.text, "audio_create_stream : could not file file 'missing.ogg'\n");
  EXPECT_EQ(g_Audio.streams.length, 0);
}

// On its own "Ogg Sync Thread" the group fills its source's queue, and
// destroying it ends the thread.
TEST_F(SyncGroupTest, AGroupsThreadQueuesItsBlocksUntilDestroyed) {
  g_OggAudio.run_threads = true;
  const int32_t id = Audio_CreateSyncGroup(true);
  Audio_PlayInSyncGroup(id, kLong);
  Audio_StartSyncGroup(id);
  OggSyncThread* g = Group(id);
  for (int32_t i = 0; i < 2000 && Queued(g) < 2; ++i) Thread_Sleep(5);
  EXPECT_EQ(Queued(g), 2);
  Audio_DestroySyncGroup(id);
  EXPECT_EQ(Group(id), nullptr);
}

TEST_F(SyncGroupTest, StreamsComeFromTheSaveAreaFirstAndKeepTheirSlotUntilFreed) {
  test_support::SaveAreaFixture files;
  const std::vector<uint8_t> bytes = ReadFixture(OGG_FIXTURE_MONO);
  files.WriteSave("music.ogg", std::string(bytes.begin(), bytes.end()));
  files.WriteBundle("music.ogg", "not this one");
  const int32_t id = Audio_CreateStream("music.ogg");
  EXPECT_EQ(id, 300000);
  EXPECT_EQ(std::string(Audio_GetSoundRecord(id)->stream_path), files.SavePath("music.ogg").string());
  EXPECT_EQ(Audio_GetType(id), 1);
  EXPECT_EQ(Audio_DestroyStream(id), 1);
  EXPECT_EQ(Audio_GetType(id), -1);
  EXPECT_TRUE(Audio_Exists(id));
  // Freed by the next update, as nothing plays it.
  EXPECT_EQ(Audio_CreateStream("music.ogg"), 300001);
  Tick(audio_test::g_Now + 16000);
  EXPECT_EQ(Audio_CreateStream("music.ogg"), 300000);
}

// The stream's file is opened when it plays (and when its length is asked
// for), as every reader opens a file: what is put in its place after
// audio_create_stream, a link out of the save area or a FIFO, is refused at
// once, and nothing outside is decoded.
TEST_F(SyncGroupTest, AStreamFileSwappedAfterCreateIsNotFollowedOutNorWaitedOn) {
  namespace fs = std::filesystem;
  test_support::SaveAreaFixture files;
  test_support::ScratchFolder elsewhere;
  const std::vector<uint8_t> mono = ReadFixture(OGG_FIXTURE_MONO);
  const std::vector<uint8_t> stereo = ReadFixture(OGG_FIXTURE_STEREO);
  const fs::path outside = elsewhere.path() / "tone.ogg";
  std::ofstream(outside, std::ios::binary)
      .write(reinterpret_cast<const char*>(stereo.data()), std::streamsize(stereo.size()));
  const fs::path music = files.SavePath("music.ogg");
  files.WriteSave("music.ogg", std::string(mono.begin(), mono.end()));
  SoundAsset* s = Audio_GetSoundRecord(Audio_CreateStream("music.ogg"));
  ASSERT_NE(s, nullptr);

  // The sound's rate after a read of its format, and whether a channel
  // opened it; neither may wait for a writer of a FIFO.
  const auto read = [&]() -> std::pair<int32_t, bool> {
    s->sample_rate = 0;
    auto done = std::async(std::launch::async, [s] {
      g_OggAudio.ReadInfo(s);
      SOggChannel channel;
      OggChannel_Init(&channel);
      channel.current_sound = s;
      const bool opened = OggChannel_Open(&channel, false) == 0;
      OggChannel_Close(&channel);
      return std::make_pair(s->sample_rate, opened);
    });
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "the open waits";
      // A writer that comes and goes ends each waiting open.
      while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const int writer = open(music.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) close(writer);
      }
    }
    return done.get();
  };
  EXPECT_EQ(read(), std::make_pair(22050, true));
  struct Row {
    const char* label;
    std::function<void()> swap;
  } rows[] = {
      {"an absolute link out", [&] { fs::create_symlink(outside, music); }},
      {"a relative link out",
       [&] { fs::create_symlink(fs::relative(outside, music.parent_path()), music); }},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(music.c_str(), 0600), 0); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    fs::remove(music);
    row.swap();
    EXPECT_EQ(read(), std::make_pair(0, false));
  }
  // A link that stays in the save area is followed.
  fs::remove(music);
  files.WriteSave("real.ogg", std::string(mono.begin(), mono.end()));
  fs::create_symlink("real.ogg", music);
  EXPECT_EQ(read(), std::make_pair(22050, true));
}

}  // namespace
