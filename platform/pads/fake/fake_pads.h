// Pads that tests drive: a test sets which users have a controller and
// what each reads, and attaches and detaches raw devices with their
// objects and states. Untouched, neither side starts and nothing is
// attached.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pads/pad_system.h"

struct FakeStandardPad {
  bool present = false;
  int32_t subtype = PAD_SUBTYPE_GAMEPAD;
  PadStandardState state = {};
  // What the last SetState sent.
  uint16_t left_motor = 0;
  uint16_t right_motor = 0;
  // Successful readings so far.
  int32_t reads = 0;
};

struct FakeRawPad {
  PadDeviceInfo info = {};
  std::vector<PadObject> objects;
  PadJoyState state = {};
  bool attached = true;
};

class FakePads final : public PadSystem {
 public:
  bool standard_starts = false;
  bool raw_starts = false;
  FakeStandardPad users[4];
  std::vector<FakeRawPad> raw;  // in enumeration order

  // A raw device with that instance number, model and counts, appended.
  FakeRawPad& AddRaw(uint8_t instance, uint8_t model, int32_t buttons, int32_t axes, int32_t hats);
  FakeRawPad* FindRaw(uint8_t instance);

  bool StandardStart() override { return standard_starts; }
  void Update() override {}
  void Rescan() override {}
  int32_t GetState(int32_t user, PadStandardState* state) override;
  int32_t SetState(int32_t user, uint16_t left, uint16_t right) override;
  int32_t GetSubtype(int32_t user, int32_t* subtype) override;
  bool RawStart() override { return raw_starts; }
  int32_t Enumerate(PadDeviceInfo* out, int32_t capacity) override;
  PadDevice* Open(const uint8_t instance[16]) override;
  int32_t Objects(PadDevice* device, PadObject* out, int32_t capacity) override;
  uint32_t Poll(PadDevice* device, bool foreground) override;
  uint32_t Acquire(PadDevice* device, bool foreground) override;
  void GetJoyState(PadDevice* device, PadJoyState* state) override;
  void Close(PadDevice* device) override;
  void Shutdown() override {}
};
