// Audio in the whole runner: a game with one sound whose logger calls the
// emitter, listener, buffer-sound, queue, recording, stream and sync-group
// builtins through the started runner's builtin table, on a fake audio
// system with one capture device. The tick moves the emitter's voice and
// delivers the recording; script buffers that a buffer sound reads stay
// until it is freed; the overlay draws the audio's table of sources. Under
// "-noaudio" the rows do nothing.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/audio/audio_system.h"
#include "runner/audio/alc_device.h"
#include "runner/audio/audio_emitters.h"
#include "runner/audio/audio_main.h"
#include "runner/audio/audio_records.h"
#include "runner/audio/kkopenal.h"
#include "runner/audio/kkopenal_records.h"
#include "runner/core/foundation/ibuffer.h"
#include "runner/data/audio_services.h"
#include "runner/data/link_record.h"
#include "runner/io/buffer.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/rooms/frame_stages.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/whole_runner_test.h"
#include "tests/world/rooms/room_game_fixture.h"
#include "tools/datafile/sound_chunk.h"

namespace {

using namespace room_game;
using test_support::CallRow;

RValue R(double x) {
  RValue v;
  RValue_SetReal(&v, x);
  return v;
}
RValue S(const char* text) {
  RValue v;
  RValue_InitString(&v, text);
  return v;
}
// The number a row gives, -999 for undefined.
double N(const char* name, std::initializer_list<RValue> values = {}) {
  // CallRow calls the builtin by name through the running runner's table; the result is read and
  // then freed so that no string or other payload is left behind.
  RValue result = CallRow(name, values);
  // Any result kind other than a number (undefined, a string) becomes -999, which is the value the
  // tests compare against kUndefined.
  const double x = RValue_Kind(&result) == KIND_NUMBER ? result.real : -999.0;
  RValue_Free(&result);
  return x;
}

// Fake platform audio: there is no output stream and one capture device, "mic". OpenCapture keeps
// the delivery callback and its user pointer so FirstFrame can push samples as if the device had
// recorded them.
class OneMicrophone final : public PlatAudioSystem {
 public:
  class Stream final : public PlatAudioStream {
   public:
    PlatAudioFormat Format() const override { return {16000, 1, 16, false}; }
    void Resume() override {}
    void Pause() override {}
  };
  PlatAudioStream* OpenOutput(const PlatAudioFormat&, PlatAudioFill, void*) override {
    return nullptr;
  }
  int32_t CaptureDeviceCount() override { return 1; }
  const char* CaptureDeviceName(int32_t) override { return "mic"; }
  PlatAudioStream* OpenCapture(const char*, const PlatAudioFormat&, PlatAudioTake fn,
                               void* to) override {
    // Each open overwrites the stored pair, so the stream opened last receives the pushed samples.
    take = fn;
    user = to;
    return new Stream();
  }
  PlatAudioTake take = nullptr;
  void* user = nullptr;
} g_mic;

// Results gathered across both frames and read by the tests after Run returns; SetUp resets it
// because the global outlives each test.
struct Seen {
  int32_t frames = 0;
  std::vector<std::pair<std::string, double>> rows;  // name, result
  std::string delete_error, resize_error;
  // The -1 default stays only if frame 2 finds no voice; a found voice with no current context or
  // source gives 0 instead.
  float moved_source_x = -1;
  double pending_after_free = -1;
  // -2 starts apart from the expected -1, so a second stop that never ran cannot pass.
  double recorder_after_stop = -2;
} g_seen;

// Records the name with its numeric result in call order, so Row can find a name's first, second
// or later call.
void Keep(const char* name, std::initializer_list<RValue> values = {}) {
  g_seen.rows.emplace_back(name, N(name, values));
}

// Ids taken in frame 1 and used again in frame 2; -1 until set.
double g_emitter = -1, g_voice = -1, g_buffer = -1, g_sound = -1, g_queue = -1;

void FirstFrame() {
  Keep("audio_emitter_create");
  g_emitter = g_seen.rows.back().second;
  const double e = g_emitter;
  Keep("audio_emitter_exists", {R(e)});
  Keep("audio_emitter_position", {R(e), R(1), R(2), R(3)});
  Keep("audio_emitter_velocity", {R(e), R(4), R(5), R(6)});
  Keep("audio_emitter_get_x", {R(e)});
  Keep("audio_emitter_get_y", {R(e)});
  Keep("audio_emitter_get_z", {R(e)});
  Keep("audio_emitter_get_vx", {R(e)});
  Keep("audio_emitter_get_vy", {R(e)});
  Keep("audio_emitter_get_vz", {R(e)});
  Keep("audio_emitter_gain", {R(e), R(0.5)});
  Keep("audio_emitter_get_gain", {R(e)});
  Keep("audio_emitter_pitch", {R(e), R(2)});
  Keep("audio_emitter_get_pitch", {R(e)});
  Keep("audio_emitter_falloff", {R(e), R(10), R(1000), R(1)});
  Keep("audio_emitter_set_listener_mask", {R(e), R(3)});
  Keep("audio_emitter_get_listener_mask", {R(e)});
  Keep("audio_play_sound_at", {R(0), R(1), R(2), R(3), R(10), R(100), R(1), R(0), R(1)});
  // g_voice is this row's result, and frame 2 looks up the source of that voice.
  Keep("audio_play_sound_on", {R(e), R(0), R(1), R(1)});
  g_voice = g_seen.rows.back().second;
  // The emitter moves to x = 70 after its voice has started; the tick before frame 2 must carry
  // this to the voice's source, which the test expects at 70.
  Keep("audio_emitter_position", {R(e), R(70), R(0), R(0)});
  Keep("audio_listener_position", {R(1), R(2), R(3)});
  Keep("audio_listener_set_position", {R(0), R(1), R(2), R(3)});
  Keep("audio_listener_velocity", {R(0), R(0), R(0)});
  Keep("audio_listener_set_velocity", {R(0), R(0), R(0), R(0)});
  Keep("audio_listener_orientation", {R(0), R(0), R(-1), R(0), R(1), R(0)});
  Keep("audio_listener_set_orientation", {R(0), R(0), R(0), R(-1), R(0), R(1), R(0)});
  Keep("audio_listener_get_data", {R(1)});
  Keep("audio_get_listener_info", {R(1)});
  Keep("audio_get_listener_count");
  Keep("audio_set_listener_mask", {R(5)});
  Keep("audio_get_listener_mask");
  Keep("audio_master_gain", {R(0.75)});
  Keep("audio_get_master_gain", {R(0)});
  Keep("audio_set_master_gain", {R(0), R(1)});
  Keep("audio_falloff_set_model", {R(2)});

  g_buffer = N("buffer_create", {R(4000), R(1), R(1)});
  // Sets the used size by hand so that all 4000 bytes count as written when the buffer sound reads
  // them.
  Buffer_Get(int32_t(g_buffer))->used_size = 4000;
  Keep("audio_create_buffer_sound", {R(g_buffer), R(4), R(500), R(0), R(0), R(0)});
  g_sound = g_seen.rows.back().second;
  // Without audio nothing holds the buffer: it would go.
  if (!g_NoAudio) {
    // RaisedMessage captures the error that the delete raises while the buffer sound still holds
    // the buffer; the test expects "in use by 1 others".
    g_seen.delete_error =
        test_support::RaisedMessage([] { N("buffer_delete", {R(g_buffer)}); });
    N("buffer_resize", {R(g_buffer), R(10)});
    // An empty text means the resize to 10 was refused and the size stayed 4000.
    g_seen.resize_error = Buffer_Get(int32_t(g_buffer))->size == 4000 ? "" : "resized";
  }
  Keep("audio_free_buffer_sound", {R(g_sound)});
  // Read after the free; the test expects 0, so freeing the buffer sound released its hold.
  g_seen.pending_after_free = Buffer_Get(int32_t(g_buffer))->pending_count;
  Keep("audio_create_play_queue", {R(4), R(16000), R(0)});
  g_queue = g_seen.rows.back().second;
  // The queue reads the same buffer, which is still alive because its delete was refused.
  Keep("audio_queue_sound", {R(g_queue), R(g_buffer), R(0), R(0)});
  Keep("audio_free_play_queue", {R(g_queue)});

  Keep("audio_get_recorder_count");
  Keep("audio_get_recorder_info", {R(0)});
  Keep("audio_start_recording", {R(0)});
  // 2000 samples of 16 bits are the 4000 bytes passed to the callback below.
  const std::vector<int16_t> samples(2000, 100);
  // If no capture stream was opened, as under -noaudio, take stays null and nothing is pushed.
  if (g_mic.take != nullptr) {
    g_mic.take(g_mic.user, reinterpret_cast<const uint8_t*>(samples.data()), 4000);
  }

  Keep("audio_create_stream", {S("missing.ogg")});
  // No stream was created with this id; the test expects -1.
  Keep("audio_destroy_stream", {R(300000)});
  Keep("audio_create_sync_group", {R(0.5)});
  Keep("audio_play_in_sync_group", {R(0), R(0)});
  Keep("audio_start_sync_group", {R(0)});
  Keep("audio_pause_sync_group", {R(0)});
  Keep("audio_resume_sync_group", {R(0)});
  Keep("audio_stop_sync_group", {R(0)});
  Keep("audio_sync_group_is_playing", {R(0)});
  // Group 9 was never created; the test expects -1.
  Keep("audio_sync_group_get_track_pos", {R(9)});
  Keep("audio_sync_group_debug", {R(-1)});
  Keep("audio_destroy_sync_group", {R(0)});
  // The frame's overlay pass draws the table of sources with its font.
  N("audio_debug", {R(1)});
}

void OnBeginStep(CInstance* self) {
  // Only the first logger acts, so frames counts one step per frame even with several instances.
  if (self->id != kFirstLogger) return;
  ++g_seen.frames;
  if (g_seen.frames == 1) {
    FirstFrame();
  } else if (g_seen.frames == 2) {
    // The tick between the frames moved the voice to the emitter.
    if (const AudioVoice* v = Audio_FindVoiceById(int32_t(g_voice))) {
      float x = 0;
      // The voice's source is read through the current context's source table; x stays 0 when
      // there is no context or no such source.
      int32_t source = Voice_Source(v);
      KKOpenALContext* context = alcGetCurrentContext();
      if (context != nullptr) {
        if (const KKOpenALSource* s = KKOpenAL_FindSource(context, source)) x = s->position[0];
      }
      g_seen.moved_source_x = x;
    }
    Keep("audio_stop_recording", {R(0)});
    // A second stop of the same recorder is not kept as a row; both tests expect -1 for it.
    g_seen.recorder_after_stop = N("audio_stop_recording", {R(0)});
    Keep("audio_emitter_free", {R(g_emitter)});
    // The second call of this name, read with nth = 1; after the free the test expects 0.
    Keep("audio_emitter_exists", {R(g_emitter)});
    // Ending here makes frames exactly 2, which both tests assert.
    Command_GameEnd();
  }
}

std::vector<uint8_t> Game() {
  return Image(Rooms(), {kFirst, kSecond}, [](datafile::DataFileWriter& w) {
    datafile::Options options;
    options.audio = true;
    w.Optn(options);
    datafile::SoundRecord s;
    s.name = "snd_tone";
    // The game's only sound, index 0, which the play rows use: 96000 bytes all set to 0x10.
    std::vector<uint8_t> samples(2 * 48000, 0x10);
    s.audio = datafile::WavImage(1, 16, 48000, samples);
    datafile::WriteSounds(w, {s});
  });
}

class RunnerAudioTest : public test_support::WholeRunnerTest {
 protected:
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_seen = Seen{};
    g_mic.take = nullptr;
    g_calls.clear();
    // Hooks and calls are globals shared with other fixtures, so they are cleared before this
    // test's begin-step hook is set.
    for (auto& hook : g_hooks) hook = nullptr;
    g_hooks[kBeginStep] = OnBeginStep;
    static constexpr FrameStageRow kSteps[] = {
        {FRAME_STAGE_BEGIN_STEP, [] { Event_PerformAll(EVENT_STEP, 1); }}};
    FrameStages_Register(kSteps);
    LinkRecord_SetLinkFunction(Link);
  }
  void TearDown() override {
    // The fake is detached before the base teardown, so nothing keeps the global pointer past the
    // test.
    ALC_SetAudioSystem(nullptr);
    WholeRunnerTest::TearDown();
  }
  // Installed once services exist and before the game loads, so the recorder rows see one capture
  // device.
  void OnServicesInstalled() override { ALC_SetAudioSystem(&g_mic); }

