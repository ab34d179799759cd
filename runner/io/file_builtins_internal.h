// What the file builtin families share: results, the mappings of script
// names and the release of the open files.
#pragma once

#include <cstdint>
#include <string>

struct RValue;

void FileBuiltins_SetNumber(RValue& result, double x);
void FileBuiltins_SetText(RValue& result, const char* text);

// The name mapped into the save area or the bundle (empty when refused).
std::string File_MapSave(const char* name);
std::string File_MapBundle(const char* name);
// Where the file is: the save-area mapping when it is there, else the
// bundle mapping when it is there, else empty.
std::string File_MapExisting(const char* name);

// File numbers run from 1 to 31; row 0 is never used.
constexpr int32_t FILE_SLOT_COUNT = 32;
inline bool File_IsSlotNumber(int32_t n) { return n >= 1 && n < FILE_SLOT_COUNT; }

// Closes every open binary file, writing back the writable ones when asked,
// and frees the names.
void FileBin_Free(bool write_back);
// The same for the text files.
void FileText_Free(bool write_back);
void FileSearch_Free();
