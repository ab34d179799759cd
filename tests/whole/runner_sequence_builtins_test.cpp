// The sequence and animation-curve builtins through the function table of
// a started runner, on a writer-built game with a sequence and a curve of
// two named channels: look-ups, the data file's objects kept, script-built
// sequences, keyframe maps, channels by name and index, and the refusals.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/array.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/compiled_link.h"
#include "runner/core/script/variable_access.h"
#include "runner/core/script/variable_struct.h"
#include "runner/data/link_record.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/rooms/frame_stages.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/small_game.h"
#include "tests/support/whole_runner_test.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/sequence_chunk.h"

namespace {

using namespace test_support;

// What the step saw: numbers and texts by label, errors by label.
struct Seen {
  bool ran = false;
  std::map<std::string, double> numbers;
  std::map<std::string, std::string> texts;
};
Seen g_seen;

// Returns the object kind of a value holding a non-null object, or -1 for any other value. The
// tests read 8 for sequences, 11 for curves, 12 for channels and 13 for points.
int32_t KindOf(const RValue& v) {
  return RValue_Kind(&v) == KIND_OBJECT && v.obj != nullptr ? v.obj->object_kind : -1;
}

// Sets a member by its write id over the whole value, as a script assignment would. The
// script-built sequence below is linked together through this.
void Write(KKObjectBase* object, const char* name, const RValue& value) {
  Variable_SetValueDirect(object, VariableStruct_WriteId(name), WHOLE_VALUE_INDEX, &value);
}

// Builds a one-item array whose only item is the object. The item storage comes from MM_Alloc
// before the length is set to 1 and the slot is filled.
RValue OneObject(KKObjectBase* object) {
  RefDynamicArrayOfRValue* array = Array_New();
  array->items = static_cast<RValue*>(MM_Alloc(sizeof(RValue)));
  array->length = 1;
  array->items[0] = ObjectValue(object);
  return test_support::ArrayValue(array);
}

// Checks the data file's seq_intro first, then a sequence built by script. Each RaisedMessage
// label records the error text that its call raises.
void Sequences() {
  auto& n = g_seen.numbers;
  auto& t = g_seen.texts;
  RValue intro = CallRow("sequence_get", {String("seq_intro")});
  n["get kind"] = KindOf(intro);
  RValue loop_mode = test_support::Undefined();
  // Reads loopmode straight off the struct's variables rather than through a builtin. The expected
  // 1 is the loop_mode that WriteGame gives seq_intro.
  VariableStruct_Get(intro.obj, VariableStruct_ReadId("loopmode"), &loop_mode);
  n["loopmode read"] = loop_mode.real;
  t["get name"] = test_support::TextOf(CallRow("sequence_get_name", {intro}));
  t["exists by name"] = RaisedMessage([] { CallRow("sequence_exists", {String("seq_intro")}); });
  n["exists struct"] = CallReal("sequence_exists", {intro});
  // Id 0 is the data file's sequence, so destroying it is refused and the next line still finds
  // it.
  t["destroy data"] = RaisedMessage([&] { CallRow("sequence_destroy", {Real(0)}); });
  n["exists after"] = CallReal("sequence_exists", {Real(0)});
  t["get missing"] = RaisedMessage([] { CallRow("sequence_get", {Real(9)}); });
  t["name count"] = RaisedMessage([] { CallRow("sequence_get_name", {}); });
  // Unlike sequence_get, a missing id here gives -1 instead of raising.
  n["fps of missing"] = CallReal("sequence_get_fps", {Real(9)});
  RValue_Free(&intro);

  RValue made = CallRow("sequence_create");
  n["made kind"] = KindOf(made);
  // The test reads back 0 for the fps of -5 and for the length of 0.5, while loop mode 7 is kept
  // as given.
  CallRow("sequence_fps", {made, Real(-5)});
  n["fps"] = CallReal("sequence_get_fps", {made});
  CallRow("sequence_length", {made, Real(0.5)});
  n["length"] = CallReal("sequence_get_length", {made});
  CallRow("sequence_loopmode", {made, Real(7)});
  n["loopmode"] = CallReal("sequence_get_loopmode", {made});
  // A new sequence has an empty tracks array, so the expected length is 0.
  RValue tracks = CallRow("sequence_get_tracks", {made});
  n["tracks length"] = RValue_Kind(&tracks) == KIND_ARRAY ? tracks.arr->length : -1;
  RValue_Free(&tracks);

  // A sequence-type track of one keyframe built by script.
  RValue track = CallRow("sequence_track_new", {Real(7)});
  // The keyframe and its data use the same type 7 as the track.
  RValue keyframe = CallRow("sequence_keyframe_new", {Real(7)});
  RValue key = CallRow("sequence_keyframedata_new", {Real(7)});
  // The tree is linked bottom-up: data into the keyframe's channels, the keyframe into the track's
  // keyframes, then the track into the sequence's tracks.
  Write(key.obj, "sequence", Real(0));
  RValue keys = OneObject(key.obj);
  Write(keyframe.obj, "channels", keys);
  RValue keyframes = OneObject(keyframe.obj);
  Write(track.obj, "keyframes", keyframes);
  RValue made_tracks = OneObject(track.obj);
  Write(made.obj, "tracks", made_tracks);
  n["track type"] = CallReal("sequence_track_get_type", {track});
  n["numkeyframes"] = CallReal("sequence_track_get_numkeyframes", {track});
  // The keyframe comes back as a ds_map id. The test expects 5 entries, with sequence_index 0
  // coming from the data's "sequence" member.
  const double map = CallReal("sequence_track_get_keyframe", {track, Real(0)});
  n["map size"] = CallReal("ds_map_size", {Real(map)});
  n["map sequence_index"] = CallReal("ds_map_find_value", {Real(map), String("sequence_index")});
  // Index 1 is past the single keyframe, so the call gives -1.
  n["keyframe past end"] = CallReal("sequence_track_get_keyframe", {track, Real(1)});
  // Once written into tracks, the track is listed by a numeric id, expected to be 0 or more.
  RValue ids = CallRow("sequence_get_tracks", {made});
  n["track id listed"] =
      RValue_Kind(&ids) == KIND_ARRAY && ids.arr->length == 1 ? ids.arr->items[0].real : -1;
  RValue_Free(&ids);
  // A track of type 8 built with no keyframes gives -1 for keyframe 0.
  RValue clip = CallRow("sequence_track_new", {Real(8)});
  n["clip keyframe"] = CallReal("sequence_track_get_keyframe", {clip, Real(0)});
  t["keyframe 12"] = RaisedMessage([] { CallRow("sequence_keyframe_new", {Real(12)}); });
  t["track 15"] = RaisedMessage([] { CallRow("sequence_track_new", {Real(15)}); });
  t["track count"] = RaisedMessage([] { CallRow("sequence_track_new", {}); });
  // A sequence struct is not a sequence instance, so the override call is refused.
  t["override"] = RaisedMessage(
      [&] { CallRow("sequence_instance_override_object", {made, Real(0), Real(0)}); });
  CallRow("sequence_destroy", {made});
  n["exists destroyed"] = CallReal("sequence_exists", {made});
  for (RValue* v : {&made, &track, &keyframe, &key, &keys, &keyframes, &made_tracks, &clip}) {
    RValue_Free(v);
  }
}

// Curve 0 is WriteGame's "ramp", with channel x running through points (0, 2) and (1, 10) and
// channel y.
void Curves() {
  auto& n = g_seen.numbers;
  auto& t = g_seen.texts;
  RValue curve = CallRow("animcurve_get", {Real(0)});
  n["curve kind"] = KindOf(curve);
  RValue x = CallRow("animcurve_get_channel", {curve, String("x")});
  n["x kind"] = KindOf(x);
  // Compares the object pointers, so the channel found by name and the one found at index 0 must
  // be the same object.
  n["x is first"] = x.obj == CallRow("animcurve_get_channel", {curve, Real(0)}).obj ? 1 : 0;
  n["y index"] = CallReal("animcurve_get_channel_index", {curve, String("y")});
  // An unknown channel name gives -1 rather than raising.
  n["missing name"] = CallReal("animcurve_get_channel", {curve, String("z")});
  t["index 5"] = RaisedMessage([&] { CallRow("animcurve_get_channel", {curve, Real(5)}); });
  t["index by number"] =
      RaisedMessage([&] { CallRow("animcurve_get_channel_index", {curve, Real(0)}); });
  // Passing a channel where a curve is expected raises the wrong-object error.
  t["wrong object"] = RaisedMessage([&] { CallRow("animcurve_get_channel", {x, Real(0)}); });
  n["missing curve"] = CallReal("animcurve_get_channel", {Real(9), Real(0)});
  // Times outside the points' range give the end values: 2 at -1 and 10 at 2.
  n["evaluate -1"] = CallReal("animcurve_channel_evaluate", {x, Real(-1)});
  n["evaluate 2"] = CallReal("animcurve_channel_evaluate", {x, Real(2)});
  t["evaluate curve"] =
      RaisedMessage([&] { CallRow("animcurve_channel_evaluate", {curve, Real(0)}); });
  t["curve destroy data"] = RaisedMessage([] { CallRow("animcurve_destroy", {Real(0)}); });
  // Script-made curves can be destroyed, unlike curve 0 just above.
  RValue made = CallRow("animcurve_create");
  n["made exists"] = CallReal("animcurve_exists", {made});
  CallRow("animcurve_destroy", {made});
  n["destroyed exists"] = CallReal("animcurve_exists", {made});
  RValue channel = CallRow("animcurve_channel_new");
  RValue point = CallRow("animcurve_point_new");
  n["channel kind"] = KindOf(channel);
  n["point kind"] = KindOf(point);
  t["get count"] = RaisedMessage([] { CallRow("animcurve_get", {}); });
  for (RValue* v : {&curve, &x, &made, &channel, &point}) RValue_Free(v);
}

// This is obj_watch's step code, linked through kRows. It records what it sees, then asks the game
// to end.
RValue& OnStep(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  g_seen.ran = true;
  int32_t row = -1;
  // Only the newer runtime has the rows.
  if (Code_Function_Find("sequence_get", &row) && Code_Function_Find("animcurve_get", &row)) {
    g_seen.numbers["rows"] = 1;
    Sequences();
    Curves();
  }
  Command_GameEnd();
  return result;
}

// The row name ties obj_watch's Step 0 event to OnStep when LinkRows links the game.
const std::array<CompiledCodeRow, 1> kRows = {
    CompiledCodeRow{"vsl_Object_obj_watch_Step_0", OnStep, nullptr}};

class RunnerSequenceBuiltinsTest : public test_support::WholeRunnerTest {
 protected:
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_seen = Seen{};
    // Only the step stage is registered, and it performs EVENT_STEP subtype 0 for every instance,
    // so OnStep runs on the first frame.
    static constexpr FrameStageRow kSteps[] = {
        {FRAME_STAGE_STEP, [] { Event_PerformAll(EVENT_STEP, 0); }}};
    FrameStages_Register(kSteps);
    LinkRecord_SetLinkFunction(test_support::LinkRows<kRows>);
  }

