// What the gamepad tests share: the fake pads in place of the hardware, a
// game window that is always in front, and the system events the pads
// posted, delivered and read back as "event_type pad_index".
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pads/fake/fake_pads.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "runner/input/devices/gamepad_device.h"
#include "runner/input/devices/gamepad_mapping.h"
#include "runner/input/window/window_control.h"
#include "runner/io/request_context.h"
#include "runner/io/request_pump.h"
#include "runner/world/instances/joystick_events.h"
#include "tests/support/runtime_reset.h"
#include "tests/support/runtime_test_support.h"

namespace gamepad_test {

inline std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

inline std::string MapValue(int32_t map, const char* name) {
  CDS_Map* m = DsMap_Get(map);
  if (m == nullptr) return "<no map>";
  RValue key;
  RValue_SetUndefined(&key);
  RValue_SetString(&key, name);
  const CDS_MapPair* pair = m->Find(&key);
  RValue_Free(&key);
  if (pair == nullptr) return "<none>";
  if (RValue_Kind(&pair->value) == KIND_NUMBER) return std::to_string(int(pair->value.real));
  return test_support::TextOf(pair->value);
}

class PadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Gamepad_SetSystem(&pads);
    g_GamepadWindowActive = [] { return foreground; };
    foreground = true;
    Events().clear();
    g_AsyncEventServices.perform_event = [](int32_t) {
      Events().push_back(MapValue(g_AsyncLoad, "event_type") + " " +
                         MapValue(g_AsyncLoad, "pad_index"));
    };
  }
  void TearDown() override {
    Gamepad_Shutdown();
    Gamepad_SetSystem(nullptr);
    g_GamepadWindowActive = Window_HasFocus;
    g_GamepadPlatformCode = GAMEPAD_PLATFORM_LINUX;
    g_NoDirectInput = false;
    g_AsyncEventServices.perform_event = nullptr;
    // Events not delivered would outlive their maps.
    HttpRequests_FreeAll();
    Runtime_ResetForTests();
  }
  // The events posted since the last call.
  static std::vector<std::string> Delivered() {
    HttpRequests_Process();
    std::vector<std::string> events = Events();
    Events().clear();
    return events;
  }

  static inline bool foreground = true;
  FakePads pads;
};

}  // namespace gamepad_test
