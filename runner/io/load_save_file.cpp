// The in-memory file layer over Buffer_Standard.
#include "runner/io/load_save_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/io/buffer.h"
#include "runner/io/kept_saves.h"
#include "runner/io/load_save.h"

namespace {

// Starts unnamed, read-only and not text, with nothing loaded; LoadSave_fopen sets the name, write
// and text afterwards.
LoadSaveFile* NewFile(Buffer_Standard* buffer) {
  return new LoadSaveFile{buffer, false, nullptr, false, 0};
}

// Takes the block from the read helpers, copies it into a new buffer and frees it, so the caller
// must not use the block again. loaded_size keeps the byte count that the close will write back at
// the least.
LoadSaveFile* LoadFrom(uint8_t* block, int32_t size) {
  auto* buffer = new Buffer_Standard(size, BUFFER_GROW, 1);
  if (size > 0) std::memcpy(buffer->data, block, size_t(size));
  MM_Free(block);
  LoadSaveFile* file = NewFile(buffer);
  file->loaded_size = size;
  return file;
}

bool IsSpace(uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

LoadSaveFile* LoadSave_fopen(const char* name, const char* mode) {
  bool text = false, read = false, write = false, append = false;
  for (const char* m = mode != nullptr ? mode : ""; *m != '\0'; ++m) {
    switch (*m) {
      case 't': text = true; break;
      case 'r': read = true; break;
      case 'w': write = true; break;
      case 'a': read = write = append = true; break;
      case '+': write = true; break;
      default: break;
    }
  }
  LoadSaveFile* file = nullptr;
  if (read) {
    int32_t size = 0;
    uint8_t* block = LoadSave_ReadBundleFile(name, &size, LOADSAVE_TEXT_FILE_LIMIT);
    // A null block with size still at or above 0 means the bundle has no readable file, so the
    // save area is tried next. A size of -1 means the file was too large, and no second read is
    // made.
    if (block == nullptr && size >= 0) {
      block = LoadSave_ReadSaveFile(name, &size, LOADSAVE_TEXT_FILE_LIMIT);
    }
    // A file too large to read is not opened, for writing neither: its
    // write-back would replace it with the little written to it.
    if (size < 0) return nullptr;
    if (block != nullptr) {
      file = LoadFrom(block, size);
      const uint8_t* data = file->buffer->data;
      // Only the position skips the three mark bytes; they stay in the buffer, so a write-back of
      // this file keeps them.
      if (text && size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        file->buffer->Seek(BUFFER_SEEK_START, 3);
      }
    }
  }
  if (write) {
    if (file == nullptr) {
      file = NewFile(new Buffer_Standard());
    } else if (append) {
      // Appending starts past the loaded bytes. For example, with 10 bytes loaded, the position
      // moves to 10.
      file->buffer->Seek(BUFFER_SEEK_START, file->buffer->size);
    }
    Buffer_Standard* buffer = file->buffer;
    // Raising used_size to the position makes the bytes passed by a seek count as written. In the
    // append example, used_size becomes 10 even if it was lower. The min keeps it within the
    // buffer's size.
    buffer->used_size = std::min(std::max(buffer->used_size, buffer->position), buffer->size);
    file->file_name = String_Duplicate(name != nullptr ? name : "");
    file->write = true;
  }
  if (file != nullptr) file->text = text;
  return file;
}

LoadSaveFile* LoadSave_OpenFromMemory(const void* bytes, int32_t count) {
  count = std::max(count, 0);
  auto* buffer = new Buffer_Standard(count, BUFFER_GROW, 1);
  if (count > 0) std::memcpy(buffer->data, bytes, size_t(count));
  return NewFile(buffer);
}

void LoadSave_fclose(LoadSaveFile* file) {
  if (file == nullptr) return;
  if (file->write && file->file_name != nullptr) {
    const Buffer_Standard* buffer = file->buffer;
    // For a 10-byte file opened "rw" with only its first 2 bytes rewritten, loaded_size gives a
    // count of 10, so the other 8 bytes survive. The count is capped at the buffer's size.
    const int32_t count = std::min(std::max(buffer->used_size, file->loaded_size), buffer->size);
    const bool written = LoadSave_WriteSaveFile(file->file_name, buffer->data, count);
    // errno is read at once, before any other call can change it, because the write helper sets it
    // to the failure's cause.
    KeptSaves_Note(file->file_name, buffer->data, count, written, errno);
  }
  MM_Free(file->file_name);
  delete file->buffer;
  delete file;
}

int32_t LoadSave_fread(void* destination, int32_t element_size, int32_t count,
                       LoadSaveFile* file) {
  return file->buffer->ReadRawData(destination, element_size, count);
}

int32_t LoadSave_fwrite(const void* source, int32_t element_size, int32_t count,
                        LoadSaveFile* file) {
  return file->buffer->WriteRawData(source, element_size, count);
}

int32_t LoadSave_fputs(LoadSaveFile* file, const char* text) {
  const size_t n = text != nullptr ? std::strlen(text) : 0;
  // Doubled line ends could make a longer text twice its length, past what
  // a buffer holds and a count can say: such a text is not written.
  if (n == 0 || n > size_t(BUFFER_MAX_SIZE) / 2) return 0;
  // Lone LFs are counted first to size the copy exactly. For "a\nb\r\n", one LF lacks a CR, so the
  // 5-byte text becomes a 6-byte copy.
  size_t lone = 0;
  for (size_t i = 0; i < n; ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) ++lone;
  }
  if (lone == 0) return file->buffer->WriteRawData(text, 1, int32_t(n));
  auto* copy = static_cast<char*>(MM_AllocNoZero(n + lone));
  size_t out = 0;
  for (size_t i = 0; i < n; ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) copy[out++] = '\r';
    copy[out++] = text[i];
  }
  const int32_t written = file->buffer->WriteRawData(copy, 1, int32_t(out));
  MM_Free(copy);
  return written;
}

