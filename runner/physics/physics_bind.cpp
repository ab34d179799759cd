// Binding a template to an instance: the body made on the first bind,
// fixtures added on later ones, and the category filter every fixture
// carries in its user data.
#include <cassert>
#include <cmath>

#include "runner/core/foundation/runtime_error.h"
#include "runner/physics/physics_fixture.h"
#include "runner/physics/physics_object.h"
#include "runner/physics/physics_world.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_iterator.h"
#include "runner/world/instances/object_table.h"

namespace {

constexpr float kPi = 3.1415927f;

// The category goes in the high 32 bits and the mask in the low 32 bits: category 2 with mask 5
// packs to 0x200000005.
uintptr_t PackFilter(uint32_t category, uint32_t mask) {
  return (uintptr_t(category) << 32) | uintptr_t(mask);
}

// Rotates (x, y) by f radians. A zero vector is returned unchanged without computing sine and
// cosine.
void Rotate(float f, float* x, float* y) {
  if (*x == 0.0f && *y == 0.0f) return;
  const float c = std::cos(f), s = std::sin(f);
  const float rx = *x * c - *y * s;
  const float ry = *x * s + *y * c;
  *x = rx;
  *y = ry;
}

// Values the library would abort on, refused before they reach it.
bool ValuesAcceptable(const CPhysicsFixture* fixture, const CInstance* instance) {
  // The object name is looked up only when an error is reported.
  const auto name = [instance] { return Object_GetName(instance->object_index); };
  const b2FixtureDef& d = fixture->definition;
  if (!std::isfinite(instance->x) || !std::isfinite(instance->y) ||
      !std::isfinite(instance->image_angle)) {
    VM_ReportError("Physics body for %s needs a finite position and angle", name());
    return false;
  }
  // Written as !(v >= 0) so that NaN fails the test as well as negatives.
  if (!(fixture->linear_damping >= 0.0f) || !(fixture->angular_damping >= 0.0f) ||
      !std::isfinite(fixture->linear_damping) || !std::isfinite(fixture->angular_damping)) {
    VM_ReportError("Physics fixture %d for %s has negative or invalid damping", fixture->id,
                   name());
    return false;
  }
  if (!(d.density >= 0.0f) || !std::isfinite(d.density) || !(d.friction >= 0.0f) ||
      !std::isfinite(d.friction) || !std::isfinite(d.restitution)) {
    VM_ReportError("Physics fixture %d for %s has a negative or invalid density, friction or "
                   "restitution",
                   fixture->id, name());
    return false;
  }
  // Only circle shapes have their geometry checked here.
  if (d.shape->GetType() == b2Shape::e_circle) {
    const auto* circle = static_cast<const b2CircleShape*>(d.shape);
    if (!std::isfinite(circle->m_radius) || !std::isfinite(circle->m_p.x) ||
        !std::isfinite(circle->m_p.y)) {
      VM_ReportError("Physics fixture %d for %s has an invalid circle", fixture->id, name());
      return false;
    }
  }
  return true;
}

}  // namespace

void PhysicsFixture_SetCategory(b2Fixture* fixture, uint32_t category, uint32_t mask) {
  fixture->GetUserData().pointer = PackFilter(category, mask);
  // Refilter makes the library re-run filtering for this fixture's contacts after the new category
  // and mask are stored.
  fixture->Refilter();
}

uint32_t PhysicsFixture_Category(const b2Fixture* fixture) {
  return uint32_t(uint64_t(const_cast<b2Fixture*>(fixture)->GetUserData().pointer) >> 32);
}

uint32_t PhysicsFixture_Mask(const b2Fixture* fixture) {
  return uint32_t(const_cast<b2Fixture*>(fixture)->GetUserData().pointer & 0xFFFFFFFFu);
}

bool CPhysicsContactFilter::ShouldCollide(b2Fixture* a, b2Fixture* b) {
  const b2Filter& fa = a->GetFilterData();
  const b2Filter& fb = b->GetFilterData();
  // An equal nonzero group index overrides the categories: a positive index always collides and a
  // negative one never does.
  if (fa.groupIndex == fb.groupIndex && fa.groupIndex != 0) return fa.groupIndex > 0;
  // Otherwise each side's mask must share a bit with the other's category. A (category 1, mask 2)
  // and B (category 2, mask 1) collide. Category 0 never passes this test.
  return (PhysicsFixture_Mask(a) & PhysicsFixture_Category(b)) != 0 &&
         (PhysicsFixture_Mask(b) & PhysicsFixture_Category(a)) != 0;
}

