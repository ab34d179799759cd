// The game's program from start to its first frame shown to the end of the
// process, beside the same for a LÖVE 11.4 program (Debian's love package,
// installed by scripts/bench_startup, no dependency of the build) that
// loads the same asset pack as the game does (bench/support/love_startup
// with love_pack, from the pack's plain files), both on a private Xvfb display with
// software OpenGL and the game's 968 x 600 window. A preloaded library asks
// each program to quit once it presented its first frame. Counters:
// peak_rss_MiB, the largest resident size a run reached; on LÖVE's line,
// runner_over_love_time and runner_over_love_rss, the game's mean time and
// peak against LÖVE's.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/bench_smoke.h"
#include "bench/support/bench_temp.h"
#include "tests/platform/xvfb_server.h"

namespace {

namespace fs = std::filesystem;

double g_runner_seconds = 0, g_runner_rss = 0;

struct Run {
  bool ok;
  double seconds;
  double peak_rss_mib;
};

Run RunOnce(const std::vector<std::string>& args, const std::string& display) {
  std::vector<std::string> environment = {"DISPLAY=" + display,
                                          std::string("LD_PRELOAD=") + FIRST_FRAME_QUIT};
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("LD_PRELOAD=", 0) != 0 &&
        entry.rfind("SDL_VIDEODRIVER=", 0) != 0) {
      environment.push_back(entry);
    }
  }
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const bool spawned =
      posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!spawned) return {false, 0.0, 0.0};
  int status = 0;
  rusage usage = {};
  wait4(pid, &status, 0, &usage);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return {ok, elapsed.count(), double(usage.ru_maxrss) / 1024.0};
}

// Mean time from start to the end of the process, and peak resident size.
struct Figures {
  double seconds = 0, peak_rss_mib = 0;
};

Figures Measure(benchmark::State& state, const std::vector<std::string>& args) {
  test_support::XvfbServer server;
  if (server.display().empty()) {
    state.SkipWithError("Xvfb could not be started");
    return {};
  }
  Figures figures;
  int64_t runs = 0;
  for (auto _ : state) {
    const Run run = RunOnce(args, server.display());
    if (!run.ok) {
      state.SkipWithError("the program did not end with exit code 0");
      return {};
    }
    state.SetIterationTime(run.seconds);
    figures.seconds += run.seconds;
    figures.peak_rss_mib = std::max(figures.peak_rss_mib, run.peak_rss_mib);
    ++runs;
  }
  figures.seconds /= double(std::max<int64_t>(runs, 1));
  state.counters["peak_rss_MiB"] = figures.peak_rss_mib;
  return figures;
}

void BM_StartFirstFrameQuit_Runner(benchmark::State& state) {
  const Figures figures = Measure(state, {HEXBEES_EXECUTABLE, "-game", HEXBEES_DATA});
  g_runner_seconds = figures.seconds;
  g_runner_rss = figures.peak_rss_mib;
}

// LÖVE runs a folder of its program and the pack's plain files.
void BM_StartFirstFrameQuit_Love(benchmark::State& state) {
  if (!fs::exists("/usr/bin/love")) {
    state.SkipWithError("love is not installed (scripts/bench_startup installs it)");
    return;
  }
  const fs::path game = BenchTempPath("startup_bench_love_game");
  fs::remove_all(game);
  fs::create_directories(game);
  for (const char* folder : {GAME_PACK_DIR "/plain", LOVE_PACK_DIR, LOVE_STARTUP_DIR}) {
    for (const fs::directory_entry& file : fs::directory_iterator(folder)) {
      fs::copy_file(file.path(), game / file.path().filename());
    }
  }
  const Figures figures = Measure(state, {"/usr/bin/love", game.string()});
  fs::remove_all(game);
  if (figures.seconds > 0 && g_runner_seconds > 0) {
    state.counters["runner_over_love_time"] = g_runner_seconds / figures.seconds;
    state.counters["runner_over_love_rss"] = g_runner_rss / figures.peak_rss_mib;
  }
}

}  // namespace

BENCHMARK(BM_StartFirstFrameQuit_Runner)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BenchSmoke_Iterations(20));
BENCHMARK(BM_StartFirstFrameQuit_Love)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BenchSmoke_Iterations(20));
