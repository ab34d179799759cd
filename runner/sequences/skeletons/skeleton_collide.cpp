// A posed skeleton's collision shapes: its bounding-box polygons and their
// box, the precise tests against points, segments, rectangles, ellipses,
// other skeletons and sprite masks, and the slots under a point.
#include <algorithm>
#include <cmath>
#include <vector>

#include "runner/ds/ds_list.h"
#include "runner/ds/ds_table.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_skeleton.h"
#include "runner/sequences/skeletons/skeleton_sprite.h"
#include "runner/sequences/skeletons/skeleton_support.h"
#include "runner/world/instances/instance.h"

namespace {

// Twice the signed area of the triangle a, b, p, so its sign tells which side of the line a→b the
// point p lies on. For example, a=(0,0), b=(1,0), p=(0,1) gives 0*0 - 1*1 = -1.
float Cross(float ax, float ay, float bx, float by, float px, float py) {
  return (by - ay) * (px - ax) - (bx - ax) * (py - ay);
}

// Strictly inside the corners a, b, c... taken in `order` pairs: every
// cross product of the listed edges negative.
bool InsideQuad(const float* v, float px, float py) {
  // The four pairs cover each side of the quad 0-1-2-3 exactly once. Their order only decides
  // which failing side ends the test first.
  static const int32_t kEdges[4][2] = {{0, 1}, {2, 3}, {1, 2}, {3, 0}};
  for (const auto& edge : kEdges) {
    const int32_t a = edge[0], b = edge[1];
    // Written as !(x < 0) so that a zero product (a point on an edge) and a NaN product both
    // reject the point.
    if (!(Cross(v[2 * a], v[2 * a + 1], v[2 * b], v[2 * b + 1], px, py) < 0.0f)) return false;
  }
  return true;
}

// Walks the edges a→b, b→c, c→a and needs every cross product to be negative. Whether a triangle
// can ever register a hit therefore depends on the winding of its three corners.
bool InsideTriangle(const float* v, int32_t a, int32_t b, int32_t c, float px, float py) {
  const int32_t corners[3] = {a, b, c};
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t s = corners[i];
    const int32_t e = corners[(i + 1) % 3];
    if (!(Cross(v[2 * s], v[2 * s + 1], v[2 * e], v[2 * e + 1], px, py) < 0.0f)) return false;
  }
  return true;
}

// Needs every edge, including the closing edge from the last point back to the first, to put the
// point on the positive side. That is the opposite sign from the quad and triangle tests, and it
// can only hold for a convex outline. Fewer than three points enclose no area.
bool InsidePolygon(const float* v, int32_t points, float px, float py) {
  if (points < 3) return false;
  for (int32_t i = 0; i < points; ++i) {
    const int32_t j = (i + 1) % points;
    if (!(Cross(v[2 * i], v[2 * i + 1], v[2 * j], v[2 * j + 1], px, py) > 0.0f)) return false;
  }
  return true;
}

// Toward zero, held inside int32 (and 0 for NaN) so that no conversion
// overflows.
int32_t Trunc(float value) {
  // NaN is the only float that does not compare equal to itself.
  if (!(value == value)) return 0;
  // 2147483520 is the largest float below 2^31, so the int32 conversion is always in range. For
  // example, 3e9 becomes 2147483520 and -1.7 becomes -1.
  return int32_t(std::clamp(value, -2147483520.0f, 2147483520.0f));
}

bool HasPolygons(const sk::SkeletonBounds* bounds) {
  return bounds != nullptr && !bounds->polygons.empty();
}

}  // namespace

// Returns false and leaves out untouched before posing if no polygons exist yet. Otherwise it
// poses against SkeletonCurrentInstance and rounds each edge by adding 0.5 and truncating toward
// zero. For example, 10.4 gives 10 and 10.6 gives 11, but -2.7 gives -2.
bool CSkeletonInstance::GetBoundingBox(int32_t out[4], float f, float x, float y, float xscale,
                                       float yscale, float angle) {
  if (!HasPolygons(bounds)) return false;
  Pose(f, x, y, xscale, yscale, angle, SkeletonCurrentInstance, nullptr);
  out[0] = Trunc(bounds->min_x + 0.5f);
  out[1] = Trunc(bounds->min_y + 0.5f);
  out[2] = Trunc(bounds->max_x + 0.5f);
  out[3] = Trunc(bounds->max_y + 0.5f);
  return true;
}

