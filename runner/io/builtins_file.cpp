// The release of the file builtins' open files, at a new start and at
// exit.
#include "runner/io/builtins_file.h"

#include "runner/io/file_builtins_internal.h"
#include "runner/io/ini_current.h"

void FileTables_Clear() {
  FileBin_Free(false);
  FileText_Free(false);
}

void Function_File_Clear() {
  FileTables_Clear();
  FileSearch_Free();
  Ini_Reset();
}

void Function_File_Free() {
  FileBin_Free(true);
  FileText_Free(true);
  FileSearch_Free();
}
