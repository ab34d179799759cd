// The world's life, its frame step, the write-back of bodies to instances
// and the collision categories.
#include "runner/physics/physics_world.h"

#include <cassert>
#include <cmath>

#include "runner/base/console.h"
#include "runner/base/profiler.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/physics/physics_joint.h"
#include "runner/physics/physics_object.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/object_class.h"
#include "runner/world/instances/object_lists.h"
#include "runner/world/instances/object_table.h"
#include "runner/world/rooms/room.h"

namespace {

// Used only to turn the body angle from radians into degrees in SyncInstances.
constexpr float kPi = 3.1415927f;
// The other-event number performed on an instance when FollowPath returns true.
constexpr int32_t kEndOfPath = 8;

// The default step_function, which passes the sub-step's dt and both iteration counts straight to
// b2World::Step.
void LibraryStep(b2World* world, float dt, int32_t velocity, int32_t position) {
  world->Step(dt, velocity, position);
}

// A body's user data holds its instance pointer. It is null for bodies without an instance, and
// every walk here skips those.
CInstance* InstanceOf(b2Body* body) {
  return reinterpret_cast<CInstance*>(body->GetUserData().pointer);
}

// The partner of an object in a collision pair, or -1 when the pair does
// not name it.
int32_t PartnerIn(const CollisionPair& pair, int32_t object) {
  // A pair of an object with itself returns the object, so self-collision counts the object as its
  // own partner.
  if (pair.index_a == object) return pair.index_b;
  if (pair.index_b == object) return pair.index_a;
  return -1;
}

// How many partners an object has in the collision pairs.
int32_t CountPartners(int32_t object) {
  // Counts pairs, not distinct partners: an object named in pairs (A,B) and (B,A) gets 2.
  int32_t n = 0;
  for (int32_t k = 0; k < g_CollisionPairList.count; ++k) {
    if (PartnerIn(g_CollisionPairList.pairs[k], object) != -1) ++n;
  }
  return n;
}

}  // namespace

// Tests can swap this for their own function to observe each sub-step.
CPhysicsWorld::StepFunction CPhysicsWorld::step_function = LibraryStep;

CPhysicsWorld* PhysicsWorld_Current() {
  return g_CurrentRoom != nullptr ? g_CurrentRoom->physics_world : nullptr;
}

CPhysicsWorld::CPhysicsWorld(float scale_, int32_t update_speed_)
    : update_speed(update_speed_), scale(scale_) {
  // Gravity starts at (0, 10) in library units until SetGravity changes it.
  world = new b2World(b2Vec2(0.0f, 10.0f));
  InitCallbacks();
}

CPhysicsWorld* CPhysicsWorld::CopyConstruct(const CPhysicsWorld* source) {
  // The constructor installs fresh callbacks. Only iterations and gravity are copied beyond its
  // arguments, so no bodies, joints or particles carry over.
  auto* copy = new CPhysicsWorld(source->scale, source->update_speed);
  copy->iterations = source->iterations;
  copy->world->SetGravity(source->world->GetGravity());
  return copy;
}

void CPhysicsWorld::InitCallbacks() {
  paused = false;
  current_contact = nullptr;
  // Each call allocates a new listener, drawer and filter and hands them to the library.
  contact_listener = new CRareraContactListener(this);
  debug_drawer = new CPhysicsDebugRender(this);
  contact_filter = new CPhysicsContactFilter();
  world->SetContactListener(contact_listener);
  world->SetContactFilter(contact_filter);
  world->SetDebugDraw(debug_drawer);
  // The world is passed as the context, so a destroyed group's slot is cleared in this world's
  // table.
  particles.SetGroupDestroyed(
      [](void* context, PhysicsParticleGroup* group) {
        static_cast<CPhysicsWorld*>(context)->ClearGroupSlot(group);
      },
      this);
  // Every category slot starts free (-1) with no category bit and no mask.
  for (PhysicsCategorySlot& slot : categories) slot = {-1, 0, 0};
}

