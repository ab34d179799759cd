// Whether the main loop runs: the run state that the game start sets.
#pragma once

#include <cstdint>

constexpr uint8_t RUN_STATE_STOPPED = 0;
constexpr uint8_t RUN_STATE_RUNNING = 1;

extern uint8_t g_RunState;
