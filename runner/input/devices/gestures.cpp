// The touch histories, the one-finger recognisers and the update pass.
#include "runner/input/devices/gestures.h"

#include <initializer_list>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/ds/ds_entry.h"
#include "runner/input/devices/gesture_events.h"
#include "runner/input/devices/gesture_maps.h"
#include "runner/input/devices/input_state.h"
#include "runner/input/devices/window_convert.h"

// Keeps a sampled history for each touching device and runs recognisers that turn one finger's
// down, move and up into tap, double tap, drag and flick events. Gesture_Update drives one pass:
// it refreshes the touch records, lets each recogniser in g_Gestures step its state machine,
// dispatches the events, deletes finished recognisers and starts new ones. A recogniser that has
// decided what it is makes a successor of the next kind on the same device and sets its own state
// to -1. The successor is appended to the list, so it is processed later in the same pass.
SLinkedList g_TouchRecords;
SLinkedList g_Gestures;

namespace {

// Each constructor and each new touch record takes the next value; neither counter goes back to 0
// except in Gestures_Reset.
int32_t g_next_gesture_id = 0;
int32_t g_next_touch_id = 0;

// A device counts as touching only while its mouse button 1 is down; every start and end test in
// this file goes through here.
bool Touching(int32_t device) { return IO_MouseButtonDown(1, device); }

// Pixel offsets become inches here, so the drag, double-tap and flick thresholds are compared in
// inches.
float DistanceOf(int32_t dx, int32_t dy) { return Gesture_DistanceInches(dx, dy); }

}  // namespace

CGesture::CGesture() : id(g_next_gesture_id++) {}

CGesture::~CGesture() { MM_Free(targets); }

void CGesture::Start(int64_t now) {
  state = 0;
  start_time = now;
  last_update_time = now;
  // Appending while Gesture_Update walks the list means the new recogniser gets its first Process
  // call later in that same pass.
  g_Gestures.Append(this);
}

bool CSingleFingerGesture::ButtonDown() const { return Touching(device); }

// Either condition is enough, and movement_x and movement_y hold only the latest step's offset,
// not the distance from the start.
bool CSingleFingerGesture::PastDragThresholds(int64_t now) const {
  return now - start_time > g_GestureSettings.drag_time ||
         DistanceOf(movement_x, movement_y) > g_GestureSettings.drag_distance;
}

void CSingleFingerGesture::UpdateFinger(int64_t) {
  // After the lift the positions stay at the last touching sample, which is what the tap and
  // drag-end events report.
  if (!ButtonDown()) return;
  previous_x = current_x;
  previous_y = current_y;
  current_x = IO_GetMouseRawX(device);
  current_y = IO_GetMouseRawY(device);
  movement_x = current_x - previous_x;
  movement_y = current_y - previous_y;
  if (view == -1) view = View_FindAtWindowPoint(current_x, current_y);
}

// The three converted points are current, previous and start; the diff keys are current minus
// previous, so a map built with previous equal to current reports zero diffs.
int32_t CSingleFingerGesture::BuildEventMap(int32_t x, int32_t y, int32_t px, int32_t py,
                                            int64_t) {
  const int32_t map = DsMap_Create();
  const GesturePoint p = GesturePoint_Of(view, float(x), float(y));
  const GesturePoint q = GesturePoint_Of(view, float(px), float(py));
  const GesturePoint s = GesturePoint_Of(view, float(start_x), float(start_y));
  const struct {
    const char* key;
    double value;
  } pairs[] = {
      {"gesture", double(id)},
      {"touch", double(device)},
      {"posX", p.room_x},
      {"posY", p.room_y},
      {"rawposX", double(x)},
      {"rawposY", double(y)},
      {"guiposX", p.gui_x},
      {"guiposY", p.gui_y},
      {"diffX", p.room_x - q.room_x},
      {"diffY", p.room_y - q.room_y},
      {"rawdiffX", double(x - px)},
      {"rawdiffY", double(y - py)},
      {"guidiffX", p.gui_x - q.gui_x},
      {"guidiffY", p.gui_y - q.gui_y},
      {"rawstartposX", double(start_x)},
      {"rawstartposY", double(start_y)},
      {"guistartposX", s.gui_x},
      {"guistartposY", s.gui_y},
      {"viewstartposX", s.room_x},
      {"viewstartposY", s.room_y},
  };
  for (const auto& pair : pairs) DsMap_TryAddReal(map, pair.key, pair.value);
  return map;
}

