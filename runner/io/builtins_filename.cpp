// The file-name texts, the command-line parameters and environment
// variables. On this platform '\' in a script's name is a separator too, a
// name has no drive part, and a directory path ends in '/'.
#include <cstring>
#include <string>

#include "runner/base/file_support.h"
#include "runner/base/hook_tables.h"
#include "runner/base/memory_manager.h"
#include "runner/base/text_util.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/io/builtins_file.h"
#include "runner/io/file_builtins_internal.h"
#include "runner/io/parameter_services.h"

namespace {

// Defaults used until the hooks replace them: no parameters at all.
int32_t NoParameters() { return 0; }
const char* NoParameter(int32_t) { return nullptr; }

// Both slash kinds count as separators.
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The text up to the last separator, with it when asked.
std::string DirectoryPart(const char* path, bool keep_separator) {
  // The helper's text is owned by the caller, so it is copied and then freed.
  char* part = Path_GetDirectory(path, keep_separator);
  std::string text(part);
  MM_Free(part);
  return text;
}

// Helper texts handed over as the result, then freed.
void SetOwnedText(RValue& result, char* text) {
  FileBuiltins_SetText(result, text);
  MM_Free(text);
}

void F_FilenameName(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  SetOwnedText(result, File_ExtractName(Arg_GetString(args, 0)));
}

void F_FilenamePath(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* path = Arg_GetString(args, 0);
  std::string directory = DirectoryPart(path, true);
  // A name with no directory is looked up as an existing file, and that file's real directory is
  // returned; for example, a mapping of "/a/save.dat" gives "/a/".
  if (directory.empty()) {
    const std::string mapped = File_MapExisting(path);
    if (!mapped.empty()) {
      directory = DirectoryPart(mapped.c_str(), false);
      // An empty directory also gets the trailing '/'.
      if (directory.empty() || !IsSeparator(directory.back())) directory.push_back('/');
    }
  }
  FileBuiltins_SetText(result, directory.c_str());
}

void F_FilenameDir(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* path = Arg_GetString(args, 0);
  std::string directory = DirectoryPart(path, false);
  if (directory.empty()) {
    const std::string mapped = File_MapExisting(path);
    if (!mapped.empty()) directory = DirectoryPart(mapped.c_str(), false);
  }
  // A trailing separator is dropped unless it is the whole result, so "/" stays as it is.
  if (directory.size() > 1 && IsSeparator(directory.back())) directory.pop_back();
  FileBuiltins_SetText(result, directory.c_str());
}

void F_FilenameDrive(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  SetOwnedText(result, File_ExtractDrive(Arg_GetString(args, 0)));
}

void F_FilenameExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  SetOwnedText(result, File_ExtractExtension(Arg_GetString(args, 0)));
}

void F_FilenameChangeExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const std::string path = Arg_GetString(args, 0);
  const std::string extension = Arg_GetString(args, 1);
  // The last dot anywhere in the text is used. For example, "a.txt" with ".ini" gives "a.ini", "a"
  // with "ini" gives "a.ini", and "a" with "" gives "a".
  const size_t dot = path.rfind('.');
  std::string text;
  if (dot != std::string::npos) {
    // The extension replaces everything from the dot, so it needs its own leading dot: "a.txt"
    // with "ini" gives "aini".
    text = path.substr(0, dot) + extension;
  } else if (!extension.empty() && extension[0] != '.') {
    text = path + "." + extension;
  } else {
    text = path + extension;
  }
  FileBuiltins_SetText(result, text.c_str());
}

void F_ParameterCount(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  FileBuiltins_SetNumber(result, g_ParameterServices.count());
}

void F_ParameterString(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t n = Arg_GetInt32(args, 0);
  // An index out of range, negative included, gives "".
  const char* text = n >= 0 && n < g_ParameterServices.count() ? g_ParameterServices.get(n) : nullptr;
  FileBuiltins_SetText(result, text != nullptr ? text : "");
}

void F_EnvironmentGetVariable(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The value is owned here and freed after it is copied into the result; null gives "".
  char* value = Platform_GetEnv(Arg_GetString(args, 0));
  FileBuiltins_SetText(result, value != nullptr ? value : "");
  MM_Free(value);
}

}  // namespace

constexpr ParameterServices kParameterServicesDefaults = {NoParameters, NoParameter};
ParameterServices g_ParameterServices = kParameterServicesDefaults;
// The hook table exposes the two services under the names count and get, with the no-parameter
// functions as defaults.
const HookTable kParameterServicesHooks("g_ParameterServices", g_ParameterServices,
                                        kParameterServicesDefaults, {"count", "get"});

// Restores the no-parameter defaults, dropping any installed hooks.
void ParameterServices_Reset() { g_ParameterServices = {NoParameters, NoParameter}; }

void FileNames_Register() {
  static constexpr BuiltinRow kRows[] = {
      {"filename_name", F_FilenameName, 1},
      {"filename_path", F_FilenamePath, 1},
      {"filename_dir", F_FilenameDir, 1},
      {"filename_drive", F_FilenameDrive, 1},
      {"filename_ext", F_FilenameExt, 1},
      {"filename_change_ext", F_FilenameChangeExt, 2},
      {"parameter_count", F_ParameterCount, 0},
      {"parameter_string", F_ParameterString, 1},
      {"environment_get_variable", F_EnvironmentGetVariable, 1},
  };
  BuiltinRows_Register(kRows);
}
