// The shape and point queries: which instances of a target hold a point or
// meet a rectangle, an ellipse or a segment. Points and ellipses walk the
// target's instances; rectangles, segments and position_meeting search the
// collision tree when the target's instances are (or are put) there.
#include <algorithm>
#include <cmath>

#include "runner/core/script/target_services.h"
#include "runner/world/instances/collision_queries.h"
#include "runner/world/instances/collision_tree.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_commands.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/instances/object_class.h"
#include "runner/world/instances/object_table.h"
#include "runner/world/instances/pixel_rounding.h"
#include "runner/world/instances/rtree.h"

namespace {

// A point uses only x1 and y1; Query passes it twice.
enum class Shape { kPoint, kRectangle, kEllipse, kLine };

// One query at a time, on the main thread.
struct ShapeQuery {
  Shape shape;
  float x1, y1, x2, y2;
  bool precise;
  const CInstance* self;
  // Self is skipped by pointer only, and only when set.
  bool not_me;
  int32_t target;
  CInstance* found;
  // Every hit when given; the search then goes on past the first.
  InstanceHits* hits;
};

// Each instance's own test decides, with precise passed through; the query's shape picks which
// one.
bool Meets(const ShapeQuery& q, CInstance* i) {
  switch (q.shape) {
    case Shape::kPoint:
      return i->CollisionPoint(q.x1, q.y1, q.precise);
    case Shape::kRectangle:
      return i->CollisionRectangle(q.x1, q.y1, q.x2, q.y2, q.precise);
    case Shape::kEllipse:
      return i->CollisionEllipse(q.x1, q.y1, q.x2, q.y2, q.precise);
    case Shape::kLine:
      return i->CollisionLine(q.x1, q.y1, q.x2, q.y2, q.precise);
  }
  return false;
}

// False once the query has its answer.
bool Consider(ShapeQuery* q, CInstance* i) {
  // Dead instances, self under not_me and misses go on. The first hit is kept as the answer;
  // without a hit list, false stops the walk or search.
  if (!Instance_IsLive(i) || (q->not_me && i == q->self) || !Meets(*q, i)) return true;
  if (q->found == nullptr) q->found = i;
  if (q->hits == nullptr) return false;
  q->hits->push_back(i);
  return true;
}

// TARGET_ALL walks the room's active list; an id tests that one instance; any other target walks
// the class's all_instances. A target for which no class is found leaves found null.
CInstance* WalkDirect(ShapeQuery* q) {
  if (q->target == TARGET_ALL) {
    for (CInstance* i = g_CurrentRoom.instance_room()->active.head; i != nullptr;
         i = i->room_next) {
      if (!Consider(q, i)) break;
    }
  } else if (q->target >= TARGET_INSTANCE_ID_BASE) {
    if (CInstance* i = Instance_FindByID(q->target)) Consider(q, i);
  } else if (const CObjectClass* c = Object_FindByIndex(q->target)) {
    for (const ObjectInstanceNode* n = c->all_instances.head; n != nullptr; n = n->next) {
      if (!Consider(q, n->instance)) break;
    }
  }
  return q->found;
}

// Tree entries of every class are met, so the target filter comes before the shape test.
bool VisitShape(CInstance* candidate, void* context) {
  auto* q = static_cast<ShapeQuery*>(context);
  if (!Instance_IsLive(candidate) || !CollisionQuery_MatchesTarget(candidate, q->target)) {
    return true;
  }
  return Consider(q, candidate);
}

// Only rectangles and segments come here. PrepareQuery may enter the target's instances first, and
// queued box updates are applied before searching.
CInstance* TreeOrDirect(ShapeQuery* q) {
  CObjectClass* object = nullptr;
  const int32_t mode = CollisionTree_PrepareQuery(q->target, &object);
  if (mode == COLLISION_QUERY_NOTHING) return nullptr;
  if (mode == COLLISION_QUERY_DIRECT) return WalkDirect(q);
  CollisionTree_UpdateQueued();
  const RTree* tree = CollisionTree_Make();
  // A segment searches along its line rather than with its bounding box.
  if (q->shape == Shape::kLine) {
    tree->SearchSegment(q->x1, q->y1, q->x2, q->y2, VisitShape, q);
  } else {
    // The low bounds go down to whole pixels: truncated toward zero, a
    // negative one would pass over a box the rectangle still meets.
    const RTreeBox box{Pixel_Truncate(std::floor(std::min(q->x1, q->x2))),
                       Pixel_Truncate(std::floor(std::min(q->y1, q->y2))),
                       Pixel_Truncate(std::max(q->x1, q->x2)),
                       Pixel_Truncate(std::max(q->y1, q->y2))};
    tree->Search(box, VisitShape, q);
  }
  return q->found;
}

CInstance* Query(Shape shape, const CInstance* self, float x1, float y1, float x2, float y2,
                 int32_t target, bool precise, bool not_me, InstanceHits* hits) {
  // No room: null before any instance is looked at.
  if (g_CurrentRoom == nullptr) return nullptr;
  ShapeQuery q{shape, x1, y1, x2, y2, precise, self, not_me, target, nullptr, hits};
  // Points and ellipses always walk, even when the target's instances are in the tree.
  if (shape == Shape::kPoint || shape == Shape::kEllipse) return WalkDirect(&q);
  return TreeOrDirect(&q);
}

// The point in whole pixels, truncated; found is a yes or no, with no instance kept.
struct PointQuery {
  int32_t x, y;
  int32_t target;
  bool found;
};

// The test is precise, at the truncated point: position_meeting at (10.7, 3.2) tests (10, 3).
bool VisitPoint(CInstance* candidate, void* context) {
  auto* q = static_cast<PointQuery*>(context);
  if (!Instance_IsLive(candidate) || !CollisionQuery_MatchesTarget(candidate, q->target) ||
      !candidate->CollisionPoint(float(q->x), float(q->y), true)) {
    return true;
  }
  q->found = true;
  return false;
}

}  // namespace

CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t target, bool precise,
                                  bool not_me, InstanceHits* hits) {
  return Query(Shape::kPoint, self, x, y, x, y, target, precise, not_me, hits);
}

CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2,
                                    int32_t target, bool precise, bool not_me,
                                    InstanceHits* hits) {
  return Query(Shape::kEllipse, self, x1, y1, x2, y2, target, precise, not_me, hits);
}

CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2,
                                      int32_t target, bool precise, bool not_me,
                                      InstanceHits* hits) {
  return Query(Shape::kRectangle, self, x1, y1, x2, y2, target, precise, not_me, hits);
}

CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2,
                                 int32_t target, bool precise, bool not_me, InstanceHits* hits) {
  return Query(Shape::kLine, self, x1, y1, x2, y2, target, precise, not_me, hits);
}

// No calling instance, so nothing is skipped as self.
CInstance* Command_InstancePosition(float x, float y, int32_t target, InstanceHits* hits) {
  return Query(Shape::kPoint, nullptr, x, y, x, y, target, true, false, hits);
}

bool Command_PositionEmpty(float x, float y, int32_t target) {
  return Command_InstancePosition(x, y, target) != nullptr;
}

// With a direct walk the point is tested unrounded through PositionEmpty; only the tree path
// truncates it.
bool Command_PositionMeeting(float x, float y, int32_t target) {
  if (g_CurrentRoom == nullptr) return false;
  CObjectClass* object = nullptr;
  const int32_t mode = CollisionTree_PrepareQuery(target, &object);
  if (mode == COLLISION_QUERY_NOTHING) return false;
  if (mode == COLLISION_QUERY_DIRECT) return Command_PositionEmpty(x, y, target);
  CollisionTree_UpdateQueued();
  PointQuery q{Pixel_Truncate(x), Pixel_Truncate(y), target, false};
  CollisionTree_Make()->Search({q.x, q.y, q.x, q.y}, VisitPoint, &q);
  return q.found;
}
