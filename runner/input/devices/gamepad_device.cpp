// The pad records, the pad table and the per-step update.
#include "runner/input/devices/gamepad_device.h"

#include <strings.h>

#include <cmath>
#include <cstring>

#include "platform/pads/pad_system.h"
#include "runner/base/console.h"
#include "runner/base/hook_tables.h"
#include "runner/base/memory_manager.h"
#include "runner/data/game_header.h"
#include "runner/ds/ds_entry.h"
#include "runner/input/devices/gamepad_dinput.h"
#include "runner/input/devices/gamepad_mapping.h"
#include "runner/input/devices/gamepad_xinput.h"
#include "runner/input/window/window_control.h"
#include "runner/io/async_event.h"
#include "runner/world/instances/joystick_events.h"

// The number of slots in g_Gamepads. Only Gamepad_SetCount changes it, and every loop over the
// table here is bounded by it.
int32_t g_GamepadCount = 0;
// Gamepad_Update reads the standard pads only while this answers true. DInput_Poll passes its
// answer to the layer as the foreground flag.
bool (*g_GamepadWindowActive)() = Window_HasFocus;
const Hook kGamepadWindowActiveHook("g_GamepadWindowActive", g_GamepadWindowActive, Window_HasFocus,
                                    "the window's own focus, which the devices reach directly; "
                                    "tests give the pads a window in or out of focus");
// Holds g_GamepadCount pad pointers. Slots below GAMEPAD_STANDARD_SLOTS get pads made by
// Gamepad_CreateTable, and the raw slots get the records that DInput_AssignPads hands over.
// Gamepad_Shutdown deletes every entry.
GamepadDevice** g_Gamepads = nullptr;

namespace {

// The async event kind under which every connection map from PostEvent is posted.
constexpr int32_t kSystemEvent = 75;
// The tag the pads' allocations are reported under.
constexpr const char* kTag = "Files/IO/Gamepad_Class";
// Bit 2 of g_GameHeader.feature_mask. While it is clear, Gamepad_Update never polls the standard
// pads.
constexpr uint64_t kPollsStandardPads = uint64_t(1) << 2;

// Null until Gamepad_SetSystem is called. Gamepad_System then falls back to the SDL back end.
PadSystem* g_system = nullptr;

template <typename T>
T* NewArray(int32_t n) {
  // A count of zero or less gives null rather than an empty block. That is why UpdateValues and
  // ClearValues test each count before they copy or clear.
  return n > 0 ? static_cast<T*>(MemoryManager::Alloc(size_t(n) * sizeof(T), kTag, __LINE__, true))
               : nullptr;
}

// Grown entries start at 0.
template <typename T>
void ResizeArray(T*& array, int32_t old_n, int32_t n) {
  T* grown = NewArray<T>(n);
  if (array != nullptr && grown != nullptr) {
    // Only the shorter length is kept. Shrinking 4 entries to 2 copies 2 floats, and growing 2 to
    // 4 copies 2.
    std::memcpy(grown, array, size_t(old_n < n ? old_n : n) * sizeof(T));
  }
  // The old block is released even when the new size is 0, so a count of 0 always pairs with a
  // null array.
  MM_Free(array);
  array = grown;
}

void PostEvent(const char* type, int32_t slot) {
  // The map carries the event type text and the slot number. A pad outside the table reports slot
  // -1.
  const int32_t map = DsMap_CreateWithPairs(2, "event_type", 0.0, type, "pad_index",
                                            double(slot), nullptr);
  Async_CreateEventWithMap(map, kSystemEvent);
}

}  // namespace

// Negative counts become 0. Hats start at zero and only the three-argument Resize adds them.
// ClearValues then zeros every array that was allocated.
GamepadDevice::GamepadDevice(int32_t buttons, int32_t axes)
    : button_count_(buttons > 0 ? buttons : 0), axis_count_(axes > 0 ? axes : 0) {
  previous_buttons_ = NewArray<float>(button_count_);
  buttons_ = NewArray<float>(button_count_);
  axes_ = NewArray<float>(axis_count_);
  previous_axes_ = NewArray<float>(axis_count_);
  ClearValues();
}

// FreeOwnedMapping releases the mapping only when the pad owns it. Database mappings stay in the
// list.
GamepadDevice::~GamepadDevice() {
  MM_Free(previous_buttons_);
  MM_Free(buttons_);
  MM_Free(axes_);
  MM_Free(previous_axes_);
  MM_Free(hats_);
  MM_Free(previous_hats_);
  MM_Free(guid_);
  for (int32_t i = 0; i < option_count_; ++i) {
    MM_Free(options_[i].name);
    RValue_Free(&options_[i].value);
  }
  MM_Free(options_);
  FreeOwnedMapping();
}

