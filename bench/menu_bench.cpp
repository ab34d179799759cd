// The game's main menu against LÖVE 11.4 (Debian's love package, no
// dependency of the build) drawing the same menu from the asset pack's
// plain files (bench/support/love_menu, loading them through love_pack as
// the start-up benchmark's program does), both on one private Xvfb display
// with software OpenGL:
// - start to the first menu frame shown (the runner through its start-up
//   room and its audio groups' loading), with the peak resident size;
// - CPU time per menu frame over a stretch of frames: the whole process's
//   (software OpenGL's rasterising threads included; the timed figure),
//   the drawing thread's alone, and the frames' wall time (the runner
//   keeps the game's 60 frames a second, LÖVE runs as fast as it can);
//   over the same frames the share of a core of the drawing thread, of
//   the driver's rasterising threads together, and of the busiest other
//   thread (idle in the menu, that one should be next to nothing); LÖVE
//   once more kept to the runner's 60 frames a second (the program sleeps
//   out each frame's rest), since a paced loop pays for the sleep and for
//   waking the idle rasterising threads every frame;
// - the runner only: the game's own clock on a board, pressed Play on
//   the menu: the real time its seconds take to count a minute (the timed
//   figure: 60 s when the game holds its speed) and the steps a second.
// A preloaded library (support/menu_frames.cpp) spots the menu frame by
// its Play face, reads the clock off the window and asks each program to
// quit. Counters runner_over_love on the LÖVE rows (on the paced row:
// against LÖVE at the same frame rate).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/bench_smoke.h"
#include "bench/support/bench_temp.h"
#include "tests/platform/xvfb_server.h"

namespace {

namespace fs = std::filesystem;

const int32_t kMenuFrames = int32_t(BenchSmoke_Pick(600, 20));
constexpr int32_t kClockSeconds = 60;
// The game's room speed: the runner's frame rate in the menu.
constexpr int32_t kRunnerFps = 60;
constexpr double kDeadlineSeconds = 120;
// The clock's first change is the board replacing the menu; a minute of
// its seconds follows.
constexpr int32_t kBoardTicks = kClockSeconds + 2;

struct Run {
  bool ok = false;
  double to_menu_seconds = 0, cpu_per_frame = 0, thread_per_frame = 0, wall_per_frame = 0;
  double peak_rss_mib = 0;
  // Shares of a core over the counted frames, %.
  double drawing_thread = 0, driver_threads = 0, busiest_other_thread = 0;
  // The board's clock: when its seconds changed, and the frames shown then.
  std::vector<double> tick_times;
  std::vector<int64_t> tick_frames;
};

// The lines after the first menu frame's time: thread shares or ticks.
void ReadDetails(std::ifstream& in, Run* run) {
  std::string kind;
  while (in >> kind) {
    if (kind == "thread") {
      double share = 0;
      int drawing = 0;
      std::string name;
      in >> share >> drawing;
      std::getline(in, name);
      if (drawing != 0) {
        run->drawing_thread = share;
      } else if (name.find("llvmpipe") != std::string::npos) {
        run->driver_threads += share;
      } else {
        run->busiest_other_thread = std::max(run->busiest_other_thread, share);
      }
    } else if (kind == "tick") {
      double time = 0;
      int64_t frame = 0;
      in >> time >> frame;
      run->tick_times.push_back(time);
      run->tick_frames.push_back(frame);
    }
  }
}

double Monotonic() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Runs the program to its first menu frame, then `frames` frames more, or
// on a board until `ticks` changes of its clock.
Run RunOnce(const std::vector<std::string>& args, const std::string& display,
            const fs::path& scratch, int32_t frames, int32_t ticks = 0, int32_t love_fps = 0) {
  const fs::path out = scratch / "menu_frames.txt";
  fs::remove(out);
  std::vector<std::string> environment = {
      "DISPLAY=" + display,
      std::string("LD_PRELOAD=") + MENU_FRAMES_LIBRARY,
      "MENU_FRAMES_OUT=" + out.string(),
      "MENU_FRAMES=" + std::to_string(frames),
      "MENU_FRAMES_BOARD=" + std::to_string(ticks),
      "XDG_DATA_HOME=" + (scratch / "save").string()};
  if (love_fps > 0) environment.push_back("MENU_LOVE_FPS=" + std::to_string(love_fps));
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool ours = entry.rfind("SDL_VIDEODRIVER=", 0) == 0 || entry.rfind("MENU_LOVE_FPS=", 0) == 0;
    for (const std::string& set : environment) {
      ours = ours || entry.compare(0, set.find('=') + 1, set, 0, set.find('=') + 1) == 0;
    }
    if (!ours) environment.push_back(entry);
  }
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const double start = Monotonic();
  pid_t pid = -1;
  const bool spawned =
      posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  Run run;
  if (!spawned) return run;
  // A program that never shows the menu is ended, and the run fails.
  int status = 0;
  rusage usage = {};
  while (wait4(pid, &status, WNOHANG, &usage) == 0) {
    if (Monotonic() - start > kDeadlineSeconds) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      break;
    }
    usleep(10000);
  }
  double shown = 0;
  std::ifstream in(out);
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && (in >> shown) &&
           (frames == 0 || (in >> run.cpu_per_frame >> run.thread_per_frame >> run.wall_per_frame));
  if (run.ok) ReadDetails(in, &run);
  run.ok = run.ok && int32_t(run.tick_times.size()) >= ticks;
  run.to_menu_seconds = shown - start;
  run.peak_rss_mib = double(usage.ru_maxrss) / 1024.0;
  return run;
}