// Does not pose. It recomputes the world transform from the bones' current state, rebuilds the
// bounds, and returns the unrounded floats.
bool CSkeletonInstance::GetMinMax(float out[4]) {
  if (!HasPolygons(bounds)) return false;
  sk::Runtime* runtime = Skeleton_Runtime();
  runtime->SkeletonUpdateWorldTransform(skeleton);
  runtime->BoundsUpdate(bounds, skeleton, true);
  out[0] = bounds->min_x;
  out[1] = bounds->min_y;
  out[2] = bounds->max_x;
  out[3] = bounds->max_y;
  return true;
}

// Rebuilds the bounds without recomputing the world transform first, so the count reflects the
// last transform computed.
int32_t CSkeletonInstance::GetBoundsCount() {
  if (bounds == nullptr || skeleton == nullptr) return 0;
  Skeleton_Runtime()->BoundsUpdate(bounds, skeleton, true);
  return int32_t(bounds->polygons.size());
}

bool CSkeletonInstance::GetBoundsPolygon(int32_t index, const char** name, int32_t* points,
                                         std::vector<float>* coordinates) {
  // This range check uses the polygon count from before the update. The name is also read from the
  // box list at this index before the rebuild.
  if (bounds == nullptr || index < 0 || size_t(index) >= bounds->polygons.size()) return false;
  *name = bounds->boxes[size_t(index)]->name.c_str();
  sk::Runtime* runtime = Skeleton_Runtime();
  runtime->SkeletonUpdateWorldTransform(skeleton);
  runtime->BoundsUpdate(bounds, skeleton, true);
  // The update may have dropped the polygon.
  if (size_t(index) >= bounds->polygons.size()) return false;
  *coordinates = bounds->polygons[size_t(index)];
  *points = int32_t(coordinates->size() / 2);
  return true;
}

void CSkeletonInstance::PoseForTest(float f, float x, float y, float xscale, float yscale,
                                    float angle) {
  // Poses with no owning instance and no sprite. Every precise test below poses through here
  // first.
  Pose(f, x, y, xscale, yscale, angle, nullptr, nullptr);
}

bool CSkeletonInstance::CollidePoint(float f, float x, float y, float xscale, float yscale,
                                     float angle, float px, float py) {
  PoseForTest(f, x, y, xscale, yscale, angle);
  // True when any polygon of the freshly posed bounds contains the point.
  return bounds != nullptr && Skeleton_Runtime()->BoundsContainsPoint(bounds, px, py) != nullptr;
}

bool CSkeletonInstance::CollideLine(float f, float x, float y, float xscale, float yscale,
                                    float angle, float x1, float y1, float x2, float y2) {
  PoseForTest(f, x, y, xscale, yscale, angle);
  return bounds != nullptr &&
         Skeleton_Runtime()->BoundsIntersectsSegment(bounds, x1, y1, x2, y2) != nullptr;
}

bool CSkeletonInstance::CollideRectangle(float f, float x, float y, float xscale, float yscale,
                                         float angle, float x1, float y1, float x2, float y2) {
  PoseForTest(f, x, y, xscale, yscale, angle);
  if (bounds == nullptr) return false;
  sk::Runtime* runtime = Skeleton_Runtime();
  // The diagonal from corner to corner comes first, then the top, right, bottom and left sides. A
  // crossing on any one of them counts as a collision.
  const float segments[5][4] = {
      {x1, y1, x2, y2}, {x1, y1, x2, y1}, {x2, y1, x2, y2}, {x1, y2, x2, y2}, {x1, y1, x1, y2}};
  for (const auto& s : segments) {
    if (runtime->BoundsIntersectsSegment(bounds, s[0], s[1], s[2], s[3]) != nullptr) return true;
  }
  return false;
}

