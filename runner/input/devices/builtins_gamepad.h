// The gamepad builtins and the gamepad step of the builtin registration.
#pragma once

#include <cstdint>

// Script constants gp_face1 .. gp_axisrv to pad codes, by slot.
int32_t Gamepad_TranslateButtonCode(int32_t slot, int32_t value);
int32_t Gamepad_TranslateAxisCode(int32_t slot, int32_t value);
// Registers the builtins, loads the mapping database, starts the standard
// side.
void Gamepad_Init();
