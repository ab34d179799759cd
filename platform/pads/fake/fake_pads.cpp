// The fake pads: every call answers from the test's records.
#include "platform/pads/fake/fake_pads.h"

#include <cstring>

// An opened raw device keeps only byte 0 of its instance, whether it is acquired, and the snapshot
// from the last successful poll or acquire; each call finds the test's record again by that byte.
class PadDevice {
 public:
  uint8_t instance = 0;
  bool acquired = false;
  PadJoyState state = {};
};

namespace {

// Users 0 to 3 index the four-element users array; any other number answers not connected.
bool User(int32_t user) { return user >= 0 && user < 4; }

}  // namespace

// Only byte 0 of the instance and of both GUIDs is set, so pads sharing a first instance byte are
// all found as the first one added.
FakeRawPad& FakePads::AddRaw(uint8_t instance, uint8_t model, int32_t buttons, int32_t axes,
                             int32_t hats) {
  FakeRawPad& pad = raw.emplace_back();
  pad.info.instance[0] = instance;
  pad.info.guid[0] = model;
  pad.info.dinput_guid[0] = model;
  // Nine bytes copy the eight letters and their terminator into the zeroed name.
  std::memcpy(pad.info.name, "Fake pad", 9);
  for (int32_t a = 0; a < axes; ++a) {
    // Axes past the sixth all get the slider type: AddRaw(1, 2, 4, 8, 1) lists axis types 0 to 5,
    // 6, 6, then one hat, then four buttons.
    pad.objects.push_back({PAD_OBJECT_AXIS, a < PAD_AXIS_SLIDER ? a : PAD_AXIS_SLIDER});
  }
  for (int32_t h = 0; h < hats; ++h) pad.objects.push_back({PAD_OBJECT_HAT, 0});
  for (int32_t b = 0; b < buttons; ++b) pad.objects.push_back({PAD_OBJECT_BUTTON, 0});
  return pad;
}

FakeRawPad* FakePads::FindRaw(uint8_t instance) {
  for (FakeRawPad& pad : raw) {
    if (pad.info.instance[0] == instance) return &pad;
  }
  return nullptr;
}

int32_t FakePads::GetState(int32_t user, PadStandardState* state) {
  if (!User(user) || !users[user].present) return PAD_ERR_NOT_CONNECTED;
  ++users[user].reads;
  *state = users[user].state;
  return PAD_OK;
}

int32_t FakePads::SetState(int32_t user, uint16_t left, uint16_t right) {
  if (!User(user) || !users[user].present) return PAD_ERR_NOT_CONNECTED;
  users[user].left_motor = left;
  users[user].right_motor = right;
  return PAD_OK;
}

int32_t FakePads::GetSubtype(int32_t user, int32_t* subtype) {
  if (!User(user) || !users[user].present) return PAD_ERR_NOT_CONNECTED;
  *subtype = users[user].subtype;
  return PAD_OK;
}

int32_t FakePads::Enumerate(PadDeviceInfo* out, int32_t capacity) {
  // Until a test sets raw_starts this fails with -1; detached pads are left out and those past
  // capacity are dropped.
  if (!raw_starts) return -1;
  int32_t n = 0;
  for (const FakeRawPad& pad : raw) {
    if (pad.attached && n < capacity) out[n++] = pad.info;
  }
  return n;
}

PadDevice* FakePads::Open(const uint8_t instance[16]) {
  FakeRawPad* pad = FindRaw(instance[0]);
  if (pad == nullptr || !pad->attached) return nullptr;
  auto* device = new PadDevice;
  device->instance = instance[0];
  return device;
}

int32_t FakePads::Objects(PadDevice* device, PadObject* out, int32_t capacity) {
  FakeRawPad* pad = FindRaw(device->instance);
  int32_t n = 0;
  if (pad == nullptr) return 0;
  for (const PadObject& object : pad->objects) {
    if (n < capacity) out[n++] = object;
  }
  return n;
}

uint32_t FakePads::Poll(PadDevice* device, bool foreground) {
  FakeRawPad* pad = FindRaw(device->instance);
  if (pad == nullptr || !pad->attached) return PAD_ERR_UNPLUGGED;
  // Leaving the foreground drops the acquisition, so back in front Poll answers PAD_ERR_INPUT_LOST
  // until Acquire runs again.
  if (!foreground) {
    device->acquired = false;
    return PAD_ERR_ACCESS_DENIED;
  }
  if (!device->acquired) return PAD_ERR_INPUT_LOST;
  device->state = pad->state;
  return PAD_OK;
}

uint32_t FakePads::Acquire(PadDevice* device, bool foreground) {
  FakeRawPad* pad = FindRaw(device->instance);
  if (pad == nullptr || !pad->attached) return PAD_ERR_UNPLUGGED;
  if (!foreground) return PAD_ERR_ACCESS_DENIED;
  device->acquired = true;
  device->state = pad->state;
  return PAD_OK;
}

void FakePads::GetJoyState(PadDevice* device, PadJoyState* state) { *state = device->state; }

void FakePads::Close(PadDevice* device) { delete device; }
