// A child process that crashes: the child runs `prepare`, then raises the
// signal, with its standard output in a file. The parent waits and gets
// the signal that ended the child (0 when it exited) and the report files
// (*.dmp) left in the folder.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace test_support {

struct CrashOutcome {
  int signal = 0;
  std::string output;
  std::vector<std::string> reports;  // their texts
  std::vector<std::string> paths;
};

template <typename F>
CrashOutcome CrashChild(const std::filesystem::path& folder, const std::string& output_file,
                        int signal, F&& prepare) {
  CrashOutcome outcome;
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) dup2(out, STDOUT_FILENO);
    prepare();
    raise(signal);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  const auto text = [](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  outcome.output = text(output_file);
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() != ".dmp") continue;
      outcome.paths.push_back(entry.path().string());
      outcome.reports.push_back(text(entry.path()));
    }
  }
  return outcome;
}

}  // namespace test_support
