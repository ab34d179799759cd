// The text-file builtins: 31 rows of in-memory files open for reading or
// for writing. Written line ends become CR LF; files still open at exit are
// written back like binary files.
#include <cstdio>
#include <cstring>
#include <string>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/io/buffer.h"
#include "runner/io/builtins_file.h"
#include "runner/io/file_builtins_internal.h"
#include "runner/io/load_save.h"
#include "runner/io/load_save_file.h"

namespace {

// FileIn matches the state exactly, so a write row is never read and a read row never written.
enum TextFileState : int32_t { TEXT_FREE = 0, TEXT_READ = 1, TEXT_WRITE = 2 };

struct TextFileSlot {
  char* name;
  LoadSaveFile* file;
  int32_t state;
};

// Row 0 is never handed out because FreeRow searches from 1; 0 marks failure.
TextFileSlot g_slots[FILE_SLOT_COUNT];

void CloseSlot(TextFileSlot& slot, bool write_back) {
  // Clearing the write flag drops unwritten changes when the close must not write back.
  if (slot.file != nullptr && !write_back) slot.file->write = false;
  LoadSave_fclose(slot.file);
  slot.file = nullptr;
  MM_Free(slot.name);
  slot.name = nullptr;
  slot.state = TEXT_FREE;
}

// The lowest free row with its old name freed, else the error and 0.
int32_t FreeRow() {
  for (int32_t n = 1; n < FILE_SLOT_COUNT; ++n) {
    if (g_slots[n].state == TEXT_FREE) {
      // A failed OpenRow leaves the row free but with its name set, so the name is freed here.
      MM_Free(g_slots[n].name);
      g_slots[n].name = nullptr;
      return n;
    }
  }
  VM_ReportErrorText("Cannot open another file (maximum exceeded).");
  return 0;
}

// Opens the row's file with the mode; the row number, or -1 after the log
// line naming the path.
int32_t OpenRow(int32_t n, const std::string& path, const char* mode, int32_t state) {
  TextFileSlot& slot = g_slots[n];
  // The name is set before the open, so a failed open leaves it for FreeRow to free later.
  slot.name = String_Duplicate(path.c_str());
  slot.file = LoadSave_fopen(slot.name, mode);
  if (slot.file == nullptr) {
    DebugOutputConsole->Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
    // The row stays TEXT_FREE, so it can be reused.
    return -1;
  }
  slot.state = state;
  return n;
}

LoadSaveFile* FileIn(RValue* args, int32_t state) {
  const int32_t n = Arg_GetInt32(args, 0);
  if (File_IsSlotNumber(n) && g_slots[n].state == state && g_slots[n].file != nullptr) {
    return g_slots[n].file;
  }
  // The error text depends on which state was expected.
  VM_ReportErrorText(state == TEXT_READ ? "File is not opened for reading."
                                        : "File not opened for writing.");
  return nullptr;
}

void F_FileTextOpenFromString(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  FileBuiltins_SetNumber(result, -1);
  const int32_t n = FreeRow();
  if (n == 0) return;
  // The row found by FreeRow is not yet marked, so refusing here uses nothing up.
  if (RValue_Kind(&args[0]) != KIND_STRING) {
    DebugOutputConsole->Output("ERROR!!! :: wrong type for filename\n");
    return;
  }
  const char* text = Arg_GetString(args, 0);
  TextFileSlot& slot = g_slots[n];
  // The file's contents are the string's bytes, measured with strlen.
  slot.file = LoadSave_OpenFromMemory(text, int32_t(std::strlen(text)));
  // A fixed name is stored because the file has no path.
  slot.name = String_Duplicate("FileFromString");
  slot.state = TEXT_READ;
  FileBuiltins_SetNumber(result, n);
}

void F_FileTextOpenRead(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  FileBuiltins_SetNumber(result, -1);
  const int32_t n = FreeRow();
  if (n == 0) return;
  const char* name = Arg_GetString(args, 0);
  const std::string path = File_MapExisting(name);
  // Only existing files are read; a name with no mapping is logged and gives -1.
  if (path.empty()) {
    DebugOutputConsole->Output("ERROR!!! :: Failed to open file: %s\n", name);
    return;
  }
  FileBuiltins_SetNumber(result, OpenRow(n, path, "rt", TEXT_READ));
}

void F_FileTextOpenWrite(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  FileBuiltins_SetNumber(result, -1);
  const int32_t n = FreeRow();
  if (n == 0) return;
  const char* name = Arg_GetString(args, 0);
  const std::string path = File_MapSave(name);
  LoadSave_CreateFileDirectories(path.c_str());
  // A name the save area refuses keeps its own text: its write-back is
  // refused again and says which file was lost.
  FileBuiltins_SetNumber(result, OpenRow(n, path.empty() ? name : path, "w", TEXT_WRITE));
}

void F_FileTextOpenAppend(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  FileBuiltins_SetNumber(result, -1);
  const int32_t n = FreeRow();
  if (n == 0) return;
  const char* name = Arg_GetString(args, 0);
  const std::string path = File_MapSave(name);
  // Appending to a file of the bundle starts from a copy in the save area.
  if (!LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name)) {
    LoadSaveFile* source = LoadSave_fopen(File_MapBundle(name).c_str(), "rb");
    if (source != nullptr) {
      LoadSave_CreateFileDirectories(path.c_str());
      LoadSaveFile* copy = LoadSave_fopen(path.c_str(), "wb");
      // The whole bundle file is written into the copy at once.
      LoadSave_fwrite(source->buffer->data, 1, source->buffer->size, copy);
      LoadSave_fclose(source);
      LoadSave_fclose(copy);
    }
  }
  LoadSave_CreateFileDirectories(path.c_str());
  // "a+" continues after the existing contents of the save-area file.
  FileBuiltins_SetNumber(result, OpenRow(n, path, "a+", TEXT_WRITE));
}