  // Generation 2 is the runtime that has the sequence and curve rows, and 1 is the one without.
  // The generation is set both in the header and on the writer.
  std::string WriteGame(int32_t runtime_generation) {
    using namespace datafile;
    DataFileWriter w;
    Header header = SmallHeader(64, 48);
    header.runtime_generation = runtime_generation;
    w.SetRuntimeGeneration(runtime_generation);
    w.Gen8(header);
    WriteAcrv(w, {{"ramp", {CurveChannelRecord{"x", 0, 16, {{0, 2}, {1, 10}}},
                            CurveChannelRecord{"y", 0, 16, {{0, 0}, {1, 1}}}}}});
    // Only the name and loop mode are set. The tests read these back as "get name" and "loopmode
    // read".
    SequenceRecord s;
    s.name = "seq_intro";
    s.loop_mode = 1;
    WriteSeqn(w, {s});
    w.Objt({ObjectOf("obj_watch", {{EVENT_STEP, 0, 0}})});
    // The room places one instance, so the step runs once a frame.
    w.Room({SmallRoom("rm_watch", 64, 48, {Placed(100001)}, 3)});
    return WriteGameFile("sequences.win", w.Finish());
  }
};

TEST_F(RunnerSequenceBuiltinsTest, SequenceBuiltinsWorkOnTheGameAndOnScriptBuiltSequences) {
  ASSERT_EQ(Run(WriteGame(2)), 0);
  ASSERT_TRUE(g_seen.ran);
  auto& n = g_seen.numbers;
  auto& t = g_seen.texts;
  // Kind 8 holds both for the data file's sequence and for the one from sequence_create.
  EXPECT_EQ(n["get kind"], 8);
  EXPECT_EQ(n["loopmode read"], 1);
  EXPECT_EQ(t["get name"], "seq_intro");
  // A name is no id: the argument reader refuses it.
  EXPECT_EQ(t["exists by name"],
            "sequence_exists argument 1 incorrect type (string) expecting a Number (KKGI32)");
  EXPECT_EQ(n["exists struct"], 1);
  EXPECT_EQ(t["destroy data"], "sequence_destroy() - can't delete a sequence created in the IDE");
  EXPECT_EQ(n["exists after"], 1);
  EXPECT_EQ(t["get missing"], "sequence_get() - specified sequence not valid");
  EXPECT_EQ(t["name count"], "sequence_get_name() - wrong number of arguments");
  EXPECT_EQ(n["fps of missing"], -1);
  EXPECT_EQ(n["made kind"], 8);
  EXPECT_EQ(n["fps"], 0);
  EXPECT_EQ(n["length"], 0);
  EXPECT_EQ(n["loopmode"], 7);
  EXPECT_EQ(n["tracks length"], 0);
  EXPECT_EQ(n["track type"], 7);
  EXPECT_EQ(n["numkeyframes"], 1);
  EXPECT_EQ(n["map size"], 5);
  EXPECT_EQ(n["map sequence_index"], 0);
  EXPECT_EQ(n["keyframe past end"], -1);
  // Only a non-negative id is required, not a particular number.
  EXPECT_GE(n["track id listed"], 0);
  EXPECT_EQ(n["clip keyframe"], -1);
  EXPECT_EQ(t["keyframe 12"], "Unsupported keyframe type");
  EXPECT_EQ(t["track 15"], "Unsupported track type");
  EXPECT_EQ(t["track count"], "sequencetrack_new() - requires a type parameter");
  EXPECT_EQ(t["override"],
            "sequence_instance_override_object() - specified sequence instance is not valid");
  EXPECT_EQ(n["exists destroyed"], 0);
}

