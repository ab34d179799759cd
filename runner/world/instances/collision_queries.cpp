// Queries of the calling instance moved to a place: through the collision
// tree when the target's instances are (or are put) there, else by walking
// the target's instances.
#include "runner/world/instances/collision_queries.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "runner/base/bounded_sort.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/target_services.h"
#include "runner/ds/ds_list.h"
#include "runner/world/instances/collision_tree.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_commands.h"
#include "runner/world/instances/instance_sprite_services.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/instances/object_class.h"
#include "runner/world/instances/object_table.h"
#include "runner/world/instances/rtree.h"

namespace {

// Instances with any of these flags are left out by the bulk inserts below: deleted and
// deactivated ones are skipped, and one already in the tree would otherwise get a second entry.
constexpr uint32_t kKeptOut =
    INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_IN_COLLISION_TREE;

// One query at a time, on the main thread.
struct PlaceQuery {
  // The instance moved for the search; its box is what the tree is searched with, and candidates
  // equal to it or sharing its id are skipped.
  CInstance* self;
  // TARGET_ALL, an instance id at or above TARGET_INSTANCE_ID_BASE, or an object index.
  int32_t target;
  // Null until the first hit and never replaced after it, so with a hit list the answer is the
  // earliest hit in the tree's or the list's order.
  CInstance* found;
  // Every hit when given; the search then goes on past the first.
  InstanceHits* hits;
};

// The first hit ends the search unless every hit is collected.
bool Hit(PlaceQuery* q, CInstance* candidate) {
  if (q->found == nullptr) q->found = candidate;
  if (q->hits == nullptr) return false;
  q->hits->push_back(candidate);
  return true;
}

// After the error is reported, false makes the callers give their nothing-found answer: null for
// instance_place, true for place_empty and place_free.
bool SelfIsInstance(const CInstance* self) {
  if (self != nullptr && self->object_kind == OBJECT_KIND_INSTANCE) return true;
  VM_ReportError("current self is not an instance");
  return false;
}

// The all-instances mark is set first so that later TARGET_ALL queries skip this walk. Classes not
// yet in collisions or kept get the kept mark, which makes Qualifies keep their instances' entries
// as their boxes change later.
void PutAllInTree() {
  g_CollisionTreeHoldsAll = true;
  for (int32_t k = 0; k < Object_Count(); ++k) {
    CObjectClass* c = Object_FindByIndex(k);
    if (c == nullptr) continue;
    if ((c->flags & (OBJECT_CLASS_IN_COLLISIONS | OBJECT_CLASS_KEPT_IN_TREE)) == 0) {
      c->flags |= OBJECT_CLASS_KEPT_IN_TREE;
    }
    // A class needs instances in both lists to be walked; the walk itself goes over the instances
    // list.
    if (c->all_instances.count <= 0 || c->instances.count <= 0) continue;
    for (const ObjectInstanceNode* n = c->instances.head; n != nullptr; n = n->next) {
      CInstance* i = n->instance;
      // An instance without a mask sprite gets no entry here.
      if ((i->instance_flags & kKeptOut) == 0 && Instance_HasMaskSprite(i)) {
        CollisionTree_InsertForQuery(i);
      }
    }
  }
}

// Tree callback: true goes on searching. The tree holds entries of every class, so candidates
// outside the target are filtered here, as are self (by pointer and by id) and dead instances.
bool VisitPlace(CInstance* candidate, void* context) {
  auto* q = static_cast<PlaceQuery*>(context);
  if (candidate == q->self || !Instance_IsLive(candidate) || candidate->id == q->self->id ||
      !CollisionQuery_MatchesTarget(candidate, q->target)) {
    return true;
  }
  if (!candidate->CollisionInstance(q->self, true, false)) return true;
  return Hit(q, candidate);
}

// Used by place_free: any live solid instance that overlaps self ends the search, whatever its
// class; self is skipped by id, and hits are never listed.
bool VisitSolid(CInstance* candidate, void* context) {
  auto* q = static_cast<PlaceQuery*>(context);
  if (!Instance_IsLive(candidate) || (candidate->instance_flags & INSTANCE_FLAG_SOLID) == 0 ||
      candidate->id == q->self->id || !candidate->CollisionInstance(q->self, true, false)) {
    return true;
  }
  q->found = candidate;
  return false;
}

// Moves self to (x, y) with its box for the search, and back with the box
// it had.
class MovedForQuery {
 public:
  // Through the tree, a dirty box is brought up to date first so that the box saved for the
  // restore is current. The moved box is then computed at once because the tree search reads the
  // bbox fields. The direct walk only moves the position.
  MovedForQuery(CInstance* self, float x, float y, bool through_tree) : self_(self) {
    if (through_tree && (self->instance_flags & INSTANCE_FLAG_BBOX_DIRTY) != 0) {
      self->ComputeBoundingBox(true);
    }
    x_ = self->x;
    y_ = self->y;
    box_ = {self->bbox_left, self->bbox_top, self->bbox_right, self->bbox_bottom};
    // Only the dirty bit is kept, so the destructor restores that bit and leaves every other flag
    // as it is then.
    dirty_ = self->instance_flags & INSTANCE_FLAG_BBOX_DIRTY;
    through_tree_ = through_tree;
    self->SetPosition(x, y);
    if (through_tree) self->ComputeBoundingBox(true);
  }
  // Runs on every return path of Place and place_free, after the result is taken. Through the
  // tree, the saved box and dirty bit are put back as they were rather than computed again.
  ~MovedForQuery() {
    self_->SetPosition(x_, y_);
    if (!through_tree_) return;
    self_->bbox_left = box_.min_x;
    self_->bbox_top = box_.min_y;
    self_->bbox_right = box_.max_x;
    self_->bbox_bottom = box_.max_y;
    self_->instance_flags = (self_->instance_flags & ~INSTANCE_FLAG_BBOX_DIRTY) | dirty_;
  }
  // A copy would restore the position a second time.
  MovedForQuery(const MovedForQuery&) = delete;
  MovedForQuery& operator=(const MovedForQuery&) = delete;

