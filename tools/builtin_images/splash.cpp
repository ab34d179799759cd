// The splash image: a honeycomb of amber cells, darker away from the middle,
// a bee and the title. Cells are flat colours so that the PNG stays small.
#include <algorithm>
#include <cmath>

#include "tools/builtin_images/builtin_images.h"
#include "tools/builtin_images/font_face.h"

namespace builtin_images {
namespace {

// Renders a fixed 1920x1080 splash onto a Canvas in layers: an opaque dark background, then
// honeycomb cells blended pixel by pixel with edge coverage, then a bee built from anti-aliased
// ellipses and stripes, then a centred title with a drop shadow. Each layer blends over the one
// before it, so the call order in MakeSplash decides what covers what.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr float kCell = 56;  // corner radius of a honeycomb cell
constexpr float kGap = 5;
const float kRoot3 = std::sqrt(3.0f);

// Distance from a point to a flat-topped hexagon's edge (negative inside).
float HexDistance(float dx, float dy, float radius) {
  // Folding into one quadrant leaves two edges to test: the top edge with normal (0,1) and the
  // slanted edge with normal (√3/2,1/2), both at apothem radius·√3/2. For example, radius 56 puts
  // the top edge at 48.5.
  dx = std::abs(dx);
  dy = std::abs(dy);
  return std::max(dy, dx * kRoot3 / 2 + dy / 2) - radius * kRoot3 / 2;
}

void DrawHoneycomb(Canvas* canvas) {
  // Flat-topped cells of corner radius 56 sit 84 px apart across and about 97 px apart down, with
  // odd columns shifted down by half a row.
  const float column_step = 1.5f * kCell;
  const float row_step = kRoot3 * kCell;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const float px = x + 0.5f, py = y + 0.5f;
      // The nearest cell centre among the neighbouring columns and rows.
      float best = 1e9f, cx = 0, cy = 0;
      // The nearest centre is the cell the pixel lies in. Searching a 3x3 block around the
      // estimated column and row covers the staggered neighbours.
      const int column = int(std::floor(px / column_step));
      for (int c = column - 1; c <= column + 1; ++c) {
        const float offset = (c & 1) ? row_step / 2 : 0;
        const int row = int(std::floor((py - offset) / row_step));
        for (int r = row - 1; r <= row + 1; ++r) {
          const float hx = c * column_step, hy = r * row_step + offset;
          const float d = std::hypot(px - hx, py - hy);
          if (d < best) best = d, cx = hx, cy = hy;
        }
      }
      const float from_middle = std::hypot((cx - kWidth / 2.0f) / kWidth, (cy - kHeight / 2.0f) / kHeight);
      // Brightness falls with the cell centre's distance from the middle, measured in fractions of
      // width and height. A corner cell at about 0.71 would get 0.08, so the clamp holds it at
      // 0.25 and no cell is darker than a quarter.
      const float light = std::clamp(1.0f - from_middle * 1.3f, 0.25f, 1.0f);
      const Colour cell = {uint8_t(232 * light), uint8_t(160 * light), uint8_t(40 * light)};
      // This works out to coverage = -d - 2, so each cell shrinks by half the gap. A pixel is
      // fully covered at d ≤ -3 and uncovered at d ≥ -2, with a one-pixel ramp between, which
      // leaves neighbouring cells about 5 px apart.
      const float coverage = std::clamp(0.5f - (HexDistance(px - cx, py - cy, kCell) + kGap / 2), 0.0f, 1.0f);
      canvas->Blend(x, y, cell, coverage);
    }
  }
}

bool InEllipse(float x, float y, float cx, float cy, float rx, float ry) {
  const float dx = (x - cx) / rx, dy = (y - cy) / ry;
  return dx * dx + dy * dy <= 1;
}

// Fills a box with anti-aliased coverage of a shape.
template <typename Inside>
void FillBox(Canvas* canvas, Colour colour, int left, int top, int right, int bottom, Inside inside) {
  // Right and bottom are exclusive. A 4x4 grid of sample points per pixel gives coverage in steps
  // of 1/16.
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      int hits = 0;
      for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) hits += inside(x + (i + 0.5f) / 4, y + (j + 0.5f) / 4);
      }
      canvas->Blend(x, y, colour, hits / 16.0f);
    }
  }
}

void DrawBee(Canvas* canvas, float cx, float cy) {
  const Colour dark = {34, 24, 10};
  const Colour yellow = {250, 204, 40};
  const Colour wing = {236, 240, 245};
  // Layers go back to front: the wings, then the dark body and head over them, then yellow bands
  // inside a smaller ellipse, then the sting.
  FillBox(canvas, wing, int(cx - 90), int(cy - 130), int(cx + 40), int(cy), [&](float x, float y) {
    return InEllipse(x, y, cx - 30, cy - 62, 44, 58) || InEllipse(x, y, cx + 8, cy - 56, 32, 46);
  });
  FillBox(canvas, dark, int(cx - 140), int(cy - 70), int(cx + 170), int(cy + 70), [&](float x, float y) {
    return InEllipse(x, y, cx, cy, 126, 66) || InEllipse(x, y, cx + 118, cy + 4, 44, 40);
  });
  FillBox(canvas, yellow, int(cx - 130), int(cy - 62), int(cx + 122), int(cy + 62), [&](float x, float y) {
    if (!InEllipse(x, y, cx, cy, 114, 56)) return false;
    // Adding 1000 keeps fmod's argument positive across the box, where x can be 16 left of cx-114.
    // It also shifts the phase: at x = cx-114 band is 40, which gives a dark stripe.
    const float band = std::fmod(x - (cx - 114) + 1000, 64.0f);
    return band < 38;  // yellow bands between dark stripes
  });
  FillBox(canvas, dark, int(cx - 150), int(cy - 8), int(cx - 108), int(cy + 8), [&](float x, float y) {
    // The half-height narrows from 6 at x = cx-108 to 1 at x = cx-148, which forms the point.
    return x > cx - 148 && std::abs(y - cy) < 6 - (cx - 108 - x) / 8;  // the sting
  });
}

void DrawTitle(Canvas* canvas, const std::string& bold_font, int baseline) {
  FontFace face(bold_font, 168);
  const std::u32string title = U"hexbees";
  // Centres the title horizontally using the face's measured width.
  const int left = (kWidth - face.Width(title)) / 2;
  // Pass 0 draws a dark copy shifted 7 px right and down as a shadow, and pass 1 draws the light
  // text over it.
  for (int pass = 0; pass < 2; ++pass) {
    const int shift = pass == 0 ? 7 : 0;
    const Colour colour = pass == 0 ? Colour{30, 20, 8} : Colour{255, 246, 220};
    int x = left + shift;
    for (char32_t c : title) {
      // Draw's return value advances the pen to the next glyph.
      x += face.Draw(canvas, unsigned(c), x, baseline + shift, colour, 0, 0, kWidth, kHeight);
    }
  }
}

}  // namespace

Canvas MakeSplash(const std::string& bold_font) {
  Canvas canvas(kWidth, kHeight, {26, 18, 8}, 255);
  DrawHoneycomb(&canvas);
  DrawBee(&canvas, kWidth / 2.0f, 400);
  DrawTitle(&canvas, bold_font, 700);
  return canvas;
}

}  // namespace builtin_images
