// The frame step's stages that subsystems own. Each subsystem registers its
// stages as rows at start-up; the frame step runs them in its fixed order.
// A stage nobody registered does nothing (the window counts as active, no
// path ends); debug builds say so the first time the frame reaches it.
#pragma once

#include <cstdint>

class CInstance;

enum FrameStage : int32_t {
  // Frame start: the pending render state, then a queued saved-game load.
  FRAME_STAGE_RENDER_STATE,
  FRAME_STAGE_QUEUED_LOAD,
  // The input update of the frame, then the platform tick.
  FRAME_STAGE_INPUT,
  FRAME_STAGE_PLATFORM_TICK,
  // Asks: false while another application's window is the active one.
  FRAME_STAGE_WINDOW_ACTIVE,
  // Layer offsets by their speeds and element animation of the current room.
  FRAME_STAGE_LAYERS,
  // The begin step event to the room's sequence instances, then to the
  // instances.
  FRAME_STAGE_SEQUENCE_BEGIN_STEP,
  FRAME_STAGE_BEGIN_STEP,
  FRAME_STAGE_NETWORK,
  FRAME_STAGE_STEAM,
  FRAME_STAGE_TIMELINES,
  FRAME_STAGE_ALARMS,
  FRAME_STAGE_KEYBOARD,
  FRAME_STAGE_JOYSTICK,
  FRAME_STAGE_MOUSE,
  FRAME_STAGE_SEQUENCE_UPDATE,
  FRAME_STAGE_SEQUENCE_STEP,
  FRAME_STAGE_STEP,
  // The sprite message events of the frame and the second broadcast pass.
  FRAME_STAGE_SEQUENCE_BROADCASTS,
  // Per instance: friction and gravity, then its path (true when the path
  // ended).
  FRAME_STAGE_FRICTION_GRAVITY,
  FRAME_STAGE_FOLLOW_PATH,
  // Outside-room, boundary and view events.
  FRAME_STAGE_OTHER_EVENTS,
  // Results of asynchronous requests as events.
  FRAME_STAGE_ASYNC,
  FRAME_STAGE_COLLISIONS,
  FRAME_STAGE_SEQUENCE_END_STEP,
  FRAME_STAGE_END_STEP,
  FRAME_STAGE_PARTICLES,
  // The draw pass of the current room (views, layers, Draw and Draw GUI
  // events).
  FRAME_STAGE_DRAW,
  FRAME_STAGE_COUNT
};

// A stage's function, of the kind the stage takes: most run; the window
// stage asks; the motion stages act on one instance.
struct FrameStageRow {
  FrameStage stage = FRAME_STAGE_COUNT;
  void (*run)() = nullptr;
  bool (*ask)() = nullptr;
  bool (*run_on)(CInstance* instance) = nullptr;
};

// Enters each row's function for its stage, replacing an earlier one; a
// row of the wrong kind for its stage is refused with a message.
void FrameStages_Register(const FrameStageRow* rows, int32_t count);
template <int32_t N>
void FrameStages_Register(const FrameStageRow (&rows)[N]) {
  FrameStages_Register(rows, N);
}

void FrameStage_Run(FrameStage stage);
bool FrameStage_Ask(FrameStage stage);
bool FrameStage_RunOn(FrameStage stage, CInstance* instance);

// Every stage back to doing nothing.
void FrameStages_Reset();
