// The sequence element builtins: sequences placed on layers, moved, played,
// paused and read back. The layer family registers them in its turn.
#pragma once

void LayerSequence_RegisterFunctions();
