// Directory and file-name helpers behind the file builtins, the process's
// current directory, and the "Windows" section's settings. Paths are UTF-8
// of any length; '\' and '/' both separate. Texts returned are
// memory-manager blocks the caller frees.
#pragma once

#include <cstdint>

// A directory (a link to one counts).
bool Directory_Exists(const char* path);
// Something that exists and is neither a directory nor a device.
bool File_Exists(const char* path);
// One directory; its parent must exist.
bool Directory_Create(const char* path);
// The directory with every missing parent. Removes one trailing separator
// from path in place. A drive ("D:") or the root alone gives true at once; a
// bare name whose parent is empty gives false.
bool Directory_CreateTree(char* path);
// Removes one trailing separator in place from a text of 2 bytes or more.
char* File_StripTrailingBackslash(char* path);
// The directory and everything in it; null does nothing.
void Directory_Delete(const char* path);
// Removes the tree, stopping at the first entry it cannot remove. Links
// inside are removed themselves, never followed, also when one takes the
// place of a folder while the tree is walked; a link named as the tree is
// refused.
bool Directory_DeleteTree(const char* path);

// "D:" of a path whose second character is a colon, else empty.
char* File_ExtractDrive(const char* path);
// From the last "." anywhere in the text, the dot included; empty without.
char* File_ExtractExtension(const char* name);
// After the last separator; the whole text without one.
char* File_ExtractName(const char* path);

// The process's current directory; empty when it cannot be read.
char* Platform_GetCurrentDirectory();
// False when the directory cannot be made current.
bool Platform_SetCurrentDirectory(const char* path);
