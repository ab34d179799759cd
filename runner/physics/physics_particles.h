// The particle layer of a physics world: particles kept as parallel arrays,
// groups as contiguous index ranges. Destroyed particles carry the zombie
// flag until the next step, which removes them, compacts the arrays and
// destroys groups left empty. The flow is an approximation: gravity,
// damping, pressure and viscosity between neighbours found through a
// spatial hash, and collision with the world's solid fixtures.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

// The flag words of particles and groups.
enum PhysicsParticleFlag : uint32_t {
  PARTICLE_WATER = 0,
  PARTICLE_ZOMBIE = 1u << 1,
  PARTICLE_WALL = 1u << 2,
  PARTICLE_SPRING = 1u << 3,
  PARTICLE_ELASTIC = 1u << 4,
  PARTICLE_VISCOUS = 1u << 5,
  PARTICLE_POWDER = 1u << 6,
  PARTICLE_TENSILE = 1u << 7,
};
enum PhysicsParticleGroupFlag : uint32_t {
  PARTICLE_GROUP_SOLID = 1u << 0,
  PARTICLE_GROUP_RIGID = 1u << 1,
  PARTICLE_GROUP_CAN_BE_EMPTY = 1u << 2,
};

struct PhysicsParticleColour {
  uint8_t r, g, b, a;
};

struct PhysicsParticleDef {
  uint32_t flags = 0;
  b2Vec2 position{0.0f, 0.0f};
  b2Vec2 velocity{0.0f, 0.0f};
  PhysicsParticleColour colour{0, 0, 0, 0};
  intptr_t user_data = 0;
};

struct PhysicsParticleGroupDef {
  uint32_t flags = 0;
  uint32_t group_flags = 0;
  b2Vec2 position{0.0f, 0.0f};
  float angle = 0.0f;
  b2Vec2 linear_velocity{0.0f, 0.0f};
  float angular_velocity = 0.0f;
  PhysicsParticleColour colour{0, 0, 0, 0};
  float strength = 1.0f;
  bool destroy_automatically = true;
  intptr_t user_data = 0;
  const b2Shape* shape = nullptr;
};

class PhysicsParticleGroup {
 public:
  int32_t first = 0;  // [first, last) in the particle arrays
  int32_t last = 0;
  uint32_t group_flags = 0;
  float strength = 1.0f;
  bool destroy_automatically = true;
  intptr_t user_data = 0;
  b2Transform transform;
  // Brought up to date by the system's statistics before each read.
  float mass = 0.0f;
  float inertia = 0.0f;
  b2Vec2 centre{0.0f, 0.0f};
  b2Vec2 linear_velocity{0.0f, 0.0f};
  float angular_velocity = 0.0f;
  int32_t Count() const { return last - first; }
};

class PhysicsParticleSystem {
 public:
  // Told before a group is freed, whoever destroys it.
  using GroupDestroyed = void (*)(void* context, PhysicsParticleGroup* group);

  PhysicsParticleSystem();
  ~PhysicsParticleSystem();
  PhysicsParticleSystem(const PhysicsParticleSystem&) = delete;
  PhysicsParticleSystem& operator=(const PhysicsParticleSystem&) = delete;

  void SetGroupDestroyed(GroupDestroyed notice, void* context) {
    notice_ = notice;
    notice_context_ = context;
  }

  // The new particle's index, or -1 at the maximum count.
  int32_t CreateParticle(const PhysicsParticleDef& def);
  // Marks the particle destroyed; gone at the next step.
  void DestroyParticle(int32_t index);
  // Marks every particle inside the placed shape; how many.
  int32_t DestroyParticlesInShape(const b2Shape& shape, const b2Transform& xf);
  void DestroyParticlesInGroup(PhysicsParticleGroup* group);
  // Fills the shape with a grid of three quarters of a diameter.
  PhysicsParticleGroup* CreateParticleGroup(const PhysicsParticleGroupDef& def);
  // Moves b's particles after a's and destroys b.
  void JoinParticleGroups(PhysicsParticleGroup* a, PhysicsParticleGroup* b);
  void UpdateStatistics(PhysicsParticleGroup* group) const;
  const std::vector<PhysicsParticleGroup*>& Groups() const { return groups_; }

  // One sub-step with the world it collides with.
  void Step(b2World* world, float dt);

  int32_t Count() const { return int32_t(flags.size()); }
  int32_t max_count = 0;  // 0: no limit
  float radius = 1.0f;
  float density = 1.0f;
  float damping = 1.0f;
  float gravity_scale = 1.0f;
  // Particle hits push dynamic bodies back.
  bool push_bodies = true;

  float Diameter() const { return 2.0f * radius; }
  float ParticleMass() const;

  std::vector<uint32_t> flags;
  std::vector<b2Vec2> positions;
  std::vector<b2Vec2> velocities;
  std::vector<PhysicsParticleColour> colours;
  std::vector<intptr_t> user_data;

 private:
  struct Contact {
    int32_t a, b;
    float weight;
    b2Vec2 normal;
  };
  void RemoveZombies();
  void FindContacts();
  void SolvePairs(float dt);
  void SolveCollisions(b2World* world, float dt);
  void Reorder(const std::vector<int32_t>& order);
  void DestroyGroup(PhysicsParticleGroup* group);

  std::vector<PhysicsParticleGroup*> groups_;
  std::vector<Contact> contacts_;
  std::vector<uint64_t> proxies_;  // cell key << 32 | index, sorted
  std::vector<float> weights_;
  GroupDestroyed notice_ = nullptr;
  void* notice_context_ = nullptr;
};
