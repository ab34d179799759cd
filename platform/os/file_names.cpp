// Entry-name matching, no-replace renames and write access over POSIX.
#include "platform/os/file_names.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

bool PlatFile_NameMatches(const char* pattern, const char* name) {
  return fnmatch(pattern, name, 0) == 0;
}

int PlatFile_RenameNoReplace(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without the flag: a hard link fails on an existing target
  // just as atomically; the old name then goes.
  if (link(from, to) != 0) return errno;
  if (unlink(from) != 0) {
    const int error = errno;
    unlink(to);
    return error;
  }
  return 0;
}

bool PlatFile_IsWritable(const char* path) { return access(path, W_OK) == 0; }
