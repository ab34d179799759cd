// Saving a buffer's used bytes to a file in the save area, and loading a
// file (save area first, then the bundle) through the copy engine.
#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/io/buffer.h"
#include "runner/io/buffer_internal.h"
#include "runner/io/load_save.h"

bool Buffer_Standard::Save(const char* name, int32_t offset, int32_t count) {
  const BufferRange range = Buffer_UsedRange(this, offset, count);
  const uint8_t* bytes = range.count > 0 ? data + range.offset : nullptr;
  return LoadSave_WriteSaveFile(name, bytes, int32_t(range.count));
}

bool Buffer_Standard::Load(const char* name, int32_t source_offset, int32_t count,
                   int32_t destination_offset) {
  if (name == nullptr) return false;
  if (std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0) {
    return false;
  }
  int32_t length = 0;
  uint8_t* file = nullptr;
  if (LoadSave_SaveFileExists(name)) {
    file = LoadSave_ReadSaveFile(name, &length);
  } else if (LoadSave_BundleFileExists(name)) {
    file = LoadSave_ReadBundleFile(name, &length);
  }
  if (file == nullptr) return false;
  CopyFromMemory(this, file, length, source_offset, count, destination_offset,
                 type == BUFFER_GROW || size == 0, type == BUFFER_WRAP, false);
  MM_Free(file);
  return true;
}
