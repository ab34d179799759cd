// The whole runner playing a writer-built room with a sequence element: the
// instance its instance track makes follows the position keys; its audio
// key starts at the key's offset and restarts from the far end played
// backwards; message events reach the instances' broadcast events with
// their async_load maps; a moment calls its function with the sequence
// instance as self; play-once finishes and releases the instance; and the
// sequence element builtins reach it through the registration table.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "runner/app/builtin_registration.h"
#include "runner/base/console.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/compiled_link.h"
#include "runner/data/link_record.h"
#include "runner/ds/ds_entry.h"
#include "runner/io/async_event.h"
#include "runner/sequences/tracks/sequence.h"
#include "runner/sequences/tracks/sequence_audio.h"
#include "runner/sequences/tracks/sequence_manager.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/rooms/layer.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/small_game.h"
#include "tests/support/whole_runner_test.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/sequence_chunk.h"
#include "tools/datafile/sprite_chunk.h"

namespace {

using namespace test_support;

// One call to the play_sound hook. frame is the Step count plus one, because the audio update runs
// before that frame's Step. offset stays -1 unless set_track_position follows the play.
struct Played {
  int32_t frame;
  int32_t sound;
  float offset = -1;
};

// Everything the first test's hooks record across the run. SetUp resets it, and the test reads it
// only after Run returns.
struct Seen {
  int32_t frame = 0;
  int32_t element = -1;
  std::vector<float> actor_x;  // by frame, from frame 1
  float actor_y = -1;
  bool in_sequence_while_playing = false;
  // Defaults to true so that EXPECT_FALSE fails if frame 70 is never reached and the flag is never
  // read.
  bool in_sequence_after = true;
  bool instance_alive_after = false;
  int32_t actors_created = 0;
  std::vector<Played> played;
  std::vector<int32_t> stopped_at;
  std::vector<std::string> messages;
  std::vector<int32_t> message_frames;
  std::vector<int32_t> moment_frames;
  bool moment_self_is_instance = false;
  // The -9 sentinel makes the check for 1.0 fail if frame 70 never runs.
  double finished = -9;
  std::vector<double> builtin_results;
  std::string invalid_line;
};
Seen g_seen;
// The last obj_actor instance that ActorCount found. OnStep reads it on frames 1 to 12 and at
// frame 70.
CInstance* g_actor = nullptr;

// Walks the room's active list and counts active instances of object index 1, which is obj_actor,
// the second object written. As a side effect, g_actor is left pointing at the last one found.
int32_t ActorCount() {
  int32_t n = 0;
  for (CInstance* i = g_CurrentRoom->active.head; i != nullptr; i = i->room_next) {
    if (i->object_index == 1 && i->IsActive()) {
      ++n;
      g_actor = i;
    }
  }
  return n;
}

// Bound to obj_watch's Step and run once a frame. It counts frames, finds the sequence element's
// id on frame 1, samples the actor while it exists, and drives the element builtins at fixed
// frames until it ends the game at frame 70.
RValue& OnStep(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  const int32_t frame = ++g_seen.frame;
  if (frame == 1) {
    for (CLayer* l = g_CurrentRoom->layers.head; l != nullptr; l = l->next) {
      for (CLayerElement* e = l->elements.head; e != nullptr; e = e->next) {
        if (e->kind == LAYER_ELEMENT_SEQUENCE) g_seen.element = e->id;
      }
    }
  }
  const double id = g_seen.element;
  // With exactly one actor, g_actor is that actor. Sampling stops after frame 12, so actor_x holds
  // at most 12 entries, the first from frame 1.
  if (ActorCount() == 1 && frame <= 12) {
    g_seen.actor_x.push_back(g_actor->x);
    g_seen.actor_y = g_actor->y;
    g_seen.in_sequence_while_playing = (g_actor->instance_flags & INSTANCE_FLAG_IN_SEQUENCE) != 0;
  }
  if (frame == 12) {
    // Backwards from 12: the audio key restarts from its far end.
    CallReal("layer_sequence_headdir", {R(id), R(-1)});
  }
  // At frame 14 the head turns forwards again and jumps to 18. The next update advances it one
  // frame, so frame 15 reads 19.
  if (frame == 14) {
    CallReal("layer_sequence_headdir", {R(id), R(1)});
    CallReal("layer_sequence_headpos", {R(id), R(18)});
  }
  if (frame == 15) {
    // The expected values are 19, 1, 60, 0 and 100 for the live element. An unknown id gives 1 for
    // headdir and -1 for speedscale. The exists check by layer name gives 1.
    g_seen.builtin_results = {
        CallReal("layer_sequence_get_headpos", {R(id)}),
        CallReal("layer_sequence_get_headdir", {R(id)}),
        CallReal("layer_sequence_get_length", {R(id)}),
        CallReal("layer_sequence_is_paused", {R(id)}),
        CallReal("layer_sequence_get_x", {R(id)}),
        CallReal("layer_sequence_get_headdir", {R(99999)}),
        CallReal("layer_sequence_get_speedscale", {R(99999)}),
        CallReal("layer_sequence_exists", {S("Sequences"), R(id)}),
    };
    RValue exists = CallRow("sequence_instance_exists", {R(0)});
    // Only a bool result is pushed as its value. Any other kind pushes -9, so a wrong result type
    // fails the comparison.
    g_seen.builtin_results.push_back(RValue_Kind(&exists) == KIND_BOOL ? exists.real : -9);
    RValue_Free(&exists);
  }
  // The sequence lasts 60 frames at one frame per game frame and plays once. By frame 70 it has
  // finished, so the actor's sequence flag and liveness are read here before the game ends.
  if (frame == 70) {
    g_seen.finished = CallReal("layer_sequence_is_finished", {R(id)});
    g_seen.in_sequence_after = (g_actor->instance_flags & INSTANCE_FLAG_IN_SEQUENCE) != 0;
    g_seen.instance_alive_after = g_actor->IsActive();
    Command_GameEnd();
  }
  return result;
}

// Counts obj_actor creations. The test expects exactly one across all 60 frames of the instance
// key.
RValue& OnActorCreate(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  ++g_seen.actors_created;
  return result;
}

// obj_actor's Other 76 event. It reads the "message" entry from the async_load map that each
// broadcast carries.
RValue& OnBroadcast(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  RValue message = CallRow("ds_map_find_value", {R(g_AsyncLoad), S("message")});
  g_seen.messages.push_back(test_support::TextOf(message));
  g_seen.message_frames.push_back(g_seen.frame + 1);  // before the frame's Step
  RValue_Free(&message);
  return result;
}

// Registered as test_moment, the function the moment key at frame 25 names. The recorded frame is
// the Step count so far, because the moment fires in the update before the Step increments it.
void Moment(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
  g_seen.moment_frames.push_back(g_seen.frame);
  g_seen.moment_self_is_instance =
      self != nullptr && reinterpret_cast<KKObjectBase*>(self)->object_kind == 9;
  RValue_SetReal(&result, 0);
}

// Runs when the runner registers the "Vael.." builtin group, which makes test_moment a name the
// moment key can call.
void RegisterMoment() { Code_Function_Register("test_moment", Moment, 0, true); }

// Names the link step resolves to this file's handlers: obj_watch's Step, obj_actor's Create, and
// obj_actor's Other 76.
const std::array<CompiledCodeRow, 3> kRows = {
    CompiledCodeRow{"vsl_Object_obj_watch_Step_0", OnStep, nullptr},
    CompiledCodeRow{"vsl_Object_obj_actor_Create_0", OnActorCreate, nullptr},
    CompiledCodeRow{"vsl_Object_obj_actor_Other_76", OnBroadcast, nullptr}};

// Channel items are 32-bit words, so a float key value is stored as its bit pattern. memcpy copies
// the bits without breaking strict-aliasing rules.
datafile::ChannelItem FloatWord(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof(bits));
  return datafile::ChannelItem(bits);
}

