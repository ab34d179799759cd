// Skeletal sprites over the scripted runtime on the headless OpenGL device:
// a frame of 100 skeletons (30 bones, 20 region slots each) posed and
// written into the vertex batch, with the pose skipped (nothing changed,
// no owner) beside a full repose every frame; each reports its share of a
// 60 fps frame budget. The frame's 12,000 vertices fit one batch, which is
// dropped instead of drawn: the software rasteriser of the machines without
// a GPU would otherwise be what is measured.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_smoke.h"
#include "runner/base/skeleton_scramble.h"
#include "runner/graphics/sprites/sprite_skeleton.h"
#include "runner/render/display.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_batch.h"
#include "runner/render/view_projection.h"
#include "runner/sequences/skeletons/skeleton_sprite.h"
#include "tests/support/skeleton_fake.h"
#include "tools/datafile/texture_packer.h"

namespace {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr int32_t kSkeletons = 100;
constexpr int32_t kBones = 30;
constexpr int32_t kSlots = 20;
constexpr double kFramesPerSecond = 60.0;

int32_t HeadlessDevice(const GpuBackend&, GpuDriverKind driver, IGpuDevice** device) {
  return Gpu_CreateDevice({GPU_BACKEND_GL_HEADLESS, nullptr}, driver, device);
}

FakeSkeletonTable Table() {
  FakeSkeletonTable t;
  for (int32_t b = 0; b < kBones; ++b) {
    FakeBone bone;
    bone.name = "bone" + std::to_string(b);
    bone.parent = b - 1;
    bone.x = b == 0 ? 0.0f : 1.0f;
    t.bones.push_back(bone);
  }
  t.skins = {"default"};
  for (int32_t s = 0; s < kSlots; ++s) {
    FakeSlot slot;
    slot.name = "slot" + std::to_string(s);
    slot.bone = s % kBones;
    slot.attachment = "quad" + std::to_string(s);
    t.slots.push_back(slot);
    FakeAttachment quad;
    quad.skin = "default";
    quad.slot = s;
    quad.name = slot.attachment;
    quad.vertices = {0, 0, 16, 0, 16, 16, 0, 16};
    t.attachments.push_back(quad);
  }
  FakeAnimation idle;
  idle.name = "idle";
  idle.duration = 2.0f;
  t.animations = {idle};
  return t;
}

struct Scene {
  FakeSkeletonRuntime runtime{Table()};
  CSkeletonSprite sprite;
  std::vector<std::unique_ptr<CSkeletonInstance>> instances;

  bool Start() {
    GR_D3D_SetDeviceFactory(HeadlessDevice);
    GR_D3D_Init({GPU_BACKEND_GL_HEADLESS, nullptr}, kWidth, kHeight, 0);
    if (g_D3DDisplay.device == nullptr) return false;
    GR_D3D_SetViewProjection(0, 0, float(kWidth), float(kHeight), 0);
    Skeleton_SetRuntime(&runtime);
    const std::vector<uint8_t> png =
        datafile::EncodePng(16, 16, std::vector<uint8_t>(16 * 16 * 4, 0xFF));
    const SkeletonTexture texture{16, 16, uint32_t(png.size()), png.data()};
    std::vector<uint8_t> json = {'{', '}'};
    std::vector<uint8_t> atlas = {'a'};
    Skeleton_Scramble(json.data(), json.size());
    Skeleton_Scramble(atlas.data(), atlas.size());
    sprite.LoadFromGameData(json.data(), uint32_t(json.size()), atlas.data(),
                            uint32_t(atlas.size()), &texture, 1);
    for (int32_t i = 0; i < kSkeletons; ++i) {
      instances.push_back(std::make_unique<CSkeletonInstance>());
      instances.back()->Init(sprite.skeleton_data);
    }
    return sprite.IsLoaded();
  }

  ~Scene() {
    instances.clear();
    sprite.Free();
    Skeleton_SetRuntime(nullptr);
    GR_D3D_Release();
    GR_Texture_FreeAll();
  }

  void Frame(float frame) {
    for (int32_t i = 0; i < kSkeletons; ++i) {
      CSkeletonInstance* state = instances[size_t(i)].get();
      state->Pose(frame, float(12 * (i % 10)), float(60 * (i / 10)), 1.0f, 1.0f, 0.0f, nullptr,
                  nullptr);
      Skeleton_Draw(&sprite, state->skeleton, 0xFFFFFF, 1.0f);
    }
    GR_D3D_ReturnVerts(g_VertexBatch.count);
  }
};

// Frames per second over 60, inverted: the share of a 60 fps frame that one
// frame of skeletons takes.
void Report(benchmark::State& state) {
  state.counters["budget_share"] =
      benchmark::Counter(double(state.iterations()) / kFramesPerSecond,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The baseline: the pose is up to date and no owner is given, so only the
// slots are drawn.
void BM_FrameSkippedPose(benchmark::State& state) {
  Scene scene;
  if (!scene.Start()) {
    state.SkipWithError("no OpenGL device through EGL");
    return;
  }
  scene.Frame(0.0f);
  for (auto _ : state) scene.Frame(0.0f);
  Report(state);
}
BENCHMARK(BM_FrameSkippedPose)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Every frame a new frame number: animation update and apply, world
// transforms and bounds for each skeleton, then the draw.
void BM_FrameFullRepose(benchmark::State& state) {
  Scene scene;
  if (!scene.Start()) {
    state.SkipWithError("no OpenGL device through EGL");
    return;
  }
  float frame = 0.0f;
  for (auto _ : state) {
    frame += 1.0f;
    scene.Frame(frame);
    // The fake keeps every delta: keep its record from growing.
    scene.runtime.updates.clear();
  }
  Report(state);
}
BENCHMARK(BM_FrameFullRepose)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
