// The legacy joystick stage over the platform's legacy joysticks.
#include "runner/world/instances/joystick_events.h"

#include "platform/joystick/legacy_joystick.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/event_list_walk.h"
#include "runner/world/instances/frame_state.h"
#include "runner/world/instances/object_lists.h"

namespace {

constexpr int32_t kEventMouse = 6;
constexpr uint32_t kPollDue = 0x10000;
constexpr uint32_t kLow = 20000;
constexpr uint32_t kHigh = 44000;
constexpr int32_t kButtons = 8;

// The first and last event numbers of the joystick events.
constexpr int32_t kJoystickEventRanges[][2] = {{16, 19}, {21, 28}, {31, 34}, {36, 43}};

bool g_uses_computed = false;
bool g_uses = false;

bool AnyClassHandlesJoystickEvents() {
  for (const auto& range : kJoystickEventRanges) {
    for (int32_t n = range[0]; n <= range[1]; ++n) {
      if (g_EventObjectLists[kEventMouse][n].count > 0) return true;
    }
  }
  return false;
}

void Perform(CInstance* instance, void* data) {
  Event_Perform(instance, instance, kEventMouse, *static_cast<const int32_t*>(data));
}

// The mouse event on every instance that handles it, passing over those
// made during it.
void PerformAll(int32_t number) {
  EventList_Walk(kEventMouse, number, CreationStamp_Take(), true, Perform, &number);
}

// Left, right, up, down from first_direction on; button k as
// first_button + k.
void RaiseEvents(int32_t joystick, int32_t first_direction, int32_t first_button) {
  LegacyJoystickState state;
  if (!LegacyJoystick_Read(joystick, &state)) return;
  if (state.x < kLow) PerformAll(first_direction);
  if (state.x > kHigh) PerformAll(first_direction + 1);
  if (state.y < kLow) PerformAll(first_direction + 2);
  if (state.y > kHigh) PerformAll(first_direction + 3);
  for (int32_t k = 1; k <= kButtons; ++k) {
    if ((state.buttons & (uint32_t(1) << (k - 1))) != 0) PerformAll(first_button + k);
  }
}

}  // namespace

bool g_NoDirectInput = false;
uint32_t g_JoystickPresence = kPollDue;

void Joystick_Poll() {
  if (!g_uses) return;
  for (int32_t j = 0; j < 2; ++j) {
    const uint32_t bit = uint32_t(1) << j;
    g_JoystickPresence =
        LegacyJoystick_Present(j) ? g_JoystickPresence | bit : g_JoystickPresence & ~bit;
  }
}

// Whether the game handles joystick events is worked out once, when the
// stage first runs. "-nodirectinput" leaves the joysticks alone.
void Run_JoystickEvents() {
  if (g_NoDirectInput) return;
  if (!g_uses_computed) {
    g_uses_computed = true;
    g_uses = AnyClassHandlesJoystickEvents();
  }
  if (!g_uses) return;
  if ((g_JoystickPresence & kPollDue) != 0) {
    g_JoystickPresence &= ~kPollDue;
    Joystick_Poll();
  }
  if (g_JoystickPresence == 0) return;
  if ((g_JoystickPresence & 1) != 0) RaiseEvents(0, 16, 20);
  if ((g_JoystickPresence & 2) != 0) RaiseEvents(1, 31, 35);
}

void JoystickEvents_Reset() {
  g_JoystickPresence = kPollDue;
  g_uses_computed = false;
  g_uses = false;
}
