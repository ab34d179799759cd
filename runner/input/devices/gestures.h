// Touch gestures: the history of every touching device (mouse devices 0..9,
// one per finger, touching while button 1 is down), the recognisers that
// follow candidate gestures through their states, and the update pass the
// mouse stage runs once per step. Newer-runtime mode only.
#pragma once

#include <cstdint>

#include "runner/base/linked_list.h"

constexpr int32_t TOUCH_HISTORY_SLOTS = 64;

struct TouchSample {
  int64_t time;
  int32_t x, y;            // raw window pixels
  float inch_x, inch_y;    // x and y over the display's DPI
};

// The ring holds the samples from read up to, not including, write: at
// most 63, none when the indices are equal.
struct TouchRecord {
  int32_t device;
  int32_t touch_id;
  TouchSample first;
  TouchSample history[TOUCH_HISTORY_SLOTS];
  int32_t write_index;
  int32_t read_index;
  bool released;
};

enum GestureRecogniserKind : int32_t {
  GESTURE_RECOGNISER_UNKNOWN = 0,
  GESTURE_RECOGNISER_TAP = 1,
  GESTURE_RECOGNISER_DOUBLE_TAP = 2,
  GESTURE_RECOGNISER_DRAG = 3,
  GESTURE_RECOGNISER_PINCH = 4,
  GESTURE_RECOGNISER_ROTATE = 5,
};

// State -2 when made, 0 started, -1 finished (deleted after the pass's
// events are delivered, so its targets serve them); 1 and 2 are stages.
class CGesture {
 public:
  CGesture();
  virtual ~CGesture();
  virtual void Process(int64_t now) = 0;
  virtual bool OwnsDevice(int32_t device) const = 0;
  virtual bool UsesTouch(int32_t touch_id) const = 0;
  virtual int32_t TouchCount() const = 0;

  // Started: state 0, start and last update time now; appended to the list.
  void Start(int64_t now);

  int32_t id;
  int32_t kind = -1;
  int32_t* targets = nullptr;
  int32_t target_count = 0;
  int32_t state = -2;
  int64_t start_time = -1;
  int64_t last_update_time = 0;
};

// Follows one device; positions are raw window pixels.
class CSingleFingerGesture : public CGesture {
 public:
  bool OwnsDevice(int32_t d) const override { return d == device; }
  bool UsesTouch(int32_t) const override { return false; }
  int32_t TouchCount() const override { return 1; }
  // While the button is down: the position moves on and the view is found.
  virtual void UpdateFinger(int64_t now);
  // The one-finger map of position (x, y) after (previous_x, previous_y).
  virtual int32_t BuildEventMap(int32_t x, int32_t y, int32_t previous_x, int32_t previous_y,
                                int64_t now);

  int32_t device = -1;
  int32_t view = -1;
  int32_t current_x = 0, current_y = 0;
  int32_t previous_x = 0, previous_y = 0;
  int32_t start_x = 0, start_y = 0;
  int32_t movement_x = 0, movement_y = 0;

 protected:
  bool ButtonDown() const;
  bool PastDragThresholds(int64_t now) const;
  // Posts kind at (x, y) after (qx, qy); with fresh targets they are first
  // collected at (x, y). An extra key is added when named.
  void Post(int32_t kind, int32_t x, int32_t y, int32_t qx, int32_t qy, bool fresh,
            const char* extra_key = nullptr, double extra_value = 0, int64_t now = 0);
  // Makes a successor on this device with the given positions.
  template <typename T>
  T* Successor(int32_t x, int32_t y, int64_t now);
};

class CGestureUnknown : public CSingleFingerGesture {
 public:
  CGestureUnknown() { kind = GESTURE_RECOGNISER_UNKNOWN; }
  void Process(int64_t now) override;
};

class CGestureTap : public CSingleFingerGesture {
 public:
  CGestureTap() { kind = GESTURE_RECOGNISER_TAP; }
  void Process(int64_t now) override;
  int32_t tap_count = 0;

 private:
  void ProcessCounting(int64_t now);
};

class CGestureDoubleTap : public CGestureTap {
 public:
  CGestureDoubleTap() { kind = GESTURE_RECOGNISER_DOUBLE_TAP; }
  void Process(int64_t now) override;
};

class CGestureDrag : public CSingleFingerGesture {
 public:
  CGestureDrag() { kind = GESTURE_RECOGNISER_DRAG; }
  void Process(int64_t now) override;
};

extern SLinkedList g_TouchRecords;  // TouchRecord*, creation order
extern SLinkedList g_Gestures;      // CGesture*, creation order

void Gesture_Update();
// Deletes every recogniser, then the pending events; touch records stay.
void Gesture_Shutdown();
void Gesture_UpdateTouches(int64_t now);
void TouchRecord_AddSample(TouchRecord* record, int64_t now, int32_t x, int32_t y);
const TouchSample* TouchRecord_NewestSample(const TouchRecord* record);
// The slot before sample when that slot holds a valid sample, else null.
const TouchSample* TouchRecord_PreviousSample(const TouchRecord* record,
                                              const TouchSample* sample);
TouchRecord* TouchRecord_Find(int32_t touch_id);
void Gesture_StartNewTouches(int64_t now);
// Two-finger start rules (pinch and rotate).
void Gesture_StartPinches(int64_t now);
void Gesture_StartRotations(int64_t now);

// Everything gone, the id counters back to 0 (tests and game restart).
void Gestures_Reset();
