// The frame step over the two-room game with every stage traced: the
// stages' order, the frame stopping at the stage that asks for a room
// change, the draw slot with the room, the deferred step between stages,
// motion, image animation and the focus freeze.
#include "runner/world/rooms/frame_step.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "room_game_fixture.h"
#include "runner/base/frame_timer.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/data/options.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/frame_state.h"
#include "runner/world/instances/instance_sprite_services.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/rooms/frame_stages.h"
#include "runner/world/rooms/room_commands.h"
#include "runner/world/rooms/run_globals.h"

namespace {

using namespace room_game;
using Trace = std::vector<std::string>;

// The names of the stages in the order they ran; SetUp clears it.
Trace g_trace;
// The stage whose turn asks for a room change, or "".
std::string g_stop_at;
// The draw stage records the room it saw here. g_drawn_room is reset to null in SetUp, so null
// means the draw stage never ran.
uint32_t g_drawn_colour = 0;
CRoom* g_drawn_room = nullptr;

void Stage(const std::string& name) {
  g_trace.push_back(name);
  // Command_RoomGoto only leaves kSecond pending; the frame step decides where to stop after this
  // stage.
  if (name == g_stop_at) Command_RoomGoto(kSecond, 0);
}

// Every stage traced; the step stages also deliver their events.
void TraceStages() {
  // Positional rows give a stage's run handler, .ask rows answer a yes/no stage, and .run_on rows
  // run once per instance and return whether something happened for it.
  static constexpr FrameStageRow kTraced[] = {
      {FRAME_STAGE_RENDER_STATE, [] { Stage("render state"); }},
      {FRAME_STAGE_QUEUED_LOAD, [] { Stage("queued load"); }},
      {FRAME_STAGE_INPUT, [] { Stage("input"); }},
      {FRAME_STAGE_PLATFORM_TICK, [] { Stage("platform"); }},
      {.stage = FRAME_STAGE_WINDOW_ACTIVE,
       .ask =
           [] {
             // Answering false tells the frame the window is inactive. This stage only appears in
             // the trace when the game freezes on focus loss; kFrame has no "window".
             Stage("window");
             return false;
           }},
      {FRAME_STAGE_LAYERS, [] { Stage("layers"); }},
      {FRAME_STAGE_SEQUENCE_BEGIN_STEP, [] { Stage("sequences 1"); }},
      {FRAME_STAGE_BEGIN_STEP,
       [] {
         Stage("step 1");
         // Subtype 1 of EVENT_STEP arrives as kBeginStep calls. The Step stage below uses 0
         // (kStep) and End Step uses 2 (kEndStep).
         Event_PerformAll(EVENT_STEP, 1);
       }},
      {FRAME_STAGE_NETWORK, [] { Stage("network"); }},
      {FRAME_STAGE_STEAM, [] { Stage("steam"); }},
      {FRAME_STAGE_TIMELINES, [] { Stage("timelines"); }},
      {FRAME_STAGE_ALARMS, [] { Stage("alarms"); }},
      {FRAME_STAGE_KEYBOARD, [] { Stage("keyboard"); }},
      {FRAME_STAGE_JOYSTICK, [] { Stage("joystick"); }},
      {FRAME_STAGE_MOUSE, [] { Stage("mouse"); }},
      {FRAME_STAGE_SEQUENCE_UPDATE, [] { Stage("sequence update"); }},
      {FRAME_STAGE_SEQUENCE_STEP, [] { Stage("sequences 0"); }},
      {FRAME_STAGE_STEP,
       [] {
         Stage("step 0");
         Event_PerformAll(EVENT_STEP, 0);
       }},
      {FRAME_STAGE_SEQUENCE_BROADCASTS, [] { Stage("broadcasts"); }},
      {.stage = FRAME_STAGE_FRICTION_GRAVITY,
       .run_on =
           [](CInstance* i) {
             Stage("friction " + std::to_string(i->id));
             // False means nothing happened for this instance. For the follow-path stage a true
             // return makes the instance's End of Path run, as the motion test shows.
             return false;
           }},
      {.stage = FRAME_STAGE_FOLLOW_PATH,
       .run_on =
           [](CInstance* i) {
             Stage("path " + std::to_string(i->id));
             return false;
           }},
      {FRAME_STAGE_OTHER_EVENTS, [] { Stage("other"); }},
      {FRAME_STAGE_ASYNC, [] { Stage("async"); }},
      {FRAME_STAGE_COLLISIONS, [] { Stage("collisions"); }},
      {FRAME_STAGE_SEQUENCE_END_STEP, [] { Stage("sequences 2"); }},
      {FRAME_STAGE_END_STEP,
       [] {
         Stage("step 2");
         Event_PerformAll(EVENT_STEP, 2);
       }},
      {FRAME_STAGE_PARTICLES, [] { Stage("particles"); }},
      {FRAME_STAGE_DRAW,
       [] {
         Stage("draw");
         g_drawn_room = g_CurrentRoom;
         // The colour is only read when there is a current room.
         g_drawn_colour = g_CurrentRoom != nullptr ? g_CurrentRoom->background_colour : 0;
       }},
  };
  // Installs these rows over whatever handled these stages before; a later FrameStages_Register
  // call in a test replaces single stages in the same way.
  FrameStages_Register(kTraced);
}

// The motion stages run per instance, so friction and path alternate: 100001, then 100002.
// "timelines" is only there because SetUp starts the keeper's timeline.
const Trace kFrame = {
    "render state",    "queued load",  "input",       "platform",
    "layers",          "sequences 1",  "step 1",      "network",
    "steam",           "timelines",    "alarms",      "keyboard",
    "joystick",        "mouse",        "sequence update", "sequences 0",
    "step 0",          "broadcasts",   "friction 100001", "path 100001",
    "friction 100002", "path 100002",  "other",       "async",
    "collisions",      "sequences 2",  "step 2",      "particles",
    "draw"};

class FrameTest : public RoomGameTest {
 protected:
  void SetUp() override {
    RoomGameTest::SetUp();
    g_trace.clear();
    g_stop_at.clear();
    g_drawn_room = nullptr;
    ASSERT_TRUE(Load()) << output.text;
    StartGame();
    // Drops the calls made by game start, so each test's Take covers only its own frames.
    Take();
    TraceStages();
    // The keeper runs a timeline, so the timeline stage runs.
    Instance_FindByID(kKeeperId)->instance_flags |= INSTANCE_FLAG_TIMELINE_RUNNING;
  }
};

TEST_F(FrameTest, TheStagesRunInTheirOrder) {
  // A frame that runs to the end adds exactly one to g_FrameCounter.
  const int32_t frames = g_FrameCounter;
  Run_Frame();
  EXPECT_EQ(g_trace, kFrame);
  EXPECT_EQ(g_FrameCounter, frames + 1);
  // Only the three step stages deliver events, each to the logger before the keeper.
  EXPECT_EQ(Take(), (std::vector<Call>{{kBeginStep, kFirstLogger, EVENT_STEP, kFirst},
                                       {kBeginStep, kKeeperId, EVENT_STEP, kFirst},
                                       {kStep, kFirstLogger, EVENT_STEP, kFirst},
                                       {kStep, kKeeperId, EVENT_STEP, kFirst},
                                       {kEndStep, kFirstLogger, EVENT_STEP, kFirst},
                                       {kEndStep, kKeeperId, EVENT_STEP, kFirst}}));

  // Without a running timeline the timeline stage is left out.
  Instance_FindByID(kKeeperId)->instance_flags &= ~INSTANCE_FLAG_TIMELINE_RUNNING;
  g_trace.clear();
  Run_Frame();
  Trace without = kFrame;
  without.erase(std::find(without.begin(), without.end(), "timelines"));
  EXPECT_EQ(g_trace, without);
}

// For example, asking at "network" lets "steam" run, and the check after "steam" ends the frame
// before "timelines". Asking at "broadcasts" lets both instances' motion finish, so the trace
// stops at "path 100002".
TEST_F(FrameTest, ARoomChangeStopsTheFrameAfterTheStageThatAskedForIt) {
  struct Case {
    const char* asking;
    const char* last;  // the last stage that runs; null: none is skipped
  };
  // The frame checks after every group of stages that can run script code,
  // up to End Step; particles and drawing are followed by no check.
  const Case cases[] = {{"layers", "step 1"},
                        {"step 1", "step 1"},
                        {"network", "steam"},
                        {"timelines", "timelines"},
                        {"alarms", "alarms"},
                        {"keyboard", "keyboard"},
                        {"joystick", "joystick"},
                        {"mouse", "mouse"},
                        {"sequence update", "step 0"},
                        {"broadcasts", "path 100002"},
                        {"path 100001", "path 100002"},
                        {"other", "other"},
                        {"async", "async"},
                        {"collisions", "collisions"},
                        {"sequences 2", "step 2"},
                        {"particles", nullptr},
                        {"draw", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asking);
    g_trace.clear();
    g_stop_at = c.asking;
    const int32_t frames = g_FrameCounter;
    Run_Frame();
    EXPECT_EQ(PendingRoom, kSecond);
    // A null last stage means no check follows the asking stage: the whole frame runs and is
    // counted, and the change stays pending for after it.
    if (c.last != nullptr) {
      const auto end = std::find(kFrame.begin(), kFrame.end(), c.last) + 1;
      EXPECT_EQ(g_trace, Trace(kFrame.begin(), end));
      EXPECT_EQ(g_FrameCounter, frames) << "the frame is not counted";
    } else {
      EXPECT_EQ(g_trace, kFrame);
      EXPECT_EQ(g_FrameCounter, frames + 1);
    }
    // Clears the pending change so the next case starts without one.
    PendingRoom = ROOM_CHANGE_NONE;
  }
}

TEST_F(FrameTest, ABeginStepHandlerThatChangesRoomEndsTheFrameThere) {
  // The change is asked for from inside the logger's own Begin Step, part way through the stage's
  // pass over instances.
  g_hooks[kBeginStep] = [](CInstance* self) {
    if (self->id == kFirstLogger) Command_RoomGoto(kSecond, 0);
  };
  const int32_t frames = g_FrameCounter;
  Run_Frame();
  EXPECT_EQ(Take(), (std::vector<Call>{{kBeginStep, kFirstLogger, EVENT_STEP, kFirst}}))
      << "the change is pending: the rest of the stage reaches nobody";
  // The frame ends right after the Begin Step stage, so no later stage, including draw, runs.
  EXPECT_EQ(g_trace.back(), "step 1");
  EXPECT_EQ(g_FrameCounter, frames);
  EXPECT_EQ(g_drawn_room, nullptr) << "nothing drawn";
}

TEST_F(FrameTest, TheDrawSlotGetsTheCurrentRoomWithItsColour) {
  Run_Frame();
  EXPECT_EQ(g_drawn_room, Current());
  EXPECT_EQ(g_drawn_colour, kFirstColour);

  // After the switch the draw stage sees the second room, and so its colour.
  SwitchRoom(kSecond);
  Run_Frame();
  EXPECT_EQ(g_drawn_colour, kSecondColour);

  // With draw events off the draw stage is left out of the frame entirely.
  g_RunGlobals.draw_events_enabled = false;
  g_trace.clear();
  Run_Frame();
  EXPECT_EQ(std::find(g_trace.begin(), g_trace.end(), "draw"), g_trace.end());
}

TEST_F(FrameTest, AnInstanceDeactivatedDuringAStageLeavesTheListAtTheDeferredStep) {
  g_hooks[kStep] = [](CInstance* self) {
    if (self->id != kFirstLogger) return;
    // Deactivation is recorded and queued on activation_changes; the lists themselves change only
    // at the deferred step after the stage.
    self->SetDeactivated(true);
    DeferredInstanceList_Append(&g_DeferredInstanceLists.activation_changes, self);
    EXPECT_EQ(g_CurrentRoom->active.head, self) << "still listed while the stage runs";
  };
  static constexpr FrameStageRow kBroadcasts[] = {{FRAME_STAGE_SEQUENCE_BROADCASTS, [] {
    // Broadcasts is the stage after Step, so by then the deferred step has moved the logger to the
    // deactivated list and left only the keeper active.
    EXPECT_EQ(g_CurrentRoom->deactivated.head, Instance_FindByID(kFirstLogger));
    EXPECT_EQ(g_CurrentRoom->active.count, 1);
  }}};
  FrameStages_Register(kBroadcasts);
  Run_Frame();
  const std::vector<Call> calls = Take();
  EXPECT_NE(std::find(calls.begin(), calls.end(), Call{kStep, kKeeperId, EVENT_STEP, kFirst}),
            calls.end())
      << "the rest of the stage still runs";
  // The deactivated logger gets no End Step.
  EXPECT_EQ(std::find(calls.begin(), calls.end(), Call{kEndStep, kFirstLogger, EVENT_STEP, kFirst}),
            calls.end());
}

TEST_F(FrameTest, MotionMovesEveryInstanceAndEndsPathsOfInstancesOlderThanTheStage) {
  CInstance* logger = Instance_FindByID(kFirstLogger);
  logger->hspeed = 2;
  logger->vspeed = -3;
  logger->x = 10;
  logger->y = 20;
  // The follow-path row reports a path end for every instance, so each instance that existed when
  // the stage began gets End of Path.
  static constexpr FrameStageRow kPathsEnd[] = {
      {.stage = FRAME_STAGE_FOLLOW_PATH, .run_on = [](CInstance*) { return true; }}};
  FrameStages_Register(kPathsEnd);
  // An instance made by an End of Path handler waits for the next stage.
  g_hooks[kEndOfPath] = [](CInstance* self) {
    if (self->id == kFirstLogger) g_CurrentRoom->AddInstanceAtDepth(0, 0, 100, kLogger);
  };
  // The instance moves by (2, -3), from (10, 20) to (12, 17).
  Run_Frame();
  EXPECT_EQ(logger->x, 12);
  EXPECT_EQ(logger->y, 17);
  EXPECT_EQ(logger->xprevious, 10) << "the previous position is taken before the frame's stages";
  const std::vector<Call> calls = Take();
  std::vector<int32_t> ended;
  for (const Call& c : calls) {
    if (c.row == kEndOfPath) ended.push_back(c.self);
  }
  // The instance made inside the logger's End of Path is not reached by that stage, although it is
  // active: the count of 3 is the logger, the keeper and the new instance.
  EXPECT_EQ(ended, (std::vector<int32_t>{kFirstLogger, kKeeperId}));
  EXPECT_EQ(Current()->active.count, 3);
}

TEST_F(FrameTest, ImagesAdvanceByTheirSpeedWithNoFramesToWrapBy) {
  CInstance* logger = Instance_FindByID(kFirstLogger);
  CInstance* keeper = Instance_FindByID(kKeeperId);
  logger->image_speed = 0.5f;
  keeper->image_speed = -1.0f;
  // With no sprite found the index just adds up with nothing to wrap it. Two frames give 0.5 + 0.5
  // = 1 for the logger and -1 - 1 = -2 for the keeper, with no Animation End.
  Run_Frame();
  Run_Frame();
  EXPECT_EQ(logger->image_index, 1.0f);
  EXPECT_EQ(keeper->image_index, -2.0f);
  for (const Call& c : Take()) EXPECT_NE(c.row, kAnimationEnd) << c;
}

// Sprite 0 has three frames played at 30 frames per second, sprite 1 at
// half a frame per game frame.
bool ThreeFrames(int32_t sprite, InstanceSprite* out) {
  if (sprite != 0 && sprite != 1) return false;
  *out = {3, 0, 0, 0, 0, 15, 15, false, false};
  return true;
}
bool Playback(int32_t sprite, float* speed, int32_t* kind) {
  *speed = sprite == 0 ? 30.0f : 0.5f;
  *kind = sprite == 0 ? 0 : 1;
  return sprite == 0 || sprite == 1;
}

// A sprite's frames wrap once a frame either way, each wrap an Animation
// End; the newer runtime plays the sprite at its own speed.
TEST_F(FrameTest, ImagesWrapByTheirSpritesFramesAndEndTheirAnimation) {
  CInstance* logger = Instance_FindByID(kFirstLogger);
  CInstance* keeper = Instance_FindByID(kKeeperId);
  g_InstanceSpriteServices.find = ThreeFrames;
  g_InstanceSpriteServices.playback = Playback;
  // The flag and the frame rate are saved here and restored at the end, so later tests see them
  // unchanged. The older runtime ignores playback, so image_speed alone drives the index.
  const bool newer = g_GameHeaderFlags.newer_runtime;
  const double rate = FrameTimer_GetFPS(&g_FrameTimer);
  g_GameHeaderFlags.newer_runtime = false;
  logger->sprite_index = 0;
  keeper->sprite_index = 0;
  logger->image_index = 2.0f;
  logger->image_speed = 1.5f;
  keeper->image_speed = -1.0f;
  // The logger goes from 2 + 1.5 = 3.5, which wraps by 3 to 0.5. The keeper goes from 0 - 1 = -1,
  // which wraps up to 2. Each wrap raises one Animation End.
  Run_Frame();
  EXPECT_EQ(logger->image_index, 0.5f);
  EXPECT_EQ(keeper->image_index, 2.0f);
  std::vector<int32_t> ended;
  for (const Call& c : Take()) {
    if (c.row == kAnimationEnd) ended.push_back(c.self);
  }
  EXPECT_EQ(ended, (std::vector<int32_t>{kFirstLogger, kKeeperId}));

  // In the newer runtime image_speed is scaled by the sprite's playback: a per-second rate is
  // divided by the game's frame rate, and a per-frame rate is used as it is.
  g_GameHeaderFlags.newer_runtime = true;
  FrameTimer_SetFPS(&g_FrameTimer, 60.0);
  logger->image_index = 0.0f;
  logger->image_speed = 1.0f;
  keeper->sprite_index = 1;
  keeper->image_index = 0.0f;
  keeper->image_speed = 2.0f;
  Run_Frame();
  EXPECT_FLOAT_EQ(logger->image_index, 0.5f);  // 30 / 60 of a frame
  EXPECT_FLOAT_EQ(keeper->image_index, 1.0f);  // 2 x 0.5
  FrameTimer_SetFPS(&g_FrameTimer, rate);
  g_GameHeaderFlags.newer_runtime = newer;
  // Puts back the default sprite lookups that this test replaced.
  InstanceSpriteServices_Reset();
}

TEST_F(FrameTest, AGameThatFreezesOnFocusLossDoesOnlyItsInputWhileInactive) {
  g_GameOptions.freeze_on_focus_loss = true;
  const int32_t frames = g_FrameCounter;
  // With freezing on and the window inactive, the frame stops after the window stage: it delivers
  // no events and is not counted.
  Run_Frame();
  EXPECT_EQ(g_trace, (Trace{"render state", "queued load", "input", "platform", "window"}));
  EXPECT_EQ(g_FrameCounter, frames);
  EXPECT_TRUE(Take().empty());

  static constexpr FrameStageRow kActive[] = {
      {.stage = FRAME_STAGE_WINDOW_ACTIVE, .ask = [] { return true; }}};
  // The replacing row traces nothing, so an active window yields exactly kFrame, without "window".
  FrameStages_Register(kActive);
  g_trace.clear();
  Run_Frame();
  EXPECT_EQ(g_trace, kFrame);
}

TEST_F(FrameTest, DeltaTimeIsTheTimeBetweenFrameStarts) {
  Run_Frame();
  const int64_t first = g_FrameStartTime;
  Run_Frame();
  EXPECT_GE(g_FrameStartTime, first);
  // g_DeltaTime after the second frame is the gap between the two frames' recorded start times.
  EXPECT_EQ(g_DeltaTime, g_FrameStartTime - first);
}

}  // namespace
