// The per-pixel collision tests of a sprite's masks, and their entries in
// the instances' sprite services. Room pixels go to frame pixels through
// the placement: the position (taken half a pixel up and left for the
// point, rectangle, ellipse and line tests), the origin, the scales and
// the angle, which turns counter-clockwise on screen.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "runner/base/profiler.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/world/instances/instance_sprite_services.h"

namespace {

// Tests whether a sprite's frame masks have solid pixels under a point, a rectangle, an ellipse, a
// line or another placed sprite, and installs these tests and the sprite lookups in
// g_InstanceSpriteServices. Each test builds a placement (Placed, or Overlapped for sprite against
// sprite) that fetches the frame's mask through MaskOf. The placement maps each room pixel back
// into the frame: it subtracts the position, undoes the angle with the cosine and sine of the
// negated angle, divides by the scale and adds the origin. FrameMask::Solid then decides each
// pixel. Scans only cover pixels inside the placement's box, clipped to the queried shape.
constexpr double kPi = 3.1415927;

// Whole frame pixels; -1 (outside every frame) for a value no frame holds.
int64_t FloorPixel(double v) {
  // Values below -1 or at 2^31 and above give -1, which Solid rejects; -0.5 floors to -1 and 3.7
  // floors to 3.
  return v >= -1.0 && v < 2147483648.0 ? int64_t(std::floor(v)) : -1;
}
// Truncation takes -0.5 to 0, so a value less than one pixel left of the frame still lands in its
// first column; -1 and below give -1.
int64_t TruncPixel(double v) {
  return v > -1.0 && v < 2147483648.0 ? int64_t(std::trunc(v)) : -1;
}

// The mask of one placed frame, or none (every pixel of the frame solid).
struct FrameMask {
  const uint8_t* bytes;
  int32_t width, height;

  // Out-of-frame pixels are never solid, even with no mask; mask bytes are one per pixel, row by
  // row, width bytes to a row.
  bool Solid(int64_t fx, int64_t fy) const {
    if (fx < 0 || fy < 0 || fx >= width || fy >= height) return false;
    return bytes == nullptr || bytes[fy * width + fx] != 0;
  }
};

// UnpackMasks runs first, so the packed masks are expanded before any lookup; the frame number
// picks its mask through Sprite_WrapFrame over mask_count.
FrameMask MaskOf(CSprite* sprite, float frame) {
  sprite->UnpackMasks();
  const uint8_t* bytes = nullptr;
  if (sprite->masks_built && sprite->mask_count > 0) {
    bytes = sprite->masks[Sprite_WrapFrame(frame, sprite->mask_count)].bytes;
  }
  return {bytes, sprite->width, sprite->height};
}

// Room to frame pixels for the point, rectangle, ellipse and line tests.
struct Placed {
  FrameMask mask;
  double x, y;  // the position less half a pixel
  double c, s;  // of the negated angle
  double sx, sy;
  double ox, oy;
  bool unrotated;
  bool plain;  // unrotated and unscaled

  Placed(CSprite* sprite, const MaskPlacement& at)
      : mask(MaskOf(sprite, at.frame)),
        x(at.x - 0.5),
        y(at.y - 0.5),
        c(std::cos(-double(at.angle) * kPi / 180.0)),
        s(std::sin(-double(at.angle) * kPi / 180.0)),
        sx(at.xscale),
        sy(at.yscale),
        ox(sprite->x_origin),
        oy(sprite->y_origin),
        unrotated(std::fabs(at.angle) < 0.0001f),
        plain(unrotated && at.xscale == 1.0f && at.yscale == 1.0f) {}

