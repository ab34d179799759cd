/*
 * Drives the audio built-in family through CallRow, on top of the group fixture, with the family
 * registered fresh for each test. The kRows table mirrors registration order and argument counts.
 * Call turns a row into a call with that many numeric arguments. The tests cover registration,
 * every row with audio switched off, the deprecated music rows, the group rows and the system
 * status event.
 */
#include "runner/audio/builtins_audio.h"

#include "runner/data/audio_services.h"
#include "tests/audio/audio_group_test_support.h"
#include "tests/support/builtin_call.h"

namespace {

using audio_test::DeliverEvents;
using test_support::CallRow;
using test_support::Real;
using test_support::RecordingConsole;
using test_support::TextOf;

// One registered built-in. Call passes exactly count values, so a wrong count here would call the
// row with the wrong number of arguments.
struct Row {
  const char* name;
  int32_t count;  // registered, and the values a call passes
};

// Every row of the family, in registration order.
constexpr Row kRows[] = {
    {"audio_play_sound", 3},
    {"audio_stop_sound", 1},
    {"audio_pause_sound", 1},
    {"audio_resume_sound", 1},
    {"audio_pause_all", 0},
    {"audio_resume_all", 0},
    {"audio_stop_all", 0},
    {"audio_is_playing", 1},
    {"audio_is_paused", 1},
    {"audio_exists", 1},
    {"audio_sound_is_playable", 1},
    {"audio_get_type", 1},
    {"audio_get_name", 1},
    {"audio_sound_gain", 3},
    {"audio_sound_get_gain", 1},
    {"audio_sound_pitch", 2},
    {"audio_sound_get_pitch", 1},
    {"audio_sound_length", 1},
    {"audio_sound_set_track_position", 2},
    {"audio_sound_get_track_position", 1},
    {"audio_sound_get_listener_mask", 1},
    {"audio_sound_set_listener_mask", 2},
    {"audio_channel_num", 1},
    {"audio_system", 0},
    {"audio_system_is_available", 0},
    {"audio_debug", 1},
    {"audio_group_load", 1},
    {"audio_group_unload", 1},
    {"audio_group_is_loaded", 1},
    {"audio_group_load_progress", 1},
    {"audio_group_name", 1},
    {"audio_group_stop_all", 1},
    {"audio_group_set_gain", 3},
    {"audio_play_music", 2},
    {"audio_stop_music", 0},
    {"audio_pause_music", 0},
    {"audio_resume_music", 0},
    {"audio_music_gain", 2},
    {"audio_music_is_playing", 0},
    {"MCI_command", 1},
    {"audio_emitter_create", 0},
    {"audio_emitter_free", 1},
    {"audio_emitter_exists", 1},
    {"audio_emitter_position", 4},
    {"audio_emitter_velocity", 4},
    {"audio_emitter_get_x", 1},
    {"audio_emitter_get_y", 1},
    {"audio_emitter_get_z", 1},
    {"audio_emitter_get_vx", 1},
    {"audio_emitter_get_vy", 1},
    {"audio_emitter_get_vz", 1},
    {"audio_emitter_gain", 2},
    {"audio_emitter_get_gain", 1},
    {"audio_emitter_pitch", 2},
    {"audio_emitter_get_pitch", 1},
    {"audio_emitter_falloff", 4},
    {"audio_emitter_set_listener_mask", 2},
    {"audio_emitter_get_listener_mask", 1},
    {"audio_play_sound_at", 9},
    {"audio_play_sound_on", 4},
    {"audio_listener_position", 3},
    {"audio_listener_set_position", 4},
    {"audio_listener_velocity", 3},
    {"audio_listener_set_velocity", 4},
    {"audio_listener_orientation", 6},
    {"audio_listener_set_orientation", 7},
    {"audio_listener_get_data", 1},
    {"audio_get_listener_info", 1},
    {"audio_get_listener_count", 0},
    {"audio_get_listener_mask", 0},
    {"audio_set_listener_mask", 1},
    {"audio_master_gain", 1},
    {"audio_set_master_gain", 2},
    {"audio_get_master_gain", 1},
    {"audio_falloff_set_model", 1},
    {"audio_create_buffer_sound", 6},
    {"audio_free_buffer_sound", 1},
    {"audio_create_play_queue", 3},
    {"audio_free_play_queue", 1},
    {"audio_queue_sound", 4},
    {"audio_start_recording", 1},
    {"audio_stop_recording", 1},
    {"audio_get_recorder_count", 0},
    {"audio_get_recorder_info", 1},
    {"audio_create_stream", 1},
    {"audio_destroy_stream", 1},
    {"audio_create_sync_group", 1},
    {"audio_destroy_sync_group", 1},
    {"audio_play_in_sync_group", 2},
    {"audio_start_sync_group", 1},
    {"audio_stop_sync_group", 1},
    {"audio_pause_sync_group", 1},
    {"audio_resume_sync_group", 1},
    {"audio_sync_group_get_track_pos", 1},
    {"audio_sync_group_is_playing", 1},
    {"audio_sync_group_debug", 1},
};

// Builds a call for one row. MCI_command and audio_create_stream get the single string "x" instead
// of numbers, and every other row gets count copies of Real(1).
RValue Call(const Row& row) {
  const std::string name = row.name;
  if (name == "MCI_command" || name == "audio_create_stream") {
    return CallRow(row.name, {test_support::String("x")});
  }
  auto r = [] { return Real(1); };
  // Counts 0 to 4, 6 and 7 have their own cases. Anything else takes the default of nine values,
  // which covers audio_play_sound_at; a count of 5 or 8 would also get nine.
  switch (row.count) {
    case 0: return CallRow(row.name);
    case 1: return CallRow(row.name, {r()});
    case 2: return CallRow(row.name, {r(), r()});
    case 3: return CallRow(row.name, {r(), r(), r()});
    case 4: return CallRow(row.name, {r(), r(), r(), r()});
    case 6: return CallRow(row.name, {r(), r(), r(), r(), r(), r()});
    case 7: return CallRow(row.name, {r(), r(), r(), r(), r(), r(), r()});
    default: return CallRow(row.name, {r(), r(), r(), r(), r(), r(), r(), r(), r()});
  }
}

// The family is registered after the group fixture is set up and freed before it is torn down, so
// the registry holds this family alone when the first test compares it with kRows.
class BuiltinsAudioTest : public audio_test::GroupTest {
 protected:
  void SetUp() override {
    GroupTest::SetUp();
    Audio_Register();
  }
  void TearDown() override {
    Code_Function_Free();
    GroupTest::TearDown();
  }
};

// Registration must match kRows one to one in count, order and argument count, so a new row has to
// go into both tables at the same position.
TEST_F(BuiltinsAudioTest, RowsAreRegisteredWithTheirCounts) {
  ASSERT_EQ(g_BuiltinFunctionCount, int32_t(std::size(kRows)));
  for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i) {
    EXPECT_STREQ(g_BuiltinFunctions[i].name, kRows[i].name);
    EXPECT_EQ(g_BuiltinFunctions[i].argument_count, kRows[i].count) << kRows[i].name;
  }
}

