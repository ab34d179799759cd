// The position queries that test the calling instance moved to a place
// against other instances, the rule that sends a query through the
// collision tree or walks the instances directly, and the distances.
#pragma once

#include <cstdint>
#include <vector>

class CDS_List;
class CInstance;
class CObjectClass;

using InstanceHits = std::vector<CInstance*>;

constexpr int32_t COLLISION_QUERY_NOTHING = -1;
constexpr int32_t COLLISION_QUERY_TREE = 1;
constexpr int32_t COLLISION_QUERY_DIRECT = 2;

// Tree or direct walk for the target; a query over all instances, or over
// an object with enough instances, first puts the instances it names into
// the tree. *object is the target's class when it names one.
int32_t CollisionTree_PrepareQuery(int32_t target, CObjectClass** object);
// The tree holds the instance from now on (its box brought up to date).
void CollisionTree_InsertForQuery(CInstance* instance);
// -3 any instance, an id that one, an object index the object and its
// descendants.
bool CollisionQuery_MatchesTarget(const CInstance* instance, int32_t target);

// The shape queries: the first live instance of the target (-3 all, an
// id, an object with its descendants; -1 and -2 name nothing) whose
// collision shape holds the point or meets the rectangle, the ellipse
// inscribed in it or the segment, skipping self when not_me; noone without
// a room. With hits, every hit is appended there: in list order when the
// target's instances are walked, in the tree's order when it is searched.
// Points and ellipses always walk; rectangles and segments search the
// tree when the target's instances are there.
CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t target, bool precise,
                                  bool not_me, InstanceHits* hits = nullptr);
CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2,
                                    int32_t target, bool precise, bool not_me,
                                    InstanceHits* hits = nullptr);
CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2,
                                      int32_t target, bool precise, bool not_me,
                                      InstanceHits* hits = nullptr);
CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2,
                                 int32_t target, bool precise, bool not_me,
                                 InstanceHits* hits = nullptr);
// The point query with precise masks, for no calling instance.
CInstance* Command_InstancePosition(float x, float y, int32_t target, InstanceHits* hits = nullptr);
// True when an instance of the target holds the point (position_empty
// gives the opposite).
bool Command_PositionEmpty(float x, float y, int32_t target);
// Through the tree the point is taken in whole pixels, truncated.
bool Command_PositionMeeting(float x, float y, int32_t target);

// The first instance of the target self would overlap at (x, y), never
// self; with hits, every one is appended there. Self is back in place
// afterwards. A non-instance self raises "current self is not an
// instance" and the query goes on.
CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t target,
                                 InstanceHits* hits = nullptr);
// Appends the ids of the hits to the list: in found order, or ordered by
// squared distance from (cx, cy), equal distances in no fixed order.
void Instance_FillListFromQuery(const InstanceHits& hits, CDS_List* list, float cx, float cy,
                                bool ordered);
bool Command_PlaceMeeting(CInstance* self, int32_t target, float x, float y);
// No instance of the target overlapped at (x, y); true without a room.
bool Command_PlaceEmpty(CInstance* self, float x, float y, int32_t target);
// No solid instance overlapped at (x, y).
bool Command_PlaceFree(CInstance* self, float x, float y);

// The gap between the boxes of a and b; 1000000 when a is null, b or not
// live.
float Instance_BoxDistance(CInstance* a, CInstance* b);
