// The game controllers as the runner's two pad back ends use them: four
// standard controllers read like the runner's fixed 16-button layout (users
// 0 to 3) and the other joysticks read raw, object by object, into one
// joystick-state record. Back ends: SDL2 (sdl/) and a fake that tests
// drive (fake/), which has no device until a test adds one.
#pragma once

#include <cstdint>

// Answers of the calls below: 0 is success.
constexpr int32_t PAD_OK = 0;
constexpr int32_t PAD_ERR_NOT_CONNECTED = 0x048F;          // the user has no controller
constexpr uint32_t PAD_ERR_INPUT_LOST = 0x8007001E;        // not acquired; acquire again
constexpr uint32_t PAD_ERR_ACCESS_DENIED = 0x80070005;     // the window is not in front
constexpr uint32_t PAD_ERR_UNPLUGGED = 0x80040209;         // the device is gone

// Button bits of a standard reading.
constexpr uint16_t PAD_BUTTON_DPAD_UP = 0x0001;
constexpr uint16_t PAD_BUTTON_DPAD_DOWN = 0x0002;
constexpr uint16_t PAD_BUTTON_DPAD_LEFT = 0x0004;
constexpr uint16_t PAD_BUTTON_DPAD_RIGHT = 0x0008;
constexpr uint16_t PAD_BUTTON_START = 0x0010;
constexpr uint16_t PAD_BUTTON_BACK = 0x0020;
constexpr uint16_t PAD_BUTTON_LEFT_STICK = 0x0040;
constexpr uint16_t PAD_BUTTON_RIGHT_STICK = 0x0080;
constexpr uint16_t PAD_BUTTON_LEFT_SHOULDER = 0x0100;
constexpr uint16_t PAD_BUTTON_RIGHT_SHOULDER = 0x0200;
constexpr uint16_t PAD_BUTTON_A = 0x1000;
constexpr uint16_t PAD_BUTTON_B = 0x2000;
constexpr uint16_t PAD_BUTTON_X = 0x4000;
constexpr uint16_t PAD_BUTTON_Y = 0x8000;

// One reading of a standard controller: triggers 0 .. 255, sticks
// -32768 .. 32767 with up positive.
struct PadStandardState {
  uint16_t buttons;
  uint8_t left_trigger;
  uint8_t right_trigger;
  int16_t left_x;
  int16_t left_y;
  int16_t right_x;
  int16_t right_y;
};

// Controller subtypes of the standard side.
constexpr int32_t PAD_SUBTYPE_UNKNOWN = 0;
constexpr int32_t PAD_SUBTYPE_GAMEPAD = 1;
constexpr int32_t PAD_SUBTYPE_DRUM_KIT = 8;
constexpr int32_t PAD_SUBTYPE_ARCADE_PAD = 19;

// The raw side's joystick state: axes X, Y, Z, X rotation, Y rotation, Z
// rotation and two sliders, -1000 .. 1000; hats as direction masks (1 up,
// 2 right, 4 down, 8 left, 0 centred); buttons non-zero while down. Byte
// offsets of the fields are what the objects' offsets name.
struct PadJoyState {
  int32_t axes[6];
  int32_t sliders[2];
  uint32_t hats[4];
  uint8_t buttons[128];
};
constexpr uint32_t PAD_STATE_HATS_OFFSET = 32;
constexpr uint32_t PAD_STATE_BUTTONS_OFFSET = 48;

// One object of a raw device, in the device's own order.
constexpr int32_t PAD_OBJECT_BUTTON = 0;
constexpr int32_t PAD_OBJECT_AXIS = 1;
constexpr int32_t PAD_OBJECT_HAT = 2;
// Axis types: 0 .. 5 X to Z rotation, 6 a slider, 7 any other kind.
constexpr int32_t PAD_AXIS_SLIDER = 6;
constexpr int32_t PAD_AXIS_OTHER = 7;
struct PadObject {
  int32_t kind;
  int32_t axis_type;
};

// A raw device as the enumeration lists it. `instance` tells two devices
// apart for as long as they stay attached; `guid` names the model (the
// mapping database's key); `dinput_guid` is the vendor and product in the
// product-GUID form; `standard` is set for a device the standard side reads.
struct PadDeviceInfo {
  uint8_t instance[16];
  uint8_t guid[16];
  uint8_t dinput_guid[16];
  bool standard;
  char name[128];
};

class PadDevice;

class PadSystem {
 public:
  virtual ~PadSystem() = default;

  // Standard side. False when it cannot start; it is then never used.
  virtual bool StandardStart() = 0;
  // Takes the controllers' new readings.
  virtual void Update() = 0;
  // Forgets the users whose controller went and gives newly attached
  // standard controllers the lowest free user; a controller attached since
  // is not read until then.
  virtual void Rescan() = 0;
  virtual int32_t GetState(int32_t user, PadStandardState* state) = 0;
  // Motor speeds 0 .. 65535; they run until the next call (and a little
  // longer than one frame at most).
  virtual int32_t SetState(int32_t user, uint16_t left, uint16_t right) = 0;
  virtual int32_t GetSubtype(int32_t user, int32_t* subtype) = 0;

  // Raw side. False when it cannot start.
  virtual bool RawStart() = 0;
  // Lists up to `capacity` attached devices; the number listed, or -1.
  virtual int32_t Enumerate(PadDeviceInfo* out, int32_t capacity) = 0;
  // The device of that instance, or null when it is not attached.
  virtual PadDevice* Open(const uint8_t instance[16]) = 0;
  // Up to `capacity` objects of the device; the number written.
  virtual int32_t Objects(PadDevice* device, PadObject* out, int32_t capacity) = 0;
  // PAD_OK, PAD_ERR_INPUT_LOST while not acquired, PAD_ERR_UNPLUGGED;
  // while `foreground` is false PAD_ERR_ACCESS_DENIED.
  virtual uint32_t Poll(PadDevice* device, bool foreground) = 0;
  // Never answers PAD_ERR_INPUT_LOST.
  virtual uint32_t Acquire(PadDevice* device, bool foreground) = 0;
  // The state at the last successful poll.
  virtual void GetJoyState(PadDevice* device, PadJoyState* state) = 0;
  virtual void Close(PadDevice* device) = 0;
  // Leaves both sides; everything opened is closed.
  virtual void Shutdown() = 0;
};

// Process-wide singletons; never freed.
PadSystem* Pads_Sdl();
