// The raw controllers in slots 4 to 11, over the pad layer's raw side:
// eight pad records given out from a last-in, first-out pool, the device
// list with each device's objects, the per-step poll (through the pad's
// mapping when it has one) and the re-enumeration on device changes.
#pragma once

#include <cstdint>

#include "platform/pads/pad_system.h"

class GamepadDevice;

constexpr int32_t DINPUT_PAD_BUTTONS = 128;
constexpr int32_t DINPUT_PAD_AXES = 40;
constexpr int32_t DINPUT_MAX_OBJECTS = 256;

struct DInputObject {
  uint32_t offset;  // into PadJoyState
  uint32_t kind;    // PAD_OBJECT_*
  uint8_t index;    // within its kind
};

struct DInputDevice {
  DInputDevice* next;
  uint8_t instance_guid[16];
  uint8_t product_guid[16];
  PadDevice* device;
  PadJoyState state;
  char* instance_name;
  char* product_name;
  GamepadDevice* pad;
  int32_t button_count;
  int32_t hat_count;
  int32_t axis_count;
  DInputObject objects[DINPUT_MAX_OBJECTS];
  int32_t object_count;
  int32_t slider_count;
};

// The current device list.
extern DInputDevice* g_DInputDevices;

void DInput_CreatePads();
// The number of devices set up, or -1.
int32_t DInput_Init();
void DInput_EnumDevicesCallback(const PadDeviceInfo& info, DInputDevice** head);
// Standard controllers are read by the other back end.
bool DInput_IsXInputDevice(const PadDeviceInfo& info);
bool DInput_SetupDevice(DInputDevice* device);
// Whether to go on.
bool DInput_EnumObjectsCallback(const PadObject& object, DInputDevice* device);
void DInput_SortObjects(DInputDevice* device);
void DInput_AssignPads(int32_t first_slot, int32_t n);
void DInput_Poll();
void DInput_UpdateMappedPad(DInputDevice* device, const float* buttons, const float* axes,
                            const int32_t* hats);
void DInput_EnumDevices();
void DInput_Shutdown();
// The pad records that never entered the table (under "-nodirectinput"),
// and the pool, after the table's own are destroyed.
void DInput_FreePads();
