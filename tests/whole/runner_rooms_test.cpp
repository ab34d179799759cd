// The whole runner on a game of two rooms: SDL's dummy video driver, the
// off-screen OpenGL device and a fake clock. The game starts in its first
// room, changes room from a Begin Step event, carries its persistent
// instance along and ends from the second room with exit code 0. (What the
// frames show is the draw pass's, tested with the views.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/data/link_record.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/support/builtin_call.h"
#include "tests/support/whole_runner_test.h"
#include "tests/world/rooms/room_game_fixture.h"

namespace {

using namespace room_game;

int32_t g_first_begin_steps = 0;
int32_t g_second_begin_steps = 0;
// Begin Step of the loggers: the first room's goes to the second room in
// its third frame; the second room's ends the game in its third.
void OnBeginStep(CInstance* self) {
  if (self->id == kFirstLogger && ++g_first_begin_steps == 3) Command_RoomGoto(kSecond, 0);
  if (self->id == kSecondLogger && ++g_second_begin_steps == 3) Command_GameEnd();
}

class RunnerRoomsTest : public test_support::WholeRunnerTest {
 protected:
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_first_begin_steps = g_second_begin_steps = 0;
    g_calls.clear();
    for (auto& hook : g_hooks) hook = nullptr;
    g_hooks[kBeginStep] = OnBeginStep;
    RegisterStepStages();
    LinkRecord_SetLinkFunction(Link);
  }

  std::string WriteGame() { return WriteGameFile("rooms.win", Image(Rooms())); }
};

}  // namespace

TEST_F(RunnerRoomsTest, PlaysTwoRoomsAndEnds) {
  const std::string game = WriteGame();
  ASSERT_EQ(Run(game), 0);

  const int32_t kNoEvent = -1, kRoomCodeEvent = -2;
  const std::vector<Call> expected = {
      // The first room starts: creation in record order, Game Start, the
      // room's code, Room Start.
      {kPreCreate, kFirstLogger, EVENT_PRE_CREATE, kFirst},
      {kPreCreateCode, kFirstLogger, kNoEvent, kFirst},
      {kCreate, kFirstLogger, EVENT_CREATE, kFirst},
      {kCreationCode, kFirstLogger, kNoEvent, kFirst},
      {kPreCreate, kKeeperId, EVENT_PRE_CREATE, kFirst},
      {kCreate, kKeeperId, EVENT_CREATE, kFirst},
      {kGameStart, kFirstLogger, EVENT_OTHER, kFirst},
      {kGameStart, kKeeperId, EVENT_OTHER, kFirst},
      {kRoomCode, 0, kRoomCodeEvent, kFirst},
      {kRoomStart, kFirstLogger, EVENT_OTHER, kFirst},
      {kRoomStart, kKeeperId, EVENT_OTHER, kFirst},
  };
  ASSERT_GE(g_calls.size(), expected.size());
  EXPECT_EQ(std::vector<Call>(g_calls.begin(), g_calls.begin() + expected.size()), expected);

  // The frame that asked for the change stops after Begin Step: no Step of
  // it runs in the first room, Room End comes next.
  size_t goto_frame = 0;
  int32_t seen = 0;
  for (size_t i = 0; i < g_calls.size(); ++i) {
    if (g_calls[i].row == kBeginStep && g_calls[i].self == kFirstLogger && ++seen == 3) {
      goto_frame = i;
    }
  }
  ASSERT_GT(goto_frame, 0u);
  std::vector<Call> after(g_calls.begin() + goto_frame + 1, g_calls.end());
  ASSERT_GE(after.size(), 6u);
  const std::vector<Call> change = {
      {kRoomEnd, kFirstLogger, EVENT_OTHER, kFirst},
      {kRoomEnd, kKeeperId, EVENT_OTHER, kFirst},
      {kCleanUp, kFirstLogger, EVENT_CLEANUP, kFirst},
      {kPreCreate, kSecondLogger, EVENT_PRE_CREATE, kSecond},
      {kCreate, kSecondLogger, EVENT_CREATE, kSecond},
  };
  EXPECT_EQ(std::vector<Call>(after.begin(), after.begin() + change.size()), change);

  // The persistent keeper came along into the second room and saw its
  // Room Start and, at the end, Game End there.
  auto called = [](int32_t row, int32_t self, int32_t room) {
    for (const Call& c : g_calls) {
      if (c.row == row && c.self == self && c.room == room) return true;
    }
    return false;
  };
  EXPECT_TRUE(called(kRoomStart, kKeeperId, kSecond));
  EXPECT_TRUE(called(kGameEnd, kKeeperId, kSecond));
  EXPECT_TRUE(called(kGameEnd, kSecondLogger, kSecond));
  EXPECT_FALSE(called(kGameStart, kSecondLogger, kSecond));
  EXPECT_EQ(g_second_begin_steps, 3);
}