// Under "-noaudio" each row does nothing and leaves its result undefined,
// but for the four of these that never test the switch.
TEST_F(BuiltinsAudioTest, NoAudioLeavesEveryResultUndefinedButTheExceptions) {
  // The game is loaded first so that AudioGroups_Get(1) has a group to inspect once the loop is
  // done.
  LoadGame();
  g_NoAudio = true;
  // Only audio_stop_recording is expected to write to the console. Its line is cleared as soon as
  // it is checked, so the final check proves nothing else wrote.
  RecordingConsole console(OutputConsole);
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    RValue result = Call(row);
    const std::string name = row.name;
    // Only the kind is checked here, not the value.
    if (name == "audio_sound_is_playable") {
      ASSERT_EQ(RValue_Kind(&result), KIND_NUMBER);
    } else if (name == "audio_system_is_available") {
      ASSERT_EQ(RValue_Kind(&result), KIND_NUMBER);
      EXPECT_EQ(result.real, 1.0);
    } else if (name == "MCI_command") {
      EXPECT_EQ(TextOf(result), "");
    } else if (name == "audio_stop_recording") {
      ASSERT_EQ(RValue_Kind(&result), KIND_NUMBER);
      EXPECT_EQ(result.real, -1.0);
      EXPECT_EQ(console.text, "audio_stop_recording : recorder 1 is not currently recording\n");
      console.text.clear();
    } else {
      EXPECT_EQ(RValue_Kind(&result), KIND_UNDEFINED);
    }
    RValue_Free(&result);
  }
  EXPECT_EQ(console.text, "");
  // The loop called audio_group_load(1), yet group 1 stays unloaded, so the off switch also stops
  // group loading.
  EXPECT_FALSE(AudioGroup_IsLoaded(1));
  EXPECT_EQ(AudioGroups_Get(1)->state, AUDIO_GROUP_UNLOADED);
}

