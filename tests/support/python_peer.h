// A python3 program as a test's network peer: started with its script and
// arguments, its standard output read line by line with a deadline (the
// runner's side served meanwhile), ended by its process id when the test
// is done with it. Peers bind and connect on 127.0.0.1 only.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace test_support {

class PythonPeer {
 public:
  PythonPeer(const std::string& script, const std::vector<std::string>& args) {
    // Close-on-exec, so that a peer started later does not hold this one's
    // pipe open; the copy made for the child's output is not.
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // The system's python: the one scripts/setup installs packages for.
    std::vector<std::string> words = {"/usr/bin/python3", "-c", script};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, words[0].c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    out_ = out[0];
  }
  ~PythonPeer() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  PythonPeer(const PythonPeer&) = delete;
  PythonPeer& operator=(const PythonPeer&) = delete;

  // The next line the peer wrote (without its end), or "" when none came in
  // time or the peer ended; `serve` runs between looks.
  std::string Line(double seconds, const std::function<void()>& serve = nullptr) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      const size_t at = pending_.find('\n');
      if (at != std::string::npos) {
        std::string line = pending_.substr(0, at);
        pending_.erase(0, at + 1);
        return line;
      }
      if (std::chrono::steady_clock::now() >= end || out_ < 0) return "";
      if (serve) serve();
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, serve ? 1 : 20) == 1) {
        char chunk[4096];
        const ssize_t got = read(out_, chunk, sizeof chunk);
        if (got <= 0) {
          // The peer ended; what it wrote last may lack its line end.
          close(out_);
          out_ = -1;
          std::string rest;
          rest.swap(pending_);
          return rest;
        }
        pending_.append(chunk, size_t(got));
      }
    }
  }
  // Serves until the peer has ended or the seconds pass: its exit status,
  // or -1 when it was still running (it is then ended).
  int Finish(double seconds, const std::function<void()>& serve = nullptr) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (pid_ > 0 && !exited_) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      if (std::chrono::steady_clock::now() >= end) break;
      if (serve) {
        serve();
      } else {
        usleep(2000);
      }
    }
    return -1;
  }
  bool Started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool exited_ = false;
  std::string pending_;
};

}  // namespace test_support
