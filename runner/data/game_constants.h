// The game's own constants, named by the options chunk, entered into the
// constants table while the game is prepared.
#pragma once

// Adds each listed name (trimmed) with the value 0, in file order; at the
// first invalid name shows its message box and gives false, keeping the
// rows added so far.
bool Code_Constant_Prepare();