class RunnerSequencePlaybackTest : public test_support::WholeRunnerTest {
 protected:
  // The globals outlive each test, so they are reset before Run. The link function and builtin
  // registrar are installed before the runner starts.
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_seen = Seen{};
    g_actor = nullptr;
    RegisterStepStages();
    LinkRecord_SetLinkFunction(test_support::LinkRows<kRows>);
    BuiltinGroup_SetRegistrar("Vael..", RegisterMoment);
  }
  // Clears the registrar and the audio hooks installed in OnServicesInstalled, so the next test
  // starts without them.
  void TearDown() override {
    BuiltinGroup_SetRegistrar("Vael..", nullptr);
    SequenceAudio_Reset();
    WholeRunnerTest::TearDown();
  }
  void OnServicesInstalled() override {
    // The game has no audio: the keys get emitters of the test's.
    g_SequenceAudio.create_emitter = [] { return 7; };
    g_SequenceAudio.set_emitter = [](int32_t, int32_t, float, float, float, float) {};
    g_SequenceAudio.free_emitter = [](int32_t) {};
    // The update runs before the frame's Step, which counts the frame.
    g_SequenceAudio.play_sound = [](int32_t, int32_t sound, bool, double) {
      g_seen.played.push_back({g_seen.frame + 1, sound});
      // Each play returns a distinct handle: 400001, then 400002, and so on.
      return 400000 + int32_t(g_seen.played.size());
    };
    g_SequenceAudio.set_track_position = [](int32_t, float seconds) {
      // Attaches the offset to the most recent play, which is the one this position belongs to.
      g_seen.played.back().offset = seconds;
    };
    // Records the plain Step count, not plus one, unlike play_sound.
    g_SequenceAudio.stop_sound = [](int32_t) { g_seen.stopped_at.push_back(g_seen.frame); };
  }

  // Builds a game with one sequence, a watcher object, an actor object, and one room. The room
  // places the watcher and puts the sequence on a "Sequences" asset layer.
  std::string WriteGame() {
    using namespace datafile;
    DataFileWriter w;
    w.Gen8(SmallHeader(64, 48));

    SequenceRecord s;
    s.name = "seq_play";
    s.length = 60;
    s.playback_speed = 60;  // one frame a game frame at 60 frames a second
    // The message key at frame 30 carries two texts. The test expects both broadcasts in the same
    // frame, in key order.
    KeyframeRecord message;
    message.frame = 30;
    message.channels = {{0, {Word(2), Text("hello"), Text("again")}}};
    s.message_keyframes = {message};
    KeyframeRecord moment;
    moment.frame = 25;
    moment.channels = {{0, {Word(0), Text("test_moment")}}};
    s.moment_keyframes = {moment};

    // x follows the head from 0 to 60; y stays 5.
    TrackRecord position;
    position.type_name = "GMRealTrack";
    position.name = "position";
    position.sub_type = 14;
    position.interpolation = 1;
    KeyframeRecord start, end;
    // Channel 0 is x and channel 1 is y. Between this key and the one at 60, x runs from 0 to 60
    // while y stays 5.
    start.channels = {{0, {FloatWord(0), Word(0), Word(-1)}}, {1, {FloatWord(5), Word(0), Word(-1)}}};
    end.frame = 60;
    end.channels = {{0, {FloatWord(60), Word(0), Word(-1)}}, {1, {FloatWord(5), Word(0), Word(-1)}}};
    position.keyframes = {start, end};
    TrackRecord actor;
    actor.type_name = "GMInstanceTrack";
    actor.name = "actor";
    actor.sub_tracks = {position};
    KeyframeRecord whole;
    whole.length = 60;
    // The instance key lasts the whole sequence and names object 1, the obj_actor index that
    // ActorCount counts.
    whole.channels = {{0, {Word(1)}}};
    actor.keyframes = {whole};
    TrackRecord audio;
    audio.type_name = "GMAudioTrack";
    audio.name = "audio";
    KeyframeRecord sound;
    // The sound plays from head 10 for 20 frames. Forwards it starts at offset 0 at frame 10.
    // Backwards it restarts from its far end.
    sound.frame = 10;
    sound.length = 20;
    sound.channels = {{0, {Word(0), Word(-1), Word(0)}}};
    audio.keyframes = {sound};
    s.tracks = {actor, audio};
    WriteSeqn(w, {s});

    Object watch = ObjectOf("obj_watch", {{EVENT_STEP, 0, 0}});
    Object actor_object = ObjectOf("obj_actor", {{EVENT_CREATE, 0, 1}, {EVENT_OTHER, 76, 2}});
    w.Objt({watch, actor_object});

    RoomRecord room = SmallRoom("rm_play", 64, 48, {Placed(100001)});
    room.layers.push_back(AssetLayer("Sequences", 2));
    // SequenceElement places sequence 0 with 100 as the element x that layer_sequence_get_x
    // reports and that offsets the actor's position.
    room.layers[1].sequences = {SequenceElement(0, 100)};
    w.Room({room});
    return WriteGameFile("sequence_playback.win", w.Finish());
  }
};