void GamepadDevice::SetConnected(bool connected) {
  const bool was = connected_;
  connected_ = connected;
  // An event goes out only on a change, so the DInput poll can call this with true on every step
  // without repeating "gamepad discovered".
  if (was != connected) {
    PostEvent(connected ? "gamepad discovered" : "gamepad lost", Gamepad_SlotOf(this));
  }
  // Clearing both current and previous readings means no press or release edge is left over from
  // before the loss.
  if (!connected) ClearValues();
}

void GamepadDevice::SetDescription(const char* text) {
  // An equal text is skipped. Longer texts are cut to GAMEPAD_DESCRIPTION_SIZE - 1 characters, and
  // the last byte is always set to 0.
  if (text == nullptr || std::strncmp(text, description_, GAMEPAD_DESCRIPTION_SIZE) == 0) return;
  std::strncpy(description_, text, GAMEPAD_DESCRIPTION_SIZE - 1);
  description_[GAMEPAD_DESCRIPTION_SIZE - 1] = 0;
}

void GamepadDevice::UpdateValues(const float* buttons, const float* axes) {
  if (button_count_ > 0) {
    // The previous readings are taken before the new ones are written, so ButtonPressed and
    // ButtonReleased compare the last two calls. With a null source, previous becomes equal to
    // current and no edge shows.
    std::memcpy(previous_buttons_, buttons_, size_t(button_count_) * sizeof(float));
  }
  if (axis_count_ > 0) std::memcpy(previous_axes_, axes_, size_t(axis_count_) * sizeof(float));
  if (buttons != nullptr && button_count_ > 0) {
    std::memcpy(buttons_, buttons, size_t(button_count_) * sizeof(float));
  }
  if (axes != nullptr && axis_count_ > 0) {
    std::memcpy(axes_, axes, size_t(axis_count_) * sizeof(float));
  }
}

void GamepadDevice::UpdateValues(const float* buttons, const float* axes, const int32_t* hats) {
  UpdateValues(buttons, axes);
  if (hat_count_ <= 0) return;
  // The hat history moves forward in the same way as the buttons and axes, but only when the pad
  // has hats.
  std::memcpy(previous_hats_, hats_, size_t(hat_count_) * sizeof(int32_t));
  if (hats != nullptr) std::memcpy(hats_, hats, size_t(hat_count_) * sizeof(int32_t));
}

void GamepadDevice::Resize(int32_t buttons, int32_t axes) {
  if (buttons < 0) buttons = 0;
  if (axes < 0) axes = 0;
  // Only arrays whose count changed are reallocated. DInput_Poll calls this on every step, so an
  // unchanged layout costs nothing and keeps its readings.
  if (buttons != button_count_) {
    ResizeArray(buttons_, button_count_, buttons);
    ResizeArray(previous_buttons_, button_count_, buttons);
    button_count_ = buttons;
  }
  if (axes != axis_count_) {
    ResizeArray(axes_, axis_count_, axes);
    ResizeArray(previous_axes_, axis_count_, axes);
    axis_count_ = axes;
  }
}

void GamepadDevice::Resize(int32_t buttons, int32_t axes, int32_t hats) {
  Resize(buttons, axes);
  if (hats < 0) hats = 0;
  if (hats != hat_count_) {
    ResizeArray(hats_, hat_count_, hats);
    ResizeArray(previous_hats_, hat_count_, hats);
    hat_count_ = hats;
  }
}

// Zeros the current and previous readings and sets every option back to undefined with its changed
// flag cleared. Counts and allocations are left as they are.
void GamepadDevice::ClearValues() {
  const size_t b = size_t(button_count_) * sizeof(float);
  const size_t a = size_t(axis_count_) * sizeof(float);
  const size_t h = size_t(hat_count_) * sizeof(int32_t);
  if (b > 0) {
    std::memset(buttons_, 0, b);
    std::memset(previous_buttons_, 0, b);
  }
  if (a > 0) {
    std::memset(axes_, 0, a);
    std::memset(previous_axes_, 0, a);
  }
  if (h > 0) {
    std::memset(hats_, 0, h);
    std::memset(previous_hats_, 0, h);
  }
  for (int32_t i = 0; i < option_count_; ++i) {
    RValue_Free(&options_[i].value);
    RValue_SetUndefined(&options_[i].value);
    options_[i].changed = 0;
  }
}

