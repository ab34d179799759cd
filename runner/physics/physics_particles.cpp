// The particle layer: creation by grid fill, destruction through the zombie
// flag and compaction after each step, joins, group statistics and the
// sub-step's approximate flow.
#include "runner/physics/physics_particles.h"

#include <algorithm>
#include <cmath>

namespace {

// Grid spacing of group fills, in diameters.
constexpr float kStride = 0.75f;
// Neighbour weights above this one press the particles apart.
constexpr float kMinWeight = 1.0f;
constexpr float kPressureStrength = 0.05f;
constexpr float kMaxPressure = 0.25f;
constexpr float kViscousStrength = 0.25f;

// Adds 0x8000 to each cell index and keeps 16 bits, so the y index fills the high half and x the
// low half: cell (0, 0) gives 0x80008000 and (-1, 0) gives 0x80007FFF. Sorted keys therefore run
// row by row, then column by column.
uint32_t CellKey(int32_t ix, int32_t iy) {
  return (uint32_t(iy + 0x8000) & 0xFFFFu) << 16 | (uint32_t(ix + 0x8000) & 0xFFFFu);
}

// floor rather than truncation puts negative coordinates in the cell below zero: with an inverse
// cell of 1, v = -0.3 gives cell -1, not 0.
int32_t CellOf(float v, float inverse_cell) { return int32_t(std::floor(v * inverse_cell)); }

// Collects every non-sensor fixture the world's AABB query reports; returning true lets the query
// go on to the end.
class FixtureGather : public b2QueryCallback {
 public:
  explicit FixtureGather(std::vector<b2Fixture*>* out) : out_(out) {}
  bool ReportFixture(b2Fixture* fixture) override {
    if (!fixture->IsSensor()) out_->push_back(fixture);
    return true;
  }

 private:
  std::vector<b2Fixture*>* out_;
};

}  // namespace

PhysicsParticleSystem::PhysicsParticleSystem() = default;

PhysicsParticleSystem::~PhysicsParticleSystem() {
  for (PhysicsParticleGroup* group : groups_) delete group;
}

// The mass of one grid cell of a fill, density times the stride squared: radius 1 gives diameter
// 2, stride 1.5, area 2.25 and mass 2.25 times density.
float PhysicsParticleSystem::ParticleMass() const {
  const float stride = kStride * Diameter();
  return density * stride * stride;
}

// All five arrays grow together, so one index names the same particle in each. No group's range is
// widened, so a particle made here belongs to no group.
int32_t PhysicsParticleSystem::CreateParticle(const PhysicsParticleDef& def) {
  if (max_count > 0 && Count() >= max_count) return -1;
  flags.push_back(def.flags);
  positions.push_back(def.position);
  velocities.push_back(def.velocity);
  colours.push_back(def.colour);
  user_data.push_back(def.user_data);
  return Count() - 1;
}

// An index out of range is ignored. Only the flag changes; the arrays shrink in RemoveZombies at
// the end of the next Step.
void PhysicsParticleSystem::DestroyParticle(int32_t index) {
  if (index >= 0 && index < Count()) flags[size_t(index)] |= PARTICLE_ZOMBIE;
}

// Particles already marked are skipped, so the count holds only those newly marked.
int32_t PhysicsParticleSystem::DestroyParticlesInShape(const b2Shape& shape,
                                                       const b2Transform& xf) {
  int32_t n = 0;
  for (int32_t i = 0; i < Count(); ++i) {
    if ((flags[size_t(i)] & PARTICLE_ZOMBIE) != 0) continue;
    if (!shape.TestPoint(xf, positions[size_t(i)])) continue;
    flags[size_t(i)] |= PARTICLE_ZOMBIE;
    ++n;
  }
  return n;
}

// The group itself stays; RemoveZombies destroys it after compaction if it is left empty, destroys
// automatically and lacks PARTICLE_GROUP_CAN_BE_EMPTY.
void PhysicsParticleSystem::DestroyParticlesInGroup(PhysicsParticleGroup* group) {
  for (int32_t i = group->first; i < group->last; ++i) flags[size_t(i)] |= PARTICLE_ZOMBIE;
}