  // Inverse rotation, then scale, then origin. At an angle of 90, c is about 0 and s about -1, so
  // dx 10, dy 0 with unit scale gives fx = ox and fy = 10 + oy.
  bool RotatedHit(double px, double py) const {
    const double dx = px - x;
    const double dy = py - y;
    return mask.Solid(FloorPixel((dy * s + dx * c) / sx + ox),
                      FloorPixel((dy * c - dx * s) / sy + oy));
  }
  // One pixel of a rectangle or ellipse.
  bool Hit(int64_t px, int64_t py) const {
    // The plain path skips the rotation and truncates instead. With at.x 3 (x 2.5), px 5 and ox 0,
    // the column is 2.5, giving pixel 2.
    if (!plain) return RotatedHit(double(px), double(py));
    return mask.Solid(TruncPixel(double(px) - x + ox), TruncPixel(double(py) - y + oy));
  }
};

// The pixels of the box within the rectangle, columns outer.
template <typename Test>
bool AnyInBox(const MaskPlacement& at, int64_t left, int64_t top, int64_t right, int64_t bottom,
              Test test) {
  // Clipping to the placement's box; if the ranges cross, no pixel is tried and the result is
  // false.
  const int64_t l = std::max<int64_t>(left, at.left);
  const int64_t r = std::min<int64_t>(right, at.right);
  const int64_t t = std::max<int64_t>(top, at.top);
  const int64_t b = std::min<int64_t>(bottom, at.bottom);
  for (int64_t i = l; i <= r; ++i) {
    for (int64_t j = t; j <= b; ++j) {
      if (test(i, j)) return true;
    }
  }
  return false;
}

// One axis of the ellipse test. A radius of 0 (an extent of two pixels)
// keeps only the centre line rather than dividing by it.
double AxisTerm(int64_t d, int64_t r) {
  // Example: d 3 and r 4 give 0.5625; the ellipse test sums two such terms against 1.
  if (r == 0) return d == 0 ? 0.0 : INFINITY;
  const double q = double(d) / double(r);
  return q * q;
}

}  // namespace

bool CSprite::CollisionPoint(const MaskPlacement& at, int32_t px, int32_t py) {
  // A sprite without frames never collides, before any mask is fetched.
  if (frame_count <= 0) return false;
  const Placed p(this, at);
  // With no mask the whole frame counts as solid, so any query reaching here hits.
  if (!p.mask.bytes) return true;
  if (!p.unrotated) return p.RotatedHit(px, py);
  // Unrotated but possibly scaled. With px 10, at.x 4 (x 3.5), sx 2 and ox 1, the column is 3.25 +
  // 1 = 4.25, giving pixel 4.
  return p.mask.Solid(FloorPixel((px - p.x) / p.sx + p.ox), FloorPixel((py - p.y) / p.sy + p.oy));
}

bool CSprite::CollisionRectangle(const MaskPlacement& at, int32_t left, int32_t top,
                                 int32_t right, int32_t bottom) {
  if (frame_count <= 0) return false;
  const Placed p(this, at);
  if (!p.mask.bytes) return true;
  return AnyInBox(at, left, top, right, bottom, [&](int64_t i, int64_t j) { return p.Hit(i, j); });
}

bool CSprite::CollisionEllipse(const MaskPlacement& at, int32_t left, int32_t top, int32_t right,
                               int32_t bottom) {
  if (frame_count <= 0) return false;
  const Placed p(this, at);
  if (!p.mask.bytes) return true;
  // Integer halves: left 0 and right 10 give cx 5 and rx 5; left 0 and right 1 give rx 0.
  const int64_t cx = (int64_t(left) + right) / 2;
  const int64_t cy = (int64_t(top) + bottom) / 2;
  const int64_t rx = (int64_t(right) - left) / 2;
  const int64_t ry = (int64_t(bottom) - top) / 2;
  return AnyInBox(at, left, top, right, bottom, [&](int64_t i, int64_t j) {
    if (AxisTerm(i - cx, rx) + AxisTerm(j - cy, ry) > 1.0) return false;
    // Without rotation or scale the position counts whole.
    if (p.plain) return p.mask.Solid(i - at.x + x_origin, j - at.y + y_origin);
    return p.RotatedHit(double(i), double(j));
  });
}

