// The skeleton builtins: the calling instance's skeleton state, a skeletal
// sprite's name lists and the skeleton draws. They join the graphics
// group's rows at the skeletons' place.
#pragma once

// skeleton_animation_set ... draw_skeleton_collision, colour names twice.
void Skeleton_RegisterFunctions();
