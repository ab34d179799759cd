// In-memory files: opening loads the whole file into a grow buffer, reads,
// writes and seeks work on the buffer, and closing writes it back through
// the save area. Nothing reaches the disk before the close, and a writable
// file always lands in the save area.
#pragma once

#include <cstdint>

class Buffer_Standard;
struct RValue;

struct LoadSaveFile {
  Buffer_Standard* buffer;  // owned; the file's bytes, position and used size
  bool text;
  char* file_name;  // set only when writable: where the close writes
  bool write;
  // Bytes loaded at the open: a file read and written without appending
  // ("rw") writes back at least these, so what was not overwritten stays.
  int32_t loaded_size;
};

// Mode letters anywhere in the text: 't' text, 'r' read, 'w' write, 'a'
// read, write and append, '+' write. Reading tries the bundle, then the save
// area; text mode skips a UTF-8 byte-order mark. Null when nothing but
// reading was asked and the file is nowhere, and whatever the mode when the
// file is larger than LOADSAVE_TEXT_FILE_LIMIT.
LoadSaveFile* LoadSave_fopen(const char* name, const char* mode);
// A read-only file over a copy of the bytes, never written back.
LoadSaveFile* LoadSave_OpenFromMemory(const void* bytes, int32_t count);
// Writes back when writable, then frees the file. A failed write-back
// leaves the old file whole; it is said and kept for another try
// (kept_saves.h).
void LoadSave_fclose(LoadSaveFile* file);
int32_t LoadSave_fread(void* destination, int32_t element_size, int32_t count,
                       LoadSaveFile* file);
int32_t LoadSave_fwrite(const void* source, int32_t element_size, int32_t count,
                        LoadSaveFile* file);
// Writes the text with every LF not preceded by CR (within this text) made
// CR LF; the bytes written.
int32_t LoadSave_fputs(LoadSaveFile* file, const char* text);
// The next byte, or 0xFF at the end (the position still moves one further).
int32_t LoadSave_fgetc(LoadSaveFile* file);
// Origin 0 start, 1 relative, 2 back from the end; any other origin leaves
// the position. The new position.
int32_t LoadSave_fseek(LoadSaveFile* file, int32_t offset, int32_t origin);
int32_t LoadSave_ftell(LoadSaveFile* file);
bool LoadSave_feof(LoadSaveFile* file);
// At the end, or the next byte is CR or LF; nothing is consumed.
bool LoadSave_eoln(LoadSaveFile* file);
// Skips white space and reads a number as strtod does (0 when none); the
// bytes consumed by the number.
int32_t LoadSave_ReadReal(LoadSaveFile* file, double* result);
