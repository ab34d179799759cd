// The library's whole-file text access through the text-file builtins:
// a file read into one text with its lines joined by line feeds, and one
// text written as a file's whole content.
#pragma once

#include "runner/core/foundation/rvalue.h"

class CInstance;

// The file's lines joined by single line feeds (no carriage returns); the
// file is closed on every path. A missing file raises "File is not opened
// for reading." after the open's console line.
void JsonsFile_ReadWhole(CInstance* self, const RValue* name, RValue* out);
// Opens the file for writing, writes the text without a line end and
// closes it; the file reaches the disk at the close. A file that cannot be
// opened raises "File not opened for writing.".
void JsonsFile_WriteWhole(CInstance* self, const RValue* name, const RValue* text);