TEST_F(RunnerSequencePlaybackTest, ASequenceElementDrivesItsInstanceSoundsAndEvents) {
  ASSERT_EQ(Run(WriteGame()), 0);
  ASSERT_NE(g_seen.element, -1);
  // The instance track creates its instance once, not once per frame.
  EXPECT_EQ(g_seen.actors_created, 1);
  // The update runs before the Step: at frame n the head is n.
  ASSERT_GE(g_seen.actor_x.size(), 3u);
  // Element x 100 plus head position 1 at frame 1 gives 101. At index 2, frame 3 gives 103.
  EXPECT_FLOAT_EQ(g_seen.actor_x[0], 101.0f);
  EXPECT_FLOAT_EQ(g_seen.actor_x[2], 103.0f);
  EXPECT_FLOAT_EQ(g_seen.actor_y, 5.0f);
  EXPECT_TRUE(g_seen.in_sequence_while_playing);

  // Forwards from the key's start, then backwards from head 11: the far
  // end, (20 - 1 + 10 - 11) frames at 60 a second.
  ASSERT_GE(g_seen.played.size(), 2u);
  EXPECT_EQ(g_seen.played[0].frame, 10);
  EXPECT_FLOAT_EQ(g_seen.played[0].offset, 0.0f);
  // Direction turns to -1 at frame 12. At frame 13 the head is 11, inside the key, so the sound
  // restarts with its offset measured from the key's far end.
  EXPECT_EQ(g_seen.played[1].frame, 13);
  EXPECT_FLOAT_EQ(g_seen.played[1].offset, 18.0f / 60.0f);

  EXPECT_EQ(g_seen.messages, (std::vector<std::string>{"hello", "again"}));
  ASSERT_EQ(g_seen.message_frames.size(), 2u);
  EXPECT_EQ(g_seen.message_frames[0], g_seen.message_frames[1]);
  ASSERT_EQ(g_seen.moment_frames.size(), 1u);
  EXPECT_TRUE(g_seen.moment_self_is_instance);

  EXPECT_EQ(g_seen.builtin_results, (std::vector<double>{19, 1, 60, 0, 100, 1, -1, 1, 1}));
  EXPECT_EQ(g_seen.finished, 1.0);
  EXPECT_FALSE(g_seen.in_sequence_after);
  EXPECT_TRUE(g_seen.instance_alive_after);
}

