// The folder-handle forms of the whole-file helpers, for the other files of
// this layer that reach a folder by handle rather than by path.
#pragma once

#include <cstddef>

// PlatFile_WriteAtomic of the entry name in the open folder; with follow
// false an existing link in its place is no regular file and is refused.
int PlatFile_WriteAtomicAt(int folder, const char* name, bool follow, const void* bytes,
                           size_t count);
