// The game's program as a process: how it ends on a signal, also one that
// comes while it starts, on a failed graphics device and on a display. It
// runs on a game file written by the data-file writer, with SDL's dummy
// video driver unless a test gives it an Xvfb display.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/xvfb_server.h"
#include "tests/support/scratch_folder.h"
#include "tools/datafile/data_file_writer.h"

namespace {

using Args = std::vector<std::string>;
using Strings = std::vector<std::string>;

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The process environment with some variables replaced or removed (an
// entry "NAME" without "=" removes NAME).
Strings Environment(const Strings& changes) {
  Strings out;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool changed = false;
    for (const std::string& c : changes) changed |= c.substr(0, c.find('=')) == name;
    if (!changed) out.push_back(entry);
  }
  for (const std::string& c : changes) {
    if (c.find('=') != std::string::npos) out.push_back(c);
  }
  return out;
}

// Where the runner's standard output and error go: a file, or a pipe
// whose reader is already gone (`hexbees | head -c0`).
enum class Output { kFile, kClosedPipe };

class RunnerProcess {
 public:
  RunnerProcess(const Args& args, const Strings& environment, const std::string& output,
                Output to = Output::kFile) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(HEXBEES_EXECUTABLE));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipe_ends[2] = {-1, -1};
    if (to == Output::kClosedPipe && pipe(pipe_ends) == 0) {
      posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
      posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    } else {
      posix_spawn_file_actions_addopen(&actions, 1, output.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // A shell starts background jobs with SIGINT ignored, nohup ignores
    // SIGHUP, and an ignored signal stays ignored across exec: the runner
    // gets the default dispositions and no blocked signal, as from a
    // terminal.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    if (posix_spawn(&pid_, HEXBEES_EXECUTABLE, &actions, &attributes, argv.data(),
                    envp.data()) != 0) {
      pid_ = -1;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The reader goes at once: the runner's first line meets a closed pipe.
    for (int end : pipe_ends) {
      if (end >= 0) close(end);
    }
  }
  ~RunnerProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  void Signal(int signal) { kill(pid_, signal); }
  // The wait status, or -1 when the process had not ended in time.
  int Wait(std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return status;
      }
      if (std::chrono::steady_clock::now() >= end) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  pid_t pid_ = -1;
};

bool WaitForText(const std::string& path, const std::string& text, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (FileText(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

constexpr std::chrono::seconds kLimit{60};

// The processes the runner has started (or forked) and not yet reaped.
std::vector<pid_t> Children(pid_t pid) {
  std::vector<pid_t> children;
  std::error_code error;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::istringstream list(FileText((task.path() / "children").string()));
    for (pid_t child = 0; list >> child;) children.push_back(child);
  }
  return children;
}

// Gone, or ended and waiting for a parent that reaps nothing.
bool IsGone(pid_t pid) {
  const std::string stat = FileText("/proc/" + std::to_string(pid) + "/stat");
  const size_t paren = stat.rfind(')');
  return paren == std::string::npos || stat.compare(paren, 3, ") Z") == 0 ||
         stat.compare(paren, 3, ") X") == 0;
}

bool BecomesGone(pid_t pid, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!IsGone(pid)) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class RunnerProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    datafile::DataFileWriter writer;
    datafile::Header header;
    header.window_width = 320;
    header.window_height = 200;
    header.room_order = {0};
    writer.Gen8(header);
    writer.Optn(datafile::Options{});
    writer.Strg();
    datafile::RoomRecord room;
    room.name = "rm_only";
    writer.Room({room});
    const std::vector<uint8_t> image = writer.Finish();
    std::ofstream(game, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
  }

  // Starts the runner on the game; its log of release lines, and with
  // trace true the start-up trace too.
  RunnerProcess Start(const Strings& environment, bool trace = false,
                      Output to = Output::kFile) {
    Args args = {"-game", game, "-output", log};
    if (trace) args.insert(args.end(), {"-debugoutput", debug_log});
    return RunnerProcess(args, Environment(environment), console, to);
  }

  test_support::ScratchFolder folder;
  std::string game = (folder.path() / "game.win").string();
  std::string log = (folder.path() / "out.log").string();
  std::string debug_log = (folder.path() / "debug.log").string();
  std::string console = (folder.path() / "console.txt").string();
};

}  // namespace

// A termination or interrupt request, or the terminal hanging up, ends the
// main loop; the runner shuts down in order and exits with 0.
TEST_F(RunnerProcessTest, SignalsEndTheRunCleanly) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    std::remove(log.c_str());
    RunnerProcess runner = Start({"SDL_VIDEODRIVER=dummy", "DISPLAY"});
    ASSERT_TRUE(runner.started());
    ASSERT_TRUE(WaitForText(log, "Entering main loop.", kLimit)) << FileText(console);
    runner.Signal(signal);
    const int status = runner.Wait(kLimit);
    ASSERT_TRUE(WIFEXITED(status)) << status << FileText(console);
    EXPECT_EQ(WEXITSTATUS(status), 0) << FileText(console);
  }
}