int32_t CPhysicsWorld::BindFixture(CPhysicsFixture* fixture, CInstance* instance, float ox,
                                   float oy, bool keep_offset) {
  // Bodies and fixtures change only outside the library's step.
  assert(!world->IsLocked());
  const float s = scale;
  // The image angle is converted from degrees to radians with its sign flipped: 90 gives about
  // -1.5708.
  const float f = instance->image_angle * -kPi / 180.0f;
  if (!fixture->FinishShape(instance)) return -1;
  b2FixtureDef& d = fixture->definition;
  if (d.shape == nullptr) {
    VM_ReportError("No fixture shape data present for %s\n",
                   Object_GetName(instance->object_index));
    return -1;
  }
  if (!ValuesAcceptable(fixture, instance)) return -1;
  const int32_t slot = GetCategoryForObject(instance->object_index);
  // An object with no category slot gets 0 for both category and mask.
  const uint32_t category = slot == -1 ? 0 : categories[slot].category;
  const uint32_t mask = slot == -1 ? 0 : categories[slot].mask;
  d.userData.pointer = PackFilter(category, mask);
  // Positive density makes a dynamic body. Otherwise the kinematic flag chooses between kinematic
  // and static.
  const b2BodyType type = d.density > 0.0f    ? b2_dynamicBody
                          : fixture->kinematic ? b2_kinematicBody
                                               : b2_staticBody;

  if (CPhysicsObject* object = instance->physics_body) {
    // An existing body takes the new type only while it has no fixtures yet.
    if (object->body->GetFixtureList() == nullptr) object->body->SetType(type);
    float dx = s * ox, dy = s * oy;
    Rotate(f, &dx, &dy);
    // The offset is applied to the template only for this CreateFixture and undone right after, so
    // the template is unchanged for later binds.
    fixture->OffsetShape(dx, dy);
    b2Fixture* made = object->body->CreateFixture(&d);
    const int32_t id = object->AddFixture(made);
    fixture->OffsetShape(-dx, -dy);
    return id;
  }

  float gx = 0.0f, gy = 0.0f;
  // With keep_offset, the body itself is shifted and the offset is recorded in the wrapper.
  // Otherwise the shape is shifted and the body sits on the instance position.
  if (keep_offset) {
    gx = ox;
    gy = oy;
    Rotate(f, &gx, &gy);
  }
  b2BodyDef body_def;
  body_def.type = type;
  body_def.position.Set((instance->x - gx) * s, (instance->y - gy) * s);
  body_def.angle = f;
  body_def.linearDamping = fixture->linear_damping;
  body_def.angularDamping = fixture->angular_damping;
  body_def.allowSleep = true;
  body_def.awake = fixture->awake;
  body_def.enabled = true;
  // The body's user data points back to its instance.
  body_def.userData.pointer = reinterpret_cast<uintptr_t>(instance);
  body_def.gravityScale = 1.0f;
  // Checked again because subtracting the offset and scaling can overflow even when the inputs are
  // finite.
  if (!std::isfinite(body_def.position.x) || !std::isfinite(body_def.position.y)) {
    VM_ReportError("Physics body for %s needs a finite position and angle",
                   Object_GetName(instance->object_index));
    return -1;
  }
  b2Body* body = world->CreateBody(&body_def);
  float dx = 0.0f, dy = 0.0f;
  if (!keep_offset) {
    dx = s * ox;
    dy = s * oy;
    Rotate(f, &dx, &dy);
    fixture->OffsetShape(dx, dy);
  }
  b2Fixture* made = body->CreateFixture(&d);
  instance->physics_body =
      new CPhysicsObject(body, slot, keep_offset ? ox : 0.0f, keep_offset ? oy : 0.0f);
  const int32_t id = instance->physics_body->AddFixture(made);
  if (!keep_offset) fixture->OffsetShape(-dx, -dy);
  // Filters are re-applied only when a new body was made.
  ApplyCategoryFilters();
  return id;
}

int32_t PhysicsFixture_BindToTarget(CInstance* self, int32_t id, int32_t target, float ox,
                                    float oy) {
  CPhysicsFixture* fixture = PhysicsFixture_Find(id);
  if (fixture == nullptr) {
    VM_ReportError("The physics fixture does not exist");
    return -1;
  }
  CPhysicsWorld* world = PhysicsWorld_Current();
  if (world == nullptr) {
    VM_ReportError("Cannot bind a fixture if no physics world exists for the current room");
    return -1;
  }
  int32_t result = -1;
  InstanceIterator it;
  it.Init(target, self, self);
  for (CInstance* i = it.Current(); i != nullptr; i = (it.Advance(), it.Current())) {
    // Deleted and deactivated instances are skipped.
    if ((i->instance_flags & (INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED)) != 0) continue;
    // The result is the id from the last bind: -1 if no instance was bound or the last bind
    // failed.
    result = world->BindFixture(fixture, i, ox, oy, false);
  }
  return result;
}