CPhysicsWorld::~CPhysicsWorld() {
  // The listener is detached before it is deleted, so the library never calls a freed listener.
  world->SetContactListener(nullptr);
  delete contact_listener;
  contact_listener = nullptr;
  // The group-destroyed callback is still installed here, so ClearGroupSlot may also run; the slot
  // is nulled either way.
  for (int32_t slot = 0; slot < group_slot_count; ++slot) {
    if (group_slots[slot] == nullptr) continue;
    particles.DestroyParticlesInGroup(group_slots[slot]);
    group_slots[slot] = nullptr;
  }
  delete[] group_slots;
  group_slots = nullptr;
  group_slot_count = 0;
  particles.SetGroupDestroyed(nullptr, nullptr);
  delete group_shape;
  group_shape = nullptr;
  // Only the current room's instances are released by this call. Instances of other rooms are
  // unhooked by the body walk below.
  if (PhysicsWorld_Current() == this) ReleaseInstanceBodies();
  // Every record of this world goes with it, whichever room is current,
  // so no id is left naming a destroyed joint.
  for (b2Joint* j = world->GetJointList(); j != nullptr;) {
    PhysicsJoint* record = JointRegistry_FindByJoint(j);
    if (record == nullptr) {
      j = j->GetNext();
      continue;
    }
    // A successful delete destroys j, so the walk restarts from the head of the joint list. A
    // failed delete moves on to the next joint.
    j = JointRegistry_Delete(this, record->id) ? world->GetJointList() : j->GetNext();
  }
  // Bodies left to the world (instances of other rooms) stop naming them.
  for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext()) {
    if (CInstance* instance = InstanceOf(body)) {
      // Only an object still pointing at this very body is dropped. An instance whose object holds
      // a body of another world keeps it.
      if (instance->physics_body != nullptr && instance->physics_body->body == body) {
        instance->physics_body->body = nullptr;
        delete instance->physics_body;
        instance->physics_body = nullptr;
      }
    }
  }
  // The world goes before the drawer and filter because it holds pointers to both.
  delete world;
  world = nullptr;
  delete debug_drawer;
  delete contact_filter;
}

void CPhysicsWorld::SetGravity(float gx, float gy) {
  world->SetGravity(b2Vec2(gx, gy));
  // A sleeping dynamic body does not pick up the new gravity, so every dynamic body is woken,
  // unless the gravity is exactly zero.
  if (gx == 0.0f && gy == 0.0f) return;
  for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext()) {
    if (body->GetType() == b2_dynamicBody) body->SetAwake(true);
  }
}

void CPhysicsWorld::Update(int32_t speed, bool any_path) {
  ProfilerScope profiled(PROFILER_KIND_STAGE, PROFILER_PHYSICS_WORLD_UPDATE);
  // Path instances still move while the world is paused. Nothing happens at all when speed is 0 or
  // less.
  if (speed <= 0) return;
  if (any_path) MovePathInstances();
  if (paused) return;
  PrepareStep();
  // Each frame simulates 1/speed seconds in sub-steps of at most 1/update_speed. For example,
  // update_speed 60 and speed 40 give steps 1.5: one step of 1/60, then one of 0.5/60.
  float steps = float(update_speed) / float(speed);
  const float dt = 1.0f / float(update_speed);
  // With update_speed 0 or less the library never steps, but forces are still cleared and
  // instances synced and dispatched.
  if (update_speed > 0) {
    while (steps > 0.0f) {
      const float sub_step = steps > 1.0f ? dt : steps * dt;
      // The same iterations count serves as both the velocity and the position iterations.
      step_function(world, sub_step, iterations, iterations);
      particles.Step(world, sub_step);
      steps -= 1.0f;
    }
  }
  // Forces are cleared once per frame, after all sub-steps and particle steps have run.
  world->ClearForces();
  SyncInstances();
  DispatchCollisionEvents();
}

