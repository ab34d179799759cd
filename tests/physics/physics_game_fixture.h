// Writer-built games with a physics room for the tests of the physics
// layer and of the whole runner. Each test names its objects and rooms;
// collision events are rows of a test link record that log the instances
// and the points the contact shows them, then run a hook the test may set.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runner/core/script/code_object.h"
#include "runner/core/script/compiled_link.h"
#include "runner/data/link_record.h"
#include "runner/physics/physics_contacts.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_sprite_services.h"
#include "runner/world/instances/room_ids.h"
#include "runner/world/rooms/room_lifecycle.h"
#include "runner/world/rooms/run_state.h"
#include "tests/data/data_test_support.h"
#include "tests/support/instance_test_support.h"

namespace physics_game {

enum Row : int32_t { kCollision, kStep, kRowCount };

struct Hit {
  int32_t self;
  int32_t other;
  int32_t points;
};

inline std::vector<Hit> g_hits;
inline void (*g_hooks[kRowCount])(CInstance* self, CInstance* other) = {};

template <int32_t N>
RValue& RowFunction(CInstance* self, CInstance* other, RValue& result, int32_t, RValue**) {
  if (N == kCollision) g_hits.push_back({self->id, other->id, PhysicsContact_GetPointCount(self)});
  if (g_hooks[N] != nullptr) g_hooks[N](self, other);
  return result;
}

inline const std::array<CompiledCodeRow, kRowCount> kRows = {
    CompiledCodeRow{"vsl_Object_event", RowFunction<kCollision>, nullptr},
    CompiledCodeRow{"vsl_Object_event", RowFunction<kStep>, nullptr}};

inline VSLVariableRecord* g_no_variables[] = {nullptr};
inline VSLFunctionRecord* g_no_functions[] = {nullptr};

inline void Link(VSLLinkRecord* record) {
  record->code_count = kRowCount;
  record->variables = g_no_variables;
  record->functions = g_no_functions;
  record->rows = kRows.data();
}

// An object with physics data: a shape kind (0 circle, 1 box, 2 custom),
// its points and density; sprite 0.
inline datafile::Object PhysicsObject(const std::string& name, int32_t shape,
                                      std::vector<std::pair<float, float>> points,
                                      float density) {
  datafile::Object object;
  object.name = name;
  object.sprite = 0;
  object.physics = true;
  object.shape = shape;
  object.points = std::move(points);
  object.density = density;
  object.restitution = 0.0f;
  object.linear_damping = 0.0f;
  object.angular_damping = 0.0f;
  return object;
}

// An object without physics data that collides with the given objects.
inline datafile::Object PlainObject(const std::string& name, std::vector<int32_t> partners = {}) {
  datafile::Object object;
  object.name = name;
  object.sprite = 0;
  for (int32_t p : partners) object.events[EVENT_COLLISION].push_back({p, kCollision});
  return object;
}

inline datafile::RoomInstanceEntry At(int32_t object, int32_t id, int32_t x, int32_t y) {
  datafile::RoomInstanceEntry entry;
  entry.object = object;
  entry.id = id;
  entry.x = x;
  entry.y = y;
  return entry;
}

inline datafile::RoomRecord PhysicsRoom(std::vector<datafile::RoomInstanceEntry> instances,
                                        uint32_t speed = 30) {
  datafile::RoomRecord room;
  room.name = "rm_physics";
  room.speed = speed;
  room.physics = true;
  room.gravity_y = 10.0f;
  room.pixels_to_metres = 0.1f;
  room.instances = std::move(instances);
  return room;
}

inline std::vector<uint8_t> Image(const std::vector<std::optional<datafile::Object>>& objects,
                                  const std::vector<std::optional<datafile::RoomRecord>>& rooms,
                                  const std::vector<std::optional<datafile::PathRecord>>& paths) {
  datafile::DataFileWriter w;
  datafile::Header header;
  header.last_instance_id = 100100;
  header.room_order = {0};
  w.Gen8(header);
  w.Strg();
  if (!paths.empty()) w.Path(paths);
  w.Objt(objects);
  w.Room(rooms);
  return w.Finish();
}

inline bool FindAnySprite(int32_t sprite, InstanceSprite* out) {
  if (sprite != 0) return false;
  *out = InstanceSprite{};
  return true;
}

// Loads the game (both passes, compiled mode with the rows above) and
// prepares it; the test then starts it. Sprite 0 exists.
class PhysicsGameTest : public data_test::LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    g_QuitRequested = false;
    g_hits.clear();
    for (auto& hook : g_hooks) hook = nullptr;
    LinkRecord_SetLinkFunction(Link);
    LinkRecord_Load();
    g_InstanceSpriteServices.find = FindAnySprite;
  }
  void TearDown() override {
    test_support::FreeInstancesAndRoom();
    RoomLifecycle_Reset();
    Code_Free();
    LinkRecord_SetLinkFunction(nullptr);
    LoaderTest::TearDown();
  }

  bool Load(const std::vector<std::optional<datafile::Object>>& objects,
            const std::vector<std::optional<datafile::RoomRecord>>& rooms,
            const std::vector<std::optional<datafile::PathRecord>>& paths = {}) {
    image = Image(objects, rooms, paths);
    if (!BothPasses() || !PrepareGame()) return false;
    Room_SetLastInstanceId(g_GameHeader.last_instance_id);
    return true;
  }
};

}  // namespace physics_game
