// The R-tree's segment search: a cheap, generous test of a segment against
// node boxes, so that the exact line test runs on few candidates.
#include <algorithm>

#include "runner/world/instances/pixel_rounding.h"
#include "runner/world/instances/rtree.h"

namespace {

struct Segment {
  // Starts at the endpoint with the smaller x, so ex >= sx.
  float sx, sy, ex, ey;
};

// The slope is taken as (dy + 1) / (dx + 1): never zero or infinite, and a
// horizontal segment leans down by less than a pixel over its length.
bool SegmentMayCrossBox(Segment s, const RTreeBox& box) {
  const auto min_x = float(box.min_x);
  const auto min_y = float(box.min_y);
  const float past_x = float(box.max_x) + 1.0f;
  const float past_y = float(box.max_y) + 1.0f;
  if (s.sx >= past_x || min_x > s.ex || std::min(s.sy, s.ey) >= past_y ||
      min_y > std::max(s.sy, s.ey)) {
    return false;
  }
  float ya = s.sy;
  if (min_x > s.sx) {
    ya = s.sy + (s.ey - s.sy + 1.0f) / (s.ex - s.sx + 1.0f) * (min_x - s.sx);
    s.sx = min_x;
  }
  // Clipped at the far side of the last column, as the exact line test
  // clips: at max_x itself a steep segment could miss a box it crosses in
  // that column.
  float yb = s.ey;
  if (s.ex > past_x) yb = s.ey + (s.ey - ya + 1.0f) / (s.ex - s.sx + 1.0f) * (past_x - s.ex);
  if (min_y > ya && min_y > yb) return false;
  return !(ya >= past_y && yb >= past_y);
}

struct SegmentSearch {
  Segment segment;
  bool (*visit)(CInstance* instance, void* context);
  void* context;
  int32_t visited;
};

bool SearchNode(const RTree::Node* node, SegmentSearch* search) {
  for (int32_t i = 0; i < node->count; ++i) {
    const RTree::Branch& b = node->branches[i];
    if (!SegmentMayCrossBox(search->segment, b.box)) continue;
    if (node->level > 0) {
      if (!SearchNode(b.child, search)) return false;
      continue;
    }
    ++search->visited;
    if (!search->visit(b.instance, search->context)) return false;
  }
  return true;
}

}  // namespace

int32_t RTree::SearchSegment(float x1, float y1, float x2, float y2,
                             bool (*visit)(CInstance* instance, void* context),
                             void* context) const {
  auto sx = float(Pixel_Truncate(x1));
  auto sy = float(Pixel_Truncate(y1));
  auto ex = float(Pixel_Truncate(x2));
  auto ey = float(Pixel_Truncate(y2));
  if (!(sx < ex)) {
    std::swap(sx, ex);
    std::swap(sy, ey);
  }
  SegmentSearch search{{sx, sy, ex, ey}, visit, context, 0};
  if (root_ != nullptr) SearchNode(root_, &search);
  return search.visited;
}
