// The pads over SDL2. Devices SDL opens as game controllers, and the three
// models always read that way, are the standard controllers of users 0 to
// 3; every other joystick is a raw device. SDL's device events stand in for
// the device-change message; the runner re-enumerates on them.
#include <SDL2/SDL.h>

#include <cstring>

#include "platform/pads/pad_system.h"

class PadDevice {
 public:
  SDL_Joystick* joystick = nullptr;
  bool acquired = false;
  PadJoyState state = {};
};

namespace {

constexpr int32_t kUsers = 4;
// Motors run this long after each call; the runner sends every poll.
constexpr uint32_t kRumbleMs = 100;

// Vendor and product of the models always read as standard controllers.
constexpr uint16_t kStandardModels[][2] = {{0x045E, 0x028E}, {0x045E, 0x02A1}, {0x28DE, 0x11FF}};

bool IsStandardModel(uint16_t vendor, uint16_t product) {
  for (const auto& m : kStandardModels) {
    if (m[0] == vendor && m[1] == product) return true;
  }
  return false;
}

bool IsStandard(int index) {
  return SDL_IsGameController(index) == SDL_TRUE ||
         IsStandardModel(SDL_JoystickGetDeviceVendor(index), SDL_JoystickGetDeviceProduct(index));
}

void InstanceBytes(SDL_JoystickID id, uint8_t out[16]) {
  std::memset(out, 0, 16);
  std::memcpy(out, &id, sizeof id);
}

SDL_JoystickID InstanceOf(const uint8_t bytes[16]) {
  SDL_JoystickID id = -1;
  std::memcpy(&id, bytes, sizeof id);
  return id;
}

// -32768 .. 32767 to -1000 .. 1000.
int32_t Scaled(int16_t v) { return v < 0 ? int32_t(v) * 1000 / 32768 : int32_t(v) * 1000 / 32767; }

// SDL's joystick types to the standard side's subtypes; its drum kit and
// arcade pad are numbered differently.
int32_t Subtype(SDL_JoystickType type) {
  switch (type) {
    case SDL_JOYSTICK_TYPE_GAMECONTROLLER: return PAD_SUBTYPE_GAMEPAD;
    case SDL_JOYSTICK_TYPE_WHEEL:
    case SDL_JOYSTICK_TYPE_ARCADE_STICK:
    case SDL_JOYSTICK_TYPE_FLIGHT_STICK:
    case SDL_JOYSTICK_TYPE_DANCE_PAD:
    case SDL_JOYSTICK_TYPE_GUITAR: return int32_t(type);
    case SDL_JOYSTICK_TYPE_DRUM_KIT: return PAD_SUBTYPE_DRUM_KIT;
    case SDL_JOYSTICK_TYPE_ARCADE_PAD: return PAD_SUBTYPE_ARCADE_PAD;
    default: return PAD_SUBTYPE_UNKNOWN;
  }
}

constexpr struct {
  SDL_GameControllerButton button;
  uint16_t bit;
} kButtons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PAD_BUTTON_DPAD_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PAD_BUTTON_DPAD_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PAD_BUTTON_DPAD_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PAD_BUTTON_DPAD_RIGHT},
    {SDL_CONTROLLER_BUTTON_START, PAD_BUTTON_START},
    {SDL_CONTROLLER_BUTTON_BACK, PAD_BUTTON_BACK},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, PAD_BUTTON_LEFT_STICK},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PAD_BUTTON_RIGHT_STICK},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PAD_BUTTON_LEFT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PAD_BUTTON_RIGHT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_A, PAD_BUTTON_A},
    {SDL_CONTROLLER_BUTTON_B, PAD_BUTTON_B},
    {SDL_CONTROLLER_BUTTON_X, PAD_BUTTON_X},
    {SDL_CONTROLLER_BUTTON_Y, PAD_BUTTON_Y},
};

// 0 .. 32767 to 0 .. 255.
uint8_t Trigger(int16_t v) { return v <= 0 ? 0 : uint8_t(v / 128); }

// SDL's y grows downwards; -1 - y puts its extremes on the standard ones.
int16_t Upwards(int16_t y) { return int16_t(-1 - int32_t(y)); }