TEST_F(RunnerSequenceBuiltinsTest, CurveBuiltinsFindChannelsByNameAndIndex) {
  ASSERT_EQ(Run(WriteGame(2)), 0);
  ASSERT_TRUE(g_seen.ran);
  auto& n = g_seen.numbers;
  auto& t = g_seen.texts;
  // Curves, channels and points each have their own kind (11, 12 and 13), which lets the
  // wrong-object checks tell them apart.
  EXPECT_EQ(n["curve kind"], 11);
  EXPECT_EQ(n["x kind"], 12);
  EXPECT_EQ(n["x is first"], 1);
  EXPECT_EQ(n["y index"], 1);
  EXPECT_EQ(n["missing name"], -1);
  EXPECT_EQ(t["index 5"], "animcurve_get_channel() - specified channel index out of range");
  EXPECT_EQ(t["index by number"], "animcurve_get_channel() - second parameter must be channel name");
  EXPECT_EQ(t["wrong object"],
            "animcurve_get_channel() - invalid object specified as curve object (either null or "
            "wrong type)");
  EXPECT_EQ(n["missing curve"], -1);
  EXPECT_FLOAT_EQ(n["evaluate -1"], 2);
  EXPECT_FLOAT_EQ(n["evaluate 2"], 10);
  EXPECT_EQ(t["evaluate curve"],
            "animcurvechannel_evaluate() - first parameter is not valid animation curve channel");
  EXPECT_EQ(t["curve destroy data"], "animcurve_destroy() - can't delete a curve created in the IDE");
  EXPECT_EQ(n["made exists"], 1);
  EXPECT_EQ(n["destroyed exists"], 0);
  EXPECT_EQ(n["channel kind"], 12);
  EXPECT_EQ(n["point kind"], 13);
  EXPECT_EQ(t["get count"], "animcurve_get() - requires a curve ID");
}

TEST_F(RunnerSequenceBuiltinsTest, TheOlderRuntimeHasNoSequenceOrCurveRows) {
  ASSERT_EQ(Run(WriteGame(1)), 0);
  ASSERT_TRUE(g_seen.ran);
  // The step still ran, but without the rows none of the checks were reached.
  EXPECT_EQ(g_seen.numbers.count("rows"), 0u);
}

}  // namespace
