// One reset for the end of every test: each module of the layers the test
// program links goes back to its start state, bottom layer last, so a test
// leaves nothing behind for the next one in the same process.
#pragma once

void Runtime_ResetForTests();

// The layers above the core add their resets here (world_services.cpp);
// they run first.
extern void (*g_UpperLayersResetForTests)();
// The data-structure layer's reset (ds_services.cpp); runs after the layers
// above it.
extern void (*g_DataStructuresResetForTests)();

// The io layer's part (io_services.cpp): the world's reset calls it.
void Io_ResetForTests();