 private:
  CInstance* self_;
  float x_, y_;
  RTreeBox box_;
  uint32_t dirty_;
  bool through_tree_;
};

// Queued box updates are applied first so that the other instances' entries match their boxes.
// Self's moved box is searched with its bounds in order, and the answer is whatever the visitor
// left in found.
CInstance* SearchTreeAtSelf(PlaceQuery* q, bool (*visit)(CInstance*, void*)) {
  CollisionTree_UpdateQueued();
  RTree* tree = CollisionTree_Make();
  tree->Search(CollisionTree_OrderedBox(q->self), visit, q);
  return q->found;
}

// Reached for an id target, or for a class with fewer instances than the tree's root level. An id
// tests that one instance; a class walks all_instances in list order, stopping at the first hit
// unless hits are collected.
CInstance* WalkDirect(PlaceQuery* q, const CObjectClass* object) {
  auto hits = [q](CInstance* candidate) {
    return Instance_IsLive(candidate) && candidate->CollisionInstance(q->self, true, true);
  };
  if (q->target >= TARGET_INSTANCE_ID_BASE) {
    CInstance* i = Instance_FindByID(q->target);
    if (i != nullptr && hits(i)) Hit(q, i);
    return q->found;
  }
  if (object == nullptr) return nullptr;
  for (const ObjectInstanceNode* n = object->all_instances.head; n != nullptr; n = n->next) {
    if (hits(n->instance) && !Hit(q, n->instance)) break;
  }
  return q->found;
}

// The first hit at (x, y).
CInstance* Place(CInstance* self, float x, float y, int32_t target, InstanceHits* hits) {
  // A NOTHING answer returns before self is moved. Through the tree, PrepareQuery may first enter
  // the target's instances.
  CObjectClass* object = nullptr;
  const int32_t mode = CollisionTree_PrepareQuery(target, &object);
  if (mode == COLLISION_QUERY_NOTHING) return nullptr;
  const bool tree = mode == COLLISION_QUERY_TREE;
  // Declared before the query so that self is moved for both paths and put back when Place
  // returns.
  MovedForQuery moved(self, x, y, tree);
  PlaceQuery q{self, target, nullptr, hits};
  if (!tree) return WalkDirect(&q, object);
  return SearchTreeAtSelf(&q, VisitPlace);
}

}  // namespace

void CollisionTree_InsertForQuery(CInstance* instance) {
  RTree* tree = CollisionTree_Make();
  if ((instance->instance_flags & INSTANCE_FLAG_BBOX_DIRTY) != 0) instance->ComputeBoundingBox(true);
  // Bringing the box up to date may have entered it already.
  if ((instance->instance_flags & INSTANCE_FLAG_IN_COLLISION_TREE) != 0) return;
  tree->Insert(CollisionTree_OrderedBox(instance), instance);
  instance->instance_flags |= INSTANCE_FLAG_IN_COLLISION_TREE;
}

// Example: a tree whose root is at level 3 and a class with 2 instances gives 2 < 3 and a direct
// walk; with 5 instances the tree is used. Without a tree or a root the level is 0, so any class
// with instances goes to the tree.
int32_t CollisionTree_PrepareQuery(int32_t target, CObjectClass** object) {
  *object = nullptr;
  // An id always walks: one instance is tested without the tree.
  if (target >= TARGET_INSTANCE_ID_BASE) return COLLISION_QUERY_DIRECT;
  if (target == TARGET_ALL) {
    if (!g_CollisionTreeHoldsAll) PutAllInTree();
    return COLLISION_QUERY_TREE;
  }
  CObjectClass* c = Object_FindByIndex(target);
  *object = c;
  if (c == nullptr || c->all_instances.count <= 0) return COLLISION_QUERY_NOTHING;
  const RTree* tree = CollisionTree_Get();
  const int32_t root_level = tree != nullptr && tree->Root() != nullptr ? tree->Root()->level : 0;
  if (c->all_instances.count < root_level) return COLLISION_QUERY_DIRECT;
  if ((c->flags & (OBJECT_CLASS_IN_COLLISIONS | OBJECT_CLASS_KEPT_IN_TREE)) != 0 ||
      g_CollisionTreeHoldsAll) {
    return COLLISION_QUERY_TREE;
  }
  // First tree query for this class: it is marked and its instances entered once, so later queries
  // return TREE at the check above without this walk.
  c->MarkInCollisionTree();
  for (const ObjectInstanceNode* n = c->all_instances.head; n != nullptr; n = n->next) {
    if ((n->instance->instance_flags & kKeptOut) == 0) CollisionTree_InsertForQuery(n->instance);
  }
  return COLLISION_QUERY_TREE;
}