bool CSprite::CollisionLine(const MaskPlacement& at, int32_t x1, int32_t y1, int32_t x2,
                            int32_t y2) {
  // A line parallel to an axis is handed on as a one-pixel-wide rectangle.
  if (x1 == x2 || y1 == y2) {
    return CollisionRectangle(at, x1, std::min(y1, y2), x2, std::max(y1, y2));
  }
  if (frame_count <= 0) return false;
  const Placed p(this, at);
  if (!p.mask.bytes) return true;
  const double dx = double(x2) - x1;
  const double dy = double(y2) - y1;
  // Steps along the longer axis one pixel at a time, so consecutive samples are never more than a
  // pixel apart on the other axis. From (0,0) to (4,2), column 2 samples y 1.
  if (std::fabs(dx) >= std::fabs(dy)) {
    const int64_t from = std::max<int64_t>(x1, at.left);
    const int64_t to = std::min<int64_t>(x2, at.right);
    for (int64_t i = from; i <= to; ++i) {
      if (p.RotatedHit(double(i), y1 + (double(i) - x1) * dy / dx)) return true;
    }
    return false;
  }
  // On the y-major path the endpoints are ordered before clipping to the placement's rows.
  const int64_t from = std::max<int64_t>(std::min(y1, y2), at.top);
  const int64_t to = std::min<int64_t>(std::max(y1, y2), at.bottom);
  for (int64_t j = from; j <= to; ++j) {
    if (p.RotatedHit(x1 + (double(j) - y1) * dx / dy, double(j))) return true;
  }
  return false;
}

namespace {

// Room to frame pixels for the sprite-to-sprite test: no half-pixel
// shift, and a mirrored axis takes its position one pixel less.
struct Overlapped {
  FrameMask mask;
  double x, y;
  double c, s;
  double sx, sy;
  double ox, oy;

  Overlapped(CSprite* sprite, const MaskPlacement& at)
      : mask(MaskOf(sprite, at.frame)),
        x(at.xscale < 0.0f ? double(at.x) - 1.0 : double(at.x)),
        y(at.yscale < 0.0f ? double(at.y) - 1.0 : double(at.y)),
        c(std::cos(-double(at.angle) * kPi / 180.0)),
        s(std::sin(-double(at.angle) * kPi / 180.0)),
        sx(at.xscale),
        sy(at.yscale),
        ox(sprite->x_origin),
        oy(sprite->y_origin) {}

  // Divides by multiplying with the reciprocal scale, then truncates as in the plain rectangle
  // test.
  bool ScaledHit(int64_t px, int64_t py) const {
    return mask.Solid(TruncPixel((double(px) - x) * (1.0 / sx) + ox),
                      TruncPixel((double(py) - y) * (1.0 / sy) + oy));
  }
  // Fractional frame positions are held to the frame before truncation.
  bool RotatedHit(int64_t px, int64_t py) const {
    const double dx = double(px) - x;
    const double dy = double(py) - y;
    const double fx = (dy * s + dx * c) / sx + ox;
    const double fy = (dy * c - dx * s) / sy + oy;
    // The negated form also rejects a NaN coordinate.
    if (!(fx >= 0.0 && fx < mask.width && fy >= 0.0 && fy < mask.height)) return false;
    return mask.Solid(int64_t(fx), int64_t(fy));
  }
};

}  // namespace

