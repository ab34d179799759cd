// Frames of the writer-built game with the instance world's stages
// installed: alarms, steps, a timeline moment, the motion along a path
// with End of Path and the boundary events in the frame's order.
#include <gtest/gtest.h>

#include <vector>

#include "room_game_fixture.h"
#include "runner/instances/instance_table.h"
#include "runner/rooms/frame_step.h"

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

}  // namespace
