// The sequence and animation-curve builtins: sequences made, found, checked
// and destroyed, their settings, tracks and keyframes read, new tracks,
// keyframes and keys for script-built sequences, curves and their channels.
// The app registers them in the resource group after asset identity, in the
// newer runtime.
#pragma once

void Sequence_RegisterFunctions();
