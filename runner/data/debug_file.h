// The debug companion file (the game file's name with ".kkdebug"): per code
// entry its debug record and its source text, and the names of the room
// instances. Offsets inside it count from its own first byte. Nothing in it
// is required: without it every look-up answers none.
#pragma once

#include <cstdint>

struct DebugFile {
  uint8_t* image;  // own block, kept whole for the debugger
  uint64_t size;
  // "DBGI": per code index an entry number into the record-offset list.
  int32_t entry_count;
  uint64_t entry_numbers;  // image offsets; 0 = none
  int32_t record_count;
  uint64_t record_offsets;
  // "SCPT": per code index the offset of a u32 holding the source text's offset.
  int32_t source_count;
  uint64_t sources;
  // "INST": per instance the offset of a u32 holding the name's offset.
  int32_t instance_count;
  uint64_t instances;
};
extern DebugFile g_DebugFile;

// Takes the image (a memory-manager block; freed by DebugFile_Free) and
// indexes its chunks. A container whose length field is wrong indexes
// nothing (the image is still kept); a chunk whose lists run past the file is
// reported and left out.
bool DebugFile_Scan(uint8_t* image, uint64_t size);
void DebugFile_Free();

// The debug record of code entry index ({u32 k, then k words}, all inside
// the file), or null.
const uint8_t* Code_GetDebugInfo(int32_t index);
// The source text of code entry index, or null.
const char* DebugFile_SourceText(int32_t index);
// The name of room instance index, or null.
const char* DebugFile_InstanceName(int32_t index);
