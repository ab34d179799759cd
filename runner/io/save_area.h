// The roots that file names are mapped against: the game file's directory
// (the bundle), the working directory the game file was named from, and the
// per-user save area. On this platform the save area is the runner's own
// folder "rarera" in $XDG_DATA_HOME (else ~/.local/share), or in
// $XDG_CONFIG_HOME (else ~/.config) when the game asks for the roaming
// folder, followed by the game's project name and '/': so no project name
// can name another program's folder there. The home folder is $HOME, or
// the user's password entry's when HOME is unset, empty or relative. A
// relative XDG folder is ignored, as the XDG rules ask; the folder is made
// absolute and clean ("." and ".." resolved, no doubled or trailing
// separator), the form mapped names are compared in. The loader hands in
// the game file and the project.
#pragma once

#include <string>

// The folder of the runner's own that holds every game's save area.
constexpr char SAVE_AREA_RUNNER_FOLDER[] = "rarera";

// Records the game file's path (a copy); the directory roots come from it.
// Clears the cached roots; the project stays.
void SaveArea_SetGameFile(const char* path);
// Records the project name (a copy; null for none) and whether the save area
// lies in the roaming folder. Clears the cached save-area prefix.
void SaveArea_SetProject(const char* project_name, bool roaming);
// The game file's directory with a trailing '/': the text up to its last
// '/' (else its last '\'), that separator written as '/'; "./" when the
// path has no separator.
const char* GetGameFileDirectory();
// The directory part of the game file's path as it was named, separator
// included; empty when it has none.
const char* SaveArea_WorkingDirectory();
// The save-area prefix, cached once made; empty while the header names no
// project or names one that is not a plain folder name (a separator, "."
// or ".." would lead out of the runner's folder).
const char* GetSavePrePend();
// The project name when it makes a save area (a plain folder name), else
// null.
const char* SaveArea_Project();
// The user's folder that holds the runner's folder: the data folder, or the
// config folder for a roaming save area; empty when none is known.
std::string SaveArea_UserFolder();
// While the save area does not exist, tells the player on the error console
// when a folder of the project's name lies at the place earlier builds saved
// in (the user's folder followed by the project name), with the command that
// moves it into the runner's folder. That folder may be another program's:
// it is only looked at (one lstat), never opened, moved or written.
void SaveArea_NoteOldPlace();
// Forgets the game file, the project and every cached root.
void SaveArea_Reset();