// A looping sequence with its step-begin, clean-up and system-event
// members bound, and the element builtins' edges.
struct Loop {
  // The looping test's state, reset in SetUp and filled by OnLoopStep, the broadcast handler, and
  // the three bound members.
  int32_t frame = 0;
  int32_t element = -1;
  int32_t sprite_element = -1;
  int32_t begin_calls = 0;
  // Snapshots of begin_calls at frames 61 and 64. Equal values show that no begin-step call
  // happened while paused.
  int32_t begin_at_61 = -1;
  int32_t begin_at_64 = -1;
  int32_t cleanups = 0;
  int32_t async_calls = 0;
  std::vector<std::string> messages;
  std::vector<int32_t> message_frames;
  // head_paused_moved starts at -1 and head_before_move at -2, so they compare equal only if both
  // were written.
  float head_paused_moved = -1;
  float head_before_move = -2;
  // Starts at 1, so a 0 proves the changed flags were read after being cleared.
  uint32_t changed_after_move = 1;
  std::vector<double> edges;
  std::string console;
};
Loop g_loop;

// Bound through the sequence's event_functions by the name test_begin. Counts how often the
// step-begin member runs.
void Begin(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  ++g_loop.begin_calls;
  RValue_SetReal(&result, 0);
}
void CleanUp(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  ++g_loop.cleanups;
  RValue_SetReal(&result, 0);
}
void Async(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  ++g_loop.async_calls;
  RValue_SetReal(&result, 0);
}
// Registers the three names that event_functions binds. no_such_function, named by the moment key,
// is never registered, yet the run must still return 0.
void RegisterLoopRows() {
  Code_Function_Register("test_async", Async, 0, true);
  Code_Function_Register("test_begin", Begin, 0, true);
  Code_Function_Register("test_cleanup", CleanUp, 0, true);
}

