// One game frame of the current room: input, the step events, motion,
// boundary and collision events, asynchronous results, drawing and
// background scrolling in their fixed order, with the deferred instance
// changes applied between the stages. The frame stops as soon as a room
// change is pending; the main loop performs the change afterwards.
#pragma once

#include <cstdint>

class CInstance;

// Completed frame steps of the game.
extern int32_t g_FrameCounter;

void Run_Frame();
// Moves every instance of the current room by its speeds after friction,
// gravity and its path; End of Path when a path ended. A room with a
// physics world steps that world instead (g_PhysicsServices), and the
// answer is true.
bool Run_Motion(bool any_path);
// Advances the instance's image by its image speed.
void Run_AdvanceImages(CInstance* instance);
// The frame values back to their start: no frame yet.
void FrameStep_Reset();
