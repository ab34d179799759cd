/*
 * Runs one zenity child process per dialog. Open builds the arguments with Zenity_Arguments, forks
 * and execs the program with its stdout on a pipe, and stores the pid, the pipe's read end, the
 * helper watch and the kind under a 24-bit handle. Poll drains the nonblocking pipe into the
 * stored output. Only when the child closes its end does Poll reap it and turn the output and exit
 * code into an answer. Output that may hold a password is wiped after use, and the destructor
 * kills and reaps dialogs never polled to their end.
 */
#include "platform/dialog/zenity/zenity_dialogs.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/os/helper_processes.h"

extern char** environ;

namespace {

// Login answers come back as the user name, this separator, the password:
// no entry field can hold a line feed.
constexpr char kLoginSeparator = '\n';

// This escapes texts that zenity shows as markup, so "a<b" becomes "a&lt;b".
std::string Markup(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out += c;
    }
  }
  return out;
}

void AddFilters(const PlatDialogContent& content, std::vector<std::string>* args) {
  for (const PlatFileFilter& filter : content.filters) {
    // A filter "Images" with "*.png" and "*.jpg" gives "--file-filter=Images | *.png *.jpg".
    std::string arg = "--file-filter=" + filter.description + " |";
    for (const std::string& pattern : filter.patterns) arg += " " + pattern;
    args->push_back(arg);
  }
}

std::string StartName(const PlatDialogContent& content) {
  // "/tmp" and "a.txt" give "/tmp/a.txt", and "/tmp/" gets no second slash.
  if (content.directory.empty()) return content.default_text;
  std::string path = content.directory;
  if (path.back() != '/') path += '/';
  return path + content.default_text;
}

// The program's path through the PATH, or empty.
std::string FindOnPath(const char* program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::string list = path;
  size_t start = 0;
  // The <= lets a trailing colon yield a last empty entry, which, like any empty entry, means the
  // current folder. For example, "/bin:" tries /bin/zenity and then ./zenity.
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string folder = list.substr(start, end - start);
    if (folder.empty()) folder = ".";
    const std::string candidate = folder + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// The program with its output into the pipe and its errors dropped, tied to
// the game so that it never outlives it. The child runs only calls safe
// after a fork: the path was looked up before.
pid_t Start(const std::string& program, char* const* argv, int output) {
  const pid_t parent = getpid();
  const pid_t pid = fork();
  // In the parent this returns the child's pid, or -1 when fork failed.
  if (pid != 0) return pid;
  PlatHelpers_TieToParent(parent);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  // Code 127 on any setup failure reaches Poll as a nonzero status, so the dialog reads as
  // cancelled. dup2's copy lacks O_CLOEXEC, so stdout survives execve.
  if (dup2(output, STDOUT_FILENO) < 0 || null < 0 || dup2(null, STDERR_FILENO) < 0) _exit(127);
  execve(program.c_str(), argv, environ);
  _exit(127);
}

}  // namespace

std::vector<std::string> Zenity_Arguments(const PlatDialogContent& content) {
  // argv[0] is the bare name, while Open execs the full path found on the PATH.
  std::vector<std::string> args = {"zenity"};
  if (!content.caption.empty()) args.push_back("--title=" + content.caption);
  if (content.width > 0) args.push_back("--width=" + std::to_string(content.width));
  if (content.height > 0) args.push_back("--height=" + std::to_string(content.height));
  switch (content.kind) {
    case PLAT_DIALOG_INPUT:
      args.push_back("--entry");
      args.push_back("--text=" + Markup(content.text));
      args.push_back("--entry-text=" + content.default_text);
      args.push_back("--ok-label=OK");
      args.push_back("--cancel-label=Cancel");
      break;
    case PLAT_DIALOG_QUESTION:
      // zenity cannot ignore Escape or the close button: they answer No.
      args.push_back("--question");
      args.push_back("--text=" + Markup(content.text));
      args.push_back("--ok-label=Yes");
      args.push_back("--cancel-label=No");
      break;
    case PLAT_DIALOG_MESSAGE:
      args.push_back("--info");
      args.push_back("--text=" + Markup(content.text));
      args.push_back("--ok-label=OK");
      break;
    case PLAT_DIALOG_LOGIN:
      // A caption already passed as --title is kept, and only an untitled login gets "Login".
      if (content.caption.empty()) args.push_back("--title=Login");
      args.push_back("--forms");
      args.push_back("--add-entry=Username");
      args.push_back("--add-password=Password");
      args.push_back(std::string("--separator=") + kLoginSeparator);
      break;
    case PLAT_DIALOG_OPEN_FILE:
    case PLAT_DIALOG_SAVE_FILE:
      args.push_back("--file-selection");
      if (content.kind == PLAT_DIALOG_SAVE_FILE) {
        args.push_back("--save");
        args.push_back("--confirm-overwrite");
      }
      if (!content.directory.empty() || !content.default_text.empty()) {
        args.push_back("--filename=" + StartName(content));
      }
      AddFilters(content, &args);
      break;
  }
  return args;
}

