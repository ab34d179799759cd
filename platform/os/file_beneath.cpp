// Resolution below a root handle: openat2 with RESOLVE_BENEATH, or our own
// walk that opens each component from the handle of the one before with
// O_NOFOLLOW, reads a link from the handle of the link itself and goes on
// with its text, and keeps its own stack of folders for "..". Nothing is
// looked up by a path from the top again, so swapping a component for a
// link after a check changes nothing.
#include "platform/os/file_beneath.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/os/file_at.h"

namespace {

std::atomic<bool> g_walk_only{false};

// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;

// Closes the handle it holds when it goes.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& other) noexcept : fd_(other.Release()) {}
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Keeps errno across the closes of the handles a failed step leaves.
int Fail(int error) {
  errno = error;
  return -1;
}

std::deque<std::string> Split(const std::string& path) {
  std::deque<std::string> parts;
  size_t at = 0;
  while (at <= path.size()) {
    const size_t slash = path.find('/', at);
    const size_t end = slash == std::string::npos ? path.size() : slash;
    if (end > at) parts.push_back(path.substr(at, end - at));
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  return parts;
}

// The text of the link that fd (opened with O_PATH | O_NOFOLLOW) is.
bool ReadLink(int fd, std::string* text) {
  char buffer[4096];
  const ssize_t n = readlinkat(fd, "", buffer, sizeof buffer);
  if (n < 0) return false;
  if (size_t(n) >= sizeof buffer) {
    errno = ENAMETOOLONG;
    return false;
  }
  text->assign(buffer, size_t(n));
  return true;
}

// The walk: the folders entered so far are held open on a stack above the
// root, so ".." goes back by handle and never above the root.
int Walk(int root, const std::string& relative, int flags, mode_t mode) {
  if (!relative.empty() && relative[0] == '/') return Fail(EXDEV);
  std::deque<std::string> parts = Split(relative);
  if (parts.empty()) parts.push_back(".");
  std::vector<Fd> folders;
  int links = 0;
  while (!parts.empty()) {
    const std::string part = parts.front();
    parts.pop_front();
    const int at = folders.empty() ? root : folders.back().get();
    const bool last = parts.empty();
    if (part == ".." && !last) {
      if (folders.empty()) return Fail(EXDEV);
      folders.pop_back();
      continue;
    }
    if (part == "." && !last) continue;
    if (part == "..") {
      if (folders.empty()) return Fail(EXDEV);
      folders.pop_back();
      const int up = folders.empty() ? root : folders.back().get();
      return openat(up, ".", flags | O_CLOEXEC, mode);
    }
    int refused = 0;
    if (last && (flags & O_PATH) == 0) {
      const int fd = openat(at, part.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
      // The last component may be a link (ELOOP, or ENOTDIR when a folder
      // was asked for): it is followed below.
      if (fd >= 0 || (errno != ELOOP && errno != ENOTDIR)) return fd;
      refused = errno;
    }
    Fd step(openat(at, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!step.ok()) return -1;
    struct stat info;
    if (fstat(step.get(), &info) != 0) return -1;
    if (S_ISLNK(info.st_mode)) {
      std::string target;
      if (++links > kMaxLinks) return Fail(ELOOP);
      if (!ReadLink(step.get(), &target)) return -1;
      if (target.empty()) return Fail(ENOENT);
      if (target[0] == '/') return Fail(EXDEV);
      std::deque<std::string> more = Split(target);
      if (more.empty()) more.push_back(".");
      parts.insert(parts.begin(), more.begin(), more.end());
      continue;
    }
    if (last) {
      // Only an O_PATH open comes here with no link: the handle is the answer.
      if ((flags & O_PATH) != 0) return step.Release();
      if (refused == ENOTDIR && !S_ISDIR(info.st_mode)) return Fail(ENOTDIR);
      // The link that made the open fail was swapped back in between: again.
      if (++links > kMaxLinks) return Fail(ELOOP);
      parts.push_front(part);
      continue;
    }
    if (!S_ISDIR(info.st_mode)) return Fail(ENOTDIR);
    folders.push_back(std::move(step));
  }
  return Fail(ENOENT);
}

int OpenBelow(int root, const std::string& relative, int flags, mode_t mode = 0) {
  if (!g_walk_only.load(std::memory_order_relaxed)) {
    open_how how{};
    how.flags = uint64_t(flags | O_CLOEXEC);
    how.mode = (flags & O_CREAT) != 0 ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const std::string path = relative.empty() ? "." : relative;
    const long fd = syscall(SYS_openat2, root, path.c_str(), &how, sizeof how);
    // Kernels before 5.6, or sandboxes that filter the call: the walk.
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return int(fd);
  }
  return Walk(root, relative, flags, mode);
}

Fd OpenRoot(const char* root) {
  return Fd(open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// The folder that holds the last component of relative (opened below root)
// and that component's name; false when there is none ("", ".", "..").
bool OpenParent(int root, const std::string& relative, Fd* folder, std::string* name) {
  std::string path = relative;
  while (!path.empty() && path.back() == '/') path.pop_back();
  const size_t slash = path.find_last_of('/');
  *name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name->empty() || *name == "." || *name == "..") {
    errno = EINVAL;
    return false;
  }
  const std::string above = slash == std::string::npos ? "" : path.substr(0, slash);
  folder->Reset(OpenBelow(root, above, O_RDONLY | O_DIRECTORY));
  return folder->ok();
}

// The folder and name of the file that relative names, a link in the last
// place followed (below root) to what it names.
bool OpenTarget(int root, std::string relative, Fd* folder, std::string* name) {
  for (int links = 0; links <= kMaxLinks; ++links) {
    if (!OpenParent(root, relative, folder, name)) return false;
    struct stat info;
    if (fstatat(folder->get(), name->c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISLNK(info.st_mode)) {
      return true;
    }
    char buffer[4096];
    const ssize_t n = readlinkat(folder->get(), name->c_str(), buffer, sizeof buffer);
    if (n <= 0 || size_t(n) >= sizeof buffer) return true;  // the write then fails
    const std::string target(buffer, size_t(n));
    if (target[0] == '/') {
      errno = EXDEV;
      return false;
    }
    const size_t slash = relative.find_last_of('/');
    relative = (slash == std::string::npos ? "" : relative.substr(0, slash + 1)) + target;
  }
  errno = ELOOP;
  return false;
}

int OpenFlags(const char* mode, bool* reading) {
  const bool plus = std::strchr(mode, '+') != nullptr;
  *reading = mode[0] == 'r' && !plus;
  switch (mode[0]) {
    case 'r':
      return plus ? O_RDWR : O_RDONLY;
    case 'w':
      return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a':
      return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default:
      return -1;
  }
}

// Everything inside the open folder, links removed and never entered; a
// folder swapped for a link midway stops the deletion.
int EmptyFolder(int folder) {
  const int copy = dup(folder);
  if (copy < 0) return errno;
  DIR* listing = fdopendir(copy);
  if (listing == nullptr) {
    const int error = errno;
    close(copy);
    return error;
  }
  int error = 0;
  while (error == 0) {
    errno = 0;
    const dirent* entry = readdir(listing);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    struct stat info;
    if (fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      error = errno;
    } else if (S_ISDIR(info.st_mode)) {
      Fd inner(openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      error = inner.ok() ? EmptyFolder(inner.get()) : errno;
      if (error == 0 && unlinkat(folder, name, AT_REMOVEDIR) != 0) error = errno;
    } else if (unlinkat(folder, name, 0) != 0) {
      error = errno;
    }
  }
  closedir(listing);
  return error;
}

int DeleteTreeIn(int folder, const std::string& name) {
  struct stat info;
  if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISDIR(info.st_mode)) return ENOTDIR;
  Fd tree(openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!tree.ok()) return errno;
  const int error = EmptyFolder(tree.get());
  if (error != 0) return error;
  return unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

}  // namespace

std::FILE* PlatFile_OpenBeneath(const char* root, const char* relative, const char* mode) {
  bool reading = false;
  const int flags = OpenFlags(mode, &reading);
  if (flags < 0) {
    errno = EINVAL;
    return nullptr;
  }
  const Fd top = OpenRoot(root);
  if (!top.ok()) return nullptr;
  // Never waits: not on a FIFO's other end, not on a device.
  Fd fd(OpenBelow(top.get(), relative, flags | O_NONBLOCK | O_NOCTTY, 0666));
  if (!fd.ok()) return nullptr;
  struct stat info;
  if (fstat(fd.get(), &info) != 0) return nullptr;
  if (!S_ISREG(info.st_mode)) {
    errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return nullptr;
  }
  if (fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK) != 0) return nullptr;
  std::FILE* file = fdopen(fd.get(), reading ? "rb" : mode);
  if (file != nullptr) fd.Release();
  return file;
}

int PlatFile_WriteAtomicBeneath(const char* root, const char* relative, const void* bytes,
                                size_t count) {
  const Fd top = OpenRoot(root);
  if (!top.ok()) return errno;
  Fd folder;
  std::string name;
  if (!OpenTarget(top.get(), relative, &folder, &name)) return errno;
  return PlatFile_WriteAtomicAt(folder.get(), name.c_str(), false, bytes, count);
}

int PlatFile_DeleteBeneath(const char* root, const char* relative) {
  const Fd top = OpenRoot(root);
  if (!top.ok()) return errno;
  Fd folder;
  std::string name;
  if (!OpenParent(top.get(), relative, &folder, &name)) return errno;
  struct stat info;
  if (fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  return unlinkat(folder.get(), name.c_str(), 0) == 0 ? 0 : errno;
}

int PlatFile_RenameNoReplaceBeneath(const char* root, const char* from, const char* to) {
  const Fd top = OpenRoot(root);
  if (!top.ok()) return errno;
  Fd from_folder, to_folder;
  std::string from_name, to_name;
  if (!OpenParent(top.get(), from, &from_folder, &from_name) ||
      !OpenParent(top.get(), to, &to_folder, &to_name)) {
    return errno;
  }
  if (renameat2(from_folder.get(), from_name.c_str(), to_folder.get(), to_name.c_str(),
                RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without the flag: a hard link fails on an existing target
  // just as atomically; the old name then goes.
  if (linkat(from_folder.get(), from_name.c_str(), to_folder.get(), to_name.c_str(), 0) != 0) {
    return errno;
  }
  if (unlinkat(from_folder.get(), from_name.c_str(), 0) != 0) {
    const int error = errno;
    unlinkat(to_folder.get(), to_name.c_str(), 0);
    return error;
  }
  return 0;
}

int PlatDir_CreateBeneath(const char* root, const char* relative) {
  if (mkdir(root, 0777) != 0 && errno != EEXIST) {
    // A missing parent of the root: made by path, as the root is reached.
    std::string path = root;
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
      if (mkdir(path.substr(0, at).c_str(), 0777) != 0 && errno != EEXIST) return errno;
    }
    if (mkdir(root, 0777) != 0 && errno != EEXIST) return errno;
  }
  const Fd top = OpenRoot(root);
  if (!top.ok()) return errno;
  std::string made;
  for (const std::string& part : Split(relative)) {
    if (part == "." || part == "..") return EINVAL;
    const Fd folder(OpenBelow(top.get(), made, O_RDONLY | O_DIRECTORY));
    if (!folder.ok()) return errno;
    if (mkdirat(folder.get(), part.c_str(), 0777) != 0 && errno != EEXIST) return errno;
    made += (made.empty() ? "" : "/") + part;
  }
  // What stands there now must be a folder below the root.
  const Fd last(OpenBelow(top.get(), made, O_RDONLY | O_DIRECTORY));
  return last.ok() ? 0 : errno;
}

int PlatDir_DeleteTreeBeneath(const char* root, const char* relative) {
  const Fd top = OpenRoot(root);
  if (!top.ok()) return errno;
  std::string path = relative;
  while (!path.empty() && path.back() == '/') path.pop_back();
  if (path.empty()) {
    const int error = EmptyFolder(top.get());
    if (error != 0) return error;
    return rmdir(root) == 0 ? 0 : errno;
  }
  Fd folder;
  std::string name;
  if (!OpenParent(top.get(), path, &folder, &name)) return errno;
  return DeleteTreeIn(folder.get(), name);
}

int PlatDir_DeleteTree(const char* path) {
  std::string text = path;
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  const size_t slash = text.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? "." : slash == 0 ? "/" : text.substr(0, slash);
  const std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return EINVAL;
  const Fd above(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!above.ok()) return errno;
  return DeleteTreeIn(above.get(), name);
}

int PlatFile_StatBeneath(const char* root, const char* relative, PlatBeneathEntry* entry) {
  const Fd top = OpenRoot(root);
  if (!top.ok()) return errno;
  std::string path = relative;
  while (!path.empty() && path.back() == '/') path.pop_back();
  struct stat info;
  bool writable = false;
  if (path.empty()) {
    if (fstat(top.get(), &info) != 0) return errno;
    writable = faccessat(top.get(), ".", W_OK, 0) == 0;
  } else {
    Fd folder;
    std::string name;
    if (!OpenTarget(top.get(), path, &folder, &name)) return errno;
    if (fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    // A link still there is one that could not be followed below the root.
    if (S_ISLNK(info.st_mode)) return ELOOP;
    writable = faccessat(folder.get(), name.c_str(), W_OK, AT_SYMLINK_NOFOLLOW) == 0;
  }
  entry->folder = S_ISDIR(info.st_mode);
  entry->regular = S_ISREG(info.st_mode);
  entry->writable = writable;
  return 0;
}

int PlatDir_ListBeneath(const char* root, const char* relative, std::vector<std::string>* names) {
  const Fd top = OpenRoot(root);
  if (!top.ok()) return errno;
  Fd folder(OpenBelow(top.get(), relative, O_RDONLY | O_DIRECTORY));
  if (!folder.ok()) return errno;
  DIR* listing = fdopendir(folder.get());
  if (listing == nullptr) return errno;
  folder.Release();
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(listing);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      names->push_back(entry->d_name);
    }
  }
  closedir(listing);
  return error;
}

void PlatFile_SetBeneathWalkOnly(bool walk_only) {
  g_walk_only.store(walk_only, std::memory_order_relaxed);
}
