// The particle layer on its own: groups stay contiguous ranges through the
// compaction after a step and through joins, the destruction notice names
// each group that goes, and particles stop on fixtures and push dynamic
// bodies.
#include "runner/physics/physics_particles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Keeps every group pointer handed to the destruction callback, in arrival order, so a test can
// compare the whole sequence of notices with one vector.
struct Notices {
  std::vector<PhysicsParticleGroup*> destroyed;
  // A plain function with a void* context is what SetGroupDestroyed takes; the context must be the
  // Notices registered alongside it and must outlive the system's steps and joins.
  static void Note(void* context, PhysicsParticleGroup* group) {
    static_cast<Notices*>(context)->destroyed.push_back(group);
  }
};

// A group of the box's particles, tagged with its category.
PhysicsParticleGroup* Group(PhysicsParticleSystem* system, float x, intptr_t category) {
  // The box only has to live until CreateParticleGroup returns, which happens inside this
  // function. Every call makes the same 2 by 2 m box, so groups made at one radius hold equal
  // counts, which the tests rely on.
  b2PolygonShape box;
  box.SetAsBox(1.0f, 1.0f);
  PhysicsParticleGroupDef def;
  def.position.Set(x, 0.0f);
  def.user_data = category;
  def.shape = &box;
  return system->CreateParticleGroup(def);
}

// Groups are half-open ranges [first, last) into the system's per-particle arrays. A range left
// covering another group's particles after compaction or a join fails here, with the particle's
// index.
void ExpectGroupHolds(const PhysicsParticleSystem& system, const PhysicsParticleGroup* group,
                      intptr_t category) {
  for (int32_t i = group->first; i < group->last; ++i) {
    EXPECT_EQ(system.user_data[size_t(i)], category) << "particle " << i;
  }
}

TEST(PhysicsParticles, ACompactedStepKeepsGroupsWholeAndNamesTheEmptiedOne) {
  b2World world(b2Vec2(0.0f, 0.0f));
  PhysicsParticleSystem system;
  system.radius = 0.25f;
  Notices notices;
  system.SetGroupDestroyed(Notices::Note, &notices);
  PhysicsParticleGroup* a = Group(&system, 0.0f, 1);
  PhysicsParticleGroup* b = Group(&system, 10.0f, 2);
  PhysicsParticleGroup* c = Group(&system, 20.0f, 3);
  const int32_t per_group = a->Count();
  // More than 10 keeps a's surviving half and b's range non-empty.
  ASSERT_GT(per_group, 10);
  EXPECT_EQ(b->first, a->last);
  // Half of a, all of b.
  for (int32_t i = a->first; i < a->first + per_group / 2; ++i) system.DestroyParticle(i);
  system.DestroyParticlesInGroup(b);
  EXPECT_EQ(system.Count(), 3 * per_group) << "destroyed particles stay until the step";
  system.Step(&world, 1.0f / 60.0f);
  // With per_group 16, for example: a keeps 8, b goes entirely and c keeps 16, so 24 = 2 * 16 - 8.
  EXPECT_EQ(system.Count(), 2 * per_group - per_group / 2);
  EXPECT_EQ(notices.destroyed, std::vector<PhysicsParticleGroup*>{b});
  ASSERT_EQ(system.Groups().size(), 2u);
  EXPECT_EQ(a->Count(), per_group - per_group / 2);
  // c, created after b, now starts right where the shrunk a ends and runs to the end of the
  // arrays.
  EXPECT_EQ(c->first, a->last);
  EXPECT_EQ(c->last, system.Count());
  ExpectGroupHolds(system, a, 1);
  ExpectGroupHolds(system, c, 3);
}

// Before the join: a holds [0, n), the ungrouped particle sits at n, b holds [n+1, 2n+1) and c
// holds [2n+1, 3n+1).
TEST(PhysicsParticles, AJoinMovesTheSecondGroupAfterTheFirst) {
  PhysicsParticleSystem system;
  system.radius = 0.25f;
  Notices notices;
  system.SetGroupDestroyed(Notices::Note, &notices);
  PhysicsParticleGroup* a = Group(&system, 0.0f, 1);
  PhysicsParticleDef single;
  single.user_data = 9;
  system.CreateParticle(single);
  PhysicsParticleGroup* b = Group(&system, 10.0f, 2);
  PhysicsParticleGroup* c = Group(&system, 20.0f, 3);
  const int32_t n = a->Count();
  // Joined the other way round as well: the later group into the earlier.
  system.JoinParticleGroups(c, a);
  EXPECT_EQ(notices.destroyed, std::vector<PhysicsParticleGroup*>{a});
  EXPECT_EQ(c->Count(), 2 * n);
  // A join moves particles but destroys none.
  EXPECT_EQ(system.Count(), 3 * n + 1);
  ExpectGroupHolds(system, b, 2);
  for (int32_t i = c->first; i < c->first + n; ++i) EXPECT_EQ(system.user_data[size_t(i)], 3);
  for (int32_t i = c->first + n; i < c->last; ++i) EXPECT_EQ(system.user_data[size_t(i)], 1);
  // The ungrouped particle is neither lost nor copied by the moves, wherever it ends up.
  EXPECT_EQ(std::count(system.user_data.begin(), system.user_data.end(), 9), 1);
}

// Gravity points along +y, down in room terms, and the slab's top is at 5 - 0.5 = 4.5. The raft
// has gravity scale 0, so any downward speed it has after 120 steps (2 seconds) comes from the
// particle landing on it at x 20.
TEST(PhysicsParticles, ParticlesStopOnABoxAndPushADynamicBodyDown) {
  b2World world(b2Vec2(0.0f, 10.0f));
  b2PolygonShape slab;
  slab.SetAsBox(5.0f, 0.5f);
  b2BodyDef ground;
  ground.position.Set(0.0f, 5.0f);
  world.CreateBody(&ground)->CreateFixture(&slab, 0.0f);
  b2BodyDef raft_def;
  raft_def.type = b2_dynamicBody;
  raft_def.position.Set(20.0f, 5.0f);
  raft_def.gravityScale = 0.0f;
  b2Body* raft = world.CreateBody(&raft_def);
  raft->CreateFixture(&slab, 1.0f);
  PhysicsParticleSystem system;
  system.radius = 0.1f;
  PhysicsParticleDef def;
  def.position.Set(0.0f, 0.0f);
  system.CreateParticle(def);
  def.position.Set(20.0f, 0.0f);
  system.CreateParticle(def);
  for (int32_t i = 0; i < 120; ++i) {
    // The bodies step before the particles in each frame, with 8 velocity and 3 position
    // iterations.
    world.Step(1.0f / 60.0f, 8, 3);
    system.Step(&world, 1.0f / 60.0f);
  }
  EXPECT_NEAR(system.positions[0].y, 4.5f, 0.02f) << "resting on the slab's top";
  EXPECT_GT(raft->GetLinearVelocity().y, 0.0f) << "the hits pushed the raft";
}

}  // namespace