float GamepadDevice::AxisAsButton(int32_t code, const float* axes) const {
  const bool negative = (code & GAMEPAD_CODE_NEGATIVE_HALF) != 0;
  // The flag bits are removed to get the axis number. Unlike GetAxisValue, the deadzone here only
  // cuts values off and does not rescale them.
  const int32_t n =
      code & ~(GAMEPAD_CODE_OTHER_KIND | GAMEPAD_CODE_IGNORED | GAMEPAD_CODE_NEGATIVE_HALF);
  if (n >= axis_count_) return 0.0f;
  const float v = axes[n];
  // With deadzone 0.2, an axis at -0.5 read as the negative half gives 0.5, and read as the
  // positive half gives 0.
  if (negative) return v < -axis_deadzone ? std::fabs(v) : 0.0f;
  return v > axis_deadzone ? v : 0.0f;
}

bool GamepadDevice::ButtonDown(int32_t code) const {
  if (code < 0) return false;
  const float t = button_threshold;
  // A code with the other-kind bit tests an axis half against the button threshold, so a trigger
  // axis can act as a button.
  if ((code & GAMEPAD_CODE_OTHER_KIND) != 0) return AxisAsButton(code, axes_) >= t;
  return code < button_count_ && buttons_[code] >= t;
}

bool GamepadDevice::ButtonPressed(int32_t code) const {
  if (code < 0) return false;
  const float t = button_threshold;
  if ((code & GAMEPAD_CODE_OTHER_KIND) != 0) {
    // A press is the first reading at or above the threshold. With threshold 0.5, previous 0.3 and
    // current 0.7, this gives true. Previous 0.6 and current 0.7 gives false.
    return AxisAsButton(code, axes_) >= t && AxisAsButton(code, previous_axes_) < t;
  }
  return code < button_count_ && buttons_[code] >= t && previous_buttons_[code] < t;
}

bool GamepadDevice::ButtonReleased(int32_t code) const {
  if (code < 0) return false;
  const float t = button_threshold;
  if ((code & GAMEPAD_CODE_OTHER_KIND) != 0) {
    return AxisAsButton(code, axes_) < t && AxisAsButton(code, previous_axes_) >= t;
  }
  return code < button_count_ && buttons_[code] < t && previous_buttons_[code] >= t;
}

float GamepadDevice::GetButtonValue(int32_t code) const {
  if (code < 0) return 0.0f;
  if ((code & GAMEPAD_CODE_OTHER_KIND) != 0) return AxisAsButton(code, axes_);
  return code < button_count_ ? buttons_[code] : 0.0f;
}

float GamepadDevice::GetAxisValue(int32_t code) const {
  if (code < 0) return 0.0f;
  if ((code & GAMEPAD_CODE_OTHER_KIND) != 0) {
    // The other-kind bit reads button n as an axis value, without the deadzone.
    const int32_t n = code & ~GAMEPAD_CODE_OTHER_KIND;
    return n < button_count_ ? buttons_[n] : 0.0f;
  }
  float s = 1.0f;
  if ((code & GAMEPAD_CODE_NEGATE) != 0) {
    s = -1.0f;
    code &= ~GAMEPAD_CODE_NEGATE;
  }
  if (code >= axis_count_) return 0.0f;
  const float v = axes_[code];
  const float d = axis_deadzone;
  // The deadzone rescales the rest of the range to 0..1. With d = 0.2 and v = 0.6 the result is
  // (0.6 - 0.2) / 0.8 = 0.5. With v = -0.1 the result is 0. A deadzone of 1 or more leaves only
  // -1, 0 or 1.
  if (d <= 0.0f) return v * s;
  const float sign = v >= 0.0f ? 1.0f : -1.0f;
  if (std::fabs(v) < d) return 0.0f * s;
  if (d >= 1.0f) return sign * s;
  return sign * (std::fabs(v) - d) / (1.0f - d) * s;
}

int32_t GamepadDevice::HatValue(int32_t n) const {
  return n >= 0 && n < hat_count_ ? hats_[n] : 0;
}

// A NaN becomes 0: the levels are turned into motor speeds.
void GamepadDevice::SetVibration(float left, float right) {
  // Values are clamped to 0..1, so 1.5 becomes 1 and -0.2 becomes 0. The negated comparison also
  // catches NaN, because every comparison with NaN is false.
  vibration_left_ = !(left > 0.0f) ? 0.0f : left > 1.0f ? 1.0f : left;
  vibration_right_ = !(right > 0.0f) ? 0.0f : right > 1.0f ? 1.0f : right;
}

