// The open and save dialogs behind get_open_filename and get_save_filename
// and the game-file picker of start-up. Paths are UTF-8 of any length.
#pragma once

#include <cstdint>
#include <string>

// A file dialog's list from the script's filter ("desc|*.png;*.jpg|...");
// a save dialog's default extension is the first pattern's, after its
// first ".", up to the next ";" ("png"); empty when it has a wildcard.
std::string Dialog_DefaultExtension(const char* filter);

// The chosen path, valid until the next call of either; null when the
// player cancelled or no dialog could be shown. Null arguments stand for
// none. The process's current directory is the same afterwards. The dialog
// is sized to fit the display.
const char* Dialog_GetOpenFileName(const char* filter, const char* name, const char* directory,
                                   const char* title);
// As the open dialog; a chosen name without an extension gets the
// filter's default one.
const char* Dialog_GetSaveFileName(const char* filter, const char* name, const char* directory,
                                   const char* title);

// The start-up picker's title: the player must learn what it asks for.
constexpr const char* kGameFilePickerTitle = "Choose the game's data file (data.win)";
// The start-up picker's dialog: every file, one that must exist, under that
// title, opened on the program's folder (where "data.win" was looked for).
// True with the path in *path when the player chose one.
bool Support_ShowOpenDialog(std::string* path);
// The game file the player picks when start-up finds none: a new
// memory-manager text, or null.
char* Support_GetOpenFileName();
