// The raw back end. A device keeps its record, pad and values for as long
// as re-enumerations find it; the pool hands the pad of a controller just
// removed to the next one plugged in.
#include "runner/input/devices/gamepad_dinput.h"

#include <algorithm>
#include <cstring>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/input/devices/gamepad_device.h"
#include "runner/input/devices/gamepad_mapping.h"
#include "runner/world/instances/joystick_events.h"

// New records are put at the front of this list. DInput_AssignPads hands out pads in list order.
DInputDevice* g_DInputDevices = nullptr;

namespace {

// The size of the stack array that Enumerate fills. The layer lists no more devices than this.
constexpr int32_t kEnumerateMax = 64;
// Acquiring is asked again while it answers input lost; a layer that keeps
// answering so would hang the step.
constexpr int32_t kAcquireTries = 8;

// Product GUIDs that DInput_IsXInputDevice compares with a device's dinput_guid. A match leaves
// that device to the standard back end.
constexpr uint8_t kStandardProducts[3][16] = {
    {0x5E, 0x04, 0x8E, 0x02, 0, 0, 0, 0, 0, 0, 'P', 'I', 'D', 'V', 'I', 'D'},
    {0x5E, 0x04, 0xA1, 0x02, 0, 0, 0, 0, 0, 0, 'P', 'I', 'D', 'V', 'I', 'D'},
    {0xDE, 0x28, 0xFF, 0x11, 0, 0, 0, 0, 0, 0, 'P', 'I', 'D', 'V', 'I', 'D'},
};

// Set only when the layer started and the first enumeration succeeded. DInput_EnumDevices does
// nothing without it.
bool g_started = false;
// True once g_pads has been copied into g_Gamepads. From then on Gamepad_Shutdown deletes these
// records and DInput_FreePads must not.
bool g_pads_in_table = false;
// The eight records made by DInput_CreatePads. Record i goes into table slot
// GAMEPAD_STANDARD_SLOTS + i.
GamepadDevice* g_pads[GAMEPAD_RAW_SLOTS] = {};
// The free records, as a stack of g_pool_count entries.
GamepadDevice* g_pool[GAMEPAD_RAW_SLOTS] = {};
int32_t g_pool_count = 0;

// Returns null once all eight records are in use. A device without a pad is still polled, but it
// updates no pad.
GamepadDevice* TakePad() { return g_pool_count > 0 ? g_pool[--g_pool_count] : nullptr; }

void GivePad(GamepadDevice* pad) {
  // Null and any push past eight are ignored.
  if (pad != nullptr && g_pool_count < GAMEPAD_RAW_SLOTS) g_pool[g_pool_count++] = pad;
}

char* CopyName(const char* name) {
  // The name is read up to the size of the info's name field, so a name without a terminator is
  // not read past that field.
  const size_t n = strnlen(name, sizeof PadDeviceInfo{}.name);
  char* copy = static_cast<char*>(MM_Alloc(n + 1));
  std::memcpy(copy, name, n);
  return copy;
}

void FreeDevice(DInputDevice* device) {
  // Closes the layer handle and the name copies. The pad record is not touched: callers return it
  // to the pool first, or it stays in g_pads.
  Gamepad_System()->Close(device->device);
  MM_Free(device->instance_name);
  MM_Free(device->product_name);
  MM_Free(device);
}

// The pad's GUID, mapping and description for a device given the pad.
void GivePadTo(DInputDevice* device) {
  // The pad's previous GUID and any mapping it owned are replaced by AssignGUID. A database
  // mapping found for the product GUID supplies the description; otherwise the product name does.
  device->pad = TakePad();
  if (device->pad == nullptr) return;
  device->pad->AssignGUID(device->product_guid);
  const GamepadMapping* mapping = device->pad->Mapping();
  device->pad->SetDescription(mapping != nullptr ? mapping->name : device->product_name);
}

// The list the layer answers now, front-first; false when it cannot list.
bool Enumerate(DInputDevice** head) {
  PadDeviceInfo infos[kEnumerateMax];
  // A negative count means the layer failed. The callback adds records at the front of head.
  const int32_t n = Gamepad_System()->Enumerate(infos, kEnumerateMax);
  if (n < 0) return false;
  for (int32_t i = 0; i < n; ++i) DInput_EnumDevicesCallback(infos[i], head);
  return true;
}

}  // namespace

