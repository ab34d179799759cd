// Files and folders below a root folder, reached so that nothing can lead
// out of it between a check and the use: every operation opens the root
// once and resolves the relative path from that handle, with openat2's
// RESOLVE_BENEATH where the kernel has it, else component by component with
// O_NOFOLLOW. Either way a relative link is followed while it stays below
// the root; an absolute link, or ".." above the root, is refused (EXDEV).
// The root itself is opened by its path, links followed.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// Opens relative below root with an fopen mode. Reading takes regular files
// only and never waits (as PlatFile_OpenForReading); writing refuses what
// is no regular file. Null with errno set on failure.
std::FILE* PlatFile_OpenBeneath(const char* root, const char* relative, const char* mode);
// PlatFile_WriteAtomic below root: a last component that is a link is
// followed (below root) and the file it names replaced. 0 or the error.
int PlatFile_WriteAtomicBeneath(const char* root, const char* relative, const void* bytes,
                                size_t count);
// Deletes the file (or the link itself) at relative; a folder is refused
// (EISDIR). 0 or the error.
int PlatFile_DeleteBeneath(const char* root, const char* relative);
// PlatFile_RenameNoReplace with both names below root. 0 or the error.
int PlatFile_RenameNoReplaceBeneath(const char* root, const char* from, const char* to);
// Creates the folder relative and its missing parents below root (the
// root is made by path when missing). 0 or the error.
int PlatDir_CreateBeneath(const char* root, const char* relative);
// Deletes the folder relative with everything in it; links inside are
// removed, never followed, and a link in place of relative is refused
// (ENOTDIR). The empty relative path empties root and removes it.
// 0 or the error.
int PlatDir_DeleteTreeBeneath(const char* root, const char* relative);
// PlatDir_DeleteTreeBeneath of the last component of path below its
// folder, which is reached by path.
int PlatDir_DeleteTree(const char* path);

// What an entry below root is.
struct PlatBeneathEntry {
  bool folder;
  bool regular;
  bool writable;  // by this process, as access(W_OK) tells
};
// The entry at relative (the empty path: root itself), a link in its last
// place followed below root. 0 or the error: ENOENT, or EXDEV or ELOOP for
// a link that leads out of root or nowhere.
int PlatFile_StatBeneath(const char* root, const char* relative, PlatBeneathEntry* entry);
// Appends the entry names of the folder relative ("." and ".." left out),
// links in its path followed below root. 0 or the error.
int PlatDir_ListBeneath(const char* root, const char* relative, std::vector<std::string>* names);

// Tests take the component walk even where the kernel has openat2.
void PlatFile_SetBeneathWalkOnly(bool walk_only);
