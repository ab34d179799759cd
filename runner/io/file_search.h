// The file search behind file_find_first: entry names of a folder whose
// last path component, a wildcard pattern, they match, filtered by
// attribute bits. Attribute bits on this platform: 1 not writable, 2 the
// name starts with '.', 16 folder, 32 regular file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t FILE_ATTRIBUTE_READONLY = 1;
constexpr int32_t FILE_ATTRIBUTE_HIDDEN = 2;
constexpr int32_t FILE_ATTRIBUTE_DIRECTORY = 16;
constexpr int32_t FILE_ATTRIBUTE_ARCHIVE = 32;
constexpr int32_t FILE_ATTRIBUTE_MASK = 0x37;

// The attribute bits of the entry at path (0 when it does not exist).
int32_t File_Attributes(const char* path);
// Appends to names, sorted by name, each entry of the mask's folder that
// matches its pattern and the wanted attributes and is not yet in names. A
// folder matches when wanted holds 16; any other entry when wanted has no
// bit but 16 or shares a bit with it. A pattern ending in ".*" also matches
// names without a dot ("*.*" is every name). A folder in the save area is
// listed, and its entries looked at, below the save area's handle.
void FileFind_Collect(const std::string& mask, int32_t wanted, std::vector<std::string>* names);
