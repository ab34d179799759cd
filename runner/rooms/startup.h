// The start of a game: the early initialisation of the runtime's modules,
// the start sequence (load the game file, open the window and the graphics,
// the splash, load and prepare the rest of the game and start it), each
// step written by name to the start-up trace so a failed start shows where
// it stopped.
#pragma once

// The entries of the rooms, the instance world and the core in the service
// tables of the layers below; once per process, before any script runs.
void StartUp_InstallServices();
// The early initialisation of the modules, before the game file is read.
void StartUp_InitSubsystems();
// The start sequence. False, after a message, when the game file cannot be
// read, its header or data are malformed, the graphics do not start or the
// game cannot be prepared.
bool StartUp_Run();
// Loads the rest of the game, prepares and starts it; false on a failure.
bool StartUp_DoTheWork();
// Five black frames when a "splash.png" lies beside the game file, none
// under "-headless".
void StartUp_ShowSplash();
// The display mode, the graphics device of the main window and the asset
// textures; false when the device could not be made.
bool InitGraphicsResources();