bool CSkeletonInstance::CollideEllipse(float f, float x, float y, float xscale, float yscale,
                                       float angle, int32_t x1, int32_t y1, int32_t x2,
                                       int32_t y2) {
  PoseForTest(f, x, y, xscale, yscale, angle);
  if (bounds == nullptr || skeleton == nullptr) return false;
  // The sums are taken in int64 so that two large int32 corners cannot overflow, and the halves
  // truncate toward zero. For example, x1=10, x2=13 gives cx=11 and rx=1, while x1=10, x2=11 gives
  // rx=0 and the test returns false.
  const int32_t cx = int32_t((int64_t(x1) + x2) / 2);
  const int32_t cy = int32_t((int64_t(y1) + y2) / 2);
  const int64_t rx = (int64_t(x2) - x1) / 2;
  const int64_t ry = (int64_t(y2) - y1) / 2;
  // An ellipse less than two pixels across has no inside to test; a zero
  // scale has no way back into the skeleton's box.
  if (rx == 0 || ry == 0) return false;
  if (xscale == 0.0f || yscale == 0.0f) return false;
  sk::Runtime* runtime = Skeleton_Runtime();
  const float width = bounds->max_x - bounds->min_x;
  const float height = bounds->max_y - bounds->min_y;
  // The fast path applies only to unit scale with an angle under 0.0001 degrees.
  const bool plain = xscale == 1.0f && yscale == 1.0f && std::fabs(angle) < 0.0001f;
  // The angle is negated and converted to radians so that the rotation below undoes the instance's
  // rotation.
  const float g = angle * -3.1415927f / 180.0f;
  const float sin_g = std::sin(g);
  const float cos_g = std::cos(g);
  // The scan covers only the overlap of the skeleton's box and the ellipse's box. When the two
  // don't overlap, i0 > i1 and the loops never run.
  const int32_t i0 = Trunc(std::max(bounds->min_x, float(x1)));
  const int32_t i1 = Trunc(std::min(bounds->max_x, float(x2)));
  const int32_t j0 = Trunc(std::max(bounds->min_y, float(y1)));
  const int32_t j1 = Trunc(std::min(bounds->max_y, float(y2)));
  // The counters are int64 so that ++ cannot overflow when i1 or j1 equals INT32_MAX.
  for (int64_t i = i0; i <= i1; ++i) {
    for (int64_t j = j0; j <= j1; ++j) {
      // The pixel is normalised by the radii. A sum of squares above 1 lies outside the ellipse,
      // and points exactly on the rim count as inside.
      const float ex = float(i - cx) / float(rx);
      const float ey = float(j - cy) / float(ry);
      if (ex * ex + ey * ey > 1.0f) continue;
      float u;
      float v;
      if (plain) {
        // Without rotation or scale, the pixel maps to a column and row measured from min_x/min_y,
        // shifted by x minus skeleton->x and rounded.
        u = float(i - Trunc(x - (skeleton->x - bounds->min_x) - 0.5f));
        v = float(j - Trunc(y - (skeleton->y - bounds->min_y) - 0.5f));
      } else {
        const float dx = float(i) - x;
        const float dy = float(j) - y;
        // Rotates the pixel back about (x, y), divides by the scale, and shifts so that the box's
        // top-left corner lands at (0, 0). The result is floored to a whole cell.
        u = std::floor((dy * sin_g + dx * cos_g) / xscale + (skeleton->x - bounds->min_x));
        v = std::floor((dy * cos_g - dx * sin_g) / yscale + (skeleton->y - bounds->min_y));
      }
      // Only pixels whose mapped cell falls within [0, width) × [0, height) of the box go on to
      // the precise polygon test.
      if (u < 0.0f || u >= width || v < 0.0f || v >= height) continue;
      if (runtime->BoundsContainsPoint(bounds, float(i), float(j)) != nullptr) return true;
    }
  }
  return false;
}

