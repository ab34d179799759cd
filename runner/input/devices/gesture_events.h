// What the touch recognisers share with the rest of the runner: the
// thresholds that tune them, the thirteen gesture kinds and their event
// numbers (type 13), the events a pass posts with their ds_maps, the
// target instances under a window point, and the delivery of a pass's
// events, each once to its targets and once to every instance that
// handles the global form.
#pragma once

#include <cstdint>

constexpr int32_t EVENT_GESTURE = 13;
constexpr int32_t GESTURE_KINDS = 13;
constexpr int32_t GESTURE_GLOBAL_OFFSET = 64;

enum GestureKind : int32_t {
  GESTURE_TAP = 0,
  GESTURE_DOUBLE_TAP = 1,
  GESTURE_DRAG_START = 2,
  GESTURE_DRAGGING = 3,
  GESTURE_DRAG_END = 4,
  GESTURE_FLICK = 5,
  GESTURE_PINCH_START = 6,
  GESTURE_PINCH_IN = 7,
  GESTURE_PINCH_OUT = 8,
  GESTURE_PINCH_END = 9,
  GESTURE_ROTATE_START = 10,
  GESTURE_ROTATING = 11,
  GESTURE_ROTATE_END = 12,
};

// Read by the recognisers at each use; only the setter builtins write it.
struct GestureSettings {
  int64_t drag_time = 160000;  // microseconds
  float drag_distance = 0.1f;  // inches
  float flick_speed = 2.0f;    // inches per second
  int64_t double_tap_time = 100000;
  float double_tap_distance = 0.1f;
  float pinch_distance = 0.1f;
  float pinch_angle_towards = 45;  // degrees
  float pinch_angle_away = 45;
  float pinch_opposition_angle = 45;  // no builtin sets it
  float rotate_angle = 5;
  int64_t rotate_time = 160000;
  bool tap_count = true;
};
extern GestureSettings g_GestureSettings;

// The clock and the display's pixels per inch the recognisers measure
// with; the timing clock and the display by default (96 when it reports
// none). Tests replace them.
struct GestureServices {
  int64_t (*now)();
  void (*dpi)(float* x, float* y);
};
extern GestureServices g_GestureServices;

// kind, or 64 + kind for the global form; -1 for a kind outside 0..12.
int32_t Gesture_EventNumber(int32_t kind, bool global);
// Whole-pixel offset to inches: each axis over its DPI, then the length.
float Gesture_DistanceInches(int32_t dx, int32_t dy);

// The instances at window point (x, y) whose objects handle (type, number)
// into the recogniser's array: a fresh array unless append, when ids
// already among the first count entries are not added again. Instances
// made after the call's stamp are passed over.
void Gesture_CollectTargets(int32_t type, int32_t number, float x, float y, int32_t** targets,
                            int32_t* count, bool append);
// Appends an event for the map; the event keeps its own copy of the
// targets, since the recogniser may grow its array before delivery.
void Gesture_PostEvent(int32_t kind, int32_t map, const int32_t* targets, int32_t count);
// Delivers the pending events in posting order with event_data set.
void Gesture_DispatchEvents();
// Destroys each pending event's map (only the map it posted) and the
// events; the start of every pass and the shutdown.
void Gesture_FreeEvents();

// Settings back to their defaults, the services to theirs, no events.
void GestureEvents_Reset();
