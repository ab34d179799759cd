// The mp_grid rows of the game family.
#pragma once

void MotionGrid_RegisterFunctions();