PhysicsParticleGroup* PhysicsParticleSystem::CreateParticleGroup(
    const PhysicsParticleGroupDef& def) {
  // The range opens at the current end and the fill only appends, so the group's particles stay
  // contiguous. The group is registered before any early return, so a group with no shape exists
  // but is empty.
  auto* group = new PhysicsParticleGroup;
  group->first = group->last = Count();
  group->group_flags = def.group_flags;
  group->strength = def.strength;
  group->destroy_automatically = def.destroy_automatically;
  group->user_data = def.user_data;
  group->transform.Set(def.position, def.angle);
  groups_.push_back(group);
  if (def.shape == nullptr) return group;
  const float stride = kStride * Diameter();
  // A zero, negative, NaN or infinite stride would never advance the loops below.
  if (!(stride > 0.0f) || !std::isfinite(stride)) return group;
  b2Transform identity;
  identity.SetIdentity();
  PhysicsParticleDef particle;
  particle.flags = def.flags;
  particle.colour = def.colour;
  particle.user_data = def.user_data;
  for (int32_t child = 0; child < def.shape->GetChildCount(); ++child) {
    b2AABB box;
    def.shape->ComputeAABB(&box, identity, child);
    // The start snaps down to a multiple of the stride so every child fills the same lattice:
    // lowerBound.x = -1 with stride 1.5 gives floor(-0.667) = -1 and x0 = -1.5.
    const float x0 = std::floor(box.lowerBound.x / stride) * stride;
    const float y0 = std::floor(box.lowerBound.y / stride) * stride;
    // A shape too large to fill leaves the group with what fits the limit.
    const float columns = (box.upperBound.x - x0) / stride;
    const float rows = (box.upperBound.y - y0) / stride;
    // The negated comparison also skips a child whose extent is NaN.
    if (!(columns * rows < 1e8f)) continue;
    for (float y = y0; y < box.upperBound.y; y += stride) {
      for (float x = x0; x < box.upperBound.x; x += stride) {
        const b2Vec2 local(x, y);
        if (!def.shape->TestPoint(identity, local)) continue;
        particle.position = b2Mul(group->transform, local);
        // Rigid-body motion of the group, v + w × r about def.position: angular velocity 2 and arm
        // (1, 0) add (0, 2).
        const b2Vec2 arm = particle.position - def.position;
        particle.velocity = def.linear_velocity +
                            b2Vec2(-def.angular_velocity * arm.y, def.angular_velocity * arm.x);
        // Reaching max_count ends the whole fill, and the range closes over what was made.
        if (CreateParticle(particle) < 0) {
          group->last = Count();
          return group;
        }
      }
    }
  }
  group->last = Count();
  return group;
}

// order lists old indices in their new order; new_index is its inverse, -1 for dropped ones. A
// group's new range starts at the smallest new index of its members and keeps its old count, so
// each member must appear in order and land contiguously.
void PhysicsParticleSystem::Reorder(const std::vector<int32_t>& order) {
  std::vector<int32_t> new_index(flags.size(), -1);
  for (size_t k = 0; k < order.size(); ++k) new_index[size_t(order[k])] = int32_t(k);
  for (PhysicsParticleGroup* group : groups_) {
    const int32_t n = group->Count();
    if (n == 0) {
      group->first = group->last = std::min(group->first, int32_t(order.size()));
      continue;
    }
    int32_t first = int32_t(order.size());
    for (int32_t i = group->first; i < group->last; ++i) {
      if (new_index[size_t(i)] >= 0) first = std::min(first, new_index[size_t(i)]);
    }
    group->first = first;
    group->last = first + n;
  }
  // Builds a fresh vector in the new order and swaps it in, so reading the old one is never
  // disturbed.
  auto permute = [&order](auto& items) {
    std::remove_reference_t<decltype(items)> moved;
    moved.reserve(order.size());
    for (int32_t i : order) moved.push_back(items[size_t(i)]);
    items.swap(moved);
  };
  permute(flags);
  permute(positions);
  permute(velocities);
  permute(colours);
  permute(user_data);
}

