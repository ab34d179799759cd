// Binding N boxes one at a time to the instances of a physics room, and the
// world's first frame after, side by side with the same scene built straight
// in the library (CreateBody and CreateFixture per box, then one Step). The
// boxes' object has collision events with itself and with the floor's, so
// every box takes part in the collision categories and the same pairs pass
// both filters. Manual time is the binding; the counters give the first
// step, the cost per body (which should not grow with N) and the page
// faults while binding.
//
// The second argument picks the heap: 0 warm (after an untimed first run
// the C library keeps freed memory, so each run reuses the last run's pages
// and the times are the work of our code and the library's), 1 cold (free
// memory handed back before each run, so both sides fault in fresh pages, as
// a game's first big room does).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/support/bench_game.h"
#include "bench/support/bench_smoke.h"
#include "runner/core/foundation/gc.h"
#include "runner/physics/physics_fixture.h"
#include "runner/physics/physics_world.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/room_ids.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/room_lifecycle.h"
#include "tools/datafile/data_file_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kColumns = 100;
constexpr int32_t kBoxObject = 0, kFloorObject = 1;
constexpr float kScale = 0.1f;
constexpr float kHalfBox = 5.0f;  // pixels

// Boxes of 10 x 10 pixels, 15 pixels apart (their fattened boxes do not
// meet), over a floor far enough below that the first step makes no contact.
float BoxX(int32_t k) { return 15.0f * float(k % kColumns); }
float BoxY(int32_t k) { return 15.0f * float(k / kColumns); }
constexpr float kFloorX = 750.0f, kFloorY = 3000.0f, kFloorHalfWidth = 800.0f,
                kFloorHalfHeight = 10.0f;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

long PageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// What a benchmark's runs add up to.
struct Totals {
  double binding = 0.0;
  double first_step = 0.0;
  double faults = 0.0;

  void Report(benchmark::State& state, int32_t n) const {
    const double runs = double(state.iterations());
    state.counters["first_step_ms"] = first_step / runs * 1e3;
    state.counters["bind_ns_per_body"] = binding / runs / double(n) * 1e9;
    state.counters["step_ns_per_body"] = first_step / runs / double(n) * 1e9;
    state.counters["faults"] = faults / runs;
  }
};

// One run: bind() timed as the iteration, then step() timed on its own.
// Without totals it is the warm-up run, which grows the heap once.
template <typename Bind, typename Step>
void TimeRun(benchmark::State& state, Totals* totals, Bind&& bind, Step&& step) {
  if (state.range(1) != 0) malloc_trim(0);
  const long faults = PageFaults();
  const Clock::time_point start = Clock::now();
  bind();
  const Clock::time_point bound = Clock::now();
  const long bind_faults = PageFaults() - faults;
  step();
  const Clock::time_point stepped = Clock::now();
  if (totals == nullptr) return;
  state.SetIterationTime(Seconds(bound - start));
  totals->faults += double(bind_faults);
  totals->binding += Seconds(bound - start);
  totals->first_step += Seconds(stepped - bound);
}

// Objects without physics data of their own: the benchmark binds their
// bodies, so that the timed part is the binding alone.
std::vector<uint8_t> BuildGame() {
  datafile::DataFileWriter w;
  datafile::Header header;
  header.room_order = {0};
  w.Gen8(header);
  w.Strg();
  datafile::Object box;
  box.name = "obj_box";
  box.events[EVENT_COLLISION].push_back({kBoxObject, 0});
  box.events[EVENT_COLLISION].push_back({kFloorObject, 0});
  datafile::Object floor;
  floor.name = "obj_floor";
  w.Objt({box, floor});
  datafile::RoomRecord room;
  room.name = "rm_boxes";
  room.speed = 60;
  room.physics = true;
  room.pixels_to_metres = kScale;
  w.Room({room});
  return w.Finish();
}