void DInput_CreatePads() {
  for (int32_t i = 0; i < GAMEPAD_RAW_SLOTS; ++i) {
    g_pads[i] = new GamepadDevice(DINPUT_PAD_BUTTONS, DINPUT_PAD_AXES);
  }
  // Pad 0 on top.
  for (int32_t i = 0; i < GAMEPAD_RAW_SLOTS; ++i) g_pool[i] = g_pads[GAMEPAD_RAW_SLOTS - 1 - i];
  g_pool_count = GAMEPAD_RAW_SLOTS;
}

int32_t DInput_Init() {
  if (g_NoDirectInput) {
    Gamepad_CreateTable(0);
    // With raw input disabled, the table is built with no raw slots. The records then never enter
    // it.
    return -1;
  }
  PadSystem* system = Gamepad_System();
  g_started = system->RawStart();
  if (!g_started || !Enumerate(&g_DInputDevices)) {
    g_started = false;
    // The eight raw slots still exist after a failure, holding disconnected pads.
    Gamepad_CreateTable(GAMEPAD_RAW_SLOTS);
    return -1;
  }
  int32_t count = 0;
  // Walks through the link pointers so a failed device can be unlinked and freed while the list is
  // being read.
  for (DInputDevice** link = &g_DInputDevices; *link != nullptr;) {
    DInputDevice* device = *link;
    if (DInput_SetupDevice(device)) {
      ++count;
      link = &device->next;
    } else {
      *link = device->next;
      FreeDevice(device);
    }
  }
  Gamepad_CreateTable(GAMEPAD_RAW_SLOTS);
  return count;
}

void DInput_EnumDevicesCallback(const PadDeviceInfo& info, DInputDevice** head) {
  // Standard controllers and devices the layer cannot open get no record.
  if (DInput_IsXInputDevice(info)) return;
  PadDevice* opened = Gamepad_System()->Open(info.instance);
  if (opened == nullptr) return;
  auto* device = static_cast<DInputDevice*>(MM_Alloc(sizeof(DInputDevice)));
  device->next = *head;
  *head = device;
  // The instance GUID identifies this one device across re-enumerations. The product GUID selects
  // its mapping.
  std::memcpy(device->instance_guid, info.instance, 16);
  std::memcpy(device->product_guid, info.guid, 16);
  device->device = opened;
  device->product_name = CopyName(info.name);
  device->instance_name = CopyName(info.name);
}

bool DInput_IsXInputDevice(const PadDeviceInfo& info) {
  // A device counts as standard if its GUID is in the table or the layer reports it as standard.
  for (const auto& guid : kStandardProducts) {
    if (std::memcmp(guid, info.dinput_guid, 16) == 0) return true;
  }
  return info.standard;
}

bool DInput_SetupDevice(DInputDevice* device) {
  PadObject objects[DINPUT_MAX_OBJECTS];
  // Objects are added until the callback reports the table full. The sort then fixes each object's
  // index.
  const int32_t n = Gamepad_System()->Objects(device->device, objects, DINPUT_MAX_OBJECTS);
  for (int32_t i = 0; i < n; ++i) {
    if (!DInput_EnumObjectsCallback(objects[i], device)) break;
  }
  DInput_SortObjects(device);
  return true;
}

bool DInput_EnumObjectsCallback(const PadObject& object, DInputDevice* device) {
  DInputObject record = {};
  if (object.kind == PAD_OBJECT_BUTTON) {
    // The state holds 128 buttons.
    if (device->button_count >= 128) return true;
    record = {PAD_STATE_BUTTONS_OFFSET + uint32_t(device->button_count), PAD_OBJECT_BUTTON,
              uint8_t(device->button_count)};
    ++device->button_count;
  } else if (object.kind == PAD_OBJECT_HAT) {
    if (device->hat_count >= 4) return true;
    // Hats use 4 bytes each, and at most four are recorded.
    record = {PAD_STATE_HATS_OFFSET + 4 * uint32_t(device->hat_count), PAD_OBJECT_HAT,
              uint8_t(device->hat_count)};
    ++device->hat_count;
  } else if (object.kind == PAD_OBJECT_AXIS) {
    uint32_t offset = 0;
    // Ordinary axes sit at 4 bytes per axis type, so type 2 lands at offset 8. Up to two sliders
    // follow at offsets 24 and 28. Any other axis is skipped.
    if (object.axis_type >= 0 && object.axis_type < PAD_AXIS_SLIDER) {
      offset = 4 * uint32_t(object.axis_type);
    } else if (object.axis_type == PAD_AXIS_SLIDER && device->slider_count < 2) {
      offset = 24 + 4 * uint32_t(device->slider_count++);
    } else {
      return true;
    }
    record = {offset, PAD_OBJECT_AXIS, uint8_t(device->axis_count)};
    ++device->axis_count;
  } else {
    return true;
  }
  device->objects[device->object_count++] = record;
  // Enumeration stops once the object table is full.
  return device->object_count < DINPUT_MAX_OBJECTS;
}

