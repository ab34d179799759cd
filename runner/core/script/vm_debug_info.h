// Debug information of bytecode: from a bytecode offset to its entry, to
// the source line (with "#line " directives) and its text; and the builtin
// that lists the call records of compiled code.
#pragma once

#include <cstdint>

struct RValue;
struct VMBuffer;
class CInstance;

// One entry of a code object's debug-information buffer; the buffer holds
// them sorted by bytecode offset.
struct VMDebugEntry {
  int32_t bytecode_offset;
  int32_t source_offset;
};

// Line map of one source text: entry 0 is {0, 1, null}, one entry follows
// each newline, and a closing entry {length, last line, null} bounds the
// last line.
struct LineMapEntry {
  int32_t offset;  // the line's first byte
  int32_t line;
  const char* file;  // the "#line " file in force, or null
};
struct LineMap {
  int32_t count;  // newlines + 1: the entries before the closing one
  int32_t length;
  LineMapEntry* entries;
};

// The last entry whose bytecode offset is not above the offset; null for no
// buffer or no such entry.
const VMDebugEntry* Code_DebugInfo_FindEntry(const VMBuffer* debug_info, int32_t bytecode_offset);
// The line number of the entry's source offset, or -1. With file, a line
// under a "#line " directive gives a copy of its file name (the caller
// frees it), any other line null.
int32_t Code_GetSourceLine(const VMDebugEntry* entry, const char* text, char** file);
// The line that holds the entry's source offset, at most 255 bytes, in a
// buffer valid until the next call; "<unknown source line>" for no entry.
const char* Code_GetSourceLineText(const VMDebugEntry* entry, const char* text);
// Fills the map for the text; its entries and file names live for the run.
LineMap* LineMap_Build(LineMap* map, const char* text);

// debug_get_callstack([max]): the innermost call records of compiled code
// (at most max, 100 by default) as "name" or "name:line" texts, then 0.
void F_DebugGetCallstack(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                         RValue* args);
