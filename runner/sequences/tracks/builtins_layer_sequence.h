// The sequence element builtins: sequences placed on layers, moved, played,
// paused and read back. The app registers them in the layer rows, after the
// sprite elements'.
#pragma once

void LayerSequence_RegisterFunctions();