bool CSkeletonInstance::CollideSkeleton(float f, float x, float y, float xscale, float yscale,
                                        float angle, CSkeletonInstance* other, float other_frame,
                                        float ox, float oy, float oxscale, float oyscale,
                                        float oangle) {
  // A null other returns before either skeleton is posed.
  if (other == nullptr) return false;
  PoseForTest(f, x, y, xscale, yscale, angle);
  other->PoseForTest(other_frame, ox, oy, oxscale, oyscale, oangle);
  if (bounds == nullptr || other->bounds == nullptr) return false;
  sk::Runtime* runtime = Skeleton_Runtime();
  // Every edge of the other skeleton's polygons, including each closing edge, is tested against
  // this skeleton's polygons. The first crossing wins.
  for (const std::vector<float>& polygon : other->bounds->polygons) {
    const size_t points = polygon.size() / 2;
    for (size_t p = 0; p < points; ++p) {
      // q wraps to 0 so that the last point joins back to the first. A polygon with no points
      // never enters this loop.
      const size_t q = (p + 1) % points;
      if (runtime->BoundsIntersectsSegment(bounds, polygon[2 * p], polygon[2 * p + 1],
                                           polygon[2 * q], polygon[2 * q + 1]) != nullptr) {
        return true;
      }
    }
  }
  return false;
}

bool CSkeletonInstance::CollideMask(float f, float x, float y, float xscale, float yscale,
                                    float angle, const int32_t box[4], float image, float ox,
                                    float oy, float oxscale, float oyscale, float oangle,
                                    CSprite* sprite) {
  // Returns before posing when there is no sprite or no frame.
  if (sprite == nullptr || sprite->frame_count < 1) return false;
  PoseForTest(f, x, y, xscale, yscale, angle);
  if (!HasPolygons(bounds)) return false;
  // A zero scale has no inverse, so mask pixels could not be found.
  if (oxscale == 0.0f || oyscale == 0.0f) return false;
  sprite->UnpackMasks();
  // Without unpacked masks every pixel of the frame counts.
  const SpriteMask* mask = nullptr;
  if (sprite->masks_built && sprite->masks != nullptr && sprite->mask_count > 0) {
    // The image index wraps into the mask count, with negatives folded back. For example, image -1
    // with 4 masks gives -1 % 4 = -1, which becomes 3.
    int32_t index = Trunc(image) % sprite->mask_count;
    if (index < 0) index += sprite->mask_count;
    mask = &sprite->masks[index];
  }
  const int32_t mask_w = sprite->width;
  const int32_t mask_h = sprite->height;
  // A mask smaller than width × height bytes, or one with no bytes, ends the test rather than
  // being indexed.
  if (mask != nullptr && (mask->bytes == nullptr || int64_t(mask_w) * mask_h > mask->size)) {
    return false;
  }
  sk::Runtime* runtime = Skeleton_Runtime();
  // -0.017453292 is -π/180, which turns degrees into negated radians so the rotation is undone.
  const float u = oangle * -0.017453292f;
  const float sin_u = std::sin(u);
  const float cos_u = std::cos(u);
  const int32_t i0 = Trunc(std::max(bounds->min_x, float(box[0])));
  const int32_t i1 = Trunc(std::min(bounds->max_x, float(box[2])));
  const int32_t j0 = Trunc(std::max(bounds->min_y, float(box[1])));
  const int32_t j1 = Trunc(std::min(bounds->max_y, float(box[3])));
  for (int64_t i = i0; i <= i1; ++i) {
    for (int64_t j = j0; j <= j1; ++j) {
      const float dx = float(i) - ox;
      const float dy = float(j) - oy;
      // Rotates the world pixel back about (ox, oy), divides by the scale, and adds the sprite
      // origin to get the mask pixel. The result is truncated toward zero.
      const int32_t mx = Trunc((dy * sin_u + dx * cos_u) * (1.0f / oxscale) + sprite->x_origin);
      const int32_t my = Trunc((dy * cos_u - dx * sin_u) * (1.0f / oyscale) + sprite->y_origin);
      if (mx < 0 || mx >= mask_w || my < 0 || my >= mask_h) continue;
      // The mask is row-major, one byte per pixel, and a zero byte is an empty pixel.
      if (mask != nullptr && mask->bytes[int64_t(mx) + int64_t(mask_w) * my] == 0) continue;
      // Only pixels that are both in the mask and inside a skeleton polygon collide.
      if (runtime->BoundsContainsPoint(bounds, float(i), float(j)) != nullptr) return true;
    }
  }
  return false;
}

