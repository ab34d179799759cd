// Shapes built from other shapes: the arrow, the raised or sunken button
// and the health bar.
#include <algorithm>
#include <cmath>

#include "runner/graphics/drawing/draw_shapes.h"
#include "runner/graphics/drawing/draw_state.h"

namespace {

// Each of red, green and blue mixed as a (1 - t) + b t, rounded; alpha 0
// (the rectangle puts the draw alpha in).
uint32_t Mix(uint32_t a, uint32_t b, float t) {
  // Red is the low byte. For example, a = 0, b = 0xFF and t = 0.5 give lround(127.5) = 128, so
  // 0x000080.
  uint32_t out = 0;
  for (int32_t shift = 0; shift < 24; shift += 8) {
    const float ca = float((a >> shift) & 0xFF);
    const float cb = float((b >> shift) & 0xFF);
    out |= uint32_t(std::lround(ca * (1.0f - t) + cb * t)) << shift;
  }
  return out;
}

void Filled(float x1, float y1, float x2, float y2, uint32_t colour) {
  // All four corners share one colour.
  Draw_Rectangle(x1, y1, x2, y2, colour, colour, colour, colour, false);
}

void Border(float x1, float y1, float x2, float y2) {
  // An outline with corner colours 0.
  Draw_Rectangle(x1, y1, x2, y2, 0, 0, 0, 0, true);
}

}  // namespace

// The head length is size, capped at the line length, and (mx, my) is that length along the line.
// The head's base corners sit that far back from the tip and a third of it to each side. For
// example, (0,0) to (10,0) with size 3 gives head corners (7,1), (10,0) and (7,-1).
void Draw_Arrow(float x1, float y1, float x2, float y2, float size) {
  const float dx = x2 - x1;
  const float dy = y2 - y1;
  const float length = std::sqrt(dx * dx + dy * dy);
  // A line of no length has no direction, and dividing by it would fail.
  if (length == 0.0f) return;
  const float s = std::min(length, size);
  const float mx = dx * s / length;
  const float my = dy * s / length;
  Draw_Line(x1, y1, x2, y2);
  Draw_Triangle(x2 - mx - my / 3.0f, y2 - my + mx / 3.0f, x2, y2, x2 - mx + my / 3.0f,
                y2 - my - mx / 3.0f, false);
}

void Draw_Button(float x1, float y1, float x2, float y2, bool up) {
  constexpr uint32_t kLight = 0xFFFFFF;
  constexpr uint32_t kDark = 0x808080;
  const uint32_t first = up ? kLight : kDark;
  const uint32_t second = up ? kDark : kLight;
  // The diagonal from the top-right to the bottom-left splits the rectangle. The top-left half
  // takes the first colour, so an up button is light at the top-left.
  Draw_TriangleColour(x1, y1, x2, y1, x1, y2, first, first, first, false);
  Draw_TriangleColour(x1, y2, x2, y1, x2, y2, second, second, second, false);
  // The face is inset 2 on each side, leaving the two-tone bevel showing around it.
  Draw_RectangleCurrentColour(x1 + 2.0f, y1 + 2.0f, x2 - 2.0f, y2 - 2.0f, false);
}

void Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back_colour,
                    uint32_t min_colour, uint32_t mid_colour, uint32_t max_colour,
                    int32_t direction, bool show_back, bool show_border) {
  if (show_back) {
    Filled(x1, y1, x2, y2, back_colour);
    if (show_border) Border(x1, y1, x2, y2);
  }
  // An amount of 0 or below, or NaN, draws no bar, but the back and its border stay.
  if (!(amount > 0.0f)) return;
  amount = std::min(amount, 100.0f);
  const float p = amount / 100.0f;
  // Amounts run 0..100. For example, the default direction with x1 = 0, x2 = 100 and amount 40
  // ends the bar at x2 = 40.
  switch (direction) {
    case 1: x1 = x2 - (x2 - x1) * p; break;
    case 2: y2 = y1 + (y2 - y1) * p; break;
    case 3: y1 = y2 - (y2 - y1) * p; break;
    default: x2 = x1 + (x2 - x1) * p; break;
  }
  // Above 50, the colour mixes mid toward max; otherwise it mixes min toward mid. For example, 75
  // gives the halfway point of mid and max, and exactly 50 gives mid.
  const uint32_t colour = amount > 50.0f ? Mix(mid_colour, max_colour, (amount - 50.0f) / 50.0f)
                                         : Mix(min_colour, mid_colour, amount / 50.0f);
  Filled(x1, y1, x2, y2, colour);
  if (show_border) Border(x1, y1, x2, y2);
}
