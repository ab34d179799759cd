// A room's physics world over the rigid-body library: its scale between room
// pixels and metres, its own step rate and pause switch, 32 collision
// categories made from the objects' collision events, the contacts gathered
// during a frame's sub-steps and the write-back of bodies to instances.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

#include "runner/physics/physics_particles.h"

class CInstance;
class CPhysicsFixture;
class CPhysicsObject;
class CPhysicsWorld;
class IBuffer;
class CSprite;
struct PhysicsJoint;

// One pair of fixtures that touched during a frame: the manifold of each
// report, up to eight, and the same in world coordinates.
struct PhysicsContactRecord {
  static constexpr int32_t kManifolds = 8;
  int32_t count;
  b2Fixture* fixture_a;
  b2Fixture* fixture_b;
  b2Manifold manifolds[kManifolds];
  b2WorldManifold world_manifolds[kManifolds];
};

// The contacts gathered during a frame's steps; grows by ten records and
// never shrinks.
struct PhysicsContactStack {
  PhysicsContactStack();
  ~PhysicsContactStack();
  PhysicsContactStack(const PhysicsContactStack&) = delete;
  PhysicsContactStack& operator=(const PhysicsContactStack&) = delete;

  void Gather(b2Contact* contact);
  // The last record, or null; it stays readable until the next gather.
  PhysicsContactRecord* Pop();
  // Clears every pointer to the fixture in the records gathered so far.
  void ForgetFixture(const b2Fixture* fixture);

  PhysicsContactRecord* records;
  int32_t count;
  int32_t capacity;
};

// Copies sensor contacts when they begin and solid contacts after each
// solve. It changes nothing in the world while the library steps.
class CRareraContactListener : public b2ContactListener {
 public:
  explicit CRareraContactListener(CPhysicsWorld* world) : world_(world) {}
  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact*) override {}
  void PreSolve(b2Contact*, const b2Manifold*) override {}
  void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

 private:
  CPhysicsWorld* world_;
};

// The library's filter is 16 bits wide; the categories are 32, so each
// fixture keeps its own category and mask in its user data and this filter
// applies them: a shared non-zero group decides first, then the masks.
class CPhysicsContactFilter : public b2ContactFilter {
 public:
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
};

// The category bits and mask a fixture carries in its user data.
void PhysicsFixture_SetCategory(b2Fixture* fixture, uint32_t category, uint32_t mask);
uint32_t PhysicsFixture_Category(const b2Fixture* fixture);
uint32_t PhysicsFixture_Mask(const b2Fixture* fixture);

// Draws the library's debug drawing in room pixels with the primitives of
// the draw state; the library's colours become draw colours.
class CPhysicsDebugRender : public b2Draw {
 public:
  explicit CPhysicsDebugRender(CPhysicsWorld* world) : world_(world) {}
  void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
  void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
  void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override;
  void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& axis,
                       const b2Color& colour) override;
  // Particles as outlines of their radius, each in its own colour.
  void DrawParticles(const b2Vec2* centres, float radius, const PhysicsParticleColour* colours,
                     int32_t count);
  void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override;
  void DrawTransform(const b2Transform& xf) override;
  // A filled dot of `size` pixels across.
  void DrawPoint(const b2Vec2& p, float size, const b2Color& colour) override;
  CPhysicsWorld* world() const { return world_; }

 private:
  CPhysicsWorld* world_;
};

struct PhysicsCategorySlot {
  int32_t object;  // -1: free
  uint32_t category;
  uint32_t mask;
};

class CPhysicsWorld {
 public:
  static constexpr int32_t kCategories = 32;

  CPhysicsWorld(float scale, int32_t update_speed);
  // A world with the source's step rate, iterations, scale and gravity;
  // nothing in it is copied.
  static CPhysicsWorld* CopyConstruct(const CPhysicsWorld* source);
  ~CPhysicsWorld();
  CPhysicsWorld(const CPhysicsWorld&) = delete;
  CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

  void InitCallbacks();
  // Any gravity but exactly (0, 0) wakes every dynamic body.
  void SetGravity(float gx, float gy);
  // One frame: path instances, the library steps at the world's own rate,
  // the write-back and the collision events.
  void Update(int32_t speed, bool any_path);
  void PrepareStep();
  void SyncInstances();
  void MovePathInstances();
  void DispatchCollisionEvents();
  void GatherContact(b2Contact* contact) { contacts.Gather(contact); }