// Looks the element up by the id found on frame 1 and downcasts it without checking the kind, so
// the id must belong to a sequence element.
CLayerSequenceElement* LoopElement() {
  CLayerElement* e = LayerManager_GetElementById(g_CurrentRoom, g_loop.element, nullptr);
  return static_cast<CLayerSequenceElement*>(e);
}

RValue& OnLoopStep(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  const int32_t frame = ++g_loop.frame;
  if (frame == 1) {
    for (CLayer* l = g_CurrentRoom->layers.head; l != nullptr; l = l->next) {
      for (CLayerElement* e = l->elements.head; e != nullptr; e = e->next) {
        if (e->kind == LAYER_ELEMENT_SEQUENCE) g_loop.element = e->id;
        if (e->kind == LAYER_ELEMENT_SPRITE) g_loop.sprite_element = e->id;
      }
    }
  }
  const double id = g_loop.element;
  // Fetched every frame. On frame 1 this runs after the scan has set g_loop.element.
  CSequenceInstance* instance = SequenceInstance_Get(LoopElement()->instance_index);
  // Posts a system event with a new map. The sequence's async member should see it, which the test
  // checks as async_calls of at least 1.
  if (frame == 5) Async_CreateEventWithMap(DsMap_Create(), 75);
  // The head started at 0.5 and wrapped at frame 60. Begin calls are snapshotted here before
  // pausing.
  if (frame == 61) {
    g_loop.begin_at_61 = g_loop.begin_calls;
    CallReal("layer_sequence_pause", {R(id)});
  }
  if (frame == 62) {
    g_loop.head_before_move = instance->headPosition;
    // Moves the paused element so the runner must re-evaluate it at the next update.
    CallReal("layer_sequence_x", {R(id), R(10)});
  }
  if (frame == 63) {
    g_loop.head_paused_moved = instance->headPosition;
    g_loop.changed_after_move = LoopElement()->changed;
  }
  if (frame == 64) g_loop.begin_at_64 = g_loop.begin_calls;
  // The edges should read: -5 clamps to 0, and the last head position to 0 as well. 1000 clamps to
  // 60. Direction 0 becomes 1 and -0.1 becomes -1. Playing a finished backwards sequence puts the
  // head at 59 and clears finished. Playing it finished forwards puts the head at 0.
  if (frame == 65) {
    std::vector<double>& e = g_loop.edges;
    CallReal("layer_sequence_headpos", {R(id), R(-5)});
    e.push_back(instance->headPosition);
    e.push_back(instance->lastHeadPosition);
    CallReal("layer_sequence_headpos", {R(id), R(1000)});
    e.push_back(instance->headPosition);
    CallReal("layer_sequence_headdir", {R(id), R(0)});
    e.push_back(instance->headDirection);
    CallReal("layer_sequence_headdir", {R(id), R(-0.1)});
    e.push_back(instance->headDirection);
    // Finished backwards, then forwards.
    instance->finished = true;
    CallReal("layer_sequence_play", {R(id)});
    e.push_back(instance->headPosition);
    e.push_back(instance->finished ? 1 : 0);
    instance->finished = true;
    CallReal("layer_sequence_headdir", {R(id), R(1)});
    CallReal("layer_sequence_play", {R(id)});
    e.push_back(instance->headPosition);
    // An unknown id reads 1 for headdir and -1 for speedscale.
    e.push_back(CallReal("layer_sequence_get_headdir", {R(12345)}));
    e.push_back(CallReal("layer_sequence_get_speedscale", {R(12345)}));
    {
      // Captures debug console output while in scope. The sprite element id is not a sequence
      // element, so layer_sequence_x logs an error instead of moving it.
      test_support::RecordingConsole console(DebugOutputConsole);
      CallReal("layer_sequence_x", {R(g_loop.sprite_element), R(3)});
      g_loop.console = console.text;
    }
    // In a room that is not running: an element without an instance.
    RValue none = CallRow("layer_set_target_room", {R(1)});
    RValue_Free(&none);
    const double other = CallReal("layer_sequence_create", {S("Other"), R(0), R(0), S("seq_loop")});
    e.push_back(other >= 0 ? 1 : 0);
    e.push_back(CallReal("layer_sequence_get_headpos", {R(other)}));
    none = CallRow("layer_reset_target_room", {});
    RValue_Free(&none);
    // Puts the head back inside the sequence before frame 66 sets up the backwards pass.
    CallReal("layer_sequence_headpos", {R(id), R(40)});
  }
  if (frame == 66) {
    // A negative speed scale of 5 plays backwards at five frames per game frame. From 36, the next
    // update at frame 67 passes 35 and then 33, firing m35 then m33.
    CallReal("layer_sequence_speedscale", {R(id), R(-5)});
    CallReal("layer_sequence_headpos", {R(id), R(36)});
  }
  if (frame == 68) {
    // Pauses before ending, so the clean-up member must run on removal while paused.
    CallReal("layer_sequence_pause", {R(id)});
    Command_GameEnd();
  }
  return result;
}

