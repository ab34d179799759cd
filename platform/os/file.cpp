// Atomic whole-file writes over POSIX: a temporary file in the target's own
// folder (so that the rename stays on one file system), fsync before rename;
// and opening for reading that never waits on a FIFO or a device. A write
// through a link leaves following it to the kernel.
#include "platform/os/file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/os/file_at.h"

namespace {

// Distinguishes temporary files of one process; the process id tells
// processes apart.
std::atomic<unsigned> g_temporary_count{0};

// What stops an open for writing stops the replacement too: an existing
// target must be a regular file this process may write. *existing tells
// whether there is one, *mode carries its permission bits.
int CheckTarget(int folder, const char* name, bool follow, bool* existing, mode_t* mode) {
  struct stat info;
  if (fstatat(folder, name, &info, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
    *existing = false;
    return errno == ENOENT ? 0 : errno;
  }
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (!S_ISREG(info.st_mode)) return EINVAL;
  const int probe =
      openat(folder, name, O_WRONLY | O_NONBLOCK | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
  if (probe < 0) return errno;
  close(probe);
  *existing = true;
  *mode = info.st_mode & 07777;
  return 0;
}

// Creates a temporary file beside name that did not exist before.
int CreateTemporary(int folder, const std::string& name, std::string* temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temporary = name + "." + std::to_string(getpid()) + "-" +
                 std::to_string(g_temporary_count.fetch_add(1)) + ".tmp";
    const int fd =
        openat(folder, temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

int WriteAll(int fd, const void* bytes, size_t count) {
  const char* at = static_cast<const char*>(bytes);
  while (count > 0) {
    const ssize_t written = write(fd, at, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    at += written;
    count -= size_t(written);
  }
  return 0;
}

}  // namespace

int PlatFile_WriteAtomic(const char* path, const void* bytes, size_t count) {
  const std::string text = path;
  const size_t slash = text.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? "." : slash == 0 ? "/" : text.substr(0, slash);
  const std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = PlatFile_WriteAtomicAt(fd, name.c_str(), true, bytes, count);
  close(fd);
  return error;
}

int PlatFile_WriteAtomicAt(int folder, const char* name, bool follow, const void* bytes,
                           size_t count) {
  bool existing = false;
  mode_t mode = 0;
  int error = CheckTarget(folder, name, follow, &existing, &mode);
  if (error != 0) return error;
  std::string temporary;
  const int fd = CreateTemporary(folder, name, &temporary);
  if (fd < 0) return errno;
  if (existing && fchmod(fd, mode) != 0) error = errno;
  if (error == 0) error = WriteAll(fd, bytes, count);
  if (error == 0 && fsync(fd) != 0) error = errno;
  // Some file systems report a failed write only at close.
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && renameat(folder, temporary.c_str(), folder, name) != 0) error = errno;
  if (error != 0) {
    unlinkat(folder, temporary.c_str(), 0);
    return error;
  }
  // The rename is recorded in the folder. Some file systems cannot flush a
  // folder; the file is in place either way.
  fsync(folder);
  return 0;
}

int PlatFile_WriteAtomicThroughLink(const char* path, const void* bytes, size_t count) {
  struct stat info;
  if (lstat(path, &info) != 0 || !S_ISLNK(info.st_mode)) {
    return PlatFile_WriteAtomic(path, bytes, count);
  }
  // The file behind the link, as the kernel finds it; a dangling link makes
  // it, as an open for writing would.
  bool created = false;
  int fd = open(path, O_PATH | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    created = fd >= 0;
  }
  if (fd < 0) return errno;
  char target[4096];
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = readlink(self.c_str(), target, sizeof target - 1);
  const int read_error = errno;
  close(fd);
  if (n <= 0 || size_t(n) >= sizeof target - 1) return n <= 0 ? read_error : ENAMETOOLONG;
  target[n] = '\0';
  const int error = PlatFile_WriteAtomic(target, bytes, count);
  if (error != 0 && created) unlink(target);
  return error;
}

std::FILE* PlatFile_OpenForReading(const char* path) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info;
  int error = 0;
  if (fstat(fd, &info) != 0) {
    error = errno;
  } else if (S_ISDIR(info.st_mode)) {
    error = EISDIR;
  } else if (!S_ISREG(info.st_mode)) {
    error = EINVAL;
  } else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    // Reads of a regular file never wait; the flag was for the open alone.
    error = errno;
  }
  std::FILE* file = error == 0 ? fdopen(fd, "rb") : nullptr;
  if (file == nullptr) {
    if (error == 0) error = errno;
    close(fd);
    errno = error;
  }
  return file;
}

void PlatFile_IgnoreSizeLimitSignal() { signal(SIGXFSZ, SIG_IGN); }