bool CSprite::CollisionSprite(const MaskPlacement& at, CSprite* other,
                              const MaskPlacement& other_at) {
  ProfilerScope profiled(PROFILER_KIND_STAGE, PROFILER_PRECISE_COLLISION);
  // A missing other sprite, a sprite without frames or a zero scale on either side gives false;
  // the zero scale would otherwise divide by zero in the mapping.
  if (other == nullptr || frame_count <= 0 || other->frame_count <= 0 || at.xscale == 0.0f ||
      at.yscale == 0.0f || other_at.xscale == 0.0f || other_at.yscale == 0.0f) {
    return false;
  }
  // Only the intersection of both boxes is scanned; if they do not overlap, the loops do not run.
  const int64_t left = std::max(at.left, other_at.left);
  const int64_t top = std::max(at.top, other_at.top);
  const int64_t right = std::min(at.right, other_at.right);
  const int64_t bottom = std::min(at.bottom, other_at.bottom);
  // An exact zero angle is required here, unlike the tolerance used by Placed.
  const bool unrotated = at.angle == 0.0f && other_at.angle == 0.0f;
  const bool unscaled = at.xscale == 1.0f && at.yscale == 1.0f && other_at.xscale == 1.0f &&
                        other_at.yscale == 1.0f;
  if (unrotated && unscaled) {
    const FrameMask a = MaskOf(this, at.frame);
    const FrameMask b = MaskOf(other, other_at.frame);
    // Rows outer here, columns inner; the first pixel solid in both masks ends the scan.
    for (int64_t j = top; j <= bottom; ++j) {
      for (int64_t i = left; i <= right; ++i) {
        if (a.Solid(i - at.x + x_origin, j - at.y + y_origin) &&
            b.Solid(i - other_at.x + other->x_origin, j - other_at.y + other->y_origin)) {
          return true;
        }
      }
    }
    return false;
  }
  const Overlapped a(this, at);
  const Overlapped b(other, other_at);
  for (int64_t j = top; j <= bottom; ++j) {
    for (int64_t i = left; i <= right; ++i) {
      // Both sprites must be solid at the same room pixel; the scaled form is used only when
      // neither sprite is rotated.
      const bool hit = unrotated ? a.ScaledHit(i, j) && b.ScaledHit(i, j)
                                 : a.RotatedHit(i, j) && b.RotatedHit(i, j);
      if (hit) return true;
    }
  }
  return false;
}

namespace {

// Copies the sprite's frame count, origin, box and collision kind into out; an index with no
// sprite gives false and leaves out unchanged.
bool Find(int32_t index, InstanceSprite* out) {
  const CSprite* sprite = Sprite_Get(index);
  if (sprite == nullptr) return false;
  *out = {sprite->frame_count, sprite->x_origin,  sprite->y_origin,
          sprite->bbox_left,   sprite->bbox_top,  sprite->bbox_right,
          sprite->bbox_bottom, sprite->precise,   sprite->rotated_rectangle};
  return true;
}

bool Playback(int32_t index, float* speed, int32_t* kind) {
  const CSprite* sprite = Sprite_Get(index);
  if (sprite == nullptr) return false;
  *speed = sprite->playback_speed;
  *kind = sprite->playback_speed_kind;
  return true;
}

KKObjectBase* OwnSequence(int32_t index) {
  const CSprite* sprite = Sprite_Get(index);
  return sprite != nullptr ? sprite->sequence : nullptr;
}

// The instances ask only of sprites that exist.
bool Point(int32_t index, const MaskPlacement& at, int32_t px, int32_t py) {
  // A missing sprite answers true, as a hit.
  CSprite* sprite = Sprite_Get(index);
  return sprite == nullptr || sprite->CollisionPoint(at, px, py);
}

bool Rectangle(int32_t index, const MaskPlacement& at, int32_t l, int32_t t, int32_t r,
               int32_t b) {
  CSprite* sprite = Sprite_Get(index);
  return sprite == nullptr || sprite->CollisionRectangle(at, l, t, r, b);
}

bool Ellipse(int32_t index, const MaskPlacement& at, int32_t l, int32_t t, int32_t r,
             int32_t b) {
  CSprite* sprite = Sprite_Get(index);
  return sprite == nullptr || sprite->CollisionEllipse(at, l, t, r, b);
}

bool Line(int32_t index, const MaskPlacement& at, int32_t x1, int32_t y1, int32_t x2,
          int32_t y2) {
  CSprite* sprite = Sprite_Get(index);
  return sprite == nullptr || sprite->CollisionLine(at, x1, y1, x2, y2);
}

bool Overlap(int32_t a, const MaskPlacement& at_a, int32_t b, const MaskPlacement& at_b) {
  CSprite* first = Sprite_Get(a);
  CSprite* second = Sprite_Get(b);
  // A missing first sprite gives false; a missing second one reaches CollisionSprite as null,
  // which also gives false.
  return first != nullptr && first->CollisionSprite(at_a, second, at_b);
}

}  // namespace

void SpriteCollision_InstallServices() {
  // The functions are placed by position, so their order must follow the field order of the
  // services structure.
  g_InstanceSpriteServices = {Find,    Point,    Rectangle,   Ellipse,      Line,
                              Overlap, Playback, OwnSequence, Sprite_Exists};
}