PlatDialogAnswer Zenity_Answer(PlatDialogKind kind, const std::string& output, int status) {
  PlatDialogAnswer answer;
  // Any code other than 0, including -1 for a killed or unreaped child, rejects the dialog with
  // empty texts.
  answer.accepted = status == 0;
  if (!answer.accepted) return answer;
  std::string text = output;
  // Only one trailing line feed goes. For example, "bob\nsecret\n" gives user "bob" and password
  // "secret". Without a separator the whole text is the user name.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (kind == PLAT_DIALOG_LOGIN) {
    const size_t at = text.find(kLoginSeparator);
    answer.text = text.substr(0, at);
    if (at != std::string::npos) answer.password = text.substr(at + 1);
  } else if (kind != PLAT_DIALOG_QUESTION && kind != PLAT_DIALOG_MESSAGE) {
    answer.text = text;
  }
  // This copy may hold a password, and Poll wipes the original output itself.
  PlatDialog_Wipe(&text);
  return answer;
}

// Dialogs still open when the game ends are closed, not waited for.
ZenityDialogs::~ZenityDialogs() {
  for (auto& [handle, run] : running_) {
    close(run.pipe);
    PlatHelpers_Release(run.watch);
    kill(run.pid, SIGTERM);
    waitpid(run.pid, nullptr, 0);
  }
}

bool ZenityDialogs::Available() {
  // The result is cached (-1 unknown, 0 missing, 1 found), but Open still searches the PATH on
  // each call.
  if (available_ < 0) available_ = FindOnPath("zenity").empty() ? 0 : 1;
  return available_ == 1;
}

int32_t ZenityDialogs::Open(const PlatDialogContent& content) {
  const std::string program = FindOnPath("zenity");
  if (program.empty()) return -1;
  const std::vector<std::string> args = Zenity_Arguments(content);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = Start(program, argv.data(), fds[1]);
  // The parent drops its write end, so the child's exit is what ends the pipe. Kept open, the read
  // would never return 0.
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return -1;
  }
  // Nonblocking, so a poll without wait returns on EAGAIN instead of stalling the frame.
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  const int32_t handle = next_++ & 0xFFFFFF;
  // A termination request closes it: its pipe then ends, and so does a wait.
  running_[handle] = Running{pid, fds[0], PlatHelpers_Watch(pid), content.kind, {}};
  return handle;
}

bool ZenityDialogs::Poll(int32_t handle, bool wait, PlatDialogAnswer* answer) {
  *answer = PlatDialogAnswer{};
  const auto it = running_.find(handle);
  if (it == running_.end()) return true;
  Running& run = it->second;
  // Read until the program closes its end: only then has it answered.
  for (;;) {
    char bytes[4096];
    const ssize_t n = read(run.pipe, bytes, sizeof bytes);
    if (n > 0) {
      run.output.append(bytes, size_t(n));
      continue;
    }
    if (n == 0) break;
    if (errno == EINTR) continue;
    // EAGAIN without wait means "not yet", to be tried next frame. Any other error stops reading
    // and reaps the child with what was gathered.
    if (errno != EAGAIN || !wait) {
      if (errno == EAGAIN) return false;
      break;
    }
    pollfd fd = {run.pipe, POLLIN, 0};
    // Blocks with no timeout until there is data or a hangup, then reads again.
    poll(&fd, 1, -1);
  }
  PlatHelpers_Release(run.watch);
  int status = 0;
  pid_t done = 0;
  do {
    done = waitpid(run.pid, &status, 0);
  } while (done < 0 && errno == EINTR);
  // Only a normal exit yields its code. A child ended by a signal, or a failed waitpid, gives -1.
  const int code = done == run.pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  *answer = Zenity_Answer(run.kind, run.output, code);
  // The raw answer may include a password, so it is wiped before the entry is erased.
  PlatDialog_Wipe(&run.output);
  close(run.pipe);
  running_.erase(it);
  return true;
}
