// Fixture templates: a shape and its settings that scripts build once and
// bind to any number of instances, kept in a registry by id.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

class CInstance;

enum PhysicsShapeKind : int32_t {
  PHYSICS_SHAPE_NONE = 0,
  PHYSICS_SHAPE_CIRCLE,
  PHYSICS_SHAPE_BOX,
  PHYSICS_SHAPE_EDGE,
  PHYSICS_SHAPE_POLYGON,
  PHYSICS_SHAPE_CHAIN,
};

class CPhysicsFixture {
 public:
  static constexpr int32_t kPolygonPoints = 8;

  explicit CPhysicsFixture(int32_t id);
  ~CPhysicsFixture();
  CPhysicsFixture(const CPhysicsFixture&) = delete;
  CPhysicsFixture& operator=(const CPhysicsFixture&) = delete;

  void SetCircleShape(float radius);
  void SetBoxShape(float half_width, float half_height);
  void SetEdgeShape(float x1, float y1, float x2, float y2);
  void SetPolygonShape();
  void SetChainShape(bool closed);
  bool AddPoint(float x, float y);
  bool CheckConvex();
  // Completes the shape from the points before a bind; false when the
  // points cannot make a shape the library takes (already reported).
  bool FinishShape(CInstance* instance);
  void OffsetShape(float dx, float dy);

  float linear_damping = 0.0f;
  float angular_damping = 0.0f;
  bool awake = true;
  int32_t point_count = 0;
  int32_t point_capacity = 0;
  b2Vec2* points = nullptr;
  bool kinematic = false;
  bool closed_chain = false;
  int32_t id;
  b2FixtureDef definition;
  PhysicsShapeKind kind = PHYSICS_SHAPE_NONE;

 private:
  void ReplaceShape(b2Shape* shape, PhysicsShapeKind new_kind);
  void ResizePoints(int32_t capacity);
};

// A new template with the next id (the first is 1), registered.
CPhysicsFixture* PhysicsFixture_Create();
CPhysicsFixture* PhysicsFixture_Find(int32_t id);
bool PhysicsFixture_Delete(int32_t id);
// Deletes every template; the next id starts again at 1.
void FixtureRegistry_FreeAll();
// Binds the template to every instance of the target; the last id or -1.
int32_t PhysicsFixture_BindToTarget(CInstance* self, int32_t id, int32_t target, float ox,
                                    float oy);