void DInput_SortObjects(DInputDevice* device) {
  // Objects are sorted by state offset and renumbered within each kind. Axes enumerated at offsets
  // 8 and then 0 end up numbered 0 for offset 0 and 1 for offset 8. The stable sort keeps objects
  // with equal offsets in enumeration order.
  std::stable_sort(device->objects, device->objects + device->object_count,
                   [](const DInputObject& a, const DInputObject& b) { return a.offset < b.offset; });
  uint8_t next[3] = {};
  for (int32_t i = 0; i < device->object_count; ++i) {
    DInputObject& o = device->objects[i];
    o.index = next[o.kind]++;
  }
}

void DInput_AssignPads(int32_t first_slot, int32_t n) {
  DInputDevice* device = g_DInputDevices;
  // Pads are drawn from the pool in the device list's order, so the list's first device gets
  // g_pads[0].
  for (int32_t i = 0; i < n && device != nullptr; ++i, device = device->next) GivePadTo(device);
  // Only slots that exist in the table are filled, at most eight of them.
  for (int32_t i = 0; i < n && i < GAMEPAD_RAW_SLOTS && first_slot + i < g_GamepadCount; ++i) {
    g_Gamepads[first_slot + i] = g_pads[i];
  }
  g_pads_in_table = true;
}

void DInput_Poll() {
  PadSystem* system = Gamepad_System();
  const bool foreground = g_GamepadWindowActive();
  for (DInputDevice* device = g_DInputDevices; device != nullptr; device = device->next) {
    uint32_t answer = system->Poll(device->device, foreground);
    // A failed poll leads to an acquire attempt. While the answer is input lost, acquiring is
    // repeated, up to kAcquireTries times in all.
    if (answer != PAD_OK) {
      int32_t tries = 0;
      do {
        answer = system->Acquire(device->device, foreground);
      } while (answer == PAD_ERR_INPUT_LOST && ++tries < kAcquireTries);
    }
    // Access denied skips the device for this step only. Its pad keeps its readings and stays
    // connected.
    if (answer == PAD_ERR_ACCESS_DENIED) continue;
    if (answer != PAD_OK) {
      // Any other failure clears the saved state and disconnects the pad. The device stays in the
      // list, so a later successful poll reconnects it.
      device->state = PadJoyState{};
      if (device->pad != nullptr) device->pad->SetConnected(false);
      DebugOutputConsole->Output("Lost device -> %s - %08x\n", device->instance_name, answer);
      continue;
    }
    system->GetJoyState(device->device, &device->state);
    if (device->pad == nullptr) continue;
    float buttons[128] = {};
    float axes[8] = {};
    int32_t hats[4] = {};
    uint8_t bytes[sizeof(PadJoyState)];
    // The state is read as bytes so the object offsets can index it directly.
    std::memcpy(bytes, &device->state, sizeof bytes);
    for (int32_t i = 0; i < device->object_count; ++i) {
      const DInputObject& o = device->objects[i];
      if (o.kind == PAD_OBJECT_BUTTON && o.index < device->button_count &&
          o.offset < sizeof bytes) {
        // A button is either fully down (1) or up (0), depending on whether its byte is nonzero.
        buttons[o.index] = bytes[o.offset] != 0 ? 1.0f : 0.0f;
      } else if (o.kind == PAD_OBJECT_AXIS && o.index < device->axis_count && o.offset <= 28) {
        int32_t v = 0;
        std::memcpy(&v, bytes + o.offset, sizeof v);
        // A stored axis reading of 1000 becomes 1.0 and -500 becomes -0.5.
        axes[o.index] = float(v) / 1000.0f;
      } else if (o.kind == PAD_OBJECT_HAT && o.index < device->hat_count) {
        // The layer gives direction masks already.
        hats[o.index] = int32_t(device->state.hats[o.index] & 15);
      }
    }
    // A mapped pad shows the mapped layout, and an unmapped pad shows the device's own counts.
    if (device->pad->Mapping() != nullptr) {
      DInput_UpdateMappedPad(device, buttons, axes, hats);
    } else {
      device->pad->Resize(device->button_count, device->axis_count, device->hat_count);
      device->pad->UpdateValues(buttons, axes, hats);
    }
    // Marked connected after the values are written, so the "gamepad discovered" event on
    // reconnection comes with readings already in place.
    device->pad->SetConnected(true);
  }
}