// Like OnBroadcast, but bound to obj_watch, since this game has no actor object.
RValue& OnLoopBroadcast(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  RValue message = CallRow("ds_map_find_value", {R(g_AsyncLoad), S("message")});
  g_loop.messages.push_back(test_support::TextOf(message));
  g_loop.message_frames.push_back(g_loop.frame + 1);  // before the frame's Step
  RValue_Free(&message);
  return result;
}

const std::array<CompiledCodeRow, 2> kLoopRows = {
    CompiledCodeRow{"vsl_Object_obj_watch_Step_0", OnLoopStep, nullptr},
    CompiledCodeRow{"vsl_Object_obj_watch_Other_76", OnLoopBroadcast, nullptr}};

class RunnerSequenceLoopTest : public test_support::WholeRunnerTest {
 protected:
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_loop = Loop{};
    RegisterStepStages();
    LinkRecord_SetLinkFunction(test_support::LinkRows<kLoopRows>);
    BuiltinGroup_SetRegistrar("Vael..", RegisterLoopRows);
  }
  // This fixture installs no audio hooks, so there is no SequenceAudio_Reset here.
  void TearDown() override {
    BuiltinGroup_SetRegistrar("Vael..", nullptr);
    WholeRunnerTest::TearDown();
  }

  // Both rooms go in the room order so that layer_set_target_room(1) has a room to target. The
  // sprite exists to give the layer a non-sequence element.
  std::string WriteGame() {
    using namespace datafile;
    DataFileWriter w;
    Header header = SmallHeader(64, 48);
    header.room_order = {0, 1};
    w.Gen8(header);
    SpriteRecord sprite;
    sprite.name = "spr_dot";
    sprite.width = sprite.height = 4;
    sprite.layout_version = 2;
    WriteSprt(w, {sprite});

    SequenceRecord s;
    s.name = "seq_loop";
    s.loop_mode = 1;
    s.length = 60;
    s.playback_speed = 60;
    // Short keys at fractional frames. 0.25 sits behind the starting head of 0.5, so "start" first
    // fires only after the wrap. 59.75 fires as the head passes 59.5.
    auto message = [](float frame, const char* text) {
      KeyframeRecord k;
      k.frame = frame;
      k.length = 0.1f;
      k.channels = {{0, {Word(1), Text(text)}}};
      return k;
    };
    s.message_keyframes = {message(0.25f, "start"), message(33, "m33"), message(35, "m35"),
                           message(59.75f, "end")};
    KeyframeRecord moment;
    moment.frame = 20;
    moment.channels = {{0, {Word(0), Text("no_such_function")}}};
    s.moment_keyframes = {moment};
    // Binds the three registered functions as sequence members. The test expects them to act as
    // step-begin, clean-up and system-event.
    s.event_functions = {{4, "test_begin"}, {2, "test_cleanup"}, {6, "test_async"}};
    WriteSeqn(w, {s});

    w.Objt({ObjectOf("obj_watch", {{EVENT_STEP, 0, 0}, {EVENT_OTHER, 76, 1}})});

    RoomRecord room = SmallRoom("rm_loop", 64, 48, {Placed(100001)});
    room.layers.push_back(AssetLayer("Sequences", 2));
    RoomLayerSequence element = SequenceElement(0);
    // The head runs 0.5 ahead of the frame count. Frame 59 leaves it at 59.5, and frame 60 carries
    // it past 60 and wraps it to 0.5.
    element.head_position = 0.5f;
    room.layers[1].sequences = {element};
    RoomLayerSprite dot;
    dot.sprite = 0;
    room.layers[1].sprites = {dot};
    // A second, non-running room with an "Other" layer for layer_sequence_create to use.
    RoomRecord other;
    other.name = "rm_other";
    other.version = 2;
    other.layers = {AssetLayer("Other", 5)};
    w.Room({room, other});
    return WriteGameFile("sequence_loop.win", w.Finish());
  }
};