bool LoadOnce() {
  static std::vector<uint8_t> image = BuildGame();
  static const bool loaded = [] {
    bench_game::PrepareRunner();
    // Freed memory stays with the C library, for both sides alike.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    Physics_InstallServices();
    return bench_game::LoadGame(&image);
  }();
  return loaded;
}

void BM_BindBodies(benchmark::State& state) {
  const auto n = int32_t(state.range(0));
  if (!LoadOnce()) {
    state.SkipWithError("the game does not load");
    return;
  }
  // A room of N boxes bound and stepped once, timed into totals when given.
  const auto run = [&](Totals* totals) {
    Room_SetLastInstanceId(100000);
    StartGame();
    CPhysicsWorld* world = g_CurrentRoom->physics_world;
    world->update_speed = 60;
    std::vector<CInstance*> boxes;
    boxes.reserve(size_t(n));
    for (int32_t k = 0; k < n; ++k) {
      boxes.push_back(g_CurrentRoom->AddInstanceAtDepth(BoxX(k), BoxY(k), 0, kBoxObject));
    }
    CInstance* floor = g_CurrentRoom->AddInstanceAtDepth(kFloorX, kFloorY, 0, kFloorObject);
    CPhysicsFixture* box_template = PhysicsFixture_Create();
    box_template->SetBoxShape(kHalfBox * kScale, kHalfBox * kScale);
    box_template->definition.density = 1.0f;
    CPhysicsFixture* floor_template = PhysicsFixture_Create();
    floor_template->SetBoxShape(kFloorHalfWidth * kScale, kFloorHalfHeight * kScale);
    TimeRun(
        state, totals,
        [&] {
          world->BindFixture(floor_template, floor, 0.0f, 0.0f, false);
          for (CInstance* box : boxes) world->BindFixture(box_template, box, 0.0f, 0.0f, false);
        },
        [&] { world->Update(60, false); });
    PhysicsFixture_Delete(box_template->id);
    PhysicsFixture_Delete(floor_template->id);
    EndGame();
    GC_CollectCore(4, 0, true);
  };
  run(nullptr);
  Totals totals;
  for (auto _ : state) run(&totals);
  totals.Report(state, n);
}
BENCHMARK(BM_BindBodies)
    ->ArgsProduct({{1000, 10000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BenchSmoke_Iterations(10));

void BM_BindBodies_PlainLibrary(benchmark::State& state) {
  const auto n = int32_t(state.range(0));
  // The heap settings are the runner's side's.
  if (!LoadOnce()) {
    state.SkipWithError("the game does not load");
    return;
  }
  const auto run = [&](Totals* totals) {
    b2World world(b2Vec2(0.0f, 10.0f));
    b2PolygonShape square;
    square.SetAsBox(kHalfBox * kScale, kHalfBox * kScale);
    b2PolygonShape slab;
    slab.SetAsBox(kFloorHalfWidth * kScale, kFloorHalfHeight * kScale);
    TimeRun(
        state, totals,
        [&] {
          b2BodyDef ground;
          ground.position.Set(kFloorX * kScale, kFloorY * kScale);
          b2FixtureDef floor_fixture;
          floor_fixture.shape = &slab;
          world.CreateBody(&ground)->CreateFixture(&floor_fixture);
          for (int32_t k = 0; k < n; ++k) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(BoxX(k) * kScale, BoxY(k) * kScale);
            b2FixtureDef fixture;
            fixture.shape = &square;
            fixture.density = 1.0f;
            world.CreateBody(&def)->CreateFixture(&fixture);
          }
        },
        [&] {
          world.Step(1.0f / 60.0f, 10, 10);
          world.ClearForces();
        });
  };
  run(nullptr);
  Totals totals;
  for (auto _ : state) run(&totals);
  totals.Report(state, n);
}
BENCHMARK(BM_BindBodies_PlainLibrary)
    ->ArgsProduct({{1000, 10000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BenchSmoke_Iterations(10));

}  // namespace
