// The read and write lists of user-chosen paths.
#include "runner/io/allowed_paths.h"

#include <cstring>
#include <string>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/io/real_path.h"

AllowedPath* g_ReadAllowedPaths = nullptr;
AllowedPath* g_WriteAllowedPaths = nullptr;

namespace {

bool Matches(const AllowedPath& entry, const char* path, bool folders_only) {
  // A folder entry matches by Path_IsWithin in both modes. A file entry matches only by an exact,
  // case-sensitive string compare, and never when only folders are asked about.
  if (entry.is_directory) return Path_IsWithin(path, entry.path);
  return !folders_only && std::strcmp(entry.path, path) == 0;
}

bool AnyMatch(const AllowedPath* list, const char* path, bool folders_only) {
  // A null path matches nothing.
  if (path == nullptr) return false;
  for (const AllowedPath* entry = list; entry != nullptr; entry = entry->next) {
    if (Matches(*entry, path, folders_only)) return true;
  }
  return false;
}

void FreeList(AllowedPath** list) {
  // The head is unlinked before its memory is freed, so the list pointer ends up null.
  while (*list != nullptr) {
    AllowedPath* entry = *list;
    *list = entry->next;
    MM_Free(entry->path);
    delete entry;
  }
}

}  // namespace

void LoadSave_AddAllowedPath(AllowedPath** list, const char* path, bool is_directory) {
  // A null list or path adds nothing. The new entry goes at the head, so the newest comes first,
  // and it holds a duplicate of the path. The same path added twice gives two entries.
  if (list == nullptr || path == nullptr) return;
  *list = new AllowedPath{*list, String_Duplicate(path), is_directory};
}

bool LoadSave_IsPathAllowed(const AllowedPath* list, const char* path) {
  return AnyMatch(list, path, false);
}

bool LoadSave_IsInAllowedDirectory(const AllowedPath* list, const char* path) {
  return AnyMatch(list, path, true);
}

void LoadSave_FreeAllowedPaths() {
  // Both lists end up null.
  FreeList(&g_ReadAllowedPaths);
  FreeList(&g_WriteAllowedPaths);
}