void F_FileTextClose(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t n = Arg_GetInt32(args, 0);
  // Any slot number is accepted, open or not; closing a free row just resets it.
  if (!File_IsSlotNumber(n)) {
    VM_ReportErrorText("Trying to close text file that has not been opened.");
    return;
  }
  // Written-to files are written back on close.
  CloseSlot(g_slots[n], true);
}

void F_FileTextReadString(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  LoadSaveFile* file = FileIn(args, TEXT_READ);
  if (file == nullptr) return;
  std::string text;
  for (;;) {
    const int32_t c = LoadSave_fgetc(file);
    if (c == '\r' || c == '\n') {
      // The line end stays for readln.
      LoadSave_fseek(file, -1, 1);
      break;
    }
    // A value of 0xFF is not added to the text.
    if (c != 0xFF) text.push_back(char(c));
    // The end is checked after the push, so the last character is kept.
    if (LoadSave_feof(file)) break;
  }
  FileBuiltins_SetText(result, text.c_str());
}

void F_FileTextReadReal(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  LoadSaveFile* file = FileIn(args, TEXT_READ);
  if (file == nullptr) return;
  double x = 0.0;
  LoadSave_ReadReal(file, &x);
  FileBuiltins_SetNumber(result, x);
}

void F_FileTextReadln(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  LoadSaveFile* file = FileIn(args, TEXT_READ);
  if (file == nullptr) return;
  std::string text;
  // Characters are read up to and including '\n', so the line end is part of the result; after
  // read_string on "ab\r\n", readln gives "\r\n".
  while (!LoadSave_feof(file)) {
    const int32_t c = LoadSave_fgetc(file);
    text.push_back(char(c));
    if (c == '\n') break;
  }
  FileBuiltins_SetText(result, text.c_str());
}

void F_FileTextEof(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  LoadSaveFile* file = FileIn(args, TEXT_READ);
  if (file != nullptr) FileBuiltins_SetNumber(result, LoadSave_feof(file) ? 1 : 0);
}

void F_FileTextEoln(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  LoadSaveFile* file = FileIn(args, TEXT_READ);
  if (file != nullptr) FileBuiltins_SetNumber(result, LoadSave_eoln(file) ? 1 : 0);
}

void F_FileTextWriteString(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  LoadSaveFile* file = FileIn(args, TEXT_WRITE);
  if (file != nullptr) LoadSave_fputs(file, Arg_GetString(args, 1));
}

void F_FileTextWriteReal(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  LoadSaveFile* file = FileIn(args, TEXT_WRITE);
  if (file == nullptr) return;
  char text[64];
  // "%g" with a trailing space; for example, 2.5 writes "2.5 " and 1e20 writes "1e+20 ".
  std::snprintf(text, sizeof text, "%g ", Arg_GetReal(args, 1));
  LoadSave_fputs(file, text);
}

void F_FileTextWriteln(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  LoadSaveFile* file = FileIn(args, TEXT_WRITE);
  if (file != nullptr) LoadSave_fputs(file, "\n");
}

}  // namespace

void FileText_Register() {
  static constexpr BuiltinRow kRows[] = {
      {"file_text_open_from_string", F_FileTextOpenFromString, 1},
      {"file_text_open_read", F_FileTextOpenRead, 1},
      {"file_text_open_write", F_FileTextOpenWrite, 1},
      {"file_text_open_append", F_FileTextOpenAppend, 1},
      {"file_text_close", F_FileTextClose, 1},
      {"file_text_read_string", F_FileTextReadString, 1},
      {"file_text_read_real", F_FileTextReadReal, 1},
      {"file_text_readln", F_FileTextReadln, 1},
      {"file_text_eof", F_FileTextEof, 1},
      {"file_text_eoln", F_FileTextEoln, 1},
      {"file_text_write_string", F_FileTextWriteString, 2},
      {"file_text_write_real", F_FileTextWriteReal, 2},
      {"file_text_writeln", F_FileTextWriteln, 1},
  };
  BuiltinRows_Register(kRows);
}

void FileText_Free(bool write_back) {
  // Every row is closed, free ones included.
  for (TextFileSlot& slot : g_slots) CloseSlot(slot, write_back);
}
