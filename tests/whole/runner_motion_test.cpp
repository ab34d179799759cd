// Motion planning through the running runner: the first room's logger
// calls the mp_grid, mp_linear and mp_potential rows from its Begin Step
// through the registration table, then ends the game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/data/link_record.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/instance.h"
#include "runner/world/rooms/frame_stages.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/whole_runner_test.h"
#include "tests/world/rooms/room_game_fixture.h"

namespace {

using namespace room_game;
using test_support::Real;

// Filled in order: the grid path's result, the path's point count, the blocked cell's value, the
// linear step's result, x after that step, and the potential path's result.
std::vector<double> g_results;

// Calls the named row with self as both self and other; a non-number result gives -99.
double Row(CInstance* self, const char* name, std::initializer_list<RValue> values) {
  test_support::BuiltinArgs args(values);
  RValue result = test_support::CallRowWith(self, self, name, args);
  const double v = RValue_Kind(&result) == KIND_NUMBER ? result.real : -99.0;
  RValue_Free(&result);
  return v;
}

void OnBeginStep(CInstance* self) {
  // Only the first logger runs this, and only once: a non-empty g_results means it already ran.
  if (self->id != kFirstLogger || !g_results.empty()) return;
  const double path = Row(self, "path_add", {});
  // A 3 by 3 grid of 10-pixel cells at the origin; the next call blocks cell (1, 0).
  const double grid = Row(self, "mp_grid_create", {Real(0), Real(0), Real(3), Real(3), Real(10),
                                                   Real(10)});
  Row(self, "mp_grid_add_cell", {Real(grid), Real(1), Real(0)});
  // From (5, 5) in cell (0, 0) to (25, 5) in cell (2, 0) with no diagonals, the way round the
  // blocked cell runs through the row below. The path is the start, three cell centres and the
  // goal, which makes 5 points.
  g_results.push_back(Row(self, "mp_grid_path", {Real(grid), Real(path), Real(5), Real(5),
                                                 Real(25), Real(5), test_support::Bool(false)}));
  g_results.push_back(Row(self, "path_get_number", {Real(path)}));
  g_results.push_back(Row(self, "mp_grid_get_cell", {Real(grid), Real(1), Real(0)}));
  Row(self, "mp_grid_destroy", {Real(grid)});
  // Worked example: from (0, 0) the goal (3, 4) is 5 away, which is within the step of 10, so the
  // step reaches it and x ends at 3.
  self->SetPosition(0, 0);
  g_results.push_back(Row(self, "mp_linear_step", {Real(3), Real(4), Real(10),
                                                   test_support::Bool(false)}));
  g_results.push_back(self->x);
  Row(self, "mp_potential_settings", {Real(45), Real(5), Real(2), test_support::Bool(true)});
  // Reuses the same path, which mp_grid_destroy above left in place.
  g_results.push_back(Row(self, "mp_potential_path", {Real(path), Real(50), Real(0), Real(5),
                                                      Real(2), test_support::Bool(false)}));
  // Ends the game once the results are in, so Run returns.
  Command_GameEnd();
}

class RunnerMotionTest : public test_support::WholeRunnerTest {
 protected:
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_results.clear();
    g_calls.clear();
    // Clears hooks left by other tests so that only the Begin Step hook runs.
    for (auto& hook : g_hooks) hook = nullptr;
    g_hooks[kBeginStep] = OnBeginStep;
    // The Begin Step stage performs step events of subtype 1, which reach OnBeginStep through
    // g_hooks.
    static constexpr FrameStageRow kSteps[] = {
        {FRAME_STAGE_BEGIN_STEP, [] { Event_PerformAll(EVENT_STEP, 1); }}};
    FrameStages_Register(kSteps);
    LinkRecord_SetLinkFunction(Link);
  }
};

}  // namespace

TEST_F(RunnerMotionTest, PlanningRowsRunInTheGame) {
  ASSERT_EQ(Run(WriteGameFile("rooms.win", Image(Rooms()))), 0);
  // Around the blocked cell (1, 0): start, three cell centres, goal.
  const std::vector<double> expected = {1, 5, -1, 1, 3, 1};
  EXPECT_EQ(g_results, expected);
}
