// The standard controllers in slots 0 to 3, over the pad layer's standard
// side: the fixed 16-button, 4-axis layout, vibration sent every poll,
// descriptions by subtype. No mapping, GUID or hat.
#pragma once

#include <cstdint>

struct PadStandardState;

constexpr int32_t XINPUT_BUTTONS = 16;
constexpr int32_t XINPUT_AXES = 4;

// Starts the standard side; called by Gamepad_Init.
void XInput_Load();
bool XInput_IsLoaded();
// Once per run, without the standard side.
void XInput_WarnMissing();
void XInput_ScanConnections();
// The per-step poll of the connected slots 0 to 3.
void XInput_Poll();
void XInput_SetDescription(int32_t slot);
void XInput_ApplyState(int32_t slot, const PadStandardState& state);
// Back to not loaded and not warned (a new run of the restart loop).
void XInput_Reset();
