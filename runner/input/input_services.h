// What the input layer needs of parts built beside it: the hit test of an
// instance at a room position, until the collision masks install theirs.
#pragma once

class CInstance;

struct InputServices {
  // The instance covers the point (box, then precise mask). By default
  // its bounding box, edges included.
  bool (*collision_point)(CInstance* instance, float x, float y);
};
extern InputServices g_InputServices;

void InputServices_Reset();