void CSingleFingerGesture::Post(int32_t event_kind, int32_t x, int32_t y, int32_t qx, int32_t qy,
                                bool fresh, const char* extra_key, double extra_value,
                                int64_t now) {
  const int32_t map = BuildEventMap(x, y, qx, qy, now);
  if (extra_key != nullptr) DsMap_InsertReal(map, extra_key, extra_value);
  if (fresh) {
    Gesture_CollectTargets(EVENT_GESTURE, event_kind, float(x), float(y), &targets,
                           &target_count, false);
  }
  Gesture_PostEvent(event_kind, map, targets, target_count);
}

template <typename T>
T* CSingleFingerGesture::Successor(int32_t x, int32_t y, int64_t now) {
  auto* next = new T;
  next->device = device;
  next->current_x = next->start_x = x;
  next->current_y = next->start_y = y;
  next->Start(now);
  return next;
}

void CGestureUnknown::Process(int64_t now) {
  UpdateFinger(now);
  if (ButtonDown()) {
    if (!PastDragThresholds(now)) return;
    // The drag starts from the original touch point, not from where the threshold was crossed.
    Successor<CGestureDrag>(start_x, start_y, now);
  } else {
    // The tap sits at the lift point, but its start goes back to the touch point, so a second
    // touch is measured from where the first began.
    auto* tap = Successor<CGestureTap>(current_x, current_y, now);
    tap->start_x = start_x;
    tap->start_y = start_y;
  }
  state = -1;
}

void CGestureTap::Process(int64_t now) {
  UpdateFinger(now);
  // With tap counting on, taps are posted at once; without it, a tap is held back until no double
  // tap can follow.
  if (g_GestureSettings.tap_count) {
    ProcessCounting(now);
    return;
  }
  if (now - start_time > g_GestureSettings.double_tap_time) {
    Post(GESTURE_TAP, current_x, current_y, previous_x, previous_y, true, "tapcount", 1);
    state = -1;
    return;
  }
  if (!ButtonDown()) return;
  // The same device touches again; the finger update moved to the new touch.
  if (DistanceOf(current_x - start_x, current_y - start_y) >=
      g_GestureSettings.double_tap_distance) {
    // The tap is posted at current_x and current_y, which have already moved to the second touch.
    Post(GESTURE_TAP, current_x, current_y, previous_x, previous_y, true, "tapcount", 1);
  } else {
    // The first tap is not posted here; the double-tap recogniser now owns the device.
    Successor<CGestureDoubleTap>(current_x, current_y, now);
  }
  // Finished recognisers are deleted before Gesture_StartNewTouches, so after a far second touch
  // the device gets a new unknown recogniser in this same pass.
  state = -1;
}

// Three quick, close taps post tapcount 1, 2 and 3, all from this one recogniser, which moves
// between states 1 and 2 for each tap.
void CGestureTap::ProcessCounting(int64_t now) {
  switch (state) {
    case 0:
      tap_count = 1;
      Post(GESTURE_TAP, current_x, current_y, previous_x, previous_y, true, "tapcount", 1);
      // The timer restarts at each tap, so double_tap_time limits the gap between taps, not the
      // whole run.
      start_time = now;
      state = 1;
      return;
    case 1:
      if (now - start_time <= g_GestureSettings.double_tap_time) {
        if (!ButtonDown()) return;
        if (DistanceOf(current_x - start_x, current_y - start_y) <
            g_GestureSettings.double_tap_distance) {
          start_time = now;
          state = 2;
          // Only the second tap makes a double-tap recogniser; later taps only raise the count.
          if (tap_count == 1) Successor<CGestureDoubleTap>(current_x, current_y, now);
          return;
        }
      }
      state = -1;
      return;
    case 2:
      if (!ButtonDown()) {
        ++tap_count;
        Post(GESTURE_TAP, current_x, current_y, previous_x, previous_y, true, "tapcount",
             tap_count);
        start_time = now;
        state = 1;
        return;
      }
      if (!PastDragThresholds(now)) return;
      Successor<CGestureDrag>(start_x, start_y, now);
      state = -1;
      return;
    default:
      return;
  }
}

