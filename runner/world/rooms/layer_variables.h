// The instance rows the room's layers answer.
#pragma once

// Hands the "layer" row its accessors, before the builtin variables are
// registered.
void LayerVariables_Provide();
