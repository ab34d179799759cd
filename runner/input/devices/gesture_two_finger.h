// The two-finger recognisers, pinch and rotate, over a pair of touch
// records. Both start on the rules of Gesture_StartPinches and
// Gesture_StartRotations and end when either touch lifts.
#pragma once

#include <cstdint>

#include "runner/input/devices/gestures.h"

class CTwoFingerGesture : public CGesture {
 public:
  bool OwnsDevice(int32_t device) const override;
  bool UsesTouch(int32_t t) const override { return t == first_touch || t == second_touch; }
  int32_t TouchCount() const override { return 2; }

  int32_t first_touch = -1;
  int32_t second_touch = -1;

 protected:
  // The 23-key map; names holds the three key stems of the centre point
  // and the two measures.
  int32_t BuildEventMap(float centre_x, float centre_y, int32_t view, const char* const names[8],
                        double first_measure, double second_measure) const;
};

class CGesturePinch : public CTwoFingerGesture {
 public:
  CGesturePinch() { kind = GESTURE_RECOGNISER_PINCH; }
  void Process(int64_t now) override;

  float midpoint_x = 0, midpoint_y = 0;
  float start_distance = 0;     // inches
  float previous_distance = 0;  // inches
  int32_t view = -1;

 private:
  void Post(int32_t event_kind, double relative, double absolute);
};

class CGestureRotate : public CTwoFingerGesture {
 public:
  CGestureRotate() { kind = GESTURE_RECOGNISER_ROTATE; }
  void Process(int64_t now) override;

  float pivot_x = 0, pivot_y = 0;
  float previous_angle = 0;     // radians
  float accumulated_angle = 0;  // radians
  int32_t view = -1;

 private:
  void Post(int32_t event_kind, double relative, double absolute);
};

// The angle of (vx, vy) from the positive y axis, in [0, 2π); the vector
// must have a length above 0.
float Gesture_VectorAngle(float vx, float vy);
// A difference of two such angles wrapped into (-π, π].
float Gesture_WrapAngle(float difference);
