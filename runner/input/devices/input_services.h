// What the input layer asks of the layers above it, as a table that tests
// can replace: the hit test of an instance at a room position, and the text
// drawing the highscore table is drawn with (nothing is drawn until the
// views install theirs).
#pragma once

#include <cstdint>

class CInstance;

struct InputServices {
  // The instance's collision shape holds the point: its box, then its
  // precise mask.
  bool (*collision_point)(CInstance* instance, float x, float y);
  // A text with the current font, colour and alignment, and its width.
  void (*draw_text)(float x, float y, const char* text);
  int32_t (*text_width)(const char* text);
};
extern InputServices g_InputServices;

void InputServices_Reset();
