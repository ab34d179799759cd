// Bodies of instances whose object carries physics data in the game file:
// one circle or polygon made into a template, bound keeping its offset, and
// the template deleted again.
#include <cmath>

#include "runner/base/console.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/physics/physics_fixture.h"
#include "runner/physics/physics_object.h"
#include "runner/physics/physics_world.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_sprite_services.h"
#include "runner/world/instances/object_class.h"
#include "runner/world/rooms/room.h"

namespace {

// These are the values of the object's physics_shape. Box and custom are both built as polygons
// from the stored points.
constexpr int32_t kCircle = 0;
constexpr int32_t kBox = 1;
constexpr int32_t kCustom = 2;

// The template lives for one bind, however the bind ends.
struct TemporaryFixture {
  // The constructor creates a template and the destructor deletes it by id, so every exit after
  // construction releases it, including a failed circle.
  CPhysicsFixture* fixture = PhysicsFixture_Create();
  ~TemporaryFixture() { PhysicsFixture_Delete(fixture->id); }
};

}  // namespace

void CInstance::CreatePhysicsBody(CRoom* room) {
  CObjectClass* object = object_class;
  InstanceSprite sprite;
  // If the object, its physics flag, the room, its world or the sprite is missing, the instance
  // gets no body and no message.
  if (object == nullptr || !object->uses_physics || room == nullptr ||
      room->physics_world == nullptr || !g_InstanceSpriteServices.find(sprite_index, &sprite)) {
    return;
  }
  CPhysicsWorld* world = room->physics_world;
  const float k = world->scale;
  const int32_t count = object->physics_point_count;
  if (count <= 0 || object->physics_points == nullptr) {
    DebugOutputConsole->Output("Physics data with no vertices found, ignoring\n");
    return;
  }
  const float* p = object->physics_points;
  TemporaryFixture temporary;
  CPhysicsFixture* fixture = temporary.fixture;
  float ox = 0.0f, oy = 0.0f;
  bool made = true;
  switch (object->physics_shape) {
    case kBox:
    case kCustom: {
      fixture->SetPolygonShape();
      // A negative scale product mirrors the shape and reverses its winding. Walking the points
      // backwards restores the order: with xscale -1 and 4 points, the order is 3, 2, 1, 0.
      const bool mirrored = image_xscale * image_yscale < 0.0f;
      for (int32_t n = 0; n < count; ++n) {
        const int32_t at = mirrored ? count - 1 - n : n;
        fixture->AddPoint(k * p[2 * at] * image_xscale, k * p[2 * at + 1] * image_yscale);
      }
      break;
    }
    case kCircle: {
      // Circle data spans two points: the first holds the centre and the second's x holds the
      // radius, so fewer than two points cannot be read.
      if (count < 2) {
        VM_ReportError("Corrupt shape data for %s\n", object->name != nullptr ? object->name : "");
        made = false;
        break;
      }
      float f = image_xscale;
      // A circle cannot be scaled unequally, so after the error scale 1 is used. With equal scales
      // of 2, a radius of 16 and world scale 0.1, the radius becomes 3.2.
      if (std::fabs(image_xscale - image_yscale) >= 0.0001f) {
        VM_ReportError(
            "Image scale for physics object using circle collision should not vary across axes: "
            "%s\n",
            object->name != nullptr ? object->name : "");
        f = 1.0f;
      }
      fixture->SetCircleShape(k * p[2] * f);
      // The negated, scaled centre is the offset the bind keeps, which places the body on the
      // circle's centre instead of the instance origin.
      ox = -f * p[0];
      oy = -f * p[1];
      break;
    }
    default:
      break;
  }
  if (made) {
    fixture->linear_damping = object->physics_linear_damping;
    fixture->angular_damping = object->physics_angular_damping;
    fixture->definition.isSensor = object->physics_sensor;
    fixture->definition.filter.groupIndex = int16_t(object->physics_group);
    fixture->definition.density = object->physics_density;
    fixture->definition.restitution = object->physics_restitution;
    fixture->definition.friction = object->physics_friction;
    fixture->awake = object->physics_awake;
    if (object->physics_kinematic) fixture->kinematic = true;
    world->BindFixture(fixture, this, ox, oy, true);
  }
}

void CInstance::RecreatePhysicsBody(CRoom* room) {
  if (physics_body != nullptr) {
    if (room != nullptr && room->physics_world != nullptr) {
      // The library body is destroyed only when the room's world exists. The wrapper is deleted
      // either way and the pointer is cleared before rebuilding.
      room->physics_world->DestroyBody(physics_body);
    }
    delete physics_body;
    physics_body = nullptr;
  }
  if (object_class != nullptr && object_class->uses_physics) CreatePhysicsBody(room);
}
