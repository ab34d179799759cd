// What the file builtins ask of the system beyond reading and writing:
// wildcard matching of entry names, renaming that never replaces, and
// whether this process may write a file.
#pragma once

// The shell's wildcard rules ('*', '?', '[...]') over one entry name; a
// leading '.' needs no special match.
bool PlatFile_NameMatches(const char* pattern, const char* name);
// Renames from to to, refusing (EEXIST) when to exists, in one step where
// the file system allows it. Returns 0 or the error number.
int PlatFile_RenameNoReplace(const char* from, const char* to);
// True when the process may write the file at path.
bool PlatFile_IsWritable(const char* path);
