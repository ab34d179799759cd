// Contacts gathered while the library steps, the collision events raised
// from them after the step, and the points and normals those events read.
#include <cstring>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/physics/physics_contacts.h"
#include "runner/physics/physics_object.h"
#include "runner/physics/physics_world.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/instances/instance.h"

namespace {

// The stack starts with room for this many records and grows by the same step each time it fills,
// so capacities run 10, 20, 30.
constexpr int32_t kGrowth = 10;

// The body's user data pointer is read as its instance; a null fixture, or a fixture without a
// body, gives null.
CInstance* InstanceOf(const b2Fixture* fixture) {
  b2Body* body = fixture != nullptr ? const_cast<b2Fixture*>(fixture)->GetBody() : nullptr;
  return body != nullptr ? reinterpret_cast<CInstance*>(body->GetUserData().pointer) : nullptr;
}

// The current record when the instance owns one of its bodies.
const PhysicsContactRecord* RecordFor(const CInstance* instance) {
  // current_contact is set only while DispatchCollisionEvents runs a record's events, so outside
  // them every query here finds nothing.
  const CPhysicsWorld* world = PhysicsWorld_Current();
  if (world == nullptr || world->current_contact == nullptr) return nullptr;
  const PhysicsContactRecord* record = world->current_contact;
  if (InstanceOf(record->fixture_a) != instance && InstanceOf(record->fixture_b) != instance) {
    return nullptr;
  }
  return record;
}

// The manifold that holds point n, and the point's place in it.
bool FindPoint(const PhysicsContactRecord* record, int32_t n, int32_t* manifold, int32_t* point) {
  if (n < 0) return false;
  int32_t prefix = 0;
  for (int32_t m = 0; m < record->count; ++m) {
    const int32_t points = record->manifolds[m].pointCount;
    if (n < prefix + points) {
      *manifold = m;
      *point = n - prefix;
      return true;
    }
    prefix += points;
  }
  return false;
}

}  // namespace

PhysicsContactStack::PhysicsContactStack() : count(0), capacity(kGrowth) {
  records = static_cast<PhysicsContactRecord*>(
      MM_Alloc(uint64_t(capacity) * sizeof(PhysicsContactRecord)));
}

PhysicsContactStack::~PhysicsContactStack() { MM_Free(records); }

// Keeps one record per fixture pair, matched in either order, and appends a copy of the contact's
// local and world manifolds on each call for that pair.
void PhysicsContactStack::Gather(b2Contact* contact) {
  b2Fixture* a = contact->GetFixtureA();
  b2Fixture* b = contact->GetFixtureB();
  b2WorldManifold world_manifold;
  contact->GetWorldManifold(&world_manifold);
  const b2Manifold* manifold = contact->GetManifold();
  for (int32_t k = 0; k < count; ++k) {
    PhysicsContactRecord& record = records[k];
    if (!((record.fixture_a == a && record.fixture_b == b) ||
          (record.fixture_a == b && record.fixture_b == a))) {
      continue;
    }
    // A pair gathered more than kManifolds times keeps its first manifolds; later ones are dropped
    // with a warning.
    if (record.count >= PhysicsContactRecord::kManifolds) {
      DebugOutputConsole->Output("WARNING: Too many manifolds in collision\n");
      return;
    }
    record.manifolds[record.count] = *manifold;
    record.world_manifolds[record.count] = world_manifold;
    ++record.count;
    return;
  }
  // When full, the records are copied bytewise into a block ten larger and the old block is freed,
  // so pointers into the old block do not survive this.
  if (count == capacity) {
    const int32_t grown = capacity + kGrowth;
    auto* larger = static_cast<PhysicsContactRecord*>(
        MM_Alloc(uint64_t(grown) * sizeof(PhysicsContactRecord)));
    std::memcpy(larger, records, uint64_t(count) * sizeof(PhysicsContactRecord));
    MM_Free(records);
    records = larger;
    capacity = grown;
  }
  PhysicsContactRecord& record = records[count++];
  record.count = 1;
  record.fixture_a = a;
  record.fixture_b = b;
  record.manifolds[0] = *manifold;
  record.world_manifolds[0] = world_manifold;
}

