// Runs a LÖVE 11.4 program (Debian's love, no dependency of the build) on
// a display and reads the figures it writes: the program's folder and a
// result file are its first two arguments, more may follow; it writes
// whitespace-separated numbers to the result file and quits.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/bench_temp.h"
#include "tests/platform/xvfb_server.h"

extern char** environ;

namespace bench_love {

inline bool Installed() { return std::filesystem::exists("/usr/bin/love"); }

// The figures, or none when the program did not start or wrote nothing.
inline std::vector<double> Run(const std::filesystem::path& folder, const std::string& display,
                               const std::vector<std::string>& extra = {}) {
  const std::filesystem::path result = folder / "result.txt";
  std::filesystem::remove(result);
  const std::string display_entry = "DISPLAY=" + display;
  std::vector<char*> envp = {const_cast<char*>(display_entry.c_str())};
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("SDL_VIDEODRIVER=", 0) != 0) {
      envp.push_back(*e);
    }
  }
  envp.push_back(nullptr);
  std::vector<std::string> args = {"/usr/bin/love", folder.string(), result.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const bool spawned =
      posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned) waitpid(pid, &status, 0);
  std::vector<double> figures;
  std::ifstream in(result);
  for (double figure = 0; in >> figure;) figures.push_back(figure);
  return figures;
}

// conf.lua of a scene: the window's size, no vsync, no audio.
inline std::string SceneConf(int width, int height) {
  return "function love.conf(t)\n  t.window.width = " + std::to_string(width) +
         "\n  t.window.height = " + std::to_string(height) +
         "\n  t.window.vsync = 0\n  t.modules.audio = false\n"
         "  t.modules.sound = false\nend\n";
}

// Runs the program once per iteration of a manual-time benchmark, its
// first figure (the drawing thread's CPU per frame) as the iteration's
// time; the median of each of its `count` figures, or none when it did
// not report them.
inline std::vector<double> MeasureScene(benchmark::State& state,
                                        const std::filesystem::path& folder,
                                        const std::string& display, size_t count) {
  std::vector<std::vector<double>> runs(count);
  for (auto _ : state) {
    const std::vector<double> figures = Run(folder, display);
    if (figures.size() != count || figures[0] <= 0) {
      state.SkipWithError("love did not report its frames");
      return {};
    }
    state.SetIterationTime(figures[0]);
    for (size_t k = 0; k < count; ++k) runs[k].push_back(figures[k]);
  }
  std::vector<double> medians;
  for (std::vector<double>& run : runs) {
    if (run.empty()) return {};
    std::sort(run.begin(), run.end());
    medians.push_back(run[run.size() / 2]);
  }
  return medians;
}

// A scene measured beside ours: its program (and the conf.lua of a window
// of that size) in a folder of its own, run on a display of its own; the
// drawing thread's and the process's CPU per frame as counters, and their
// ratios to ours (CPU seconds per frame, thread and process) when ours is
// known.
inline void MeasureSceneBeside(benchmark::State& state, const std::string& name,
                               const std::string& main_lua, int width, int height,
                               const std::pair<double, double>* ours) {
  if (!Installed()) return state.SkipWithError("love is not installed: no LOVE figures");
  test_support::XvfbServer server;
  if (server.display().empty()) return state.SkipWithError("Xvfb could not be started");
  const std::filesystem::path folder = BenchTempPath(name);
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "main.lua") << main_lua;
  std::ofstream(folder / "conf.lua") << SceneConf(width, height);
  const std::vector<double> m = MeasureScene(state, folder, server.display(), 2);
  std::filesystem::remove_all(folder);
  if (m.empty()) return;
  state.counters["thread_us_per_frame"] = m[0] * 1e6;
  state.counters["process_us_per_frame"] = m[1] * 1e6;
  if (ours == nullptr) return;
  state.counters["runner_over_love"] = ours->first / m[0];
  state.counters["runner_over_love_process"] = ours->second / m[1];
}

// Lua for the program: thread_cpu() and process_cpu() in seconds, the
// first the drawing thread's alone (from the kernel's run time of it).
inline const char* CpuClocksLua() {
  return R"(local function thread_cpu()
  local f = io.open("/proc/thread-self/schedstat")
  local ns = f:read("*n")
  f:close()
  return ns * 1e-9
end
local process_cpu = os.clock
)";
}

// Lua for the program, after its `warm`, `frames` and `out`: frame_drawn()
// counts a drawn frame; once `frames` more have been drawn after the first
// `warm`, it writes their thread and process CPU per frame to `out` and
// quits. Needs CpuClocksLua() before it.
inline const char* FrameReportLua() {
  return R"(local frame, thread0, process0 = 0, 0, 0
local function frame_drawn()
  frame = frame + 1
  if frame == warm then thread0, process0 = thread_cpu(), process_cpu() end
  if frame == warm + frames then
    local f = io.open(out, "w")
    f:write(string.format("%.9f %.9f", (thread_cpu() - thread0) / frames,
      (process_cpu() - process0) / frames))
    f:close()
    love.event.quit()
  end
end
)";
}

}  // namespace bench_love