void PhysicsParticleSystem::JoinParticleGroups(PhysicsParticleGroup* a, PhysicsParticleGroup* b) {
  if (a == b) return;
  const int32_t n = Count();
  const int32_t a_count = a->Count(), b_count = b->Count();
  std::vector<int32_t> order;
  order.reserve(size_t(n));
  // b's particles are inserted just after a's last one; all others keep their relative order. With
  // n = 6, a = [0, 2) and b = [4, 6) the order is 0, 1, 4, 5, 2, 3.
  auto emit_b = [&] {
    for (int32_t i = b->first; i < b->last; ++i) order.push_back(i);
  };
  for (int32_t i = 0; i < n; ++i) {
    if (i == a->last) emit_b();
    if (i >= b->first && i < b->last) continue;
    order.push_back(i);
  }
  // When a ends at the last particle the loop never meets i == a->last, so b is appended here.
  if (a->last == n) emit_b();
  // b's particles follow a's: a's new range is found from b's when a is empty.
  const int32_t b_first = b->first;
  std::vector<int32_t> new_index(size_t(n), -1);
  for (size_t k = 0; k < order.size(); ++k) new_index[size_t(order[k])] = int32_t(k);
  const int32_t joined_first =
      a_count > 0 ? new_index[size_t(a->first)] : (b_count > 0 ? new_index[size_t(b_first)] : 0);
  // Zeroing both ranges makes Reorder treat them as empty, since its rule keeps a group's old
  // count; the joined range is set afterwards from the count of both.
  b->first = b->last = 0;
  a->first = a->last = 0;
  Reorder(order);
  a->first = joined_first;
  a->last = joined_first + a_count + b_count;
  // b's particles now lie inside a's range; b is freed through the notice.
  DestroyGroup(b);
}

void PhysicsParticleSystem::DestroyGroup(PhysicsParticleGroup* group) {
  // The notice comes before erasure and deletion, so the callback can still read the group.
  if (notice_ != nullptr) notice_(notice_context_, group);
  groups_.erase(std::find(groups_.begin(), groups_.end(), group));
  delete group;
}

void PhysicsParticleSystem::RemoveZombies() {
  const int32_t n = Count();
  // survivors_before[i] counts live particles below index i, so a range [first, last) maps to
  // [sb[first], sb[last]). Live, dead, live, live gives 0, 1, 1, 2, 3 and turns [1, 3) into [1,
  // 2).
  std::vector<int32_t> survivors_before(size_t(n) + 1, 0);
  std::vector<int32_t> order;
  order.reserve(size_t(n));
  for (int32_t i = 0; i < n; ++i) {
    const bool alive = (flags[size_t(i)] & PARTICLE_ZOMBIE) == 0;
    survivors_before[size_t(i) + 1] = survivors_before[size_t(i)] + (alive ? 1 : 0);
    if (alive) order.push_back(i);
  }
  if (int32_t(order.size()) != n) {
    for (PhysicsParticleGroup* group : groups_) {
      const int32_t first = survivors_before[size_t(group->first)];
      group->last = survivors_before[size_t(group->last)];
      group->first = first;
    }
    auto keep = [&order](auto& items) {
      // order[k] is never below k, so this forward in-place copy never overwrites a survivor
      // before reading it.
      for (size_t k = 0; k < order.size(); ++k) items[k] = items[size_t(order[k])];
      items.resize(order.size());
    };
    keep(flags);
    keep(positions);
    keep(velocities);
    keep(colours);
    keep(user_data);
  }
  // Walks backwards because DestroyGroup erases from groups_. It runs even when nothing was
  // removed, so an empty group made without a shape is destroyed at its first step unless kept by
  // its flags.
  for (size_t g = groups_.size(); g-- > 0;) {
    PhysicsParticleGroup* group = groups_[g];
    if (group->Count() == 0 && group->destroy_automatically &&
        (group->group_flags & PARTICLE_GROUP_CAN_BE_EMPTY) == 0) {
      DestroyGroup(group);
    }
  }
}

// Mass is the particle mass times the count; centre and velocity are plain means. Inertia sums
// m|r|^2 and angular velocity is angular momentum over inertia: particles at (±1, 0) moving (0,
// ∓1) give -2m over 2m, so -1. An empty group gets zeros.
void PhysicsParticleSystem::UpdateStatistics(PhysicsParticleGroup* group) const {
  const float m = ParticleMass();
  b2Vec2 centre(0.0f, 0.0f), velocity(0.0f, 0.0f);
  const int32_t n = group->Count();
  for (int32_t i = group->first; i < group->last; ++i) {
    centre += positions[size_t(i)];
    velocity += velocities[size_t(i)];
  }
  group->mass = m * float(n);
  if (n > 0) {
    centre *= 1.0f / float(n);
    velocity *= 1.0f / float(n);
  }
  float inertia = 0.0f, momentum = 0.0f;
  for (int32_t i = group->first; i < group->last; ++i) {
    const b2Vec2 arm = positions[size_t(i)] - centre;
    inertia += m * b2Dot(arm, arm);
    momentum += m * b2Cross(arm, velocities[size_t(i)] - velocity);
  }
  group->centre = centre;
  group->linear_velocity = velocity;
  group->inertia = inertia;
  group->angular_velocity = inertia > 0.0f ? momentum / inertia : 0.0f;
}