// The LÖVE menu's folder: its program and the pack's plain files.
fs::path LoveGame() {
  const fs::path game = BenchTempPath("menu_bench_love_game");
  fs::remove_all(game);
  fs::create_directories(game);
  for (const char* folder : {GAME_PACK_DIR "/plain", LOVE_PACK_DIR, LOVE_MENU_DIR}) {
    for (const fs::directory_entry& file : fs::directory_iterator(folder)) {
      fs::copy_file(file.path(), game / file.path().filename());
    }
  }
  return game;
}

double g_runner_seconds = 0, g_runner_rss = 0, g_runner_cpu = 0, g_runner_thread = 0;

// `love_fps` above 0 keeps the LÖVE program to that many frames a second.
void Measure(benchmark::State& state, bool love, int32_t frames, int32_t love_fps = 0) {
  if (love && !fs::exists("/usr/bin/love")) {
    state.SkipWithError("love is not installed: no LÖVE figures");
    return;
  }
  test_support::XvfbServer server;
  if (server.display().empty()) {
    state.SkipWithError("Xvfb could not be started");
    return;
  }
  const fs::path scratch = BenchTempPath("menu_bench_scratch");
  fs::create_directories(scratch);
  const fs::path game = love ? LoveGame() : fs::path();
  const std::vector<std::string> args =
      love ? std::vector<std::string>{"/usr/bin/love", game.string()}
           : std::vector<std::string>{HEXBEES_EXECUTABLE};
  double peak_rss = 0;
  double seconds = 0, cpu = 0, thread = 0, wall = 0;
  double drawing = 0, driver = 0, other = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    const Run run = RunOnce(args, server.display(), scratch, frames, 0, love_fps);
    if (!run.ok) {
      state.SkipWithError("the program showed no menu frame or did not end with exit code 0");
      break;
    }
    const double figure = frames == 0 ? run.to_menu_seconds : run.cpu_per_frame;
    state.SetIterationTime(figure);
    seconds += run.to_menu_seconds;
    cpu += run.cpu_per_frame;
    thread += run.thread_per_frame;
    wall += run.wall_per_frame;
    drawing += run.drawing_thread;
    driver += run.driver_threads;
    other = std::max(other, run.busiest_other_thread);
    peak_rss = std::max(peak_rss, run.peak_rss_mib);
    ++runs;
  }
  fs::remove_all(scratch);
  if (love) fs::remove_all(game);
  if (runs == 0) return;
  seconds /= double(runs);
  cpu /= double(runs);
  thread /= double(runs);
  wall /= double(runs);
  if (frames == 0) {
    state.counters["peak_rss_MiB"] = peak_rss;
    if (!love) {
      g_runner_seconds = seconds;
      g_runner_rss = peak_rss;
    } else if (g_runner_seconds > 0) {
      state.counters["runner_over_love_time"] = g_runner_seconds / seconds;
      state.counters["runner_over_love_rss"] = g_runner_rss / peak_rss;
    }
    return;
  }
  state.counters["cpu_us_per_frame"] = cpu * 1e6;
  state.counters["thread_us_per_frame"] = thread * 1e6;
  state.counters["frames_per_s"] = 1.0 / wall;
  state.counters["drawing_thread_pct"] = drawing / double(runs);
  state.counters["driver_threads_pct"] = driver / double(runs);
  state.counters["busiest_other_thread_pct"] = other;
  if (!love) {
    g_runner_cpu = cpu;
    g_runner_thread = thread;
  } else if (g_runner_cpu > 0) {
    state.counters["runner_over_love"] = g_runner_cpu / cpu;
    state.counters["runner_over_love_thread"] = g_runner_thread / thread;
  }
}

