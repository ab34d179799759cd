// Whole files replaced in one step: a crash or a failed write leaves either
// the old file or the new one, never a part of the new one.
#pragma once

#include <cstddef>
#include <cstdio>

// Writes count bytes to a new file beside path, flushes it to the disk,
// closes it, renames it over path and flushes the folder, so that the
// rename itself survives a crash. An existing path must be a regular
// file that could be opened for writing; the new file keeps its permission
// bits. Returns 0, or the error number of the step that failed; then the
// new file is removed and path is left as it was.
int PlatFile_WriteAtomic(const char* path, const void* bytes, size_t count);
// PlatFile_WriteAtomic through a link: when path is a link, the kernel
// follows it (under its own link protection, which a walk of our own would
// bypass) and the file it names, or the one a dangling link names, is
// replaced; the link stays.
int PlatFile_WriteAtomicThroughLink(const char* path, const void* bytes, size_t count);

// Opens path for reading in binary mode when it is a regular file (links
// followed). The open does not wait, so a FIFO or a device named like a
// file cannot hold the caller. Null with errno set otherwise: EISDIR for a
// folder, EINVAL for anything else that is no regular file, or the open's
// own error.
std::FILE* PlatFile_OpenForReading(const char* path);

// A write past the file-size limit (ulimit -f) then fails with EFBIG, as on
// a full disk, instead of ending the process with SIGXFSZ.
void PlatFile_IgnoreSizeLimitSignal();