TEST_F(RunnerSequenceLoopTest, LoopsPauseAndTheElementBuiltinsKeepTheirEdges) {
  ASSERT_EQ(Run(WriteGame()), 0);
  ASSERT_NE(g_loop.element, -1);
  // Frame 60 takes the head from 59.5 to 0.5: the end's events, then the
  // start's, in that frame.
  ASSERT_GE(g_loop.messages.size(), 4u);
  // "start" at 0.25 was already behind the head, so the first pass fires m33, then m35.
  EXPECT_EQ(g_loop.messages[0], "m33");
  EXPECT_EQ(g_loop.messages[2], "end");
  EXPECT_EQ(g_loop.messages[3], "start");
  EXPECT_EQ(g_loop.message_frames[2], 60);
  EXPECT_EQ(g_loop.message_frames[3], 60);
  // Backwards at five frames a frame from 36: 35, then 33, in one frame.
  ASSERT_EQ(g_loop.messages.size(), 6u);
  EXPECT_EQ(g_loop.messages[4], "m35");
  EXPECT_EQ(g_loop.messages[5], "m33");
  EXPECT_EQ(g_loop.message_frames[4], 67);
  EXPECT_EQ(g_loop.message_frames[5], 67);

  // Paused from frame 61: no begin step member; moved, it is evaluated
  // without moving its head, and its flags are cleared.
  EXPECT_GT(g_loop.begin_at_61, 50);
  EXPECT_EQ(g_loop.begin_at_64, g_loop.begin_at_61);
  EXPECT_EQ(g_loop.head_paused_moved, g_loop.head_before_move);
  EXPECT_EQ(g_loop.changed_after_move, 0u);
  // Removed at game end while paused: its clean-up member ran.
  EXPECT_EQ(g_loop.cleanups, 1);
  // The system event posted reaches the sequence's member (start-up may
  // post system events of its own).
  EXPECT_GE(g_loop.async_calls, 1);

  // Breakdown of these twelve values as collected at frame 65: the last two come from the
  // instance-less element, which exists (1) and reads a headpos of -1.
  EXPECT_EQ(g_loop.edges, (std::vector<double>{0, 0, 60, 1, -1, 59, 0, 0, 1, -1, 1, -1}));
  EXPECT_EQ(g_loop.console, "layer_sequence_x() - invalid sequence element specified");
}

}  // namespace