// The game's clock on a board: a minute of its seconds against real time.
void BM_BoardClockMinute_Runner(benchmark::State& state) {
  test_support::XvfbServer server;
  if (server.display().empty()) {
    state.SkipWithError("Xvfb could not be started");
    return;
  }
  const fs::path scratch = BenchTempPath("menu_bench_scratch");
  fs::create_directories(scratch);
  double real = 0, steps = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    const Run run = RunOnce({HEXBEES_EXECUTABLE}, server.display(), scratch, 0, kBoardTicks);
    if (!run.ok) {
      state.SkipWithError("the program showed no board or its clock did not count a minute");
      break;
    }
    // Tick 1 is the clock's first second on the board; each of the next
    // sixty is one second more.
    bool once_a_second = true;
    for (int32_t i = 2; i <= kClockSeconds + 1; ++i) {
      const double gap = run.tick_times[i] - run.tick_times[i - 1];
      once_a_second = once_a_second && gap > 0.5 && gap < 2.0;
    }
    if (!once_a_second) {
      state.SkipWithError("the clock's face changed other than once a second");
      break;
    }
    const double minute = run.tick_times[kClockSeconds + 1] - run.tick_times[1];
    state.SetIterationTime(minute);
    real += minute;
    steps += double(run.tick_frames[kClockSeconds + 1] - run.tick_frames[1]) / minute;
    ++runs;
  }
  fs::remove_all(scratch);
  if (runs == 0) return;
  state.counters["real_s_per_clock_minute"] = real / double(runs);
  state.counters["steps_per_s"] = steps / double(runs);
}

void BM_StartFirstMenuFrame_Runner(benchmark::State& state) { Measure(state, false, 0); }
void BM_StartFirstMenuFrame_Love(benchmark::State& state) { Measure(state, true, 0); }
void BM_MenuFrameCpu_Runner(benchmark::State& state) { Measure(state, false, kMenuFrames); }
void BM_MenuFrameCpu_Love(benchmark::State& state) { Measure(state, true, kMenuFrames); }
void BM_MenuFrameCpu_LovePaced(benchmark::State& state) {
  Measure(state, true, kMenuFrames, kRunnerFps);
}

}  // namespace

BENCHMARK(BM_StartFirstMenuFrame_Runner)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BenchSmoke_Iterations(10));
BENCHMARK(BM_StartFirstMenuFrame_Love)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BenchSmoke_Iterations(10));
BENCHMARK(BM_MenuFrameCpu_Runner)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(BenchSmoke_Iterations(1));
BENCHMARK(BM_MenuFrameCpu_Love)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(BenchSmoke_Iterations(1));
BENCHMARK(BM_MenuFrameCpu_LovePaced)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(BenchSmoke_Iterations(1));
BENCHMARK(BM_BoardClockMinute_Runner)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BenchSmoke_Iterations(1));
