// The start of a game: the early initialisation of the runtime's modules,
// the start sequence (load the game file, open the window and the graphics,
// the splash, load and prepare the rest of the game and start it), each
// step written by name to the start-up trace so a failed start shows where
// it stopped.
#pragma once

// The entries of the core, the instance world, the rooms, the back end and
// the shell itself in the tables of the layers below; App_InstallServices
// runs it first.
void StartUp_InstallServices();
// The early initialisation of the modules, before the game file is read.
void StartUp_InitSubsystems();
// The start sequence. False, after a message, when the game file cannot be
// read, its header or data are malformed or missing, no graphics device can
// be made, the game cannot be prepared or has no room to start in.
bool StartUp_Run();
// Loads the rest of the game, prepares and starts it; false on a failure.
bool StartUp_DoTheWork();
// Starts the game when the main loop is not running yet, then marks it
// running with the debugger's hold released, enters the main loop and
// starts the profiler the command line asks for. A quit asked for during
// the start leaves the run stopped, so the loop ends before its first frame.
void Run_Start();
// After the main loop and the game's end: the profile dump a -profiledump
// run asked for.
void StartUp_AfterLoop();
// Five black frames when a "splash.png" lies beside the game file, none
// under "-headless".
void StartUp_ShowSplash();
// The display mode, the graphics device of the main window and the asset
// textures; false when the device could not be made.
bool InitGraphicsResources();
