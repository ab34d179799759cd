// One frame of a physics room: 500 dynamic boxes of 500 instances piled on
// a static floor, the boxes' object with collision events with itself and
// the floor's, so that every pair touches as in the library's own scene. CPhysicsWorld::Update (one step at update speed 60 and room
// speed 60, the contact filter, the write-back to the instances and the
// contacts gathered and raised as events) side by side with a bare
// b2World::Step of the same scene built straight in the library, with its
// own default filter and no listener: the difference is the world's own
// cost.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/support/bench_game.h"
#include "bench/support/bench_smoke.h"
#include "runner/physics/physics_world.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/instances/instance_sprite_services.h"
#include "runner/world/instances/room_ids.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/room_lifecycle.h"
#include "tools/datafile/data_file_writer.h"

namespace {

constexpr int32_t kBoxes = 500;
constexpr int32_t kColumns = 25;
constexpr int32_t kFirstId = 100001;
constexpr float kScale = 0.1f;

bool AnySprite(int32_t, InstanceSprite* out) {
  *out = InstanceSprite{};
  return true;
}

// Boxes of 10 x 10 pixels in 25 columns, 12 pixels apart, over a floor 400
// pixels wide at y 400.
float BoxX(int32_t k) { return 50.0f + 12.0f * float(k % kColumns); }
float BoxY(int32_t k) { return 380.0f - 12.0f * float(k / kColumns); }

std::vector<uint8_t> BuildGame() {
  datafile::DataFileWriter w;
  datafile::Header header;
  header.last_instance_id = kFirstId + kBoxes;
  header.room_order = {0};
  w.Gen8(header);
  w.Strg();
  datafile::Object box;
  box.name = "obj_box";
  box.sprite = 0;
  box.physics = true;
  box.shape = 1;
  box.points = {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}};
  box.density = 1.0f;
  box.restitution = 0.0f;
  box.linear_damping = 0.0f;
  box.angular_damping = 0.0f;
  box.events[EVENT_COLLISION].push_back({0, 0});
  box.events[EVENT_COLLISION].push_back({1, 0});
  datafile::Object floor = box;
  floor.name = "obj_floor";
  floor.points = {{-200, -10}, {200, -10}, {200, 10}, {-200, 10}};
  floor.density = 0.0f;
  floor.events[EVENT_COLLISION].clear();
  w.Objt({box, floor});
  datafile::RoomRecord room;
  room.name = "rm_pile";
  room.speed = 60;
  room.physics = true;
  room.pixels_to_metres = kScale;
  for (int32_t k = 0; k < kBoxes; ++k) {
    datafile::RoomInstanceEntry entry;
    entry.object = 0;
    entry.id = kFirstId + k;
    entry.x = int32_t(BoxX(k));
    entry.y = int32_t(BoxY(k));
    room.instances.push_back(entry);
  }
  datafile::RoomInstanceEntry ground;
  ground.object = 1;
  ground.id = kFirstId + kBoxes;
  ground.x = 200;
  ground.y = 410;
  room.instances.push_back(ground);
  w.Room({room});
  return w.Finish();
}

void BM_PhysicsWorldUpdate(benchmark::State& state) {
  bench_game::PrepareRunner();
  Physics_InstallServices();
  g_InstanceSpriteServices.find = AnySprite;
  std::vector<uint8_t> image = BuildGame();
  if (!bench_game::LoadGame(&image)) {
    state.SkipWithError("the game does not load");
    return;
  }
  Room_SetLastInstanceId(kFirstId + kBoxes);
  StartGame();
  CPhysicsWorld* world = g_CurrentRoom->physics_world;
  world->update_speed = 60;
  for (auto _ : state) world->Update(60, false);
  state.counters["bodies"] = double(world->world->GetBodyCount());
  EndGame();
}
BENCHMARK(BM_PhysicsWorldUpdate)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(BenchSmoke_Iterations(600));

void BM_BareLibraryStep(benchmark::State& state) {
  b2World world(b2Vec2(0.0f, 10.0f));
  b2PolygonShape square;
  square.SetAsBox(5.0f * kScale, 5.0f * kScale);
  for (int32_t k = 0; k < kBoxes; ++k) {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(BoxX(k) * kScale, BoxY(k) * kScale);
    b2FixtureDef fixture;
    fixture.shape = &square;
    fixture.density = 1.0f;
    fixture.friction = 0.2f;
    world.CreateBody(&def)->CreateFixture(&fixture);
  }
  b2PolygonShape slab;
  slab.SetAsBox(200.0f * kScale, 10.0f * kScale);
  b2BodyDef ground;
  ground.position.Set(200.0f * kScale, 410.0f * kScale);
  b2FixtureDef fixture;
  fixture.shape = &slab;
  fixture.friction = 0.2f;
  world.CreateBody(&ground)->CreateFixture(&fixture);
  for (auto _ : state) {
    world.Step(1.0f / 60.0f, 10, 10);
    world.ClearForces();
  }
  state.counters["bodies"] = double(world.GetBodyCount());
}
BENCHMARK(BM_BareLibraryStep)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(BenchSmoke_Iterations(600));

}  // namespace
