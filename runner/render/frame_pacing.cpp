// Frame pacing: sleep until shortly before the frame's deadline, then wait
// for the vertical blank. Waits that fail, return at once or overrun the
// refresh period are unreliable; ten of them among the last 59 switch to
// sleep-based timing until the next display reset or monitor change. A
// carry evens early and late frames out, never by more than one period.
#include "runner/base/console.h"
#include "runner/render/display.h"
#include "runner/render/frame.h"

namespace {

constexpr int32_t kUnreliableLimit = 10;

void ResetStatistics(DisplayTiming& timing) {
  timing.write_index = timing.oldest_index = timing.late_count = 0;
}

void RecordWait(DisplayTiming& timing, int64_t duration, bool unreliable) {
  const int32_t next = (timing.write_index + 1) % VBLANK_RING;
  // The ring keeps one slot free: the oldest wait leaves as one arrives.
  if (next == timing.oldest_index) {
    if (timing.unreliable[timing.oldest_index]) --timing.late_count;
    timing.oldest_index = (timing.oldest_index + 1) % VBLANK_RING;
  }
  timing.waits[timing.write_index] = duration;
  timing.unreliable[timing.write_index] = unreliable;
  if (unreliable) ++timing.late_count;
  timing.write_index = next;
  if (timing.late_count >= kUnreliableLimit) {
    DebugOutputConsole->Output(
        "Vsync wait times out of bounds - reverting to sleep based timing\n");
    timing.sleep_fallback = true;
    ResetStatistics(timing);
  }
}

void WaitForVerticalBlank(DisplayTiming& timing, float period) {
  const D3DDisplay& display = g_D3DDisplay;
  int32_t output = -1;
  if (display.device == nullptr ||
      Gpu_Failed(display.device->GetContainingOutput(display.swap_chain, &output))) {
    DebugOutputConsole->Output(
        "Vsync timing not supported in this output configuration - reverting to sleep-based "
        "timing\n");
    timing.sleep_fallback = true;
    ResetStatistics(timing);
    return;
  }
  const int64_t start = g_FrameClock.now();
  const int32_t result = display.device->WaitForVBlank(output);
  const int64_t duration = g_FrameClock.now() - start;
  const bool unreliable = Gpu_Failed(result) || float(duration) > 1.1f * period ||
                          float(duration) < period / 20.0f;
  RecordWait(timing, duration, unreliable);
}

}  // namespace

bool GR_D3D_WaitFrame() {
  DisplayTiming& timing = g_DisplayTiming;
  const int64_t previous = timing.frame_end;
  const int64_t now = g_FrameClock.now();
  if (timing.frame_end == -1) timing.frame_end = now;
  const int32_t speed = timing.game_speed > 0 ? timing.game_speed : 1;
  const float rate = timing.refresh_rate > 0.0f ? timing.refresh_rate : 60.0f;
  const int64_t budget = int64_t(1e6f / float(speed));
  const float period = 1e6f / rate;
  bool late;
  if (timing.reset_countdown == 1) {
    late = false;
  } else if (timing.vsync_interval < 1) {
    late = true;
  } else {
    const int64_t elapsed = now - timing.frame_end;
    if (elapsed - timing.carry >= budget) {
      late = true;
    } else {
      float sleep = float(budget) - 0.9f * period - float(elapsed) + float(timing.carry);
      sleep = sleep < 0.0f ? 0.0f : (sleep > 1e6f ? 1e6f : sleep);
      g_FrameClock.sleep(int64_t(sleep));
      WaitForVerticalBlank(timing, period);
      late = false;
    }
  }
  timing.previous_frame_end = previous;
  timing.frame_end = g_FrameClock.now();
  if (previous != -1) {
    const int64_t limit = int64_t(period);
    int64_t carry = timing.carry + previous - timing.frame_end + budget;
    carry = carry < -limit ? -limit : (carry > limit ? limit : carry);
    timing.carry = carry;
  }
  return late;
}