// TARGET_ALL is checked first, then ids (which start at TARGET_INSTANCE_ID_BASE); any other value
// is compared as an object index, matching the candidate's own class or, through IsChildOf, an
// ancestor.
bool CollisionQuery_MatchesTarget(const CInstance* instance, int32_t target) {
  if (target == TARGET_ALL) return true;
  if (target >= TARGET_INSTANCE_ID_BASE) return instance->id == target;
  return instance->object_index == target ||
         (instance->object_class != nullptr && instance->object_class->IsChildOf(target));
}

CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t target,
                                 InstanceHits* hits) {
  if (!SelfIsInstance(self)) return nullptr;
  return Place(self, x, y, target, hits);
}

bool Command_PlaceMeeting(CInstance* self, int32_t target, float x, float y) {
  // place_meeting takes the target before the position; it is passed on in instance_place's order.
  return Command_InstancePlace(self, x, y, target) != nullptr;
}

bool Command_PlaceEmpty(CInstance* self, float x, float y, int32_t target) {
  // Checks for a room first, unlike instance_place.
  if (g_CurrentRoom == nullptr) return true;
  if (!SelfIsInstance(self)) return true;
  return Place(self, x, y, target, nullptr) == nullptr;
}

// Always searches the tree with TARGET_ALL, without PrepareQuery: it finds only solid instances
// that already have entries, which Qualifies gives to solid instances of tree classes.
bool Command_PlaceFree(CInstance* self, float x, float y) {
  if (!SelfIsInstance(self)) return true;
  MovedForQuery moved(self, x, y, true);
  PlaceQuery q{self, TARGET_ALL, nullptr, nullptr};
  return SearchTreeAtSelf(&q, VisitSolid) == nullptr;
}

// Distances are squared from the instances' positions, not their boxes: a hit at (3, 4) from (0,
// 0) gets 25. Ids are stored in the list as reals.
void Instance_FillListFromQuery(const InstanceHits& hits, CDS_List* list, float cx, float cy,
                                bool ordered) {
  std::vector<std::pair<float, int32_t>> found;
  found.reserve(hits.size());
  for (const CInstance* i : hits) {
    const float dx = i->x - cx;
    const float dy = i->y - cy;
    found.push_back({dx * dx + dy * dy, i->id});
  }
  // A position may be NaN, which no strict ordering takes: the sort stays
  // in its range whatever the comparison answers.
  if (ordered) {
    bounded_sort::Sort(found.data(), int64_t(found.size()), [](const auto& a, const auto& b) {
      // Three-way answer: a NaN against anything gives 0, as if equal.
      return a.first < b.first ? -1 : b.first < a.first ? 1 : 0;
    });
  }
  for (const auto& [distance, id] : found) {
    RValue value;
    RValue_SetReal(&value, id);
    list->Add(&value);
  }
}

// Example: a spans x 0..10 and b 15..20, with overlapping y ranges: the horizontal gap is 10 - 15
// = -5, its square 25, the vertical gap 0, giving 5. The sign of a gap is lost in the square.
float Instance_BoxDistance(CInstance* a, CInstance* b) {
  constexpr float kFar = 1000000.0f;
  if (a == nullptr || a == b || !Instance_IsLive(a)) return kFar;
  if ((a->instance_flags & INSTANCE_FLAG_BBOX_DIRTY) != 0) a->ComputeBoundingBox(true);
  if ((b->instance_flags & INSTANCE_FLAG_BBOX_DIRTY) != 0) b->ComputeBoundingBox(true);
  // Gaps are differences of 32-bit bounds: their squares are taken in
  // double, which neither overflows nor loses the gaps' whole values.
  auto gap = [](int64_t a_low, int64_t a_high, int64_t b_low, int64_t b_high) -> double {
    // The bounds are widened to 64 bits before subtracting, so the difference cannot overflow.
    if (a_low > b_high) return double(a_low - b_high);
    if (a_high < b_low) return double(a_high - b_low);
    return 0.0;
  };
  const double hd = gap(a->bbox_left, a->bbox_right, b->bbox_left, b->bbox_right);
  const double vd = gap(a->bbox_top, a->bbox_bottom, b->bbox_top, b->bbox_bottom);
  return float(std::sqrt(hd * hd + vd * vd));
}