// Clears the list and poses either the instance's own skeleton state or a temporary one built from
// skeleton_data. It then gathers the slots, in draw order, whose attachment contains the point. An
// animation or skin passed in is applied to the instance's own state and stays on it.
void CSkeletonSprite::FindSlotsAtPoint(CInstance* instance, const char* animation,
                                       const char* skin, float f, float x, float y, float xscale,
                                       float yscale, float angle, float px, float py,
                                       int32_t list) {
  CDS_List* target = DsList_Get(list);
  // An unknown list id returns before anything is posed or cleared.
  if (target == nullptr) return;
  target->Clear();
  sk::Runtime* runtime = Skeleton_Runtime();
  // The y-down bone setting is made before posing so that world vertices come out in screen
  // orientation.
  runtime->BoneSetYDown(true);
  CSkeletonInstance temporary;
  CSkeletonInstance* state = instance != nullptr ? instance->skeleton : nullptr;
  if (state == nullptr) {
    temporary.Init(skeleton_data);
    state = &temporary;
  }
  if (animation != nullptr) state->SelectAnimation(animation);
  if (skin != nullptr) state->SetSkin(skin);
  state->Pose(f, x, y, xscale, yscale, angle, instance, nullptr);
  // Checked after posing, since Init or Pose may leave no skeleton.
  if (state->skeleton == nullptr) return;
  std::vector<const char*> hits;
  for (sk::Slot* slot : state->skeleton->draw_order) {
    sk::Attachment* attachment = slot->attachment;
    if (attachment == nullptr) continue;
    bool inside = false;
    if (attachment->type == sk::ATTACHMENT_REGION) {
      // A region attachment has four corners, which take eight floats.
      float* v = Skeleton_GetVertexScratch(8);
      runtime->RegionComputeWorldVertices(static_cast<sk::RegionAttachment*>(attachment),
                                          slot->bone, v);
      inside = InsideQuad(v, px, py);
    } else if (attachment->type == sk::ATTACHMENT_MESH) {
      auto* mesh = static_cast<sk::MeshAttachment*>(attachment);
      const int32_t count = mesh->world_vertices_length;
      float* v = Skeleton_GetVertexScratch(count);
      runtime->VertexComputeWorldVertices(mesh, slot, count, v);
      const std::vector<uint16_t>& t = mesh->triangles;
      for (size_t k = 0; !inside && k + 2 < t.size(); k += 3) {
        // Triangles that reference vertices beyond those computed are skipped. For example, with
        // count 6 (three vertices), index 3 needs float 7, and 7 >= 6, so the triangle is skipped.
        if (2 * std::max({t[k], t[k + 1], t[k + 2]}) + 1 >= count) continue;
        inside = InsideTriangle(v, t[k], t[k + 1], t[k + 2], px, py);
      }
    } else if (attachment->type == sk::ATTACHMENT_BOUNDING_BOX) {
      auto* box = static_cast<sk::BoundingBoxAttachment*>(attachment);
      const int32_t count = box->world_vertices_length;
      float* v = Skeleton_GetVertexScratch(count);
      runtime->VertexComputeWorldVertices(box, slot, count, v);
      // count holds floats, so halving it gives the number of points.
      inside = InsidePolygon(v, count / 2, px, py);
    }
    // The names live in the slot data and outlast this loop.
    if (inside) hits.push_back(slot->data->name.c_str());
  }
  // Names are added in reverse, so the slot drawn last (on top) comes first in the list.
  for (size_t k = hits.size(); k-- > 0;) SkeletonDs_ListAddString(list, hits[k]);
}
