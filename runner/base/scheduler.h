// The scheduler period the game asks for. While one is set the sleep margin
// of the precise sleep is at most the period.
#pragma once

#include <cstdint>

// The period in milliseconds, clamped to what the timer offers; 0 removes
// it.
void SetSchedulerResolution(int32_t period);
// The period set, or -1.
int32_t GetSchedulerResolution();
