// The start-up object's memory of the audio groups it asked for.
#pragma once

// Every group back to not asked for (each load of the game).
void StartRows_Reset();
