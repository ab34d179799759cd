// The file sandbox: mapping a name into the save area (for writing) or the
// bundle directory (for reading), and the whole-file helpers that every
// reader and writer uses. Paths are UTF-8; '/' and '\' both separate.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The game's sandbox switch: when on, names outside the roots are used as
// they are instead of being refused. Off until the loader sets it.
void LoadSave_SetSandboxOff(bool off);

// Both write the mapped path (at most capacity - 1 bytes and a terminator;
// a path that does not fit is refused) or the empty text when refused.
// Bundle: -1 for a null name, else 0. Save: -1 for a null or empty name.
// A path outside the roots passes when the sandbox is off or the read list
// (bundle) or write list (save) allows it; a save path the write list allows
// that lies under a root is redirected there with a warning.
// A path lies under a root only by whole folder names ("/a/bX" is not under
// "/a/b"). With the sandbox on, a save path whose links, followed, lead out
// of the save area is refused like a name outside the roots.
int32_t LoadSave_MapToBundlePath(char* destination, int32_t capacity, const char* name);
int32_t LoadSave_MapToSavePath(char* destination, int32_t capacity, const char* name);

// Reading (the exists tests, the whole-file reads, an open for reading)
// takes regular files only and never waits: a FIFO, a device or a socket
// named like a file is refused with a line on the output console, a folder
// quietly.
bool LoadSave_FileExistsUTF8(const char* path);
bool LoadSave_BundleFileExists(const char* name);
bool LoadSave_SaveFileExists(const char* name);
// The largest file the runner reads whole for the file builtins and INI
// files (the best times, "options.ini" and the game's INI files are read so
// at start-up): far above any real one, so that a huge file named like one
// cannot hold the start for minutes and take the memory.
constexpr int64_t LOADSAVE_TEXT_FILE_LIMIT = int64_t(1) << 18;

// The whole file in a memory-manager block of size + 1 bytes whose last byte
// is 0; *size receives the size. Null (size untouched) when it cannot be
// read; null with *size -1, after a line on the output console, when it is
// larger than limit bytes. The caller frees the block.
uint8_t* LoadSave_ReadFileUTF8(const char* path, int32_t* size, int64_t limit = INT32_MAX - 1);
uint8_t* LoadSave_ReadBundleFile(const char* name, int32_t* size,
                                 int64_t limit = INT32_MAX - 1);
uint8_t* LoadSave_ReadSaveFile(const char* name, int32_t* size, int64_t limit = INT32_MAX - 1);
// Creates the folders of the mapped path, then replaces the file in one step
// (a new file beside it, synced, renamed over it), so a failed or interrupted
// write keeps the old file whole. False when any step fails, with errno
// saying why (EACCES for a name the save area refuses).
bool LoadSave_WriteSaveFile(const char* name, const void* bytes, int32_t count);
// Deletes the file the name maps to in the save area (a link itself, not
// what it names); false for a refused name, a folder or a failed delete.
bool LoadSave_DeleteSaveFile(const char* name);
// Creates the folder part of path (up to its last separator) with its parents.
void LoadSave_CreateFileDirectories(const char* path);
FILE* LoadSave_fopenUTF8(const char* path, const char* mode);

// With the sandbox on, every helper here that takes a mapped path in the
// save area (reading, writing, opening, deleting, folders, renaming) reaches
// it below the save area's handle, so a component swapped for a link after
// the mapping checked it cannot lead the use out. Elsewhere (an allowed
// folder, the sandbox off) links are left to the kernel, under its own
// link protection.

// With the sandbox on, a path in the save area: *root receives the save
// area's folder and *rest the part below it, by which the helpers reach
// it below the folder's handle. False for any other path.
bool LoadSave_BelowSaveArea(const char* path, std::string* root, std::string* rest);
// Whether path names a folder (links followed, below the save area's handle
// in it).
bool LoadSave_DirectoryExists(const char* path);
// The folder path with its missing parents.
bool LoadSave_CreateDirectory(const char* path);
// The folder path and everything in it; links inside are removed, never
// followed, and a link named as the folder is refused.
bool LoadSave_DeleteDirectory(const char* path);
// Renames from to to, never replacing an existing file.
bool LoadSave_RenameNoReplace(const char* from, const char* to);
