// The game's program from start to its first frame shown to the end of the
// process, beside the same for an empty game of LÖVE 11.4 (Debian's love
// package, installed by scripts/bench_startup, no dependency of the build),
// both on a private Xvfb display with software OpenGL and a 1024 x 768
// window. A preloaded library asks each program to quit once it presented
// its first frame. Counter peak_rss_MiB: the largest resident size a run
// reached. The game runs its own data file (the asset pack); beside the
// empty game, LÖVE also loads the pack's texture page and sounds as plain
// files.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/xvfb_server.h"

namespace {

namespace fs = std::filesystem;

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

void Measure(benchmark::State& state, const std::vector<std::string>& args) {
  test_support::XvfbServer server;
  if (server.display().empty()) {
    state.SkipWithError("Xvfb could not be started");
    return;
  }
  double peak = 0.0;
  for (auto _ : state) {
    const Run run = RunOnce(args, server.display());
    if (!run.ok) {
      state.SkipWithError("the program did not end with exit code 0");
      return;
    }
    state.SetIterationTime(run.seconds);
    peak = std::max(peak, run.peak_rss_mib);
  }
  state.counters["peak_rss_MiB"] = peak;
}

void BM_StartFirstFrameQuit_Runner(benchmark::State& state) {
  Measure(state, {HEXBEES_EXECUTABLE, "-game", HEXBEES_DATA});
}

// An empty game: no callbacks, so each frame clears to LÖVE's background
// and presents it.
void BM_StartFirstFrameQuit_Love(benchmark::State& state) {
  if (!fs::exists("/usr/bin/love")) {
    state.SkipWithError("love is not installed (scripts/bench_startup installs it)");
    return;
  }
  const fs::path game = fs::temp_directory_path() / "startup_bench_empty_love_game";
  fs::create_directories(game);
  std::ofstream(game / "main.lua") << "";
  std::ofstream(game / "conf.lua")
      << "function love.conf(t)\n  t.window.width = 1024\n  t.window.height = 768\nend\n";
  Measure(state, {"/usr/bin/love", game.string()});
  fs::remove_all(game);
}

// The page drawn, every sound decoded whole before the first frame, as the
// pack's jingles are when their groups load (decoded apart from the audio
// device, which a machine without sound lacks).
void BM_PackFirstFrameQuit_Love(benchmark::State& state) {
  if (!fs::exists("/usr/bin/love")) {
    state.SkipWithError("love is not installed (scripts/bench_startup installs it)");
    return;
  }
  const fs::path game = fs::temp_directory_path() / "startup_bench_pack_love_game";
  fs::remove_all(game);
  fs::create_directories(game);
  for (const fs::directory_entry& file : fs::directory_iterator(GAME_PACK_DIR "/plain")) {
    fs::copy_file(file.path(), game / file.path().filename());
  }
  std::ofstream(game / "main.lua")
      << "local page\nlocal sounds = {}\n"
         "function love.load()\n"
         "  page = love.graphics.newImage(\"page0.png\")\n"
         "  for _, name in ipairs(love.filesystem.getDirectoryItems(\"\")) do\n"
         "    if name:match(\"%.wav$\") or name:match(\"%.ogg$\") then\n"
         "      sounds[#sounds + 1] = love.sound.newSoundData(name)\n"
         "    end\n"
         "  end\n"
         "end\n"
         "function love.draw() love.graphics.draw(page, 0, 0) end\n";
  std::ofstream(game / "conf.lua")
      << "function love.conf(t)\n  t.window.width = 968\n  t.window.height = 600\nend\n";
  Measure(state, {"/usr/bin/love", game.string()});
  fs::remove_all(game);
}

}  // namespace

BENCHMARK(BM_StartFirstFrameQuit_Runner)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StartFirstFrameQuit_Love)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PackFirstFrameQuit_Love)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
