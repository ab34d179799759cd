// The stages of other subsystems that the frame step runs in its fixed
// order: input, sequences, networking, timelines and alarms, motion along
// paths, boundary and collision events, particles and the draw pass. The
// subsystems that own them install their entries at start-up; until then a
// stage does nothing (the window counts as active, no path ends).
#pragma once

#include <cstdint>

class CInstance;
class CRoom;

struct FrameStages {
  // Frame start: the pending render state, then a queued saved-game load.
  void (*apply_render_state)();
  void (*run_queued_load)();
  // The input update of the frame, then the platform tick.
  void (*input_start_step)();
  void (*platform_tick)();
  // False while another application's window is the active one.
  bool (*window_is_active)();
  // Layer offsets by their speeds and element animation of the room.
  void (*update_layers)(CRoom* room);
  // The step event (3, number) to the room's sequence instances.
  void (*sequence_step_event)(int32_t number);
  // The step event (3, number) to the instances: 1 begin, 0 step, 2 end.
  void (*step_event)(int32_t number);
  void (*network_poll)();
  void (*steam_process)();
  void (*timelines)();
  void (*alarm_events)();
  void (*keyboard_events)();
  void (*joystick_events)();
  void (*mouse_events)();
  void (*sequence_update)();
  // The sprite message events of the frame and the second broadcast pass.
  void (*sequence_broadcasts)();
  // Motion of one instance: friction and gravity, then its path; true when
  // the path ended.
  void (*apply_friction_gravity)(CInstance* instance);
  bool (*follow_path)(CInstance* instance);
  // Outside-room, boundary and view events.
  void (*other_events)();
  // Results of asynchronous requests as events.
  void (*async_requests)();
  void (*collision_events)();
  void (*particles_update)();
  // The draw pass of the current room, or of none (views, layers, Draw and
  // Draw GUI events).
  void (*draw_frame)(const CRoom* room);
};
extern FrameStages g_FrameStages;

// Every stage back to doing nothing.
void FrameStages_Reset();
