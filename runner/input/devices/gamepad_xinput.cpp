// The standard back end.
#include "runner/input/devices/gamepad_xinput.h"

#include "platform/pads/pad_system.h"
#include "runner/base/console.h"
#include "runner/data/game_header.h"
#include "runner/input/devices/gamepad_device.h"

namespace {

// Bit 2 of the game header's feature mask. XInput_ScanConnections does nothing unless this bit is
// set.
constexpr uint64_t kPollsStandardPads = uint64_t(1) << 2;

// g_loaded holds the result of StandardStart from the last XInput_Load. g_warned lets the
// missing-library message print only once until XInput_Reset clears it.
bool g_loaded = false;
bool g_warned = false;

// Subtypes 6, 7 and 11 share the guitar text. Any code not listed gets the generic "XInput device"
// text.
const char* SubtypeText(int32_t subtype) {
  switch (subtype) {
    case 1: return "XInput STANDARD GAMEPAD";
    case 2: return "XInput WHEEL";
    case 3: return "XInput ARCADE STICK";
    case 4: return "XInput FLIGHT STICK";
    case 5: return "XInput DANCE PAD";
    case 6:
    case 7:
    case 11: return "XInput GUITAR";
    case 8: return "XInput DRUM KIT";
    case 19: return "XInput ARCADE PAD";
    default: return "XInput device";
  }
}

// The count check comes first, so g_Gamepads is never indexed at or past g_GamepadCount.
bool SlotExists(int32_t slot) { return slot < g_GamepadCount && g_Gamepads[slot] != nullptr; }

}  // namespace

void XInput_Load() { g_loaded = Gamepad_System()->StandardStart(); }

bool XInput_IsLoaded() { return g_loaded; }

void XInput_WarnMissing() {
  if (g_loaded || g_warned) return;
  DebugOutputConsole->Output("!!!!! %s not found. Gamepad support disabled", "xinput1_3.dll");
  g_warned = true;
}

// A failed read disconnects the slot. A good read on a disconnected slot connects it and fetches
// its description. Pads that are already connected and read fine are left for XInput_Poll to
// update.
void XInput_ScanConnections() {
  if (!g_loaded || (g_GameHeader.feature_mask & kPollsStandardPads) == 0) return;
  PadSystem* system = Gamepad_System();
  system->Rescan();
  for (int32_t slot = 0; slot < GAMEPAD_STANDARD_SLOTS; ++slot) {
    if (!SlotExists(slot)) continue;
    GamepadDevice* pad = g_Gamepads[slot];
    PadStandardState state = {};
    if (system->GetState(slot, &state) != PAD_OK) {
      // The description is cleared only on the change from connected to not connected.
      if (pad->Connected()) pad->SetDescription("");
      pad->SetConnected(false);
    } else if (!pad->Connected()) {
      pad->SetConnected(true);
      XInput_SetDescription(slot);
    }
  }
}

// Unlike the scan, this does not check g_loaded. Slots it disconnects on a failed read come back
// only through XInput_ScanConnections.
void XInput_Poll() {
  PadSystem* system = Gamepad_System();
  for (int32_t slot = 0; slot < GAMEPAD_STANDARD_SLOTS; ++slot) {
    if (!SlotExists(slot) || !g_Gamepads[slot]->Connected()) continue;
    PadStandardState state = {};
    if (system->GetState(slot, &state) == PAD_OK) {
      XInput_ApplyState(slot, state);
    } else {
      g_Gamepads[slot]->SetDescription("");
      g_Gamepads[slot]->SetConnected(false);
    }
  }
}

void XInput_SetDescription(int32_t slot) {
  int32_t subtype = 0;
  // When the subtype query fails the description is left as it was, which is empty after a
  // disconnect.
  if (Gamepad_System()->GetSubtype(slot, &subtype) != PAD_OK) return;
  g_Gamepads[slot]->SetDescription(SubtypeText(subtype));
}

void XInput_ApplyState(int32_t slot, const PadStandardState& state) {
  float buttons[XINPUT_BUTTONS];
  for (int32_t i = 0; i < XINPUT_BUTTONS; ++i) {
    // Bit i of the button word becomes button i as 0 or 1.
    buttons[i] = (state.buttons >> i & 1) != 0 ? 1.0f : 0.0f;
  }
  // The triggers replace whatever bits 10 and 11 gave. A reading of 128 gives 0.5, and 255 gives
  // about 0.996, never 1.
  buttons[10] = float(state.left_trigger) * (1.0f / 256.0f);
  buttons[11] = float(state.right_trigger) * (1.0f / 256.0f);
  // Dividing by 32768 maps -32768 to exactly -1, 16384 to 0.5, and 32767 to just under 1.
  const float axes[XINPUT_AXES] = {
      float(state.left_x) * (1.0f / 32768.0f), float(state.left_y) * (1.0f / 32768.0f),
      float(state.right_x) * (1.0f / 32768.0f), float(state.right_y) * (1.0f / 32768.0f)};
  GamepadDevice* pad = g_Gamepads[slot];
  pad->UpdateValues(buttons, axes);
  // The device's rumble levels are sent after every good read. A level of 1.0 becomes 65535 and
  // 0.5 truncates to 32767.
  Gamepad_System()->SetState(slot, uint16_t(pad->VibrationLeft() * 65535.0f),
                             uint16_t(pad->VibrationRight() * 65535.0f));
}

// Clearing both flags makes the next XInput_Load start fresh and lets the warning print once more.
void XInput_Reset() {
  g_loaded = false;
  g_warned = false;
}
