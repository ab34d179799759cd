// The crash handler writes with write(2) and formats numbers itself: after
// a fault the allocator, stdio and the runner's consoles may be in any
// state. backtrace() is called once at install so that its library is
// loaded before a crash, when loading it would not be safe.
#include "platform/os/crash_report.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

// The set installed by CrashReport_Install and reset by CrashReport_Uninstall; SignalName names
// exactly these.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// Everything the handler reads, built at install time so the handler never allocates. The object
// is never freed, so g_report stays valid for a late signal.
struct Prepared {
  std::string path;
  std::string uuid;
  bool full = false;
  bool installed = false;
  std::vector<uint8_t> stack;
};
Prepared* g_report = nullptr;

// Loops over partial writes and retries interrupts. It gives up silently on any other failure or
// on a zero-byte write.
void Put(int fd, const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = write(fd, text, left);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    text += n;
    left -= size_t(n);
  }
}

// Fills digits from the right, e.g. 305 is written as 5, 0, 3 backwards and reads 305. The 23
// digit places hold any 64-bit value.
void PutNumber(int fd, unsigned long value) {
  char digits[24];
  int at = int(sizeof digits) - 1;
  digits[at] = '\0';
  do {
    digits[--at] = char('0' + value % 10);
    value /= 10;
  } while (value != 0 && at > 0);
  Put(fd, digits + at);
}

// Copies the file block by block because files under /proc report no usable size. A failed write
// drops the rest of that block and reading continues.
void CopyFile(int to, const char* from) {
  const int in = open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return;
  char block[4096];
  for (;;) {
    const ssize_t n = read(in, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    ssize_t done = 0;
    while (done < n) {
      const ssize_t w = write(to, block + done, size_t(n - done));
      if (w <= 0) break;
      done += w;
    }
  }
  close(in);
}

const char* SignalName(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

// errno is saved first and restored before the raise, so the handler leaves it as the fault found
// it.
void OnCrash(int signal, siginfo_t* info, void*) {
  const int saved_errno = errno;
  Prepared* r = g_report;
  if (r != nullptr) {
    Put(STDERR_FILENO, "CreateMiniDump called...\n");
    Put(STDERR_FILENO, "minidump - ");
    Put(STDERR_FILENO, r->uuid.c_str());
    Put(STDERR_FILENO, "\n");
    // Always new, owner only: an existing file (or a link planted under
    // the name) is never written through.
    const int fd = open(r->path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    // The reason is printed as the raw errno number, formatted without stdio.
    if (fd < 0) {
      const int error = errno;
      Put(STDOUT_FILENO, "CreateFile ");
      Put(STDOUT_FILENO, r->path.c_str());
      Put(STDOUT_FILENO, " failed. Error: ");
      PutNumber(STDOUT_FILENO, unsigned(error));
      Put(STDOUT_FILENO, " \n");
    } else {
      Put(fd, "Crash report ");
      Put(fd, r->uuid.c_str());
      Put(fd, "\nSignal: ");
      PutNumber(fd, unsigned(signal));
      Put(fd, " (");
      Put(fd, SignalName(signal));
      Put(fd, ")\nCode: ");
      PutNumber(fd, unsigned(info != nullptr ? info->si_code : 0));
      Put(fd, "\nProcess: ");
      PutNumber(fd, unsigned(getpid()));
      Put(fd, "\n\nBacktrace:\n");
      void* frames[64];
      // Takes up to 64 frames. backtrace_symbols_fd writes straight to the descriptor instead of
      // building strings.
      const int count = backtrace(frames, 64);
      backtrace_symbols_fd(frames, count, fd);
      Put(fd, "\nModules:\n");
      CopyFile(fd, "/proc/self/maps");
      if (r->full) {
        Put(fd, "\nProcess status:\n");
        CopyFile(fd, "/proc/self/status");
      }
      close(fd);
      Put(STDOUT_FILENO, "Minidump created.\n");
      Put(STDOUT_FILENO, "Minidump filepath is ");
      Put(STDOUT_FILENO, r->path.c_str());
      Put(STDOUT_FILENO, ".\n");
    }
  }
  // The default action ends the process with the signal, as without us.
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  // The signal stays blocked while its own handler runs, so the raised copy waits and takes the
  // default action once the handler returns.
  sigaction(signal, &fallback, nullptr);
  errno = saved_errno;
  raise(signal);
}

}  // namespace

bool CrashReport_Install(const char* folder, bool full) {
  if (folder == nullptr || folder[0] == '\0') return false;
  // Created once and reused. A later install replaces the uuid and the path but keeps the object
  // and its alternate stack.
  if (g_report == nullptr) g_report = new Prepared();
  Prepared& r = *g_report;
  uuid_t id;
  uuid_generate(id);
  char text[37];
  uuid_unparse_lower(id, text);
  r.uuid = text;
  const std::string dir = folder;
  // back() is safe because an empty folder was rejected above.
  const char last = dir.back();
  r.path = dir + (last == '/' || last == '\\' ? "" : "/") + r.uuid + ".dmp";
  r.full = full;
  std::error_code error;
  // A folder that cannot be created is not treated as an error here; the handler then reports the
  // failed open.
  std::filesystem::create_directories(dir, error);
  void* warm[1];
  backtrace(warm, 1);
  // At least 64 KiB, or more when SIGSTKSZ asks for it.
  if (r.stack.empty()) r.stack.resize(size_t(SIGSTKSZ) < 65536 ? 65536 : size_t(SIGSTKSZ));
  stack_t alternate = {};
  alternate.ss_sp = r.stack.data();
  alternate.ss_size = r.stack.size();
  // sigaltstack sets the alternate stack of the calling thread only.
  if (sigaltstack(&alternate, nullptr) != 0) return false;
  struct sigaction action = {};
  action.sa_sigaction = OnCrash;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (const int signal : kSignals) {
    if (sigaction(signal, &action, nullptr) != 0) return false;
  }
  r.installed = true;
  return true;
}

// Empty before the first install. The path stays readable after Uninstall.
const char* CrashReport_Path() { return g_report != nullptr ? g_report->path.c_str() : ""; }

void CrashReport_Uninstall() {
  if (g_report == nullptr || !g_report->installed) return;
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  for (const int signal : kSignals) sigaction(signal, &fallback, nullptr);
  g_report->installed = false;
}
