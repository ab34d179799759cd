// Whole files replaced in one step: a crash or a failed write leaves either
// the old file or the new one, never a part of the new one.
#pragma once

#include <cstddef>

// Writes count bytes to a new file beside path, flushes it to the disk,
// closes it and renames it over path. An existing path must be a regular
// file that could be opened for writing; the new file keeps its permission
// bits. Returns 0, or the error number of the step that failed; then the
// new file is removed and path is left as it was.
int PlatFile_WriteAtomic(const char* path, const void* bytes, size_t count);
