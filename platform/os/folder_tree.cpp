// The tree walk behind PlatDir_InspectTree: each folder is opened from the
// handle of the one above it with O_NOFOLLOW, so a folder swapped for a link
// meanwhile is not entered.
#include "platform/os/folder_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Deep enough for any save folder; each level holds one handle open.
constexpr int kMaxDepth = 32;

// Shared by every level of the recursion: device and owner are what each entry must match, entries
// counts names across the whole tree against max_entries, and files counts regular files only,
// which later tells PLAIN from EMPTY.
struct TreeWalk {
  dev_t device;
  uid_t owner;
  size_t max_entries;
  size_t entries = 0;
  size_t files = 0;

  PlatTreeVerdict Entry(int folder, const char* name, int depth);
  PlatTreeVerdict Folder(int folder, int depth);
};

PlatTreeVerdict TreeWalk::Entry(int folder, const char* name, int depth) {
  struct stat info;
  // The entry itself is judged, not what a link names, so a link is caught here before its owner
  // or type.
  if (fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return PLAT_TREE_UNREADABLE;
  if (S_ISLNK(info.st_mode)) return PLAT_TREE_LINK;
  if (info.st_uid != owner) return PLAT_TREE_OTHER_OWNER;
  if (S_ISREG(info.st_mode)) {
    // Mode 0644 passes; 0755 or 04644 gives EXECUTABLE.
    if ((info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH | S_ISUID | S_ISGID)) != 0) {
      return PLAT_TREE_EXECUTABLE;
    }
    ++files;
    return PLAT_TREE_PLAIN;
  }
  if (!S_ISDIR(info.st_mode)) return PLAT_TREE_SPECIAL_FILE;
  // Ownership is checked first, so another user's mount point reports OTHER_OWNER.
  if (info.st_dev != device) return PLAT_TREE_OTHER_DEVICE;
  // The top folder is depth 0, so folders at depth 32 are listed but nothing below them is
  // entered.
  if (depth >= kMaxDepth) return PLAT_TREE_TOO_LARGE;
  const int inner = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // ELOOP here means the folder became a link after fstatat.
  if (inner < 0) return errno == ELOOP ? PLAT_TREE_LINK : PLAT_TREE_UNREADABLE;
  const PlatTreeVerdict verdict = Folder(inner, depth + 1);
  close(inner);
  return verdict;
}

PlatTreeVerdict TreeWalk::Folder(int folder, int depth) {
  // closedir closes the handle it holds, so it gets a copy; the caller still closes folder.
  const int copy = dup(folder);
  if (copy < 0) return PLAT_TREE_UNREADABLE;
  DIR* listing = fdopendir(copy);
  if (listing == nullptr) {
    close(copy);
    return PLAT_TREE_UNREADABLE;
  }
  PlatTreeVerdict verdict = PLAT_TREE_PLAIN;
  // Any verdict other than PLAIN ends the listing and is returned at once.
  while (verdict == PLAT_TREE_PLAIN) {
    errno = 0;
    const dirent* entry = readdir(listing);
    if (entry == nullptr) {
      if (errno != 0) verdict = PLAT_TREE_UNREADABLE;
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    if (++entries > max_entries) {
      verdict = PLAT_TREE_TOO_LARGE;
      break;
    }
    verdict = Entry(folder, entry->d_name, depth);
  }
  closedir(listing);
  return verdict;
}

}  // namespace

PlatTreeVerdict PlatDir_InspectTree(const char* path, size_t max_entries) {
  struct stat info;
  if (lstat(path, &info) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? PLAT_TREE_MISSING : PLAT_TREE_UNREADABLE;
  }
  if (S_ISLNK(info.st_mode)) return PLAT_TREE_LINK;
  if (!S_ISDIR(info.st_mode)) return PLAT_TREE_NOT_FOLDER;
  const int top = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (top < 0) return errno == ELOOP ? PLAT_TREE_LINK : PLAT_TREE_UNREADABLE;
  // The folder as opened decides, should the path have changed since.
  PlatTreeVerdict verdict = PLAT_TREE_UNREADABLE;
  TreeWalk walk{info.st_dev, geteuid(), max_entries};
  if (fstat(top, &info) == 0) {
    walk.device = info.st_dev;
    verdict = info.st_uid != walk.owner ? PLAT_TREE_OTHER_OWNER : walk.Folder(top, 0);
  }
  close(top);
  // A tree of folders alone, or none at all, counts as EMPTY.
  if (verdict == PLAT_TREE_PLAIN && walk.files == 0) verdict = PLAT_TREE_EMPTY;
  return verdict;
}
