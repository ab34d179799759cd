// Frames of the writer-built game with the instance world's stages
// installed: alarms, steps, a timeline moment, the motion along a path
// with End of Path and the boundary events in the frame's order.
#include <gtest/gtest.h>

#include <vector>

#include "room_game_fixture.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/rooms/frame_stages.h"
#include "runner/world/rooms/frame_step.h"
#include "runner/world/rooms/world_stages.h"
#include "tests/support/runtime_test_support.h"

namespace {

using namespace room_game;

// A path from the origin 8 pixels to the left; a timeline whose moment at
// step 1 runs the moment row.
void PathAndTimeline(datafile::DataFileWriter& w) {
  datafile::PathRecord left;
  left.name = "pth_left";
  left.points = {{0, 0, 100}, {-8, 0, 100}};
  w.Path({left});
  datafile::TimeLineRecord line;
  line.name = "tl_once";
  line.moments = {{1, kMoment}};
  w.Tmln({line});
}

class FrameStagesTest : public RoomGameTest {};

TEST_F(FrameStagesTest, TheWorldsStagesRunInTheFramesOrder) {
  ASSERT_TRUE(Load(Rooms(), {kFirst, kSecond}, PathAndTimeline)) << output.text;
  StartGame();
  Take();
  CInstance* logger = Instance_FindByID(kFirstLogger);
  ASSERT_NE(logger, nullptr);
  logger->SetAlarm(0, 2);
  logger->SetTimelineIndex(0);
  logger->instance_flags |= INSTANCE_FLAG_TIMELINE_RUNNING;
  logger->StartPath(0, 4, 1, 0, true, 0);

  std::vector<std::vector<Call>> frames;
  for (int32_t k = 0; k < 3; ++k) {
    Run_Frame();
    frames.push_back(Take());
  }
  const int32_t L = kFirstLogger, K = kKeeperId;
  const std::vector<std::vector<Call>> expected = {
      // The path takes the logger to x = -4: outside the room.
      {{kBeginStep, L, EVENT_STEP, kFirst},
       {kBeginStep, K, EVENT_STEP, kFirst},
       {kStep, L, EVENT_STEP, kFirst},
       {kStep, K, EVENT_STEP, kFirst},
       {kOutsideRoom, L, EVENT_OTHER, kFirst},
       {kEndStep, L, EVENT_STEP, kFirst},
       {kEndStep, K, EVENT_STEP, kFirst}},
      // The moment at 1, the alarm, and the path's end; still outside.
      {{kBeginStep, L, EVENT_STEP, kFirst},
       {kBeginStep, K, EVENT_STEP, kFirst},
       {kMoment, L, EVENT_CONTEXT_TIMELINE, kFirst},
       {kAlarm0, L, EVENT_ALARM, kFirst},
       {kStep, L, EVENT_STEP, kFirst},
       {kStep, K, EVENT_STEP, kFirst},
       {kEndOfPath, L, EVENT_OTHER, kFirst},
       {kEndStep, L, EVENT_STEP, kFirst},
       {kEndStep, K, EVENT_STEP, kFirst}},
      {{kBeginStep, L, EVENT_STEP, kFirst},
       {kBeginStep, K, EVENT_STEP, kFirst},
       {kStep, L, EVENT_STEP, kFirst},
       {kStep, K, EVENT_STEP, kFirst},
       {kEndStep, L, EVENT_STEP, kFirst},
       {kEndStep, K, EVENT_STEP, kFirst}},
  };
  EXPECT_EQ(frames, expected);
  EXPECT_EQ(logger->x, -8.0f);
  EXPECT_EQ(logger->path_timeline->path_index, -1);
  EXPECT_EQ(logger->GetAlarm(0), -1);
}

// Rows must be of the kind their stage takes; a wrong one changes nothing.
TEST(FrameStageRegistry, ARowOfTheWrongKindIsRefused) {
  test_support::RecordingConsole output(OutputConsole);
  static int32_t g_runs = 0;
  static constexpr FrameStageRow kWrong[] = {
      {FRAME_STAGE_WINDOW_ACTIVE, [] { ++g_runs; }},
      {.stage = FRAME_STAGE_DRAW, .ask = [] { return ++g_runs > 0; }},
      {.stage = FRAME_STAGE_COUNT, .run = [] { ++g_runs; }},
  };
  FrameStages_Register(kWrong);
  EXPECT_TRUE(FrameStage_Ask(FRAME_STAGE_WINDOW_ACTIVE)) << "still the default: active";
  FrameStage_Run(FRAME_STAGE_DRAW);
  EXPECT_EQ(g_runs, 0);
  size_t refusals = 0;
  for (size_t at = 0; (at = output.text.find("INTERNAL ERROR: frame stage row", at)) !=
                      std::string::npos;
       ++at) {
    ++refusals;
  }
  EXPECT_EQ(refusals, 3u) << output.text;
}

#ifndef NDEBUG
// A stage nobody registered does nothing, and debug builds say so once.
TEST(FrameStageRegistry, AnEmptyStageIsNamedOnce) {
  test_support::RecordingConsole debug(DebugOutputConsole);
  FrameStages_Reset();
  FrameStage_Run(FRAME_STAGE_PARTICLES);
  FrameStage_Run(FRAME_STAGE_PARTICLES);
  EXPECT_FALSE(FrameStage_RunOn(FRAME_STAGE_FOLLOW_PATH, nullptr)) << "no path ends";
  const std::string line = "Frame stage \"particles\" has no handler\n";
  EXPECT_EQ(debug.text.find(line), debug.text.rfind(line)) << debug.text;
  EXPECT_NE(debug.text.find(line), std::string::npos) << debug.text;
  EXPECT_NE(debug.text.find("Frame stage \"follow path\" has no handler"), std::string::npos);
  World_RegisterFrameStages();
}
#endif

}  // namespace