  int32_t GetCategoryForObject(int32_t object);
  int32_t FindCategoryRepresentative(int32_t object, int32_t partners);
  int32_t AssignCategory(int32_t object);
  // Brings every instance fixture's filter up to its slot's, touching only
  // fixtures whose filter changed.
  void ApplyCategoryFilters();

  // Makes or extends the instance's body with the template; the new
  // fixture's id, or -1.
  int32_t BindFixture(CPhysicsFixture* fixture, CInstance* instance, float ox, float oy,
                      bool keep_offset);
  void DestroyBody(CPhysicsObject* object);
  bool OwnsBody(const b2Body* body) const;
  void ReleaseInstanceBodies();

  // Creates and registers the joint; null when the library refuses it.
  PhysicsJoint* CreateJoint(const b2JointDef& definition, int32_t kind, float frequency,
                            float damping_ratio);
  // A gear of two revolute or prismatic joints of this world; the id or -1.
  int32_t CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, PhysicsJoint* joint1,
                          PhysicsJoint* joint2, float ratio);
  bool DeleteJoint(int32_t id);
  // A's shapes placed at (x, y, angle in radians) against B's where B is.
  bool TestOverlap(CInstance* a, CInstance* b, float x, float y, float angle);
  // The library's drawing of the whole world with the script's debug flags.
  void DrawDebug(uint32_t flags);

  // Particles and particle groups; group slots as scripts address them.
  int32_t CreateParticle(uint32_t flags, float x, float y, float vx, float vy, uint32_t colour,
                         float alpha, int32_t category);
  void DeleteParticle(int32_t index);
  void DeleteParticlesInCircle(float x, float y, float radius);
  void DeleteParticlesInBox(float x, float y, float half_width, float half_height);
  // False when fewer than three points make no polygon (nothing deleted).
  bool DeleteParticlesInPolygon(const b2Vec2* points, int32_t count);
  void SetParticleFlags(int32_t index, uint32_t flags);
  void SetParticleFlagsByCategory(int32_t category, uint32_t flags);
  void DrawParticles(uint32_t type_mask, int32_t category, CSprite* sprite, int32_t sub_image);
  void DrawParticlesExt(uint32_t type_mask, int32_t category, CSprite* sprite, int32_t sub_image,
                        float xscale, float yscale, float angle, uint32_t colour, float alpha);
  void WriteParticleData(IBuffer* buffer, uint32_t flags, int32_t start, int32_t end);
  void BeginParticleGroup(uint32_t flags, uint32_t group_flags, float x, float y, float angle,
                          float vx, float vy, float angular_speed, uint32_t colour, float alpha,
                          float strength, int32_t category);
  void SetParticleGroupCircle(float radius);
  void SetParticleGroupBox(float half_width, float half_height);
  void SetParticleGroupPolygon();
  void AddParticleGroupPoint(float x, float y);
  // The new group's slot, or -1 when the pending polygon cannot be made.
  int32_t EndParticleGroup();
  int32_t AllocGroupSlot();
  // The group of a slot, or null.
  PhysicsParticleGroup* GroupAt(int32_t slot) const;
  void JoinParticleGroups(int32_t to, int32_t from);
  void DeleteParticleGroup(int32_t slot);
  void ClearGroupSlot(const PhysicsParticleGroup* group);

  // The library step; tests replace it to see the sub-steps.
  using StepFunction = void (*)(b2World* world, float dt, int32_t velocity, int32_t position);
  static StepFunction step_function;

  PhysicsContactStack contacts;
  PhysicsContactRecord* current_contact = nullptr;
  b2World* world = nullptr;
  CPhysicsDebugRender* debug_drawer = nullptr;
  CRareraContactListener* contact_listener = nullptr;
  CPhysicsContactFilter* contact_filter = nullptr;
  int32_t update_speed = 0;
  int32_t iterations = 10;
  float scale = 0.0f;
  bool paused = false;
  PhysicsCategorySlot categories[kCategories];
  // Set when a slot's mask widened since the filters were last applied.
  bool filters_changed = false;
  PhysicsParticleSystem particles;
  PhysicsParticleGroupDef group_definition;
  b2Shape* group_shape = nullptr;  // owned; kept for the next group
  PhysicsParticleGroup** group_slots = nullptr;
  int32_t group_slot_count = 0;
};

// The world of the current room, or null.
CPhysicsWorld* PhysicsWorld_Current();

// Installs the world's services for the rooms and instances below.
void Physics_InstallServices();
