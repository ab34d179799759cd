// Timelines: moment editing and look-ups, the table's slots, the "TMLN"
// and "PATH" chunks as the loader reads them (refused when malformed), and
// a moment run with the timeline's event context.
#include "runner/world/instances/timeline.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "object_file_fixture.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/script_table.h"
#include "runner/world/instances/builtins_assets.h"
#include "runner/world/instances/path_table.h"
#include "runner/world/instances/timeline_table.h"
#include "tests/support/bytecode_builder.h"

namespace {

using namespace object_file;
using data_test::ChunkBody;
using data_test::SetWordAt;
using data_test::WordAt;

// Lists the moment times in index order.
std::vector<int32_t> Times(const CTimeLine& line) {
  std::vector<int32_t> times;
  for (int32_t i = 0; i < line.GetMomentCount(); ++i) times.push_back(line.GetMomentTime(i));
  return times;
}

// On an empty timeline at-or-after gives 0, the count, and at-or-before gives -1. Moments are kept
// sorted whatever the insert order, and a second moment at a taken time is dropped. The moment
// added with 3 stores TimeLineMoment(3 * 2 + 1), which TimeLineMoment_Function reads back as 3.
TEST(TimeLineTest, MomentsStayInTimeOrder) {
  CTimeLine line;
  EXPECT_EQ(line.FindMomentAtOrAfter(12.5), 0);
  EXPECT_EQ(line.FindMomentAtOrBefore(12.5), -1);
  line.AddMoment(20, 2);
  line.AddMoment(5, 1);
  line.AddMoment(10, 3);
  line.AddMoment(10, 9);  // the time is taken: nothing
  EXPECT_EQ(Times(line), (std::vector<int32_t>{5, 10, 20}));
  EXPECT_EQ(line.GetMomentEvent(1), TimeLineMoment(3 * 2 + 1));
  line.SetMomentCode(10, 4);
  EXPECT_EQ(TimeLineMoment_Function(line.GetMomentEvent(1)), 4);
  // Out-of-range indexes read back event 0 and time 0.
  EXPECT_EQ(line.GetMomentEvent(3), 0u);
  EXPECT_EQ(line.GetMomentTime(-1), 0);

  struct Case {
    double t;
    int32_t at_or_after, at_or_before;
  };
  // Between two moments the look-ups part: at 12.5 at-or-after gives index 2 (time 20) and
  // at-or-before index 1 (time 10); past the last moment at-or-after gives the count, 3.
  const Case cases[] = {{4, 0, -1}, {5, 0, 0}, {10, 1, 1}, {12.5, 2, 1}, {20, 2, 2}, {25, 3, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(line.FindMomentAtOrAfter(c.t), c.at_or_after) << c.t;
    EXPECT_EQ(line.FindMomentAtOrBefore(c.t), c.at_or_before) << c.t;
  }
  // FindMoment needs an exact time; 21 finds nothing.
  EXPECT_EQ(line.FindMoment(20), 2);
  EXPECT_EQ(line.FindMoment(21), -1);

  // Moments are deleted by time; times 7 and 30 are absent, so nothing changes.
  line.DeleteMoment(7);
  line.DeleteMoment(30);
  EXPECT_EQ(Times(line), (std::vector<int32_t>{5, 10, 20}));
  line.DeleteMoment(10);
  EXPECT_EQ(Times(line), (std::vector<int32_t>{5, 20}));
  // Deleting time 10 shifts time 20, still carrying function 2, down to index 1.
  EXPECT_EQ(TimeLineMoment_Function(line.GetMomentEvent(1)), 2);
  line.Clear();
  EXPECT_EQ(line.GetMomentCount(), 0);
}

using TimeLineTableTest = test_support::CollectedTest;

// Deleting slot 1 moves slot 2 down to index 1 as the same object with its old name, so Delete(2)
// fails on a table of two. The next Add takes index 2 and is again named "__newtimeline2", the
// name of the moved timeline.
TEST_F(TimeLineTableTest, DeletingMovesTheLaterTimelinesDown) {
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(TimeLine_Add(), i);
  CTimeLine* third = TimeLine_Get(2);
  EXPECT_TRUE(TimeLine_Delete(1));
  EXPECT_FALSE(TimeLine_Delete(2));
  EXPECT_EQ(TimeLine_Count(), 2);
  EXPECT_EQ(TimeLine_Get(1), third);
  EXPECT_STREQ(TimeLine_GetName(1), "__newtimeline2");
  EXPECT_EQ(TimeLine_Find("__newtimeline2"), 1);
  EXPECT_EQ(TimeLine_Find("__newtimeline1"), -1);
  EXPECT_STREQ(TimeLine_GetName(2), "<undefined>");
  EXPECT_EQ(TimeLine_Add(), 2);
  EXPECT_STREQ(TimeLine_GetName(2), "__newtimeline2");
}

// Index of "scr_moment", the only script Build writes.
constexpr int32_t kScript = 0;

class AssetChunkTest : public ObjectFileTest {
 protected:
  // Slot 1 is left empty. The curve's kind 7 and precision 40 are outside what the setters allow
  // and are kept as read.
  static std::vector<std::optional<datafile::PathRecord>> Paths() {
    datafile::PathRecord line;
    line.name = "pth_line";
    line.points = {{0, 0, 100}, {30, 40, 50}};
    datafile::PathRecord curve;
    curve.name = "pth_curve";
    curve.kind = 7;  // stored as it is; computed as straight
    curve.closed = true;
    curve.precision = 40;
    curve.points = {{0, 0, 100}, {10, 0, 100}};
    return {line, std::nullopt, curve};
  }

  // Slot 0 is empty; tl_intro in slot 1 has moments at 0 and 10.
  static std::vector<std::optional<datafile::TimeLineRecord>> TimeLines() {
    datafile::TimeLineRecord intro;
    intro.name = "tl_intro";
    intro.moments = {{0, kAStep}, {10, kRUser0}};
    return {std::nullopt, intro};
  }

  // Slot 0 holds 100 moments, the other 999 slots share its record.
  static std::vector<std::optional<datafile::TimeLineRecord>> SharedMoments() {
    datafile::TimeLineRecord many;
    many.name = "tl_many";
    for (int32_t t = 0; t < 100; ++t) many.moments.push_back({t, kAStep});
    std::vector<std::optional<datafile::TimeLineRecord>> timelines(1000);
    timelines[0] = many;
    return timelines;
  }

  // The optional patch edits the finished image before it is loaded, so a case can corrupt single
  // words.
  void Build(void (*patch)(std::vector<uint8_t>* image) = nullptr,
             const std::vector<std::optional<datafile::TimeLineRecord>>& timelines = TimeLines()) {
    datafile::DataFileWriter w;
    w.Gen8(datafile::Header{});
    w.Strg();
    w.Objt(Objects());
    w.Path(Paths());
    w.Tmln(timelines);
    w.Scpt({{"scr_moment", kBStep}});
    w.Chunk("DAFL").U32(0);
    image = w.Finish();
    if (patch != nullptr) patch(&image);
  }
};

TEST_F(AssetChunkTest, PathsAndTimelinesAreReadIntoTheirTables) {
  Build();
  ASSERT_TRUE(BothPasses()) << output.text;
  ASSERT_TRUE(PrepareGame()) << output.text;

  // Count includes the empty slot 1, CountLoaded does not.
  EXPECT_EQ(Path_Count(), 3);
  EXPECT_EQ(Path_CountLoaded(), 2);
  EXPECT_EQ(Path_Find("pth_curve"), 2);
  EXPECT_STREQ(Path_GetName(1), "<undefined>");
  const CPath* line = Path_Get(0);
  ASSERT_NE(line, nullptr);
  EXPECT_FALSE(line->GetClosed());
  // From (0, 0) to (30, 40) is 50 long, and halfway the speed is midway between 100 and 50, i.e.
  // 75.
  EXPECT_EQ(line->GetLength(), 50.0f);
  EXPECT_EQ(line->GetSpeed(0.5f), 75.0f);
  const CPath* curve = Path_Get(2);
  EXPECT_EQ(curve->GetKind(), 7);
  EXPECT_EQ(curve->GetPrecision(), 40);
  // Though kind and precision are kept as loaded, the closed two-point curve interpolates like a
  // straight one, to 3 points.
  EXPECT_EQ(curve->GetInterpolatedCount(), 3);

  EXPECT_EQ(TimeLine_Count(), 2);
  EXPECT_EQ(TimeLine_CountLive(), 1);
  EXPECT_STREQ(TimeLine_GetName(0), "<undefined>");
  EXPECT_EQ(TimeLine_Find("tl_intro"), 1);
  const CTimeLine* intro = TimeLine_Get(1);
  ASSERT_NE(intro, nullptr);
  EXPECT_EQ(Times(*intro), (std::vector<int32_t>{0, 10}));
  // A moment read from the file is not a function moment.
  EXPECT_FALSE(TimeLineMoment_IsFunction(intro->GetMomentEvent(0)));

  // Freed with the game data.
  Unload();
  EXPECT_EQ(Path_Count(), 0);
  EXPECT_EQ(TimeLine_Count(), 0);
  EXPECT_EQ(TimeLine_CountLive(), 0);
}

// The current event context is set to kR's step event before the moments run and must read the
// same afterwards.
TEST_F(AssetChunkTest, AMomentRunsWithTheTimelinesContext) {
  Build();
  ASSERT_TRUE(BothPasses()) << output.text;
  ASSERT_TRUE(PrepareGame()) << output.text;
  CRoom room;
  g_CurrentRoom = &room;
  CInstance* self = room.AddInstanceAtDepth(0, 0, 0, kR);
  g_CurrentEventContext.object_index = kR;
  g_CurrentEventContext.event_type = EVENT_STEP;
  g_CurrentEventContext.event_number = 0;

  Event_PerformTimeLineMoment(self, self, 1, 1);
  // Moments added by script code call a script.
  TimeLine_Get(1)->AddMoment(15, kScript);
  Event_PerformTimeLineMoment(self, nullptr, 1, 2);
  // Nothing for a missing moment or timeline, or while a room change waits.
  Event_PerformTimeLineMoment(self, self, 1, 3);
  Event_PerformTimeLineMoment(self, self, 0, 0);
  PendingRoom = 0;
  Event_PerformTimeLineMoment(self, self, 1, 0);
  PendingRoom = ROOM_CHANGE_NONE;

  // Only the moment at step 10 and the script moment at step 15 ran, with the self and other they
  // were given.
  EXPECT_EQ(g_calls, (std::vector<Call>{{kRUser0, self, self, 1, 100000, 10},
                                        {kBStep, self, nullptr, 1, 100000, 15}}));
  EXPECT_EQ(g_CurrentEventContext.object_index, kR);
  EXPECT_EQ(g_CurrentEventContext.event_type, EVENT_STEP);
  EXPECT_EQ(g_CurrentEventContext.event_number, 0);
  // The timeline fields are put back once the moment returns.
  EXPECT_EQ(g_CurrentEventContext.timeline_index, -1);

  // A runtime error inside a moment names the timeline and the step.
  g_hooks[kRUser0] = [](CInstance*, CInstance*) {
    EXPECT_EQ(g_CurrentEventContext.timeline_index, 1);
    EXPECT_EQ(g_CurrentEventContext.timeline_step, 10);
    EXPECT_STREQ(g_ErrorServices.timeline_name(g_CurrentEventContext.timeline_index),
                 "tl_intro");
  };
  Event_PerformTimeLineMoment(self, self, 1, 1);
  // Reset so later tests don't run the hook or see a dangling room.
  g_hooks[kRUser0] = nullptr;
  g_CurrentRoom = nullptr;
}

// The handler a script replaces is released (LeakSanitizer reports it
// otherwise), and the moment calls the script from then on.
TEST_F(AssetChunkTest, ScriptCodeReplacesALoadedMomentsHandler) {
  // Loaded without PrepareGame; SetMomentCode swaps the loaded event for a script call at the same
  // time, leaving the times as they were.
  Build();
  ASSERT_TRUE(BothPasses()) << output.text;
  CTimeLine* intro = TimeLine_Get(1);
  ASSERT_FALSE(TimeLineMoment_IsFunction(intro->GetMomentEvent(1)));
  intro->SetMomentCode(10, kScript);
  EXPECT_TRUE(TimeLineMoment_IsFunction(intro->GetMomentEvent(1)));
  EXPECT_EQ(TimeLineMoment_Function(intro->GetMomentEvent(1)), kScript);
  EXPECT_EQ(Times(*intro), (std::vector<int32_t>{0, 10}));
}

// Bytecode of a moment that edits or deletes its own timeline through a
// builtin and runs on after the call: the code under it must still be there.
TEST_F(AssetChunkTest, AMomentsOwnCodeMayEditOrDeleteItsTimeline) {
  constexpr uint32_t kConv = 0x07, kPushImmediate = 0x84, kPopZ = 0x9E, kCall = 0xD9;
  struct Case {
    const char* builtin;
    std::vector<int32_t> args;
    std::optional<std::vector<int32_t>> times_after;  // none: the timeline is gone
  };
  // Clearing the moment at 10 leaves only time 0; adding a script at the taken time 10 keeps both
  // times; timeline_delete leaves slot 1 empty, so Get(1) is null.
  const Case cases[] = {
      {"timeline_moment_clear", {1, 10}, std::vector<int32_t>{0}},
      {"timeline_clear", {1}, std::vector<int32_t>{}},
      {"timeline_moment_add_script", {1, 10, kScript}, std::vector<int32_t>{0, 10}},
      {"timeline_delete", {1}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.builtin);
    Build();
    ASSERT_TRUE(BothPasses()) << output.text;
    ASSERT_TRUE(PrepareGame()) << output.text;
    // Registers the timeline builtins so Code_Function_Find can give their table row.
    Function_TimeLine_Register();
    int32_t row = -1;
    ASSERT_TRUE(Code_Function_Find(c.builtin, &row));
    // builtin(args...); 7; both results dropped. Arguments go last first.
    test_support::BytecodeBuilder b;
    // Arguments are pushed in reverse, each converted to a variable before the call.
    for (auto a = c.args.rbegin(); a != c.args.rend(); ++a) {
      b.Word(kPushImmediate, VM_TYPE_INT, 0, uint32_t(*a));
      b.Word(kConv, VM_TYPE_INT, VM_TYPE_VARIABLE);
    }
    // The call word carries the argument count, followed by the builtin's row.
    b.Word(kCall, VM_TYPE_INT, 0, uint32_t(c.args.size())).Int32(row);
    b.Word(kPopZ, VM_TYPE_VARIABLE);
    b.Word(kPushImmediate, VM_TYPE_INT, 0, 7).Word(kPopZ, VM_TYPE_INT);
    const std::vector<uint8_t> bytes = b.Bytes();
    // The moment at step 10 runs that bytecode in place of its row.
    CCode* code = TimeLineMoment_Event(TimeLine_Get(1)->GetMomentEvent(1))->code;
    // With no compiled entry the moment's code runs the bytecode built above.
    code->compiled_entry = nullptr;
    code->bytecode = new VMBuffer(int32_t(bytes.size()), 0, 0, bytes.data());
    {
      CRoom room;
      g_CurrentRoom = &room;
      CInstance* self = room.AddInstanceAtDepth(0, 0, 0, kR);
      Event_PerformTimeLineMoment(self, self, 1, 1);
      g_CurrentRoom = nullptr;
    }
    EXPECT_FALSE(g_ErrorPending);
    const CTimeLine* after = TimeLine_Get(1);
    if (c.times_after.has_value()) {
      ASSERT_NE(after, nullptr);
      EXPECT_EQ(Times(*after), *c.times_after);
    } else {
      EXPECT_EQ(after, nullptr);
    }
    // Frees the function table and the data so the next case loads afresh.
    Code_Function_Free();
    Unload();
  }
}

// Each case corrupts one word of the image and expects loading to fail with a message naming the
// chunk and the fault.
TEST_F(AssetChunkTest, MalformedChunksAreRefusedNamingTheChunk) {
  struct Case {
    const char* what;
    void (*patch)(std::vector<uint8_t>* image);
    const char* tag;
    const char* fault;
    bool shared = false;
  };
  // Record offsets: PATH slot 0 is pth_line, TMLN slot 1 is tl_intro.
  const Case cases[] = {
      {"path count past the chunk",
       [](auto* i) { SetWordAt(*i, ChunkBody(*i, "PATH"), 1000000); }, "PATH",
       "count larger than the chunk"},
      {"path record past the image",
       [](auto* i) { SetWordAt(*i, ChunkBody(*i, "PATH") + 4, uint32_t(i->size()) - 8); },
       "PATH", "path 0: record outside the data file"},
      {"path name past the image",
       [](auto* i) { SetWordAt(*i, WordAt(*i, ChunkBody(*i, "PATH") + 4), 0x7FFFFFFF); }, "PATH",
       "path 0: name outside the data file"},
      {"path points past the image",
       [](auto* i) { SetWordAt(*i, WordAt(*i, ChunkBody(*i, "PATH") + 4) + 16, 0x20000000); },
       "PATH", "path 0: points outside the data file"},
      {"timeline count past the chunk",
       [](auto* i) { SetWordAt(*i, ChunkBody(*i, "TMLN"), 1000000); }, "TMLN",
       "count larger than the chunk"},
      {"moments past the image",
       [](auto* i) { SetWordAt(*i, WordAt(*i, ChunkBody(*i, "TMLN") + 8) + 4, 0x20000000); },
       "TMLN", "timeline 1: moments outside the data file"},
      {"moment event at 0",
       [](auto* i) { SetWordAt(*i, WordAt(*i, ChunkBody(*i, "TMLN") + 8) + 12, 0); }, "TMLN",
       "timeline 1: moment event offset 0"},
      {"moment event past the image",
       [](auto* i) {
         SetWordAt(*i, WordAt(*i, ChunkBody(*i, "TMLN") + 8) + 12, uint32_t(i->size()) - 2);
       },
       "TMLN", "timeline 1: event action list outside the data file"},
      {"moment code outside the table",
       [](auto* i) {
         // Follows tl_intro's moment to its event list, then into that list to the word set to
         // kRowCount, an entry just past the code table.
         const uint32_t list = WordAt(*i, WordAt(*i, ChunkBody(*i, "TMLN") + 8) + 12);
         SetWordAt(*i, WordAt(*i, list + 4) + 32, kRowCount);
       },
       "TMLN", "timeline 1: event code entry outside the code table"},
      {"timelines sharing their moments",
       [](auto* i) {
         const uint64_t body = ChunkBody(*i, "TMLN");
         // Copies slot 0's record offset into slots 1..999, so 1000 timelines claim the same 100
         // moments, 100000 in all.
         for (uint32_t k = 1; k < 1000; ++k) SetWordAt(*i, body + 4 + 4 * k, WordAt(*i, body + 4));
       },
       "TMLN", "more moments than the data file holds", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.shared) {
      Build(c.patch, SharedMoments());
    } else {
      Build(c.patch);
    }
    // Cleared so the messages searched are this case's own.
    output.text.clear();
    EXPECT_FALSE(BothPasses());
    EXPECT_NE(output.text.find(std::string("chunk ") + c.tag), std::string::npos) << output.text;
    EXPECT_NE(output.text.find(c.fault), std::string::npos) << output.text;
    // Unloads between cases so each starts from an empty table.
    Unload();
  }
}

}  // namespace