void CPhysicsWorld::PrepareStep() {
  for (b2Body *body = world->GetBodyList(), *next; body != nullptr; body = next) {
    next = body->GetNext();
    CInstance* instance = InstanceOf(body);
    if (instance == nullptr) continue;
    CPhysicsObject* object = instance->physics_body;
    // A deleted instance loses its physics object here, before the step. Every other instance
    // records its body's position in metres before the step.
    if ((instance->instance_flags & INSTANCE_FLAG_DELETED) != 0) {
      if (object != nullptr) {
        delete object;
        instance->physics_body = nullptr;
      }
      continue;
    }
    if (object == nullptr) continue;
    const b2Vec2& origin = body->GetPosition();
    object->previous_x = origin.x;
    object->previous_y = origin.y;
  }
}

void CPhysicsWorld::SyncInstances() {
  // Converts metres to pixels. With scale 0.1, inv is 10, so a body at (3, 4.5) puts the instance
  // at (30, 45) plus the rotated offset.
  const float inv = 1.0f / scale;
  for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext()) {
    CInstance* instance = InstanceOf(body);
    if (instance == nullptr || instance->physics_body == nullptr) continue;
    const float a = body->GetAngle();
    const float ox = instance->physics_body->offset_x;
    const float oy = instance->physics_body->offset_y;
    float dx = 0.0f, dy = 0.0f;
    // The offset is rotated by the body angle. Offset (10, 0) at angle π/2 gives dx 0 and dy 10. A
    // zero offset skips the trigonometry.
    if (ox != 0.0f || oy != 0.0f) {
      const float c = std::cos(a), s = std::sin(a);
      dx = ox * c - oy * s;
      dy = ox * s + oy * c;
    }
    const b2Vec2& origin = body->GetPosition();
    instance->x = inv * origin.x + dx;
    instance->y = inv * origin.y + dy;
    // Radians become degrees with the sign flipped, so a body angle of π/2 gives an image angle of
    // -90.
    instance->SetImageAngle(a * -180.0f / kPi);
    instance->instance_flags |= INSTANCE_FLAG_BBOX_DIRTY;
    instance->QueueBBoxUpdate();
  }
}

void CPhysicsWorld::MovePathInstances() {
  if (g_CurrentRoom == nullptr) return;
  // next is read before FollowPath and the event run.
  for (CInstance *i = g_CurrentRoom->active.head, *next; i != nullptr; i = next) {
    next = i->room_next;
    if (i->path_timeline == nullptr || i->path_timeline->path_index < 0) continue;
    if (i->FollowPath()) Event_Perform(i, i, EVENT_OTHER, kEndOfPath);
    CPhysicsObject* object = i->physics_body;
    // Dynamic bodies are left to the simulation. Other bodies are placed at the instance's path
    // position, converted from pixels to metres by multiplying by scale.
    if (object != nullptr && object->body != nullptr &&
        object->body->GetType() != b2_dynamicBody) {
      object->SetPosition(i->x * scale, i->y * scale);
    }
  }
}

int32_t CPhysicsWorld::GetCategoryForObject(int32_t object) {
  // Returns -1 when no collision pair names the object, or when every slot is taken.
  const int32_t n = CountPartners(object);
  if (n == 0) return -1;
  const int32_t representative = FindCategoryRepresentative(object, n);
  const int32_t slot = AssignCategory(representative);
  if (slot == -1) return -1;
  // The partners in scan order, each linked with every slot of its object.
  for (int32_t k = 0; k < g_CollisionPairList.count; ++k) {
    const int32_t partner = PartnerIn(g_CollisionPairList.pairs[k], object);
    if (partner == -1) continue;
    for (int32_t s = 0; s < kCategories; ++s) {
      if (categories[s].object != partner) continue;
      const uint32_t mask = categories[slot].mask, partner_mask = categories[s].mask;
      categories[slot].mask |= categories[s].category;
      categories[s].mask |= categories[slot].category;
      // Only a real widening marks the filters for reapplying, so repeated binds cost no refilter.
      if (categories[slot].mask != mask || categories[s].mask != partner_mask) {
        filters_changed = true;
      }
    }
  }
  return slot;
}

