// The frame stages that deliver the events the runner raises by itself
// every frame: the twelve alarms, the three step events, the moments of
// running timelines, and the asynchronous results. Each passes over the
// instances created while it runs.
#pragma once

#include <cstdint>

// Counts down the alarms of the classes that handle them and fires those
// that reach 0.
void Run_AlarmEvents();
// The step event (3, number): 1 begin, 0 step, 2 end.
void Run_StepEvent(int32_t number);
// Moves every running timeline by its speed, running the moments passed.
void Run_TimeLines();
// The asynchronous event (7, number) for numbers 60..75 but 65, ungated.
void Run_AsyncEvents(int32_t number);
