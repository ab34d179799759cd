// The sequence and animation-curve builtins: sequences made, found, checked
// and destroyed, their settings, tracks and keyframes read, new tracks,
// keyframes and keys for script-built sequences, curves and their channels.
// The resource family registers them in its turn, in the newer runtime.
#pragma once

void Sequence_RegisterFunctions();
