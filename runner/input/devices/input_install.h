// The input layer's part of start-up: its handlers for the window's
// events, its frame stages, the error dialog and event names of error
// reports, and the Interaction builtin group.
#pragma once

void Input_InstallServices();
// Every module of the layer back to its start state.
void Input_Reset();