// Records come back last gathered first; the pointer stays usable only until Gather next writes to
// or grows the array.
PhysicsContactRecord* PhysicsContactStack::Pop() {
  if (count <= 0) return nullptr;
  return &records[--count];
}

// Nulls the pointers instead of removing records, so the stack keeps its order and
// DispatchCollisionEvents skips those records.
void PhysicsContactStack::ForgetFixture(const b2Fixture* fixture) {
  for (int32_t k = 0; k < count; ++k) {
    if (records[k].fixture_a == fixture) records[k].fixture_a = nullptr;
    if (records[k].fixture_b == fixture) records[k].fixture_b = nullptr;
  }
}

// Contacts with a sensor are gathered when they begin, because the library solves no sensor
// contact and so never calls PostSolve for one.
void CRareraContactListener::BeginContact(b2Contact* contact) {
  if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) {
    world_->GatherContact(contact);
  }
}

// Each solved contact adds a manifold to its pair's record; a pair solved in several steps before
// dispatch collects several.
void CRareraContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*) {
  world_->GatherContact(contact);
}

void CPhysicsWorld::DispatchCollisionEvents() {
  // Pops until the stack is empty, so no record is left over for the next dispatch.
  while (PhysicsContactRecord* record = contacts.Pop()) {
    if (record->fixture_a == nullptr || record->fixture_b == nullptr ||
        record->fixture_a->GetBody() == nullptr || record->fixture_b->GetBody() == nullptr) {
      continue;
    }
    CInstance* a = InstanceOf(record->fixture_a);
    CInstance* b = InstanceOf(record->fixture_b);
    // Set before the events and cleared after them, so point and normal queries made from either
    // event see this record.
    current_contact = record;
    if (a != nullptr && b != nullptr && (a->instance_flags & INSTANCE_FLAG_DELETED) == 0 &&
        (b->instance_flags & INSTANCE_FLAG_DELETED) == 0) {
      const int32_t object_a = a->object_index;
      const int32_t object_b = b->object_index;
      // Each instance gets one collision event, given the other's object index as read before
      // either event ran.
      Event_Perform(a, b, EVENT_COLLISION, object_b);
      Event_Perform(b, a, EVENT_COLLISION, object_a);
    }
    current_contact = nullptr;
  }
}

int32_t PhysicsContact_GetPointCount(const CInstance* instance) {
  const PhysicsContactRecord* record = RecordFor(instance);
  if (record == nullptr) return 0;
  int32_t total = 0;
  // Manifolds of 2 and 1 points give 3, the bound on n for the point and normal queries.
  for (int32_t m = 0; m < record->count; ++m) total += record->manifolds[m].pointCount;
  return total;
}

bool PhysicsContact_GetPoint(const CInstance* instance, int32_t n, float* x, float* y) {
  const PhysicsContactRecord* record = RecordFor(instance);
  int32_t manifold = 0, point = 0;
  if (record == nullptr || !FindPoint(record, n, &manifold, &point)) return false;
  // Library coordinates are divided by the world scale to give room pixels; the normal is left
  // unscaled since it is a direction.
  const float inv = 1.0f / PhysicsWorld_Current()->scale;
  *x = record->world_manifolds[manifold].points[point].x * inv;
  *y = record->world_manifolds[manifold].points[point].y * inv;
  return true;
}

bool PhysicsContact_GetNormal(const CInstance* instance, int32_t n, float* x, float* y) {
  const PhysicsContactRecord* record = RecordFor(instance);
  int32_t manifold = 0, point = 0;
  if (record == nullptr || !FindPoint(record, n, &manifold, &point)) return false;
  *x = record->world_manifolds[manifold].normal.x;
  *y = record->world_manifolds[manifold].normal.y;
  return true;
}