// Each of the six music rows writes "<name> :: deprecated function" on its call. Only
// audio_music_is_playing returns 0; the other five return undefined.
TEST_F(BuiltinsAudioTest, DeprecatedRowsWriteTheirLine) {
  struct Case {
    const char* name;
    int32_t count;
    bool zero;  // 0, else undefined
  };
  const Case cases[] = {
      {"audio_play_music", 2, false},   {"audio_stop_music", 0, false},
      {"audio_pause_music", 0, false},  {"audio_resume_music", 0, false},
      {"audio_music_gain", 2, false},   {"audio_music_is_playing", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingConsole console(OutputConsole);
    // Call takes a Row, so each case is narrowed to its name and count here.
    RValue result = Call({c.name, c.count});
    EXPECT_EQ(console.text, std::string(c.name) + " :: deprecated function\n");
    if (c.zero) {
      ASSERT_EQ(RValue_Kind(&result), KIND_NUMBER);
      EXPECT_EQ(result.real, 0.0);
    } else {
      EXPECT_EQ(RValue_Kind(&result), KIND_UNDEFINED);
    }
  }
}

TEST_F(BuiltinsAudioTest, GroupRowsReachTheGroups) {
  LoadGame();
  // The thread starter is replaced by a lambda that starts nothing and returns false. Group 1's
  // load then completes only when the test calls AudioGroup_Update by hand.
  AudioGroups_SetThreadStart(
      [](ThreadObject*, int (*)(ThreadObject*), void*, const char*, int) { return false; });
  // Group 0 answers its load with 0 and is loaded at once with progress 100. Group 1 answers 1 and
  // reads as loaded only after the update.
  EXPECT_EQ(test_support::CallReal("audio_group_load", {Real(0)}), 0.0);
  EXPECT_EQ(test_support::CallReal("audio_group_is_loaded", {Real(0)}), 1.0);
  EXPECT_EQ(test_support::CallReal("audio_group_load_progress", {Real(0)}), 100.0);
  EXPECT_EQ(test_support::CallReal("audio_group_load", {Real(1)}), 1.0);
  AudioGroup_Update();
  EXPECT_EQ(test_support::CallReal("audio_group_is_loaded", {Real(1)}), 1.0);
  EXPECT_EQ(test_support::CallReal("audio_group_load_progress", {Real(1)}), 100.0);
  RValue name = CallRow("audio_group_name", {Real(1)});
  EXPECT_EQ(TextOf(name), "music");
  RValue_Free(&name);
  // An unknown group index (7) gives undefined, which TextOf renders as "<undefined>".
  RValue missing = CallRow("audio_group_name", {Real(7)});
  EXPECT_EQ(TextOf(missing), "<undefined>");
  RValue_Free(&missing);
  EXPECT_EQ(test_support::CallReal("audio_group_unload", {Real(1)}), 1.0);
  EXPECT_EQ(test_support::CallReal("audio_debug", {Real(1)}), 0.0);
}

// With audio on and with audio off, one post delivers a single event whose text is "available"
// both times, so the switch does not change the report.
TEST_F(BuiltinsAudioTest, TheSystemStatusEventIsPostedOnce) {
  for (bool no_audio : {false, true}) {
    g_NoAudio = no_audio;
    Audio_PostSystemStatusEvent();
    const auto events = DeliverEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].number, 75);
    EXPECT_EQ(events[0].type, "audio_system_status");
    EXPECT_EQ(events[0].text, "available");
  }
}

}  // namespace
