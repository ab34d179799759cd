// The cost of a profiled section: a call site with the profiler off (one
// flag test), the same with a push and a pop into a live frame, and an
// empty call of the same shape as the baseline; then recording the frame
// step's eight stage markers in one frame, and the debug overlay's eight
// timing bars of a frame beside them.
#include <benchmark/benchmark.h>

#include "runner/base/profiler.h"
#include "runner/render/debug_overlay_bars.h"

namespace {

__attribute__((noinline)) void EmptyCall(uint32_t kind, uint32_t id) {
  benchmark::DoNotOptimize(kind);
  benchmark::DoNotOptimize(id);
}

void BM_EmptyCallPair(benchmark::State& state) {
  for (auto _ : state) {
    EmptyCall(PROFILER_KIND_BUILTIN, 3);
    EmptyCall(PROFILER_KIND_BUILTIN, 3);
  }
}
BENCHMARK(BM_EmptyCallPair);

void BM_SectionProfilerOff(benchmark::State& state) {
  Profiler_Setup(nullptr, 0, false, 0, 0);
  for (auto _ : state) {
    ProfilerScope section(PROFILER_KIND_BUILTIN, 3);
    benchmark::ClobberMemory();
  }
  Profiler_Free();
}
BENCHMARK(BM_SectionProfilerOff);

void BM_SectionProfilerOn(benchmark::State& state) {
  Profiler_Setup(nullptr, 0, false, 0, 0);
  Profiler_SetEnabled(true);
  Profiler_FrameStart();
  for (auto _ : state) {
    ProfilerScope section(PROFILER_KIND_BUILTIN, 3);
    benchmark::ClobberMemory();
  }
  Profiler_FrameEnd();
  Profiler_Free();
}
BENCHMARK(BM_SectionProfilerOn);

// The stages a frame step opens, one frame per iteration.
void BM_FrameOfEightStages(benchmark::State& state) {
  constexpr ProfilerStage kStages[] = {
      PROFILER_UPDATE_ACTIVE_LISTS, PROFILER_HANDLE_STEP, PROFILER_HANDLE_ALARM,
      PROFILER_HANDLE_MOUSE,        PROFILER_HANDLE_INSTANCE_MOVEMENT, PROFILER_HANDLE_OTHER,
      PROFILER_HANDLE_COLLISION,    PROFILER_DRAW_ROOM};
  Profiler_Setup(nullptr, 0, true, 0, 0);
  Profiler_SetEnabled(true);
  for (auto _ : state) {
    Profiler_FrameStart();
    Profiler_StepStart();
    for (ProfilerStage stage : kStages) {
      Profiler_Push(PROFILER_KIND_STAGE, stage);
      Profiler_Pop();
    }
    Profiler_StepEnd();
    Profiler_FrameEnd();
    // The debugger takes the captured frames away; here they are dropped.
    g_Profiler.captureCount = 0;
  }
  Profiler_Free();
}
BENCHMARK(BM_FrameOfEightStages);

// The bars of one frame as the main loop and the frame step record them:
// "Total" from the reset, the pacing wait, the collector twice, input,
// update, draw and scroll; then the tick's close.
void BM_OverlayFrameOfEightBars(benchmark::State& state) {
  constexpr struct {
    uint32_t colour;
    const char* name;
  } kBars[] = {{DEBUG_BAR_TIMING_WAIT, "TimingWait"}, {DEBUG_BAR_GARBAGE_COLLECTOR, "Garbage Collector"},
               {DEBUG_BAR_IO, "IO&Vael"},            {DEBUG_BAR_UPDATE, "Update"},
               {DEBUG_BAR_DRAW, "Draw"},             {DEBUG_BAR_SCROLL, "Scroll"},
               {DEBUG_BAR_GARBAGE_COLLECTOR, "Garbage Collector"}};
  for (auto _ : state) {
    DebugOverlay_ResetTimings();
    for (const auto& bar : kBars) {
      DebugOverlay_BeginTiming(bar.colour, bar.name);
      DebugOverlay_EndTiming();
    }
    benchmark::DoNotOptimize(DebugOverlay_CloseTimings());
  }
  DebugOverlayTimings_Reset();
}
BENCHMARK(BM_OverlayFrameOfEightBars);

}  // namespace