int32_t LoadSave_fgetc(LoadSaveFile* file) {
  Buffer_Standard* buffer = file->buffer;
  // Stepping past the end keeps feof true and lets repeated calls at the end move on, as the
  // header describes.
  if (buffer->position >= buffer->size) {
    buffer->Seek(BUFFER_SEEK_RELATIVE, 1);
    return 0xFF;
  }
  return buffer->data[buffer->position++];
}

int32_t LoadSave_fseek(LoadSaveFile* file, int32_t offset, int32_t origin) {
  // Any unknown origin returns the position unchanged, so callers cannot tell it apart from a seek
  // that did not move.
  if (origin < 0 || origin > 2) return file->buffer->position;
  return file->buffer->Seek(origin, offset);
}

int32_t LoadSave_ftell(LoadSaveFile* file) { return file->buffer->position; }

bool LoadSave_feof(LoadSaveFile* file) { return file->buffer->position >= file->buffer->size; }

bool LoadSave_eoln(LoadSaveFile* file) {
  const Buffer_Standard* buffer = file->buffer;
  if (buffer->position >= buffer->size) return true;
  const uint8_t c = buffer->data[buffer->position];
  return c == '\r' || c == '\n';
}

int32_t LoadSave_ReadReal(LoadSaveFile* file, double* result) {
  Buffer_Standard* buffer = file->buffer;
  *result = 0.0;
  while (buffer->position < buffer->size && IsSpace(buffer->data[buffer->position])) {
    ++buffer->position;
  }
  if (buffer->position >= buffer->size) return 0;
  // The storage keeps a zero byte after the data, so the parse stops there.
  const char* start = reinterpret_cast<const char*>(buffer->data + buffer->position);
  char* end = nullptr;
  // When no number starts here, end equals start and consumed is 0. The position then stays just
  // after the skipped white space. For "  3.5x", two spaces are skipped, three bytes are consumed,
  // and the position is left on 'x'.
  const double x = std::strtod(start, &end);
  const auto consumed = int32_t(end - start);
  if (consumed > 0) *result = x;
  buffer->position += consumed;
  return consumed;
}
