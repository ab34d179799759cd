// The graphics back end's display services answered by the game window.
#pragma once

// Desktop mode, mode list, cursor, the window's placement and showing it.
// The message box is the dialogs' to install (not under "-headless").
void StartUp_InstallDisplayServices();
