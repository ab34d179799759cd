// What the input layer's stages ask of the instance world, as a table that
// tests can replace: the hit test of an instance at a room position.
#pragma once

class CInstance;

struct InputServices {
  // The instance's collision shape holds the point: its box, then its
  // precise mask.
  bool (*collision_point)(CInstance* instance, float x, float y);
};
extern InputServices g_InputServices;

void InputServices_Reset();
