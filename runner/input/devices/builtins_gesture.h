// The gesture settings' setter and getter builtins.
#pragma once

// The eleven setters, then the eleven getters; the Interaction group
// calls it in the newer-runtime mode only.
void Gesture_RegisterFunctions();
