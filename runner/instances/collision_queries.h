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
