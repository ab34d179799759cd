// The frame step delivers posted asynchronous events: the instance world
// makes the request list's delivery pass the frame's asynchronous stage.
#include <gtest/gtest.h>

#include <vector>

#include "room_game_fixture.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_table.h"
#include "runner/io/async_event.h"
#include "runner/io/request_pump.h"
#include "runner/world/rooms/frame_step.h"

namespace {

using namespace room_game;

// Each delivery appends two entries here, the event number and then g_AsyncLoad as it stood during
// delivery, so one delivered event leaves exactly two entries; SetUp empties it for each test.
std::vector<int32_t> g_events;

class AsyncStageTest : public RoomGameTest {
 protected:
  void SetUp() override {
    RoomGameTest::SetUp();
    g_events.clear();
    ASSERT_TRUE(Load()) << output.text;
    StartGame();
    // The hook records g_AsyncLoad while the event runs, which lets the test see which map the
    // event was handed.
    g_AsyncEventServices.perform_event = [](int32_t number) {
      g_events.push_back(number);
      g_events.push_back(g_AsyncLoad);
    };
  }
};

TEST_F(AsyncStageTest, AnEventPostedBeforeAFrameRunsInThatFrame) {
  int32_t map = DsMap_CreateWithPairs(1, "event_type", 0.0, "gamepad discovered");
  // The event is only posted here; the test expects delivery inside the next Run_Frame, with the
  // map as g_AsyncLoad.
  Async_CreateEventWithMap(map, 75);
  Run_Frame();
  EXPECT_EQ(g_events, (std::vector<int32_t>{75, map}));
  // After delivery no map is left live and g_AsyncLoad is back to -1.
  EXPECT_EQ(DsTable_LiveCount(DsTable_Of(DS_KIND_MAP)), 0);
  EXPECT_EQ(g_AsyncLoad, -1);
  // A second frame adds no entries, so a posted event is delivered once.
  Run_Frame();
  EXPECT_EQ(g_events.size(), 2u);
}

}  // namespace