int32_t CPhysicsWorld::FindCategoryRepresentative(int32_t object, int32_t partners) {
  // Climbs the parents while each one has the same partner count. A child with 2 pairs under a
  // parent with 2 and a grandparent with 3 resolves to the parent.
  int32_t representative = object;
  for (;;) {
    const CObjectClass* record = Object_FindByIndex(representative);
    if (record == nullptr) break;
    const int32_t parent = record->parent_index;
    if (parent < 0 || !Object_Exists(parent) || parent == representative) break;
    if (CountPartners(parent) != partners) break;
    representative = parent;
  }
  return representative;
}

int32_t CPhysicsWorld::AssignCategory(int32_t object) {
  // An object keeps the slot it already has. Otherwise it takes the first free slot s with bit
  // 1<<s, so slot 5 gets 0x20. Slots are never freed here.
  for (int32_t s = 0; s < kCategories; ++s) {
    if (categories[s].object == object) return s;
  }
  for (int32_t s = 0; s < kCategories; ++s) {
    if (categories[s].object != -1) continue;
    categories[s] = {object, uint32_t(1) << s, 0};
    return s;
  }
  VM_ReportError(
      "Unable to assign a collision category for object %s.\nConsider using parenting to reduce "
      "collision overheads where possible.",
      Object_GetName(object));
  return -1;
}

// Masks only widen, and at most 32 x 32 times in a world's life, so most
// binds find nothing to do. A fixture is refiltered only when its filter
// changes: each refilter queues its proxies for the next step's pair search,
// which the library does not deduplicate.
void CPhysicsWorld::ApplyCategoryFilters() {
  if (!filters_changed) return;
  // The flag is reset before the walk, so only a later widening triggers the next pass.
  filters_changed = false;
  for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext()) {
    CInstance* instance = InstanceOf(body);
    if (instance == nullptr || instance->physics_body == nullptr) continue;
    // The object's category field is a slot index. A value outside 0..31, such as -1 from a failed
    // assignment, leaves the fixtures untouched.
    const int32_t slot = instance->physics_body->category;
    if (slot < 0 || slot >= kCategories) continue;
    const PhysicsCategorySlot& filter = categories[slot];
    for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
      if (PhysicsFixture_Category(f) == filter.category && PhysicsFixture_Mask(f) == filter.mask) {
        continue;
      }
      PhysicsFixture_SetCategory(f, filter.category, filter.mask);
    }
  }
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* object) {
  // A second call on the same object does nothing once body is null.
  if (object->body == nullptr) return;
  // The library asserts on a change while it steps; nothing here runs then.
  assert(!world->IsLocked());
  // Gathered contact records lose their pointers to the body's fixtures before the library frees
  // them.
  for (b2Fixture* f = object->body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
    contacts.ForgetFixture(f);
  }
  world->DestroyBody(object->body);
  object->body = nullptr;
}

// A physics object's body stays valid while it is held: destroying a world
// releases the objects of its bodies first.
bool CPhysicsWorld::OwnsBody(const b2Body* body) const {
  // A null body is never owned.
  return body != nullptr && body->GetWorld() == world;
}

void CPhysicsWorld::ReleaseInstanceBodies() {
  if (g_CurrentRoom == nullptr) return;
  for (CInstance* i = g_CurrentRoom->active.head; i != nullptr; i = i->room_next) {
    CPhysicsObject* object = i->physics_body;
    // Objects whose body belongs to another world are kept.
    if (object == nullptr || object->body == nullptr || !OwnsBody(object->body)) continue;
    delete object;
    i->physics_body = nullptr;
  }
}
