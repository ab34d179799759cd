// The roots that file names are mapped against: the game file's directory
// (the bundle), the working directory the game file was named from, and the
// per-user save area. On this platform the save area is
// $XDG_DATA_HOME (else ~/.local/share), or $XDG_CONFIG_HOME (else ~/.config)
// when the game asks for the roaming folder, followed by the game's project
// name and '/'; the home folder is $HOME, or the user's password entry's
// when HOME is unset, empty or relative. A relative XDG folder is ignored,
// as the XDG rules ask; the folder is made absolute and clean ("." and ".."
// resolved, no doubled or trailing separator), the form mapped names are
// compared in. The loader hands in the game file and the project.
#pragma once

// Records the game file's path (a copy); the directory roots come from it.
// Clears the cached roots; the project stays.
void SaveArea_SetGameFile(const char* path);
// Records the project name (a copy; null for none) and whether the save area
// lies in the roaming folder. Clears the cached save-area prefix.
void SaveArea_SetProject(const char* project_name, bool roaming);
const char* SaveArea_GameFile();
// The game file's directory with a trailing '/': the text up to its last
// '/' (else its last '\'), that separator written as '/'; "./" when the
// path has no separator.
const char* GetGameFileDirectory();
// The directory part of the game file's path as it was named, separator
// included; empty when it has none.
const char* SaveArea_WorkingDirectory();
// The save-area prefix, cached once made; empty while the header names no
// project or names one that is not a plain folder name (a separator, "."
// or ".." would lead out of the save root) or that is a folder the desktop
// runs or reads at login ("autostart", "applications", "systemd",
// "environment.d", "dbus-1").
const char* GetSavePrePend();
// Forgets the game file, the project and every cached root.
void SaveArea_Reset();