void GamepadDevice::SetLightColour(uint32_t) {}

// A case-insensitive linear search. The first option with a matching name wins.
GamepadOption* GamepadDevice::FindOption(const char* name) {
  if (name == nullptr) return nullptr;
  for (int32_t i = 0; i < option_count_; ++i) {
    if (strcasecmp(options_[i].name, name) == 0) return &options_[i];
  }
  return nullptr;
}

// Only options the pad already lists can be set. An unknown name returns false and stores nothing.
bool GamepadDevice::SetOption(const char* name, const RValue& value) {
  GamepadOption* option = FindOption(name);
  if (option == nullptr) return false;
  RValue_Copy(&option->value, &value);
  option->changed = 1;
  return true;
}

int32_t Gamepad_SlotOf(const GamepadDevice* pad) {
  // A linear search of the table, giving -1 for a pad outside it, such as a record still in the
  // DInput pool.
  for (int32_t i = 0; i < g_GamepadCount; ++i) {
    if (g_Gamepads[i] == pad) return i;
  }
  return -1;
}

void Gamepad_SetCount(int32_t n) {
  DebugOutputConsole->Output("Attempting to set gamepadcount to %d\n", n);
  // A negative count, or the current one, changes nothing.
  if (n < 0 || n == g_GamepadCount) return;
  auto** grown = static_cast<GamepadDevice**>(
      MemoryManager::Alloc(size_t(n) * sizeof(GamepadDevice*) + 1, kTag, __LINE__, true));
  // Copies the first min(old, new) pointers. Shrinking does not delete the pads past n, so
  // Gamepad_Shutdown deletes every pad before it sets the count to 0.
  for (int32_t i = 0; i < n && i < g_GamepadCount; ++i) grown[i] = g_Gamepads[i];
  MM_Free(g_Gamepads);
  g_Gamepads = grown;
  g_GamepadCount = n;
}

void Gamepad_CreateTable(int32_t directInputSlots) {
  // The count has to be set before the slots are filled. DInput_AssignPads then places its records
  // from slot GAMEPAD_STANDARD_SLOTS onward, and the standard scan runs last.
  Gamepad_SetCount(directInputSlots + GAMEPAD_STANDARD_SLOTS);
  for (int32_t i = 0; i < GAMEPAD_STANDARD_SLOTS; ++i) {
    g_Gamepads[i] = new GamepadDevice(XINPUT_BUTTONS, XINPUT_AXES);
  }
  if (directInputSlots > 0) DInput_AssignPads(GAMEPAD_STANDARD_SLOTS, directInputSlots);
  XInput_ScanConnections();
}

void Gamepad_Update() {
  // Nothing is polled before Gamepad_CreateTable has built a table.
  if (g_GamepadCount == 0) return;
  Gamepad_System()->Update();
  if (!g_NoDirectInput) DInput_Poll();
  // The standard pads need three things at once: the back end loaded, the header's bit set, and
  // the window active.
  if (XInput_IsLoaded() && (g_GameHeader.feature_mask & kPollsStandardPads) != 0 &&
      g_GamepadWindowActive()) {
    XInput_Poll();
  }
}

void Gamepad_PostConnectionEvents() {
  for (int32_t i = 0; i < g_GamepadCount; ++i) {
    // Null slots are skipped, and pads are reported in slot order.
    if (g_Gamepads[i] != nullptr && g_Gamepads[i]->Connected()) {
      PostEvent("gamepad discovered", i);
    }
  }
}

void Gamepad_Shutdown() {
  // The DInput records sitting in the table are deleted here, which is why DInput_FreePads deletes
  // only the records that never entered it.
  for (int32_t i = 0; i < g_GamepadCount; ++i) {
    delete g_Gamepads[i];
    g_Gamepads[i] = nullptr;
  }
  Gamepad_SetCount(0);
  if (!g_NoDirectInput) DInput_Shutdown();
  DInput_FreePads();
  // Mappings are freed after the pads. Each pad's destructor reads its mapping's in_database flag.
  Gamepad_FreeMappings();
  Gamepad_System()->Shutdown();
  XInput_Reset();
}

PadSystem* Gamepad_System() { return g_system != nullptr ? g_system : Pads_Sdl(); }

void Gamepad_SetSystem(PadSystem* system) { g_system = system; }
