// The gesture pass per step: with no finger down (the usual frame) and with
// ten fingers dragging under twenty recognisers (ten drags, ten pinches),
// beside a whole frame step of an empty game; and the input step with and
// without recording (one 5,086-byte record written and flushed per step).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/support/bench_game.h"
#include "bench/support/bench_temp.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/input/devices/gesture_events.h"
#include "runner/input/devices/gesture_two_finger.h"
#include "runner/input/devices/gestures.h"
#include "runner/input/devices/input_install.h"
#include "runner/input/devices/input_record.h"
#include "runner/input/devices/input_state.h"
#include "runner/world/rooms/frame_step.h"

namespace {

int64_t g_now = 0;
int64_t FakeNow() { return g_now; }
void Dpi96(float* x, float* y) { *x = *y = 96; }

void Prepare() {
  static const bool done = [] {
    bench_game::PrepareRunner();
    Input_InstallServices();
    return true;
  }();
  (void)done;
  g_GameHeaderFlags.newer_runtime = true;
  g_GestureServices = {FakeNow, Dpi96};
  Gestures_Reset();
  IO_Reset();
}

// Finger d at (40 + 60 d + shift, 100): device 0 through the window's
// handlers, the others as touches.
void Fingers(bool down, int32_t shift) {
  IO_OnMouseMove(40 + shift, 100);
  if (down) IO_OnMouseButtonDown(1, 40 + shift, 100);
  IO_StartStep();
  for (int32_t d = 1; d < IO_MOUSE_DEVICES; ++d) IO_OnTouch(d, down, 40 + 60 * d + shift, 100);
}

void BM_EmptyFrameStep(benchmark::State& state) {
  Prepare();
  for (auto _ : state) {
    g_now += 16667;
    Run_Frame();
  }
}
BENCHMARK(BM_EmptyFrameStep);

void BM_GestureUpdateNoTouch(benchmark::State& state) {
  Prepare();
  for (auto _ : state) {
    g_now += 16667;
    Gesture_Update();
  }
}
BENCHMARK(BM_GestureUpdateNoTouch);

void BM_GestureUpdateTenFingers(benchmark::State& state) {
  Prepare();
  int32_t shift = 0;
  // Down, then held past the drag time: ten drags.
  for (int32_t step = 0; step < 12; ++step) {
    Fingers(true, 0);
    g_now += 16667;
    Gesture_Update();
  }
  for (int32_t d = 0; d < IO_MOUSE_DEVICES; ++d) {
    auto* pinch = new CGesturePinch;
    pinch->first_touch = d;
    pinch->second_touch = (d + 1) % IO_MOUSE_DEVICES;
    pinch->Start(g_now);
  }
  if (g_Gestures.count != 20) {
    state.SkipWithError("not twenty recognisers");
    return;
  }
  for (auto _ : state) {
    Fingers(true, ++shift % 7);
    g_now += 16667;
    Gesture_Update();
  }
  state.counters["recognisers"] = double(g_Gestures.count);
  Gestures_Reset();
  GestureEvents_Reset();
}
BENCHMARK(BM_GestureUpdateTenFingers);

void BM_InputStep(benchmark::State& state) {
  Prepare();
  for (auto _ : state) IO_StartStep();
}
BENCHMARK(BM_InputStep);

void BM_InputStepRecording(benchmark::State& state) {
  Prepare();
  const std::string file = BenchTempPath("gestures_bench_input.rec").string();
  IO_OpenInputFile(true, false, file.c_str());
  for (auto _ : state) IO_StartStep();
  IO_CloseInputFile();
  std::remove(file.c_str());
}
BENCHMARK(BM_InputStepRecording);

}  // namespace