// A signal that comes while the game starts, once the window exists, is
// not lost: the run ends before its main loop would have run for ever, and
// exits with 0.
TEST_F(RunnerProcessTest, SignalsDuringStartUpEndTheRunCleanly) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    std::remove(log.c_str());
    RunnerProcess runner = Start({"SDL_VIDEODRIVER=dummy", "DISPLAY"}, true);
    ASSERT_TRUE(runner.started());
    ASSERT_TRUE(WaitForText(log, "Init Graphics", kLimit)) << FileText(console);
    runner.Signal(signal);
    const int status = runner.Wait(kLimit);
    ASSERT_TRUE(WIFEXITED(status)) << status << FileText(console);
    EXPECT_EQ(WEXITSTATUS(status), 0) << FileText(console);
  }
}

// A signal that comes before the window exists, while the runner still
// takes in its command line, is not lost either, and does not end the
// process at once: the run ends in order with 0. The runner is held
// there by a debug log that is a FIFO nobody has opened yet.
TEST_F(RunnerProcessTest, SignalsBeforeTheWindowEndTheRunCleanly) {
  const std::string fifo = (folder.path() / "debug.fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    RunnerProcess runner(Args{"-game", game, "-output", log, "-debugoutput", fifo},
                         Environment({"SDL_VIDEODRIVER=dummy", "DISPLAY"}), console);
    ASSERT_TRUE(runner.started());
    const std::string wchan = "/proc/" + std::to_string(runner.pid()) + "/wchan";
    const auto end = std::chrono::steady_clock::now() + kLimit;
    while (FileText(wchan) != "wait_for_partner" && std::chrono::steady_clock::now() < end) {
      if (FileText(wchan).empty()) {
        GTEST_SKIP() << "the kernel does not say where a process waits";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(FileText(wchan), "wait_for_partner") << FileText(console);
    runner.Signal(signal);
    // The runner's open of its log now completes; its trace is read away
    // until it has ended (or, failing, ended at once).
    std::atomic<bool> ended{false};
    std::thread reader([&fifo, &ended] {
      const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
      char bytes[4096];
      while (!ended) {
        if (read(fd, bytes, sizeof bytes) <= 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      }
      close(fd);
    });
    const int status = runner.Wait(kLimit);
    ended = true;
    reader.join();
    ASSERT_TRUE(WIFEXITED(status)) << status << FileText(console);
    EXPECT_EQ(WEXITSTATUS(status), 0) << FileText(console);
  }
}

// Nothing reading the runner's output (`hexbees | head -c0`) ends nothing:
// the game runs, its log gets every line, and a termination request still
// ends it with 0.
TEST_F(RunnerProcessTest, AClosedOutputPipeDoesNotEndTheGame) {
  RunnerProcess runner = Start({"SDL_VIDEODRIVER=dummy", "DISPLAY"}, false, Output::kClosedPipe);
  ASSERT_TRUE(runner.started());
  const auto end = std::chrono::steady_clock::now() + kLimit;
  int status = -1;
  while (status == -1 && std::chrono::steady_clock::now() < end &&
         FileText(log).find("Entering main loop.") == std::string::npos) {
    status = runner.Wait(std::chrono::seconds(0));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(status, -1) << (WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "exited");
  ASSERT_NE(FileText(log).find("Entering main loop."), std::string::npos) << FileText(log);
  runner.Signal(SIGTERM);
  status = runner.Wait(kLimit);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A graphics device that cannot be made ends the start: a message says
// what was missing, and the exit code is not 0.
TEST_F(RunnerProcessTest, AFailedDeviceEndsTheStartWithAMessage) {
  RunnerProcess runner =
      Start({"SDL_VIDEODRIVER=dummy", "DISPLAY", "LIBGL_DRIVERS_PATH=/nonexistent"});
  ASSERT_TRUE(runner.started());
  const int status = runner.Wait(kLimit);
  ASSERT_TRUE(WIFEXITED(status)) << status << FileText(console);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(FileText(log).find("no graphics device could be made"), std::string::npos)
      << FileText(log);
}

// On a display the window carries the OpenGL device; closing the run ends
// it with 0.
TEST_F(RunnerProcessTest, RunsOnADisplay) {
  test_support::XvfbServer server;
  if (server.display().empty()) {
    if (test_support::DisplayRequired()) FAIL() << "Xvfb could not be started";
    GTEST_SKIP() << "Xvfb could not be started; no display server";
  }
  RunnerProcess runner = Start({"SDL_VIDEODRIVER", "DISPLAY=" + server.display()});
  ASSERT_TRUE(runner.started());
  ASSERT_TRUE(WaitForText(log, "Entering main loop.", kLimit)) << FileText(console);
  runner.Signal(SIGTERM);
  const int status = runner.Wait(kLimit);
  ASSERT_TRUE(WIFEXITED(status)) << status << FileText(console);
  EXPECT_EQ(WEXITSTATUS(status), 0) << FileText(console);
}

// Without a sound device the runner says once, in its own words, that it
// plays silently; the sound library's own complaints stay off the console.
// An empty ALSA configuration makes every machine one without a device.
TEST_F(RunnerProcessTest, AMissingSoundDeviceIsOneLineOfOurOwn) {
  const std::string config = (folder.path() / "asound.conf").string();
  std::ofstream{config};
  RunnerProcess runner = Start({"SDL_VIDEODRIVER=dummy", "DISPLAY", "SDL_AUDIODRIVER=alsa",
                                "ALSA_CONFIG_PATH=" + config});
  ASSERT_TRUE(runner.started());
  ASSERT_TRUE(WaitForText(log, "Entering main loop.", kLimit)) << FileText(console);
  runner.Signal(SIGTERM);
  const int status = runner.Wait(kLimit);
  ASSERT_TRUE(WIFEXITED(status)) << status << FileText(console);
  const std::string text = FileText(console);
  const std::string ours = "Could not initialize audio output device.";
  const size_t at = text.find(ours);
  EXPECT_NE(at, std::string::npos) << text;
  EXPECT_EQ(text.find(ours, at + 1), std::string::npos) << text;
  EXPECT_EQ(text.find("ALSA lib"), std::string::npos) << text;
}

// Started with no game file, the runner shows dialogs before it has a
// window: the file chooser (zenity), then the box that says the file is
// missing (drawn by a process SDL forks). A termination request closes the
// one open and ends the run in order with 0; a runner killed outright takes
// the box's process with it. A stand-in for zenity on the PATH answers the
// chooser as told and keeps every other dialog open (SDL draws its box
// through it when it finds it, else in its own forked copy).
TEST_F(RunnerProcessTest, ASignalClosesAStartUpDialog) {
  test_support::XvfbServer server;
  if (server.display().empty()) {
    if (test_support::DisplayRequired()) FAIL() << "Xvfb could not be started";
    GTEST_SKIP() << "Xvfb could not be started; no display server";
  }
  const std::filesystem::path programs = folder.path() / "bin";
  std::filesystem::create_directories(programs);
  const std::string zenity = (programs / "zenity").string();
  std::ofstream(zenity) << "#!/bin/sh\n"
                        << "[ \"$1\" = --version ] && { echo 3.44.0; exit 0; }\n"
                        << "for a in \"$@\"; do\n"
                        << "  [ \"$a\" = --file-selection ] && [ -e \"$0.cancel\" ] && exit 1\n"
                        << "done\n"
                        << "exec sleep 600\n";
  std::filesystem::permissions(zenity, std::filesystem::perms::owner_all);
  const char* path = std::getenv("PATH");
  const std::string search = programs.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
  enum class Ending { kTerminationRequest, kKilled };
  const struct {
    const char* name;
    bool chooser_cancelled;  // so the missing file's box is up
    Ending ending;
  } kCases[] = {
      {"a request while the chooser is up", false, Ending::kTerminationRequest},
      {"a request while the box is up", true, Ending::kTerminationRequest},
      {"the runner killed while the box is up", true, Ending::kKilled},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(zenity + ".cancel");
    if (c.chooser_cancelled) std::ofstream(zenity + ".cancel");
    std::remove(log.c_str());
    // "-game" with no file after it: the runner asks for one.
    RunnerProcess runner({"-output", log, "-game"},
                         Environment({"SDL_VIDEODRIVER", "DISPLAY=" + server.display(),
                                      "PATH=" + search}),
                         console);
    ASSERT_TRUE(runner.started());
    // The dialog is up once the runner has a process of it, after the
    // missing file was said when the chooser was cancelled, and the runner
    // waits for it (in poll or waitpid, where the kernel says so): the
    // request must end that wait, not come before it.
    std::vector<pid_t> dialog;
    const std::string wchan = "/proc/" + std::to_string(runner.pid()) + "/wchan";
    const auto end = std::chrono::steady_clock::now() + kLimit;
    while (std::chrono::steady_clock::now() < end) {
      const bool said = FileText(log).find("Unable to find game!!") != std::string::npos;
      const std::string waits_in = FileText(wchan);
      const bool waiting = waits_in.empty() || waits_in.find("poll") != std::string::npos ||
                           waits_in == "do_wait";
      dialog = Children(runner.pid());
      if (!dialog.empty() && said == c.chooser_cancelled && waiting) break;
      dialog.clear();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(dialog.empty()) << FileText(console);
    if (c.ending == Ending::kKilled) {
      runner.Signal(SIGKILL);
      runner.Wait(kLimit);
    } else {
      runner.Signal(SIGTERM);
      const int status = runner.Wait(kLimit);
      ASSERT_TRUE(WIFEXITED(status)) << status << FileText(console);
      EXPECT_EQ(WEXITSTATUS(status), 0) << FileText(console);
      if (!c.chooser_cancelled) {
        EXPECT_EQ(FileText(log).find("Unable to find game!!"), std::string::npos)
            << "nothing was missing: the player asked to end";
      }
    }
    for (const pid_t process : dialog) {
      EXPECT_TRUE(BecomesGone(process, std::chrono::seconds(10))) << "dialog process " << process;
      if (!IsGone(process)) kill(process, SIGKILL);
    }
  }
}
