// File and folder builtins: existence, delete, rename, copy, folders,
// attributes and the file search. Files are written only in the save area;
// the bundle is only read.
#include <string>
#include <vector>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/io/builtins_file.h"
#include "runner/io/file_builtins_internal.h"
#include "runner/io/file_search.h"
#include "runner/io/load_save.h"

namespace {

// The names are gathered once, at file_find_first. index is the position of the last name
// returned.
struct FileSearch {
  bool active = false;
  int32_t index = 0;
  std::vector<std::string> names;
};

// Null when no search exists. Each file_find_first replaces the search it owns.
FileSearch* g_search = nullptr;

void F_FileExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* name = Arg_GetString(args, 0);
  // True when the name exists either in the bundle or in the save area.
  const bool exists = LoadSave_BundleFileExists(name) || LoadSave_SaveFileExists(name);
  FileBuiltins_SetNumber(result, exists ? 1 : 0);
}

void F_FileDelete(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* name = Arg_GetString(args, 0);
  // Only save-area files are deleted; a bundle-only name gives 0.
  const bool deleted = LoadSave_SaveFileExists(name) && LoadSave_DeleteSaveFile(name);
  FileBuiltins_SetNumber(result, deleted ? 1 : 0);
}

// Never replaces an existing file of the new name.
void F_FileRename(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* from = Arg_GetString(args, 0);
  const char* to = Arg_GetString(args, 1);
  // A missing source returns without setting the result.
  if (!LoadSave_SaveFileExists(from)) return;
  const std::string old_path = File_MapSave(from);
  const std::string new_path = File_MapSave(to);
  // An empty mapping on either side refuses the rename with 0.
  const bool renamed = !old_path.empty() && !new_path.empty() &&
                       LoadSave_RenameNoReplace(old_path.c_str(), new_path.c_str());
  FileBuiltins_SetNumber(result, renamed ? 1 : 0);
}

// Through the checked whole-file write, so a failed copy leaves an existing
// destination as it was.
void F_FileCopy(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Unlike the other builtins here, success is 0 and failure -1.
  FileBuiltins_SetNumber(result, -1);
  const char* source = Arg_GetString(args, 0);
  const char* destination = Arg_GetString(args, 1);
  const std::string source_path = File_MapExisting(source);
  const std::string destination_path = File_MapSave(destination);
  // The destination's parent directories are created before the source is read.
  LoadSave_CreateFileDirectories(destination_path.c_str());
  int32_t size = 0;
  // The mapped path is read first, then the bundle by the unmapped name.
  uint8_t* bytes = LoadSave_ReadFileUTF8(source_path.c_str(), &size);
  if (bytes == nullptr) bytes = LoadSave_ReadBundleFile(source, &size);
  if (bytes == nullptr) {
    DebugOutputConsole->Output("Unable to open source file %s\n", source);
    return;
  }
  const bool written = !destination_path.empty() &&
                       LoadSave_WriteSaveFile(destination_path.c_str(), bytes, size);
  // The bytes are freed before the write result is checked, so both outcomes release them.
  MM_Free(bytes);
  if (!written) {
    DebugOutputConsole->Output("Unable to open destination file %s\n", destination);
    return;
  }
  FileBuiltins_SetNumber(result, 0);
}

void F_DirectoryExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* name = Arg_GetString(args, 0);
  // The save area is checked first, then the bundle.
  const bool exists = LoadSave_DirectoryExists(File_MapSave(name).c_str()) ||
                      LoadSave_DirectoryExists(File_MapBundle(name).c_str());
  FileBuiltins_SetNumber(result, exists ? 1 : 0);
}

void F_DirectoryCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const std::string path = File_MapSave(Arg_GetString(args, 0));
  const bool created = !path.empty() && LoadSave_CreateDirectory(path.c_str());
  FileBuiltins_SetNumber(result, created ? 1 : 0);
}

// Links inside are removed, never followed.
void F_DirectoryDestroy(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const std::string path = File_MapSave(Arg_GetString(args, 0));
  if (!path.empty()) LoadSave_DeleteDirectory(path.c_str());
}

void F_FileFindFirst(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  FileBuiltins_SetText(result, "");
  // A new search discards the previous one.
  FileSearch_Free();
  const char* mask = Arg_GetString(args, 0);
  const int32_t wanted = Arg_GetInt32(args, 1);
  g_search = new FileSearch();
  // Save-area matches come first, then bundle matches are appended.
  FileFind_Collect(File_MapSave(mask), wanted, &g_search->names);
  FileFind_Collect(File_MapBundle(mask), wanted, &g_search->names);
  // With no matches the result is "" and the search stays inactive, so file_find_next also gives
  // "".
  if (g_search->names.empty()) return;
  g_search->active = true;
  FileBuiltins_SetText(result, g_search->names[0].c_str());
}

void F_FileFindNext(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  FileBuiltins_SetText(result, "");
  if (g_search == nullptr || !g_search->active) return;
  // The increment comes first, so the first next returns names[1]. For names {a, b}: first gives
  // a, next gives b, then "" each time after.
  const size_t index = size_t(++g_search->index);
  if (index < g_search->names.size()) FileBuiltins_SetText(result, g_search->names[index].c_str());
}

void F_FileFindClose(RValue&, CInstance*, CInstance*, int32_t, RValue*) { FileSearch_Free(); }

void F_FileAttributes(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const std::string path = File_MapExisting(Arg_GetString(args, 0));
  // A name that maps nowhere gives 0.
  FileBuiltins_SetNumber(result, path.empty() ? 0 : File_Attributes(path.c_str()));
}

}  // namespace

void FileOps_Register() {
  static constexpr BuiltinRow kRows[] = {
      {"file_exists", F_FileExists, 1},
      {"file_delete", F_FileDelete, 1},
      {"file_rename", F_FileRename, 2},
      {"file_copy", F_FileCopy, 2},
      {"directory_exists", F_DirectoryExists, 1},
      {"directory_create", F_DirectoryCreate, 1},
      {"directory_destroy", F_DirectoryDestroy, 1},
      {"file_find_first", F_FileFindFirst, 2},
      {"file_find_next", F_FileFindNext, 0},
      {"file_find_close", F_FileFindClose, 0},
      {"file_attributes", F_FileAttributes, 2},
  };
  BuiltinRows_Register(kRows);
}

void FileSearch_Free() {
  // Deleting null has no effect, so this runs before any search or twice in a row without harm to
  // the state.
  delete g_search;
  g_search = nullptr;
}
