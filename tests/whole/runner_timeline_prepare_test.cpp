// The whole runner on a game with timelines: the game's preparation walks
// every timeline in index order and every moment in time order, naming each
// as the current event while it is prepared, so that between events the
// current event is the last moment of the last timeline.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "runner/core/foundation/error_report.h"
#include "runner/core/script/compiled_link.h"
#include "runner/data/link_record.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/support/small_game.h"
#include "tests/support/whole_runner_test.h"

namespace {

using namespace test_support;

CurrentEventContext g_between;  // as the first wait after start-up saw it

enum Row : int32_t { kCreate, kMoment, kRowCount };

RValue& Nothing(CInstance*, CInstance*, RValue& result, int32_t, RValue**) { return result; }

const std::array<CompiledCodeRow, kRowCount> kRows = {
    CompiledCodeRow{"vsl_Object_obj_clock_Create_0", Nothing, nullptr},
    CompiledCodeRow{"vsl_Timeline_moment", Nothing, nullptr}};

class RunnerTimelinePrepareTest : public WholeRunnerTest {
 protected:
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_between = CurrentEventContext{};
    LinkRecord_SetLinkFunction(LinkRows<kRows>);
    LoopClock::on_sleep = [](int32_t sleep) {
      if (sleep != 1) return;
      g_between = g_CurrentEventContext;
      Command_GameEnd();
    };
  }

  // Timelines 0 (moments 5 and 20), an empty slot, and 2 (moments 3, 9).
  std::string WriteGame() {
    datafile::DataFileWriter w;
    w.Gen8(SmallHeader(32, 32));
    w.Strg();
    datafile::TimeLineRecord first{"tl_first", {{5, kMoment}, {20, kMoment}}};
    datafile::TimeLineRecord last{"tl_last", {{3, kMoment}, {9, kMoment}}};
    w.Tmln({first, std::nullopt, last});
    w.Objt({ObjectOf("obj_clock", {{EVENT_CREATE, 0, kCreate}})});
    w.Room({SmallRoom("rm_clock", 32, 32, {Placed(100001)})});
    return WriteGameFile("timelines.win", w.Finish());
  }
};

TEST_F(RunnerTimelinePrepareTest, PreparationNamesEachMomentInTurn) {
  ASSERT_EQ(Run(WriteGame()), 0);
  EXPECT_EQ(g_between.event_type, EVENT_CONTEXT_TIMELINE);
  EXPECT_EQ(g_between.object_index, 2);
  EXPECT_EQ(g_between.event_number, 9);
}

}  // namespace
