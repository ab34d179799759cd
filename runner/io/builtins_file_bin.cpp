// The binary-file builtins: 31 rows of in-memory files addressed by number.
// Mode 0 reads, 1 writes an empty file, any other reads and writes.
#include <algorithm>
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

struct BinaryFileSlot {
  char* name;  // the mapped path
  LoadSaveFile* file;
  // 0 reads, 1 writes and any other value reads and writes; a rewrite sets 1.
  int32_t mode;
  // Set only after a successful open. OpenSlot also needs a non-null file.
  bool open;
};

// Row 0 is never handed out because the search in file_bin_open starts at 1.
BinaryFileSlot g_slots[FILE_SLOT_COUNT];

void CloseSlot(BinaryFileSlot& slot, bool write_back) {
  // Clearing the write flag before the close drops in-memory changes instead of writing them back.
  if (slot.file != nullptr && !write_back) slot.file->write = false;
  LoadSave_fclose(slot.file);
  slot.file = nullptr;
  MM_Free(slot.name);
  slot.name = nullptr;
  slot.open = false;
}

// The open row of argument 0, else the error and null.
BinaryFileSlot* OpenSlot(RValue* args, const char* error) {
  const int32_t n = Arg_GetInt32(args, 0);
  // The number must be a slot number, the row open, and its file present; otherwise the given
  // error text is reported.
  if (File_IsSlotNumber(n) && g_slots[n].open && g_slots[n].file != nullptr) return &g_slots[n];
  VM_ReportErrorText(error);
  return nullptr;
}

void F_FileBinOpen(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  FileBuiltins_SetNumber(result, -1);
  int32_t n = 1;
  while (n < FILE_SLOT_COUNT && g_slots[n].open) ++n;
  if (n == FILE_SLOT_COUNT) {
    VM_ReportErrorText("Cannot open another file (maximum exceeded).");
    return;
  }
  const char* name = Arg_GetString(args, 0);
  const int32_t mode = Arg_GetInt32(args, 1);
  // An existing file's mapping is preferred; otherwise the save-area mapping is used.
  std::string path = File_MapExisting(name);
  if (path.empty()) path = File_MapSave(name);
  BinaryFileSlot& slot = g_slots[n];
  // A failed open leaves a name in a closed row, so it is freed here before the new name replaces
  // it.
  MM_Free(slot.name);
  slot.name = String_Duplicate(path.c_str());
  // Write modes create the parent directories first.
  if (mode != 0) LoadSave_CreateFileDirectories(slot.name);
  // For example, mode 0 opens with "rb", mode 1 with "wb", and modes 2 or 5 with "rw".
  slot.file = LoadSave_fopen(slot.name, mode == 0 ? "rb" : mode == 1 ? "wb" : "rw");
  // On failure the result stays -1 and the row stays closed.
  if (slot.file == nullptr) {
    DebugOutputConsole->Output("Error opening binary file %s\n", name);
    return;
  }
  slot.mode = mode;
  slot.open = true;
  FileBuiltins_SetNumber(result, n);
}

void F_FileBinRewrite(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  BinaryFileSlot* slot = OpenSlot(args, "Trying to rewrite unopened file.");
  if (slot == nullptr) return;
  LoadSave_fclose(slot->file);
  // The file is reopened truncated, and the position goes back to the start.
  slot->file = LoadSave_fopen(slot->name, "wb+");
  LoadSave_fseek(slot->file, 0, 0);
  // After a rewrite the row is write-only: file_bin_read_byte accepts only modes 0 and 2.
  slot->mode = 1;
}

void F_FileBinClose(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  BinaryFileSlot* slot = OpenSlot(args, "Trying to close unopened file.");
  if (slot != nullptr) CloseSlot(*slot, true);
}

void F_FileBinPosition(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  BinaryFileSlot* slot = OpenSlot(args, "File is not opened.");
  if (slot != nullptr) FileBuiltins_SetNumber(result, LoadSave_ftell(slot->file));
}

void F_FileBinSize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  BinaryFileSlot* slot = OpenSlot(args, "File is not opened.");
  // The size is the length of the file's in-memory buffer.
  if (slot != nullptr) FileBuiltins_SetNumber(result, slot->file->buffer->size);
}

void F_FileBinSeek(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  BinaryFileSlot* slot = OpenSlot(args, "File is not opened.");
  // Negative positions are clamped to 0.
  if (slot != nullptr) LoadSave_fseek(slot->file, std::max(Arg_GetInt32(args, 1), 0), 0);
}

void F_FileBinReadByte(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  BinaryFileSlot* slot = OpenSlot(args, "File is not opened.");
  if (slot == nullptr) return;
  uint8_t byte = 0;
  if ((slot->mode == 0 || slot->mode == 2) && LoadSave_fread(&byte, 1, 1, slot->file) == 1) {
    FileBuiltins_SetNumber(result, byte);
    return;
  }
  // A failed read, at end of file too, gives 0 together with the error.
  FileBuiltins_SetNumber(result, 0);
  VM_ReportErrorText("Error reading byte.");
}

void F_FileBinWriteByte(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  BinaryFileSlot* slot = OpenSlot(args, "File is not opened.");
  // Writes happen only in modes 1 and 2; other modes return quietly, without an error.
  if (slot == nullptr || (slot->mode != 1 && slot->mode != 2)) return;
  // Only the low 8 bits are kept; for example, 257 writes 1 and -1 writes 255.
  const auto byte = uint8_t(Arg_GetInt32(args, 1));
  LoadSave_fwrite(&byte, 1, 1, slot->file);
}

}  // namespace

void FileBin_Register() {
  static constexpr BuiltinRow kRows[] = {
      {"file_bin_open", F_FileBinOpen, 2},
      {"file_bin_rewrite", F_FileBinRewrite, 1},
      {"file_bin_close", F_FileBinClose, 1},
      {"file_bin_position", F_FileBinPosition, 1},
      {"file_bin_size", F_FileBinSize, 1},
      {"file_bin_seek", F_FileBinSeek, 2},
      {"file_bin_read_byte", F_FileBinReadByte, 1},
      {"file_bin_write_byte", F_FileBinWriteByte, 2},
  };
  BuiltinRows_Register(kRows);
}

void FileBin_Free(bool write_back) {
  for (BinaryFileSlot& slot : g_slots) {
    CloseSlot(slot, write_back);
    // The mode is also reset so a closed row carries no old mode.
    slot.mode = 0;
  }
}