// The runner decides by its own window test when pads are read; SDL's
// rule would drop presses while no window of ours has the keyboard focus.
void AllowBackgroundReadings() { SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1"); }

class SdlPads final : public PadSystem {
 public:
  bool StandardStart() override {
    AllowBackgroundReadings();
    if (!standard_) standard_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    return standard_;
  }

  // With none of our devices open an update would only look for devices
  // coming and going; the window's message pump has SDL look as well before
  // it hands out the device events, so a device change still lands on the
  // same pump.
  void Update() override {
    if ((standard_ || raw_) && (open_raw_ > 0 || HasAnyUser())) SDL_GameControllerUpdate();
  }

  void Rescan() override {
    if (!standard_) return;
    SDL_GameControllerUpdate();
    for (SDL_GameController*& user : users_) {
      if (user != nullptr && SDL_GameControllerGetAttached(user) != SDL_TRUE) {
        SDL_GameControllerClose(user);
        user = nullptr;
      }
    }
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
      if (!IsStandard(i) || HasUser(SDL_JoystickGetDeviceInstanceID(i))) continue;
      SDL_GameController** free_user = FreeUser();
      if (free_user == nullptr) return;
      *free_user = SDL_GameControllerOpen(i);
    }
  }

  int32_t GetState(int32_t user, PadStandardState* state) override {
    SDL_GameController* c = User(user);
    if (c == nullptr) return PAD_ERR_NOT_CONNECTED;
    state->buttons = 0;
    for (const auto& b : kButtons) {
      if (SDL_GameControllerGetButton(c, b.button) != 0) state->buttons |= b.bit;
    }
    state->left_trigger = Trigger(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    state->right_trigger =
        Trigger(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    state->left_x = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    state->left_y = Upwards(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
    state->right_x = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
    state->right_y = Upwards(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
    return PAD_OK;
  }

  int32_t SetState(int32_t user, uint16_t left, uint16_t right) override {
    SDL_GameController* c = User(user);
    if (c == nullptr) return PAD_ERR_NOT_CONNECTED;
    SDL_GameControllerRumble(c, left, right, kRumbleMs);
    return PAD_OK;
  }

  int32_t GetSubtype(int32_t user, int32_t* subtype) override {
    SDL_GameController* c = User(user);
    if (c == nullptr) return PAD_ERR_NOT_CONNECTED;
    *subtype = Subtype(SDL_JoystickGetType(SDL_GameControllerGetJoystick(c)));
    return PAD_OK;
  }

  bool RawStart() override {
    AllowBackgroundReadings();
    if (!raw_) raw_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    return raw_;
  }

  int32_t Enumerate(PadDeviceInfo* out, int32_t capacity) override {
    if (!raw_) return -1;
    SDL_JoystickUpdate();
    const int count = SDL_NumJoysticks();
    int32_t n = 0;
    for (int i = 0; i < count && n < capacity; ++i) {
      PadDeviceInfo& info = out[n++];
      info = PadDeviceInfo{};
      InstanceBytes(SDL_JoystickGetDeviceInstanceID(i), info.instance);
      const SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(i);
      std::memcpy(info.guid, guid.data, 16);
      const uint16_t vendor = SDL_JoystickGetDeviceVendor(i);
      const uint16_t product = SDL_JoystickGetDeviceProduct(i);
      // The product-GUID form: vendor and product low byte first, then
      // zeros and "PIDVID".
      const uint8_t form[16] = {uint8_t(vendor), uint8_t(vendor >> 8), uint8_t(product),
                                uint8_t(product >> 8), 0, 0, 0, 0, 0, 0, 'P', 'I', 'D',
                                'V', 'I', 'D'};
      std::memcpy(info.dinput_guid, form, 16);
      info.standard = IsStandard(i);
      const char* name = SDL_JoystickNameForIndex(i);
      if (name != nullptr) {
        std::strncpy(info.name, name, sizeof info.name - 1);
      }
    }
    return n;
  }

  PadDevice* Open(const uint8_t instance[16]) override {
    if (!raw_) return nullptr;
    const SDL_JoystickID id = InstanceOf(instance);
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) != id) continue;
      SDL_Joystick* joystick = SDL_JoystickOpen(i);
      if (joystick == nullptr) return nullptr;
      auto* device = new PadDevice;
      device->joystick = joystick;
      ++open_raw_;
      return device;
    }
    return nullptr;
  }

  // Axes in SDL's order take X .. Z rotation, then the sliders; hats,
  // then buttons.
  int32_t Objects(PadDevice* device, PadObject* out, int32_t capacity) override {
    int32_t n = 0;
    const int axes = SDL_JoystickNumAxes(device->joystick);
    for (int a = 0; a < axes && n < capacity; ++a) {
      out[n++] = {PAD_OBJECT_AXIS, a < PAD_AXIS_SLIDER ? a : a < 8 ? PAD_AXIS_SLIDER : PAD_AXIS_OTHER};
    }
    const int hats = SDL_JoystickNumHats(device->joystick);
    for (int h = 0; h < hats && n < capacity; ++h) out[n++] = {PAD_OBJECT_HAT, 0};
    const int buttons = SDL_JoystickNumButtons(device->joystick);
    for (int b = 0; b < buttons && n < capacity; ++b) out[n++] = {PAD_OBJECT_BUTTON, 0};
    return n;
  }

  uint32_t Poll(PadDevice* device, bool foreground) override {
    if (SDL_JoystickGetAttached(device->joystick) != SDL_TRUE) return PAD_ERR_UNPLUGGED;
    if (!foreground) {
      device->acquired = false;
      return PAD_ERR_ACCESS_DENIED;
    }
    if (!device->acquired) return PAD_ERR_INPUT_LOST;
    Read(device);
    return PAD_OK;
  }

  uint32_t Acquire(PadDevice* device, bool foreground) override {
    if (SDL_JoystickGetAttached(device->joystick) != SDL_TRUE) return PAD_ERR_UNPLUGGED;
    if (!foreground) return PAD_ERR_ACCESS_DENIED;
    device->acquired = true;
    Read(device);
    return PAD_OK;
  }

  void GetJoyState(PadDevice* device, PadJoyState* state) override { *state = device->state; }

  void Close(PadDevice* device) override {
    if (device == nullptr) return;
    SDL_JoystickClose(device->joystick);
    delete device;
    --open_raw_;
  }

  void Shutdown() override {
    for (SDL_GameController*& user : users_) {
      if (user != nullptr) SDL_GameControllerClose(user);
      user = nullptr;
    }
    if (standard_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (raw_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    standard_ = false;
    raw_ = false;
  }

 private:
  SDL_GameController* User(int32_t user) {
    if (!standard_ || user < 0 || user >= kUsers) return nullptr;
    SDL_GameController* c = users_[user];
    return c != nullptr && SDL_GameControllerGetAttached(c) == SDL_TRUE ? c : nullptr;
  }

  bool HasAnyUser() const {
    for (const SDL_GameController* user : users_) {
      if (user != nullptr) return true;
    }
    return false;
  }

  bool HasUser(SDL_JoystickID id) {
    for (SDL_GameController* user : users_) {
      if (user != nullptr &&
          SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(user)) == id) {
        return true;
      }
    }
    return false;
  }

  SDL_GameController** FreeUser() {
    for (SDL_GameController*& user : users_) {
      if (user == nullptr) return &user;
    }
    return nullptr;
  }

  static void Read(PadDevice* device) {
    SDL_Joystick* j = device->joystick;
    PadJoyState& s = device->state;
    s = PadJoyState{};
    const int axes = SDL_JoystickNumAxes(j);
    for (int a = 0; a < axes && a < 8; ++a) {
      const int32_t v = Scaled(SDL_JoystickGetAxis(j, a));
      if (a < 6) {
        s.axes[a] = v;
      } else {
        s.sliders[a - 6] = v;
      }
    }
    // SDL's hat masks are already up 1, right 2, down 4, left 8.
    const int hats = SDL_JoystickNumHats(j);
    for (int h = 0; h < hats && h < 4; ++h) s.hats[h] = SDL_JoystickGetHat(j, h);
    const int buttons = SDL_JoystickNumButtons(j);
    for (int b = 0; b < buttons && b < 128; ++b) s.buttons[b] = SDL_JoystickGetButton(j, b);
  }

  bool standard_ = false;
  bool raw_ = false;
  SDL_GameController* users_[kUsers] = {};
  // Raw devices handed out by Open and not yet closed.
  int32_t open_raw_ = 0;
};

}  // namespace

PadSystem* Pads_Sdl() {
  static SdlPads pads;
  return &pads;
}
