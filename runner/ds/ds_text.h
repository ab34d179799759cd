// The text form of the data structures: a little-endian stream of int32
// headers and tagged values, spelled in hexadecimal digits. Each kind has
// its own version (x03 written; x01 and x02 read, with other value
// encodings). The text comes from scripts, INI and save files: every count
// is bounded by the bytes that remain, so hostile text can give a wrong
// structure but never a wild read or an oversized allocation.
#pragma once

#include <cstdint>

#include "runner/base/memory_stream.h"
#include "runner/core/foundation/rvalue.h"

enum DsEncoding : int32_t {
  DS_ENCODING_CURRENT,  // x03
  DS_ENCODING_TWO_D,    // x02: arrays of rows, a single row meaning a plain array
  DS_ENCODING_OLDEST,   // x01: numbers, strings and arrays of rows only
  DS_ENCODING_LEGACY,   // every value kind, number and string alike
};

void WriteValue(MemoryStream* stream, const RValue* value);
// Releases what the value held, then reads one value. A pointer reads back
// as the int64 of its bits: an address chosen outside is never a pointer.
void ReadValue(RValue* value, MemoryStream* stream, DsEncoding encoding);

// The reader of one structure text: the decoded stream and its version.
struct DsTextReader {
  // Decodes the text and reads the version; false (with a line on the debug
  // console for a wrong one) when it is outside first..first + 2.
  bool Open(const char* text, int32_t first_version, bool legacy);
  int32_t ReadInt32();
  // A count of values to come: false, with a console line, when the bytes
  // left cannot hold that many (negative counts read as 0).
  bool ReadCount(int32_t* count, int64_t values_per_count = 1);
  void Read(RValue* value) { ReadValue(value, &stream, encoding); }

  MemoryStream stream;
  DsEncoding encoding = DS_ENCODING_CURRENT;
  int32_t version = 0;
};

// The hexadecimal text of a written stream (a new memory-manager block the
// caller takes over).
char* DsText_Finish(MemoryStream* stream);