// Cells are one diameter wide, so any pair closer than a diameter lies in the same or an adjacent
// cell. Sorting groups each cell's proxies together, ordered by index within the cell.
void PhysicsParticleSystem::FindContacts() {
  contacts_.clear();
  const int32_t n = Count();
  const float d = Diameter();
  if (!(d > 0.0f)) return;
  const float inverse_cell = 1.0f / d;
  proxies_.resize(size_t(n));
  for (int32_t i = 0; i < n; ++i) {
    const b2Vec2& p = positions[size_t(i)];
    proxies_[size_t(i)] =
        uint64_t(CellKey(CellOf(p.x, inverse_cell), CellOf(p.y, inverse_cell))) << 32 | uint32_t(i);
  }
  std::sort(proxies_.begin(), proxies_.end());
  const float d2 = d * d;
  // Own cell (later entries only), then the right one and the three below.
  static constexpr int32_t kCells[5][2] = {{0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
  for (int32_t a = 0; a < n; ++a) {
    const b2Vec2& pa = positions[size_t(a)];
    const int32_t cx = CellOf(pa.x, inverse_cell), cy = CellOf(pa.y, inverse_cell);
    for (const auto& cell : kCells) {
      const uint64_t key = uint64_t(CellKey(cx + cell[0], cy + cell[1])) << 32;
      // key has zero low bits, so lower_bound lands on the first proxy of the cell.
      for (auto it = std::lower_bound(proxies_.begin(), proxies_.end(), key);
           it != proxies_.end() && (*it >> 32) == (key >> 32); ++it) {
        const int32_t b = int32_t(*it & 0xFFFFFFFFu);
        if (cell[0] == 0 && cell[1] == 0 && b <= a) continue;
        const b2Vec2 delta = positions[size_t(b)] - pa;
        const float dist2 = b2Dot(delta, delta);
        if (dist2 >= d2) continue;
        const float dist = std::sqrt(dist2);
        // Coincident particles get a fixed unit normal so the pressure push still has a direction.
        const b2Vec2 normal = dist > 0.0f ? (1.0f / dist) * delta : b2Vec2(0.0f, 1.0f);
        // The weight is 1 - dist / d, from 1 at dist 0 to near 0 at a full diameter: dist = d / 2
        // gives 0.5.
        contacts_.push_back({a, b, 1.0f - dist / d, normal});
      }
    }
  }
}

void PhysicsParticleSystem::SolvePairs(float dt) {
  const int32_t n = Count();
  // weights_ first holds each particle's summed contact weight and is then overwritten with its
  // pressure.
  weights_.assign(size_t(n), 0.0f);
  for (const Contact& c : contacts_) {
    weights_[size_t(c.a)] += c.weight;
    weights_[size_t(c.b)] += c.weight;
  }
  // dt must be positive, which Step checks before calling.
  const float critical_velocity = Diameter() / dt;
  const float critical_pressure = density * critical_velocity * critical_velocity;
  const float pressure_per_weight = kPressureStrength * critical_pressure;
  const float max_pressure = kMaxPressure * critical_pressure;
  for (float& w : weights_) {
    // No pressure at or below weight 1, linear above, capped. With d = 2, dt = 0.5 and density 1:
    // critical velocity 4, critical pressure 16, 0.8 per weight, cap 4; weight 2.5 gives 0.8 × 1.5
    // = 1.2.
    w = std::min(pressure_per_weight * std::max(0.0f, w - kMinWeight), max_pressure);
  }
  const float velocity_per_pressure = dt / (density * Diameter());
  const float quadratic = 1.0f / critical_velocity;
  for (const Contact& c : contacts_) {
    b2Vec2& va = velocities[size_t(c.a)];
    b2Vec2& vb = velocities[size_t(c.b)];
    // The normal points from a to b, so equal and opposite pushes move them apart and keep the
    // pair's momentum.
    const b2Vec2 push = velocity_per_pressure * c.weight *
                        (weights_[size_t(c.a)] + weights_[size_t(c.b)]) * c.normal;
    va -= push;
    vb += push;
    const float vn = b2Dot(vb - va, c.normal);
    // Only approaching pairs are damped. k takes the larger of linear damping times weight and a
    // quadratic term capped at 0.5, and each side takes half: vn = -2 with critical velocity 4
    // gives k = 0.5.
    if (vn < 0.0f) {
      const float k = std::max(damping * c.weight, std::min(-quadratic * vn, 0.5f));
      const b2Vec2 f = 0.5f * k * vn * c.normal;
      va += f;
      vb -= f;
    }
    // One viscous particle is enough; the pair's relative velocity relaxes by a share scaled by
    // the contact weight.
    if (((flags[size_t(c.a)] | flags[size_t(c.b)]) & PARTICLE_VISCOUS) != 0) {
      const b2Vec2 f = 0.5f * kViscousStrength * c.weight * (vb - va);
      va += f;
      vb -= f;
    }
  }
}

void PhysicsParticleSystem::SolveCollisions(b2World* world, float dt) {
  const int32_t n = Count();
  b2AABB all;
  all.lowerBound.Set(b2_maxFloat, b2_maxFloat);
  all.upperBound.Set(-b2_maxFloat, -b2_maxFloat);
  // One box around the start and end of every particle's step allows a single world query.
  for (int32_t i = 0; i < n; ++i) {
    const b2Vec2& p = positions[size_t(i)];
    const b2Vec2 q = p + dt * velocities[size_t(i)];
    all.lowerBound = b2Min(all.lowerBound, b2Min(p, q));
    all.upperBound = b2Max(all.upperBound, b2Max(p, q));
  }
  // With no particles the bounds stay inverted and the first test returns; IsValid also rejects
  // non-finite bounds.
  if (!(all.lowerBound.x <= all.upperBound.x) || !all.IsValid()) return;
  std::vector<b2Fixture*> fixtures;
  FixtureGather gather(&fixtures);
  world->QueryAABB(&gather, all);
  const float mass = ParticleMass();
  for (b2Fixture* fixture : fixtures) {
    b2Body* body = fixture->GetBody();
    for (int32_t child = 0; child < fixture->GetShape()->GetChildCount(); ++child) {
      const b2AABB& box = fixture->GetAABB(child);
      for (int32_t i = 0; i < n; ++i) {
        if ((flags[size_t(i)] & PARTICLE_WALL) != 0) continue;
        const b2Vec2& p = positions[size_t(i)];
        b2Vec2& v = velocities[size_t(i)];
        // v is rewritten on a hit, so fixtures tested later see the already shortened path.
        const b2Vec2 q = p + dt * v;
        if (std::max(p.x, q.x) < box.lowerBound.x || std::min(p.x, q.x) > box.upperBound.x ||
            std::max(p.y, q.y) < box.lowerBound.y || std::min(p.y, q.y) > box.upperBound.y) {
          continue;
        }
        // A max fraction of 1 limits hits to this step's motion.
        b2RayCastInput input{p, q, 1.0f};
        b2RayCastOutput output;
        if (!fixture->RayCast(&output, input, child)) continue;
        // The hit point lifted off the surface by the linear slop along its normal; v is set so
        // that integration lands exactly there.
        const b2Vec2 stop =
            (1.0f - output.fraction) * p + output.fraction * q + b2_linearSlop * output.normal;
        const b2Vec2 before = v;
        v = (1.0f / dt) * (stop - p);
        if (push_bodies && body->GetType() == b2_dynamicBody) {
          // The impulse is the particle's lost momentum, applied at the stop point; true wakes the
          // body.
          body->ApplyLinearImpulse(mass * (before - v), stop, true);
        }
      }
    }
  }
}

void PhysicsParticleSystem::Step(b2World* world, float dt) {
  // Collisions come after the pair solve so the final velocity respects fixtures. Wall particles
  // have their velocity zeroed and never move.
  if (dt > 0.0f && Count() > 0) {
    const b2Vec2 gravity = dt * gravity_scale * world->GetGravity();
    for (b2Vec2& v : velocities) v += gravity;
    FindContacts();
    SolvePairs(dt);
    SolveCollisions(world, dt);
    for (int32_t i = 0; i < Count(); ++i) {
      if ((flags[size_t(i)] & PARTICLE_WALL) != 0) {
        velocities[size_t(i)].SetZero();
        continue;
      }
      positions[size_t(i)] += dt * velocities[size_t(i)];
    }
  }
  // Runs even when dt is not positive or there are no particles, so marked particles are always
  // gone after a Step.
  RemoveZombies();
}