void CGestureDoubleTap::Process(int64_t now) {
  UpdateFinger(now);
  if (!ButtonDown()) {
    Post(GESTURE_DOUBLE_TAP, current_x, current_y, previous_x, previous_y, true);
    state = -1;
    return;
  }
  if (!PastDragThresholds(now)) return;
  state = -1;
  // With tap counting the tap recogniser that made this one takes the drag.
  if (g_GestureSettings.tap_count) return;
  Successor<CGestureDrag>(start_x, start_y, now);
  // The first tap was held back when this recogniser was made, so it is posted now at this
  // recogniser's start, before the drag's own events from its processing later in the pass.
  Post(GESTURE_TAP, start_x, start_y, previous_x, previous_y, true, "tapcount", 1);
}

void CGestureDrag::Process(int64_t now) {
  UpdateFinger(now);
  if (state == 0) {
    // Collected once at the start: they serve every later event of the drag.
    const float x = float(start_x);
    const float y = float(start_y);
    Gesture_CollectTargets(EVENT_GESTURE, GESTURE_DRAG_START, x, y, &targets, &target_count,
                           false);
    for (int32_t number : {GESTURE_DRAGGING, GESTURE_DRAG_END, GESTURE_FLICK}) {
      Gesture_CollectTargets(EVENT_GESTURE, number, x, y, &targets, &target_count, true);
    }
    // Passing start as the previous point gives zero diffs in the drag-start map.
    Post(GESTURE_DRAG_START, start_x, start_y, start_x, start_y, false);
    state = 1;
    return;
  }
  if (ButtonDown()) {
    if (current_x == previous_x && current_y == previous_y) return;
    Post(GESTURE_DRAGGING, current_x, current_y, previous_x, previous_y, false);
    return;
  }
  // last_update_time still holds the previous pass's time here; with a difference of 20000, t is
  // 0.02, and a last step of 40 pixels gives vx = 2000.
  const float t = float(now - last_update_time) / 1000000.0f;
  int32_t vx = 0;
  int32_t vy = 0;
  // A zero interval leaves the velocity at 0, so there is no flick and no division by zero.
  if (t != 0) {
    vx = int32_t(float(current_x - previous_x) / t);
    vy = int32_t(float(current_y - previous_y) / t);
  }
  const bool flick = DistanceOf(vx, vy) > g_GestureSettings.flick_speed;
  Post(GESTURE_DRAG_END, current_x, current_y, previous_x, previous_y, false, "isflick",
       flick ? 1 : 0);
  if (flick) {
    Gesture_CollectTargets(EVENT_GESTURE, GESTURE_FLICK, float(current_x), float(current_y),
                           &targets, &target_count, true);
    Post(GESTURE_FLICK, current_x, current_y, previous_x, previous_y, false);
  }
  state = -1;
}

TouchRecord* TouchRecord_Find(int32_t touch_id) {
  for (SLinkedListNode* node = g_TouchRecords.head; node != nullptr; node = node->next) {
    auto* record = static_cast<TouchRecord*>(node->item);
    if (record->touch_id == touch_id) return record;
  }
  return nullptr;
}

void TouchRecord_AddSample(TouchRecord* record, int64_t now, int32_t x, int32_t y) {
  float dpi_x = 0;
  float dpi_y = 0;
  g_GestureServices.dpi(&dpi_x, &dpi_y);
  record->history[record->write_index] = {now, x, y, float(x) / dpi_x, float(y) / dpi_y};
  record->write_index = (record->write_index + 1) % TOUCH_HISTORY_SLOTS;
  // From an empty ring, the 64th sample goes into slot 63 and write wraps to 0, which equals read,
  // so read moves to 1 and slots 1 to 63 keep the 63 newest.
  if (record->write_index == record->read_index) {
    record->read_index = (record->read_index + 1) % TOUCH_HISTORY_SLOTS;
  }
}

const TouchSample* TouchRecord_NewestSample(const TouchRecord* record) {
  if (record->write_index == record->read_index) return nullptr;
  // Adding TOUCH_HISTORY_SLOTS before the modulo keeps the index non-negative, so write 0 gives
  // slot 63.
  return &record->history[(record->write_index + TOUCH_HISTORY_SLOTS - 1) % TOUCH_HISTORY_SLOTS];
}

