// Results and name mappings shared by the file builtin families.
#include "runner/io/file_builtins_internal.h"

#include "runner/core/foundation/rvalue.h"
#include "runner/io/load_save.h"

// RValue_Free releases the result's old value before the real number is stored over it.
void FileBuiltins_SetNumber(RValue& result, double x) {
  RValue_Free(&result);
  RValue_SetReal(&result, x);
}

void FileBuiltins_SetText(RValue& result, const char* text) { RValue_SetString(&result, text); }

std::string File_MapSave(const char* name) {
  char path[2048];
  // The mapped path is written into a 2048-byte local buffer and returned as a copy; an empty path
  // means the name was refused.
  LoadSave_MapToSavePath(path, sizeof path, name);
  return path;
}

std::string File_MapBundle(const char* name) {
  char path[2048];
  LoadSave_MapToBundlePath(path, sizeof path, name);
  return path;
}

std::string File_MapExisting(const char* name) {
  // The save area is checked first, so a saved copy hides a bundled file of the same name.
  if (LoadSave_SaveFileExists(name)) return File_MapSave(name);
  if (LoadSave_BundleFileExists(name)) return File_MapBundle(name);
  return std::string();
}
