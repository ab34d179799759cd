// Extracting zip archives into a folder of the save area. Archives are
// untrusted: an entry whose name could lead out of the folder (absolute,
// with a '\' or a ".." part) is refused, and the bytes written are bounded
// per entry and per archive, so a small archive cannot fill the disk or
// the memory.
#pragma once

#include <cstddef>
#include <cstdint>

// The most bytes one archive extracts, its entries' sizes added.
constexpr int64_t ZIP_EXTRACT_LIMIT = int64_t(256) << 20;

// Extracts every entry of the archive at path (or in memory) into the
// folder, a path in the save area; the number of entries, or 0 when the
// archive cannot be opened.
int32_t Zip_ExtractArchive(const char* path, const char* folder, int64_t limit = ZIP_EXTRACT_LIMIT);
int32_t Zip_ExtractArchiveFromMemory(const void* bytes, size_t size, const char* folder,
                                     int64_t limit = ZIP_EXTRACT_LIMIT);
// Whether an entry name stays inside the folder it is extracted to.
bool Zip_IsSafeEntryName(const char* name);