const TouchSample* TouchRecord_PreviousSample(const TouchRecord* record,
                                              const TouchSample* sample) {
  if (sample == nullptr) return nullptr;
  const int32_t slot = int32_t(sample - record->history);
  if (slot < 0 || slot >= TOUCH_HISTORY_SLOTS || slot == record->read_index) return nullptr;
  return &record->history[(slot + TOUCH_HISTORY_SLOTS - 1) % TOUCH_HISTORY_SLOTS];
}

void Gesture_UpdateTouches(int64_t now) {
  for (SLinkedListNode* node = g_TouchRecords.head; node != nullptr;) {
    auto* record = static_cast<TouchRecord*>(node->item);
    // A record flagged in the previous pass is deleted now, so during the pass in which the lift
    // is seen, recognisers can still read the record with the flag set.
    if (record->released) {
      delete record;
      node = g_TouchRecords.Remove(node);
      continue;
    }
    if (Touching(record->device)) {
      TouchRecord_AddSample(record, now, IO_GetMouseRawX(record->device),
                            IO_GetMouseRawY(record->device));
    } else {
      record->released = true;
    }
    node = node->next;
  }
  for (int32_t device = 0; device < IO_MOUSE_DEVICES; ++device) {
    if (!Touching(device)) continue;
    bool known = false;
    for (SLinkedListNode* node = g_TouchRecords.head; node != nullptr && !known;
         node = node->next) {
      known = static_cast<TouchRecord*>(node->item)->device == device;
    }
    if (known) continue;
    auto* record = new TouchRecord{};
    record->device = device;
    record->touch_id = g_next_touch_id++;
    TouchRecord_AddSample(record, now, IO_GetMouseRawX(device), IO_GetMouseRawY(device));
    // This is never null because one sample was just added. The first sample is kept apart because
    // the ring drops old samples.
    record->first = *TouchRecord_NewestSample(record);
    g_TouchRecords.Append(record);
  }
}

void Gesture_StartNewTouches(int64_t now) {
  for (int32_t device = 0; device < IO_MOUSE_DEVICES; ++device) {
    if (!Touching(device)) continue;
    bool owned = false;
    for (SLinkedListNode* node = g_Gestures.head; node != nullptr && !owned; node = node->next) {
      owned = static_cast<CGesture*>(node->item)->OwnsDevice(device);
    }
    if (owned) continue;
    auto* gesture = new CGestureUnknown;
    gesture->device = device;
    gesture->current_x = gesture->start_x = IO_GetMouseRawX(device);
    gesture->current_y = gesture->start_y = IO_GetMouseRawY(device);
    gesture->Start(now);
  }
}

void Gesture_Update() {
  if (!g_GameHeaderFlags.newer_runtime) return;
  Gesture_FreeEvents();
  const int64_t now = g_GestureServices.now();
  Gesture_UpdateTouches(now);
  // Recognisers appended while this runs are reached too, after the others.
  for (SLinkedListNode* node = g_Gestures.head; node != nullptr; node = node->next) {
    auto* gesture = static_cast<CGesture*>(node->item);
    gesture->Process(now);
    // The time is set after Process, so inside Process it still holds the previous pass's time,
    // which the flick speed uses.
    gesture->last_update_time = now;
  }
  Gesture_DispatchEvents();
  for (SLinkedListNode* node = g_Gestures.head; node != nullptr;) {
    auto* gesture = static_cast<CGesture*>(node->item);
    if (gesture->state != -1) {
      node = node->next;
      continue;
    }
    delete gesture;
    node = g_Gestures.Remove(node);
  }
  Gesture_StartNewTouches(now);
  Gesture_StartPinches(now);
  Gesture_StartRotations(now);
}

void Gesture_Shutdown() {
  while (g_Gestures.head != nullptr) {
    delete static_cast<CGesture*>(g_Gestures.head->item);
    g_Gestures.Remove(g_Gestures.head);
  }
  Gesture_FreeEvents();
}

void Gestures_Reset() {
  Gesture_Shutdown();
  while (g_TouchRecords.head != nullptr) {
    delete static_cast<TouchRecord*>(g_TouchRecords.head->item);
    g_TouchRecords.Remove(g_TouchRecords.head);
  }
  // Ids issued after a reset can match ids from before it.
  g_next_gesture_id = 0;
  g_next_touch_id = 0;
}
