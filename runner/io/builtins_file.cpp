// The registrar of the file, INI and JSON builtins and the files' release
// at exit.
#include "runner/io/builtins_file.h"

#include "runner/ds/builtins_json.h"
#include "runner/io/file_builtins_internal.h"
#include "runner/io/ini_current.h"

void Function_File_Clear() {
  FileBin_Free(false);
  FileText_Free(false);
  FileSearch_Free();
  Ini_Reset();
}

void Function_File_Register() {
  FileBin_Free(false);
  FileText_Free(false);
  FileBin_Register();
  FileText_Register();
  FileOps_Register();
  FileNames_Register();
  IniBuiltins_Register();
  Http_Register();
  JsonBuiltins_Register();
  Zip_Register();
  Csv_Register();
}

void Function_File_Free() {
  FileBin_Free(true);
  FileText_Free(true);
  FileSearch_Free();
}
