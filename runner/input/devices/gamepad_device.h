// The pad table: one GamepadDevice per slot that scripts address. Slots 0
// to 3 are the standard controllers, the slots after them the raw ones.
// A pad keeps its current and previous readings, turns them into button
// states (threshold) and axis readings (deadzone), and posts the system
// event of a connection change.
#pragma once

#include <cstdint>

#include "runner/core/foundation/rvalue.h"

struct GamepadMapping;
class PadSystem;

// Element codes: the low bits number a button, axis or hat.
constexpr int32_t GAMEPAD_CODE_NEGATE = 0x8000;       // axis read: negated
constexpr int32_t GAMEPAD_CODE_OTHER_KIND = 0x1000;   // the other kind read
constexpr int32_t GAMEPAD_CODE_NEGATIVE_HALF = 0x2000;
constexpr int32_t GAMEPAD_CODE_IGNORED = 0x4000;

constexpr int32_t GAMEPAD_STANDARD_SLOTS = 4;
constexpr int32_t GAMEPAD_RAW_SLOTS = 8;
constexpr int32_t GAMEPAD_DESCRIPTION_SIZE = 512;

struct GamepadOption {
  char* name;
  RValue value;
  uint8_t changed;
};

class GamepadDevice {
 public:
  GamepadDevice(int32_t buttons, int32_t axes);
  ~GamepadDevice();
  GamepadDevice(const GamepadDevice&) = delete;
  GamepadDevice& operator=(const GamepadDevice&) = delete;

  void SetConnected(bool connected);
  bool Connected() const { return connected_; }
  // Null changes nothing.
  void SetDescription(const char* text);
  const char* Description() const { return description_; }
  // Null sources leave the current values.
  void UpdateValues(const float* buttons, const float* axes);
  void UpdateValues(const float* buttons, const float* axes, const int32_t* hats);
  void Resize(int32_t buttons, int32_t axes);
  void Resize(int32_t buttons, int32_t axes, int32_t hats);
  void ClearValues();
  // 0 while disconnected.
  int32_t ButtonCount() const { return connected_ ? button_count_ : 0; }
  int32_t AxisCount() const { return connected_ ? axis_count_ : 0; }
  int32_t HatCount() const { return connected_ ? hat_count_ : 0; }
  bool ButtonDown(int32_t code) const;
  bool ButtonPressed(int32_t code) const;
  bool ButtonReleased(int32_t code) const;
  float GetButtonValue(int32_t code) const;
  float GetAxisValue(int32_t code) const;
  int32_t HatValue(int32_t n) const;
  void SetVibration(float left, float right);
  float VibrationLeft() const { return vibration_left_; }
  float VibrationRight() const { return vibration_right_; }
  // Pads have no light here.
  void SetLightColour(uint32_t colour);
  GamepadOption* FindOption(const char* name);
  bool SetOption(const char* name, const RValue& value);

  float button_threshold = 0.5f;
  float axis_deadzone = 0.0f;

  // Mappings (gamepad_mapping.cpp). A test mapping belongs to the pad.
  void AssignGUID(const uint8_t guid[16]);
  void SetTestMapping(const char* text);
  void RemoveMapping();
  // A new block the caller frees, or null without a mapping.
  char* GetMappingText() const;
  const GamepadMapping* Mapping() const { return mapping_; }
  const char* GUIDText() const { return guid_; }

 private:
  // The axis n of code (bits 0x1000 and 0x4000 set) as a button value.
  float AxisAsButton(int32_t code, const float* axes) const;
  void FreeOwnedMapping();

  bool connected_ = false;
  int32_t button_count_ = 0;
  int32_t axis_count_ = 0;
  int32_t hat_count_ = 0;
  float* previous_buttons_ = nullptr;
  float* buttons_ = nullptr;
  float* axes_ = nullptr;
  float* previous_axes_ = nullptr;
  int32_t* hats_ = nullptr;
  int32_t* previous_hats_ = nullptr;
  GamepadMapping* mapping_ = nullptr;
  char* guid_ = nullptr;
  float vibration_left_ = 0.0f;
  float vibration_right_ = 0.0f;
  char description_[GAMEPAD_DESCRIPTION_SIZE] = {};
  GamepadOption* options_ = nullptr;
  int32_t option_count_ = 0;
};

// The table. Callers check 0 <= slot < count.
extern int32_t g_GamepadCount;
extern GamepadDevice** g_Gamepads;

void Gamepad_SetCount(int32_t n);
// At window creation: directInputSlots raw slots after the four standard
// ones, filled by the raw back end, then the standard scan.
void Gamepad_CreateTable(int32_t directInputSlots);
// Once per frame step: the raw devices, then the standard ones while the
// window is in front.
void Gamepad_Update();
// After a restart: "gamepad discovered" for every connected pad in slot
// order.
void Gamepad_PostConnectionEvents();
void Gamepad_Shutdown();
// The slot of the pad, or -1.
int32_t Gamepad_SlotOf(const GamepadDevice* pad);

// Whether the game window is the active one: the standard pads are read
// and the raw ones answer only then. Tests replace it.
extern bool (*g_GamepadWindowActive)();

// The pad hardware; the SDL back end unless a test gives another.
PadSystem* Gamepad_System();
void Gamepad_SetSystem(PadSystem* system);