  // Returns the result of the nth call (counting from 0) of a name. For example,
  // Row("audio_emitter_exists", 1) skips the first match (1) and returns the second (0); -12345
  // marks a name that was never called.
  double Row(const std::string& name, int32_t nth = 0) const {
    for (const auto& [row, result] : g_seen.rows) {
      if (row == name && nth-- == 0) return result;
    }
    return -12345;
  }
};

}  // namespace

TEST_F(RunnerAudioTest, TheRowsReachTheAudioOfTheStartedRunner) {
  ASSERT_EQ(Run(WriteGameFile("audio.win", Game())), 0);
  ASSERT_EQ(g_seen.frames, 2);
  constexpr double kUndefined = -999.0;
  struct Expect {
    const char* name;
    double result;
    int32_t nth = 0;
  };
  // Names that repeat carry nth; without it the first call is checked.
  const Expect rows[] = {
      {"audio_emitter_create", 0},          {"audio_emitter_exists", 1},
      {"audio_emitter_position", kUndefined}, {"audio_emitter_get_x", 1},
      {"audio_emitter_get_z", 3},           {"audio_emitter_get_vy", 5},
      {"audio_emitter_get_gain", 0.5},      {"audio_emitter_get_pitch", 2},
      {"audio_emitter_get_listener_mask", 3}, {"audio_play_sound_at", 400001},
      {"audio_play_sound_on", 400002},      {"audio_listener_get_data", -1},
      {"audio_get_listener_info", -1},      {"audio_get_listener_count", 1},
      {"audio_get_listener_mask", 5},       {"audio_get_master_gain", 0.75},
      {"audio_create_buffer_sound", 100000}, {"audio_free_buffer_sound", 1},
      {"audio_create_play_queue", 200000},  {"audio_queue_sound", 400003},
      {"audio_free_play_queue", 1},         {"audio_get_recorder_count", 1},
      {"audio_start_recording", 0},         {"audio_create_stream", -1},
      {"audio_destroy_stream", -1},         {"audio_create_sync_group", 0},
      {"audio_play_in_sync_group", -1},     {"audio_start_sync_group", 0},
      {"audio_sync_group_is_playing", 0},   {"audio_sync_group_get_track_pos", -1},
      {"audio_sync_group_debug", 0},        {"audio_destroy_sync_group", 0},
      {"audio_stop_recording", 0},          {"audio_emitter_free", kUndefined},
      {"audio_emitter_exists", 0, 1},
  };
  for (const Expect& e : rows) EXPECT_EQ(Row(e.name, e.nth), e.result) << e.name;
  // Only a non-negative value is required of the recorder info.
  EXPECT_GE(Row("audio_get_recorder_info"), 0);
  EXPECT_EQ(g_seen.moved_source_x, 70.0f);
  EXPECT_EQ(g_seen.delete_error, "Cannot delete buffer, it's in use by 1 others");
  EXPECT_EQ(g_seen.resize_error, "");
  EXPECT_EQ(g_seen.pending_after_free, 0);
  EXPECT_EQ(g_seen.recorder_after_stop, -1);
  // Every row of the family was called.
  std::set<std::string> names;
  for (const auto& row : g_seen.rows) names.insert(row.first);
  // Only names passed to Keep count, so buffer_create, buffer_delete, buffer_resize and
  // audio_debug are not among the 56.
  EXPECT_EQ(names.size(), 56u);
}

TEST_F(RunnerAudioTest, NoAudioLeavesTheRowsUndefinedButStopRecording) {
  // "-noaudio" leaves the fake uninstalled, so the buffer checks and the sample push in FirstFrame
  // are skipped.
  ASSERT_EQ(Run({"hexbees", "-game", WriteGameFile("audio.win", Game()), "-output", out,
                 "-noaudio"}),
            0);
  ASSERT_EQ(g_seen.frames, 2);
  // Every kept row must give undefined (-999), except audio_stop_recording, which gives -1.
  for (const auto& [row, result] : g_seen.rows) {
    if (row == "audio_stop_recording") {
      EXPECT_EQ(result, -1) << row;
    } else {
      EXPECT_EQ(result, -999.0) << row;
    }
  }
}
