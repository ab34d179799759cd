// The whole runner on a writer-built room whose sequence nests another with
// an instance track: a script exception raised while the nested sequence's
// instances are made (an object that does not exist) reaches the script's
// catch with the evaluation path popped back to empty, both when the walk
// is made directly and through `sequence_instance_override_object`, and the
// sequence goes on playing until the game ends normally.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/script_exception.h"
#include "runner/core/script/compiled_link.h"
#include "runner/data/link_record.h"
#include "runner/sequences/tracks/sequence.h"
#include "runner/sequences/tracks/sequence_eval_stack.h"
#include "runner/sequences/tracks/sequence_evaluate.h"
#include "runner/sequences/tracks/sequence_manager.h"
#include "runner/sequences/tracks/sequence_track_eval.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/rooms/layer.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/small_game.h"
#include "tests/support/whole_runner_test.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/sequence_chunk.h"

namespace {

using namespace test_support;

struct Seen {
  int32_t frame = 0;
  int32_t path_in_create = -1;  // the evaluation path's length in the actor's Create
  int32_t actors_created = 0;
  std::string caught;
  int32_t path_after_catch = -1;
  std::string override_caught;
  int32_t path_after_override = -1;
  std::vector<float> heads;  // after the catch
  int32_t path_at_end = -1;
};
Seen g_seen;

CSequenceInstance* PlayingInstance() {
  for (CLayer* l = g_CurrentRoom->layers.head; l != nullptr; l = l->next) {
    for (CLayerElement* e = l->elements.head; e != nullptr; e = e->next) {
      if (e->kind == LAYER_ELEMENT_SEQUENCE) {
        return SequenceInstance_Get(static_cast<CLayerSequenceElement*>(e)->instance_index);
      }
    }
  }
  return nullptr;
}

// The message of the script exception the body raises; empty when none.
template <typename F>
std::string ScriptTry(F&& body) {
  try {
    body();
  } catch (KKVSLException& e) {
    std::string message;
    if (RValue_Kind(&e.value) == KIND_OBJECT && e.value.obj != nullptr) {
      if (RValue* m = e.value.obj->FindMemberByName("message")) message = test_support::TextOf(*m);
    }
    RValue_Free(&e.value);
    return message;
  }
  return "";
}

RValue& OnStep(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  const int32_t frame = ++g_seen.frame;
  CSequenceInstance* instance = PlayingInstance();
  if (instance == nullptr) return result;
  if (frame == 2) {
    // What the object override does: every key of the nested track now
    // names object 50, which does not exist; walking the tracks again
    // makes its instance there and fails.
    CSequence* outer = Sequence_Get(instance->sequenceIndex);
    g_seen.caught = ScriptTry([&] {
      EvalPathEntry on_path(outer);
      SequenceInstance_CreateInstances(instance, outer->firstTrack, SEQUENCE_OVERRIDE_ALL, 50, -1);
      SequenceInstance_CreateInstances(instance, outer->firstTrack, SEQUENCE_OVERRIDE_NONE,
                                       SEQUENCE_OVERRIDE_NONE, -1);
    });
    g_seen.path_after_catch = SequenceEvalStack.count;
  }
  if (frame == 3) {
    // The same through the script's own call: the builtin's active entry
    // goes when the override raises.
    RValue target;
    RValue_SetUndefined(&target);
    RValue_SetObject(&target, instance);
    g_seen.override_caught = ScriptTry([&] {
      for (int32_t object : {SEQUENCE_OVERRIDE_ALL, SEQUENCE_OVERRIDE_NONE}) {
        const int32_t replacement = object == SEQUENCE_OVERRIDE_ALL ? 50 : SEQUENCE_OVERRIDE_NONE;
        RValue r = test_support::CallRow(
            "sequence_instance_override_object",
            {target, test_support::Real(object), test_support::Real(replacement)});
        RValue_Free(&r);
      }
    });
    g_seen.path_after_override = SequenceEvalStack.count;
  }
  if (frame > 3) g_seen.heads.push_back(instance->headPosition);
  if (frame == 7) {
    g_seen.path_at_end = SequenceEvalStack.count;
    Command_GameEnd();
  }
  return result;
}

RValue& OnActorCreate(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  ++g_seen.actors_created;
  g_seen.path_in_create = SequenceEvalStack.count;
  return result;
}

const std::array<CompiledCodeRow, 2> kRows = {
    CompiledCodeRow{"vsl_Object_obj_watch_Step_0", OnStep, nullptr},
    CompiledCodeRow{"vsl_Object_obj_actor_Create_0", OnActorCreate, nullptr}};

class RunnerSequenceUnwindTest : public test_support::WholeRunnerTest {
 protected:
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_seen = Seen{};
    RegisterStepStages();
    LinkRecord_SetLinkFunction(test_support::LinkRows<kRows>);
  }

  std::string WriteGame() {
    using namespace datafile;
    DataFileWriter w;
    w.Gen8(SmallHeader(64, 48));

    // seq_outer plays seq_inner, whose instance track makes obj_actor.
    KeyframeRecord whole;
    whole.length = 60;
    TrackRecord actor;
    actor.type_name = "GMInstanceTrack";
    actor.name = "actor";
    actor.keyframes = {whole};
    actor.keyframes[0].channels = {{0, {Word(1)}}};
    SequenceRecord inner;
    inner.name = "seq_inner";
    inner.tracks = {actor};
    TrackRecord nested;
    nested.type_name = "GMSequenceTrack";
    nested.name = "nested";
    nested.keyframes = {whole};
    nested.keyframes[0].channels = {{0, {Word(1)}}};
    SequenceRecord outer;
    outer.name = "seq_outer";
    outer.loop_mode = 1;
    outer.length = 60;
    outer.playback_speed = 60;  // one frame a game frame
    outer.tracks = {nested};
    WriteSeqn(w, {outer, inner});

    Object watch = ObjectOf("obj_watch", {{EVENT_STEP, 0, 0}});
    Object actor_object = ObjectOf("obj_actor", {{EVENT_CREATE, 0, 1}});
    w.Objt({watch, actor_object});

    RoomRecord room = SmallRoom("rm_unwind", 64, 48, {Placed(100001)});
    room.layers.push_back(AssetLayer("Sequences", 2));
    room.layers[1].sequences = {SequenceElement(0)};
    w.Room({room});
    return WriteGameFile("sequence_unwind.win", w.Finish());
  }
};

TEST_F(RunnerSequenceUnwindTest, AnExceptionInNestedInstanceCreationUnwindsThePath) {
  ASSERT_EQ(Run(WriteGame()), 0);
  // Made by the first update with the nested sequence on the path: the
  // outer sequence, its track, keyframe and key, the inner sequence, its
  // track, keyframe and key.
  EXPECT_EQ(g_seen.actors_created, 1);
  EXPECT_EQ(g_seen.path_in_create, 8);
  EXPECT_EQ(g_seen.caught, "Creating instance for non-existing object: 50");
  EXPECT_EQ(g_seen.path_after_catch, 0);
  EXPECT_EQ(g_seen.override_caught, "Creating instance for non-existing object: 50");
  EXPECT_EQ(g_seen.path_after_override, 0);
  // Played on: one frame a game frame, each update's path popped.
  ASSERT_EQ(g_seen.heads.size(), 4u);
  for (size_t i = 1; i < g_seen.heads.size(); ++i) {
    EXPECT_FLOAT_EQ(g_seen.heads[i], g_seen.heads[i - 1] + 1.0f);
  }
  EXPECT_EQ(g_seen.path_at_end, 0);
}

}  // namespace
