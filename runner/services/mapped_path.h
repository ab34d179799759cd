// File names mapped into the save area or the program's own location, in
// a buffer that grows to fit the path.
#pragma once

#include <string>

// The mapped path, or the empty text when the name is refused.
std::string MappedPath_Save(const char* name);
std::string MappedPath_Bundle(const char* name);