// game_end(3) called by name from the first room's third Begin Step: the
// frame ends, the game ends and the process code is 3.
TEST_F(RunnerRoomsTest, GameEndByNameEndsWithItsExitCode) {
  g_hooks[kBeginStep] = [](CInstance* self) {
    if (self->id == kFirstLogger && ++g_first_begin_steps == 3) {
      test_support::CallRow("game_end", {test_support::Real(3)});
    }
  };
  const std::string game = WriteGame();
  EXPECT_EQ(Run(game), 3);
  EXPECT_EQ(g_first_begin_steps, 3);
  auto count = [](int32_t row) {
    int32_t n = 0;
    for (const Call& c : g_calls) n += c.row == row && c.self == kFirstLogger ? 1 : 0;
    return n;
  };
  EXPECT_EQ(count(kGameEnd), 1);
  EXPECT_EQ(count(kStep), 2) << "the third frame stopped after its Begin Step";
}

// Five more loggers made in the first frame (ids 100004 to 100008). In the
// second, the first logger's Begin Step destroys the first and the last of
// them, and the middle one destroys itself in its own Begin Step. That walk
// passes over the destroyed it has not reached yet, and the frames after
// the purge run what stays in the order it was made.
TEST_F(RunnerRoomsTest, DestroyedInstancesLeaveTheEventOrderOfTheRest) {
  constexpr int32_t kMade = kSecondLogger + 1;
  g_hooks[kBeginStep] = [](CInstance* self) {
    if (self->id == kFirstLogger) {
      ++g_first_begin_steps;
      if (g_first_begin_steps == 1) {
        for (int32_t k = 0; k < 5; ++k) {
          RValue made = test_support::CallRow(
              "instance_create_depth", {test_support::Real(10 + k), test_support::Real(10),
                                        test_support::Real(0), test_support::Real(kLogger)});
          RValue_Free(&made);
        }
      } else if (g_first_begin_steps == 2) {
        test_support::CallRow("instance_destroy", {test_support::Real(kMade)});
        test_support::CallRow("instance_destroy", {test_support::Real(kMade + 4)});
      } else if (g_first_begin_steps == 4) {
        Command_GameEnd();
      }
    } else if (self->id == kMade + 2 && g_first_begin_steps == 2) {
      test_support::BuiltinArgs none({});
      test_support::CallRowWith(self, self, "instance_destroy", none);
    }
  };
  const std::string game = WriteGame();
  ASSERT_EQ(Run(game), 0);

  // The Begin Step, Step and Clean-up calls of each frame of the first room.
  std::vector<std::vector<Call>> frames;
  for (const Call& c : g_calls) {
    if (c.row == kBeginStep && c.self == kFirstLogger) frames.emplace_back();
    const bool kept = c.row == kBeginStep || c.row == kStep || c.row == kCleanUp;
    if (!frames.empty() && kept) frames.back().push_back(c);
  }
  ASSERT_GE(frames.size(), 3u);
  auto call = [](Row row, int32_t self) {
    return Call{row, self, row == kCleanUp ? EVENT_CLEANUP : EVENT_STEP, kFirst};
  };
  const std::vector<Call> second = {
      call(kBeginStep, kFirstLogger), call(kCleanUp, kMade),         call(kCleanUp, kMade + 4),
      call(kBeginStep, kMade + 1),    call(kBeginStep, kMade + 2),   call(kCleanUp, kMade + 2),
      call(kBeginStep, kMade + 3),    call(kBeginStep, kKeeperId),   call(kStep, kFirstLogger),
      call(kStep, kMade + 1),         call(kStep, kMade + 3),        call(kStep, kKeeperId),
  };
  EXPECT_EQ(frames[1], second);
  const std::vector<Call> third = {
      call(kBeginStep, kFirstLogger), call(kBeginStep, kMade + 1), call(kBeginStep, kMade + 3),
      call(kBeginStep, kKeeperId),    call(kStep, kFirstLogger),   call(kStep, kMade + 1),
      call(kStep, kMade + 3),         call(kStep, kKeeperId),
  };
  EXPECT_EQ(frames[2], third);
}