void DInput_UpdateMappedPad(DInputDevice* device, const float* buttons, const float* axes,
                            const int32_t* hats) {
  // The arrays have room for the mapped places plus raw inputs that the mapping leaves unused,
  // which are appended after them.
  float mapped_buttons[GAMEPAD_MAPPED_BUTTONS + 128];
  float mapped_axes[GAMEPAD_MAPPED_AXES + 8];
  int32_t nb = 0;
  int32_t na = 0;
  GamepadMapping_ApplyLayout(*device->pad->Mapping(), buttons, device->button_count, axes,
                             device->axis_count, hats, device->hat_count, mapped_buttons, &nb,
                             mapped_axes, &na);
  // Only buttons and axes are resized and updated. A mapped pad's hats keep their earlier count
  // and readings.
  device->pad->Resize(nb, na);
  device->pad->UpdateValues(mapped_buttons, mapped_axes);
}

void DInput_EnumDevices() {
  if (!g_started) return;
  DInputDevice* fresh = nullptr;
  // If the layer cannot list its devices, the current list and every pad stay as they are.
  if (!Enumerate(&fresh)) return;
  DInputDevice* old = g_DInputDevices;
  g_DInputDevices = nullptr;
  while (fresh != nullptr) {
    DInputDevice* device = fresh;
    fresh = fresh->next;
    DInputDevice** link = &old;
    // Matched by instance GUID. Every old record not found by the end of this pass is treated as
    // removed.
    while (*link != nullptr && std::memcmp((*link)->instance_guid, device->instance_guid, 16) != 0) {
      link = &(*link)->next;
    }
    if (*link != nullptr) {
      // A device still present keeps its old record, pad and readings. The freshly opened
      // duplicate is closed.
      DInputDevice* kept = *link;
      *link = kept->next;
      kept->next = g_DInputDevices;
      g_DInputDevices = kept;
      FreeDevice(device);
    } else if (DInput_SetupDevice(device)) {
      device->next = g_DInputDevices;
      g_DInputDevices = device;
      // New devices take pads before removed ones return theirs in the second loop. A pad freed by
      // this call therefore goes to a device found by a later call.
      GivePadTo(device);
    } else {
      FreeDevice(device);
    }
  }
  while (old != nullptr) {
    DInputDevice* gone = old;
    old = old->next;
    if (gone->pad != nullptr) {
      // A removed device's pad is disconnected, which posts "gamepad lost", and its description is
      // cleared before it goes back on top of the pool.
      gone->pad->SetConnected(false);
      gone->pad->SetDescription("");
      GivePad(gone->pad);
    }
    FreeDevice(gone);
  }
}

void DInput_Shutdown() {
  // Frees the records only. The pads stay in g_pads or the table. Clearing g_started makes later
  // re-enumerations do nothing.
  while (g_DInputDevices != nullptr) {
    DInputDevice* next = g_DInputDevices->next;
    FreeDevice(g_DInputDevices);
    g_DInputDevices = next;
  }
  g_started = false;
}

void DInput_FreePads() {
  for (GamepadDevice*& pad : g_pads) {
    // Records already in the table were deleted by Gamepad_Shutdown. Either way, every pointer and
    // the pool end up empty.
    if (!g_pads_in_table) delete pad;
    pad = nullptr;
  }
  g_pads_in_table = false;
  g_pool_count = 0;
}
