// The game board, in the played game of the game's tests (tests/game/game_world):
// - one frame of the Med board (the Begin Step's hover scan, the Draw of 50
//   cells and the HUD, the frame's clear and present) as CPU time per frame
//   of the whole process, the runner in this process and an equivalent
//   LÖVE 11.4 program (Debian's love, no dependency of the build) drawing
//   the same board from the same texture page, both on one private Xvfb
//   display with software OpenGL, vsync off, a 968 x 600 window showing the
//   room twice its size; counters love_over_runner (whole process) and
//   runner_over_love_thread (the drawing thread alone) on the LÖVE row.
// - obj_game's Create on the Big board (400 cells, 20 bees, the debug lines
//   to the output file) against plain C++ of the same rules over the same
//   seeded generator, writing the same lines to a file; counter
//   runner_over_plain on the plain row.
// - obj_game's Begin Step on the Med board with the pointer over no cell, so
//   that the hover scan tests all six triangles of all 50 cells, against the
//   same step with every name looked up where it is used (struct members
//   through variable_struct_get with their names, instance_exists found in
//   the builtin table), as the game's code did before its names were
//   resolved at link; counter by_name_over_linked on the by-name row.
// The runner's entry runs once per process: each of its runs is a child.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/bench_smoke.h"
#include "bench/support/bench_temp.h"
#include "game/assets/asset_ids.h"
#include "game/compiled_code.h"
#include "game/vsl.h"
#include "runner/base/random.h"
#include "runner/core/script/builtins_array.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/math_functions.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/game/game_world.h"
#include "tests/platform/xvfb_server.h"

namespace {

namespace fs = std::filesystem;

const int32_t kWarmFrames = int32_t(BenchSmoke_Pick(200, 2)), kFrames = int32_t(BenchSmoke_Pick(2000, 20));

double g_runner_frame_us = 0, g_runner_thread_us = 0, g_runner_create_us = 0,
       g_begin_step_us = 0;

double CpuSeconds(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

fs::path Folder(const char* name) {
  const fs::path folder = BenchTempPath(name);
  fs::create_directories(folder);
  return folder;
}

// Two figures of a run; the second may stay 0.
using Figures = std::array<double, 2>;

// The body in a child process, whose figures come back through a pipe.
// 0 when the child failed.
Figures InChild(const std::function<Figures()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const Figures figures = body();
    (void)!write(fds[1], figures.data(), sizeof figures);
    _exit(0);
  }
  close(fds[1]);
  Figures figures = {};
  if (pid < 0 || read(fds[0], figures.data(), sizeof figures) != sizeof figures) figures = {};
  close(fds[0]);
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  return figures;
}

// Runs the played game until the script ends it; the script's figures
// (it writes the first and may write the second after it).
Figures PlayInChild(const char* size, const std::function<void(int32_t, double*)>& script) {
  return InChild([&] {
    // game_test::Play installs the runner's services as the game's program
    // does (App_InstallServices).
    const fs::path folder = Folder("board_bench_game");
    game_test::Played_Install();
    game_test::StandIns({"audio_play_sound", "randomize"});
    game_test::StandInRows({kRow_obj_init_Create_0, kRow_jsons_save_encrypted});
    game_test::g_fakes.size = size;
    Figures figures = {};
    game_test::g_fakes.script = [&](int32_t frame) { script(frame, figures.data()); };
    std::string log;
    if (game_test::Play(folder.string(), &log) != 0) figures = {};
    fs::remove_all(folder);
    return figures;
  });
}

void BM_BoardFrame_Runner(benchmark::State& state) {
  test_support::XvfbServer server;
  if (server.display().empty()) {
    state.SkipWithError("Xvfb could not be started");
    return;
  }
  setenv("DISPLAY", server.display().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  for (auto _ : state) {
    double start = 0, thread_start = 0;
    const Figures per_frame = PlayInChild("Med", [&](int32_t frame, double* figures) {
      if (frame == kWarmFrames) {
        start = CpuSeconds();
        thread_start = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
      }
      if (frame == kWarmFrames + kFrames) {
        figures[0] = (CpuSeconds() - start) / kFrames;
        figures[1] = (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread_start) / kFrames;
        Command_GameEnd();
      }
    });
    if (per_frame[0] <= 0) {
      state.SkipWithError("the game did not run its frames");
      break;
    }
    state.SetIterationTime(per_frame[0]);
    g_runner_frame_us = per_frame[0] * 1e6;
    g_runner_thread_us = per_frame[1] * 1e6;
  }
  state.counters["cpu_us_per_frame"] = g_runner_frame_us;
  state.counters["thread_us_per_frame"] = g_runner_thread_us;
  unsetenv("SDL_VIDEODRIVER");
}

// The same board in LÖVE: the page and its frames, 50 covered cells with
// their hexagon corners, the six-triangle hover scan in love.update (as the
// Begin Step does it, with the same inclusion rule), and in love.draw the
// lives, the clock, the counter, the cells and the outline, scaled by 2.
std::string LoveMain(const datafile::PackedPage& page,
                     const std::vector<std::pair<int32_t, int32_t>>& frames) {
  std::string entries;
  for (size_t k = 0; k < page.entries.size(); ++k) {
    const auto& e = page.entries[k];
    int32_t ox = 0, oy = 0;
    for (const game_test::BoardSprite& s : game_test::kBoardSprites) {
      if (s.index == frames[k].first) {
        ox = s.x_origin;
        oy = s.y_origin;
      }
    }
    entries += "{" + std::to_string(frames[k].first) + "," + std::to_string(frames[k].second) +
               "," + std::to_string(e.x) + "," + std::to_string(e.y) + "," +
               std::to_string(e.width) + "," + std::to_string(e.height) + "," +
               std::to_string(ox) + "," + std::to_string(oy) + "},\n";
  }
  return "local entries = {\n" + entries + R"(}
local out = arg[2]
local page, quads, cells, hovering = nil, {}, {}, nil
local frame, start, thread_start = 0, 0, 0
local function thread_cpu()
  local f = io.open("/proc/thread-self/schedstat")
  local ns = f:read("*n")
  f:close()
  return ns * 1e-9
end
function love.load()
  page = love.graphics.newImage("page.png")
  local pw, ph = page:getDimensions()
  for _, e in ipairs(entries) do
    quads[e[1] * 100 + e[2]] = {love.graphics.newQuad(e[3], e[4], e[5], e[6], pw, ph), e[7], e[8]}
  end
  for i = 0, 9 do
    for j = 0, 4 do
      local x = 50 + i * 44
      local y = 90 + j * 38 - ((i % 2 == 1) and 19 or 0)
      cells[#cells + 1] = {i = i, x = x, y = y, uncovered = 0, flagged = 0,
        l = x - 34, r = x + 33, cl = x - 13, cr = x + 12, t = y - 19, c = y - 1, b = y + 18}
    end
  end
end
local function sprite(s, f, x, y)
  local q = quads[s * 100 + f]
  love.graphics.draw(page, q[1], x - q[2], y - q[3])
end
local function inside(px, py, x1, y1, x2, y2, x3, y3)
  local ax, ay, bx, by = x3 - x1, y3 - y1, x2 - x1, y2 - y1
  local qx, qy = px - x1, py - y1
  local aa, ab, aq = ax * ax + ay * ay, ax * bx + ay * by, ax * qx + ay * qy
  local bb, bq = bx * bx + by * by, bx * qx + by * qy
  local d = aa * bb - ab * ab
  if d == 0 then return false end
  local u, w = (bb * aq - ab * bq) / d, (aa * bq - ab * aq) / d
  return u >= 0 and w >= 0 and u + w < 1
end
function love.update(dt)
  hovering = nil
  local mx, my = love.mouse.getPosition()
  mx, my = math.floor(mx / 2), math.floor(my / 2)
  local column = -1
  for _, c in ipairs(cells) do
    if c.i ~= column then
      if inside(mx, my, c.x, c.y, c.cl, c.t, c.l, c.c) or inside(mx, my, c.x, c.y, c.cl, c.t, c.cr, c.t)
          or inside(mx, my, c.x, c.y, c.cr, c.t, c.r, c.c) or inside(mx, my, c.x, c.y, c.l, c.c, c.cl, c.b)
          or inside(mx, my, c.x, c.y, c.cl, c.b, c.cr, c.b) or inside(mx, my, c.x, c.y, c.cr, c.b, c.r, c.c) then
        hovering = c
        column = c.i
      end
    end
  end
end
function love.draw()
  love.graphics.push()
  love.graphics.scale(2)
  for i = 1, 3 do sprite(1, 0, 110 + 20 * (i - 1), 9) end
  local w = 16
  sprite(0, 0, 263, 19) sprite(0, 0, 263 + w, 19) sprite(10, 0, 263 + 2 * w - 3, 19)
  sprite(0, 0, 263 + 3 * w - 6, 19) sprite(0, 0, 263 + 4 * w - 6, 19)
  sprite(0, 1, 420, 19) sprite(0, 5, 420 + w, 19)
  for _, c in ipairs(cells) do
    sprite(16, c.uncovered, c.x, c.y)
    if c.flagged == 1 and c.uncovered == 0 then sprite(9, 0, c.x, c.y) end
  end
  if hovering ~= nil and hovering.uncovered == 0 and hovering.flagged == 0 then
    sprite(16, 3, hovering.x, hovering.y)
  end
  love.graphics.pop()
  frame = frame + 1
  if frame == )" + std::to_string(kWarmFrames) + R"( then start, thread_start = os.clock(), thread_cpu() end
  if frame == )" + std::to_string(kWarmFrames + kFrames) + R"( then
    local f = io.open(out, "w")
    f:write(string.format("%.9f %.9f", (os.clock() - start) / )" + std::to_string(kFrames) + R"(,
      (thread_cpu() - thread_start) / )" + std::to_string(kFrames) + R"())
    f:close()
    love.event.quit()
  end
end
)";
}

void BM_BoardFrame_Love(benchmark::State& state) {
  if (!fs::exists("/usr/bin/love")) {
    state.SkipWithError("love is not installed");
    return;
  }
  test_support::XvfbServer server;
  if (server.display().empty()) {
    state.SkipWithError("Xvfb could not be started");
    return;
  }
  const fs::path game = Folder("board_bench_love");
  datafile::DataFileWriter writer;
  datafile::PackedPage page;
  std::vector<std::pair<int32_t, int32_t>> frames;
  game_test::WriteBoardSprites(writer, &page, &frames);
  std::ofstream(game / "page.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(page.png.data()), std::streamsize(page.png.size()));
  std::ofstream(game / "main.lua") << LoveMain(page, frames);
  std::ofstream(game / "conf.lua") << "function love.conf(t)\n  t.window.width = 968\n"
                                      "  t.window.height = 600\n  t.window.vsync = 0\n"
                                      "  t.modules.audio = false\n  t.modules.sound = false\nend\n";
  const std::string result = (game / "result.txt").string();
  double per_frame = 0, thread_per_frame = 0;
  for (auto _ : state) {
    fs::remove(result);
    const std::string display = "DISPLAY=" + server.display();
    std::vector<char*> envp = {const_cast<char*>(display.c_str())};
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::string(*e).rfind("DISPLAY=", 0) != 0) envp.push_back(*e);
    }
    envp.push_back(nullptr);
    const std::string dir = game.string();
    const char* argv[] = {"/usr/bin/love", dir.c_str(), result.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr,
                                     const_cast<char* const*>(argv), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned) waitpid(pid, &status, 0);
    std::ifstream in(result);
    if (!spawned || !(in >> per_frame >> thread_per_frame) || per_frame <= 0) {
      state.SkipWithError("love did not report its frames");
      break;
    }
    state.SetIterationTime(per_frame);
  }
  state.counters["cpu_us_per_frame"] = per_frame * 1e6;
  state.counters["thread_us_per_frame"] = thread_per_frame * 1e6;
  if (g_runner_frame_us > 0) state.counters["love_over_runner"] = per_frame * 1e6 / g_runner_frame_us;
  if (g_runner_thread_us > 0 && thread_per_frame > 0) {
    state.counters["runner_over_love_thread"] = g_runner_thread_us / (thread_per_frame * 1e6);
  }
  fs::remove_all(game);
}

// obj_game's Create, run again and again on the playing instance of the
// Big board; CPU time per Create.
void BM_GameCreateBig_Runner(benchmark::State& state) {
  constexpr int32_t kCreates = 300;
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  for (auto _ : state) {
    const double per_create = PlayInChild("Big", [&](int32_t frame, double* figure) {
      if (frame != 1) return;
      CInstance* game = game_test::Game();
      const double start = CpuSeconds();
      for (int32_t k = 0; k < kCreates; ++k) {
        ValueGuard result;
        vsl_Object_obj_game_Create_0(game, game, result.value, 0, nullptr);
      }
      *figure = (CpuSeconds() - start) / kCreates;
      Command_GameEnd();
    })[0];
    if (per_create <= 0) {
      state.SkipWithError("the game did not run");
      break;
    }
    state.SetIterationTime(per_create);
    g_runner_create_us = per_create * 1e6;
  }
  unsetenv("SDL_VIDEODRIVER");
}

// The same rules in plain C++: cells with their corners, the bees drawn
// from the same seeded generator with the same debug lines, the links and
// the counts.
struct PlainCell {
  int32_t grid_x, grid_y;
  double x, y;
  double corners[7];
  bool mined, uncovered, flagged;
  int32_t mined_neighbors;
  PlainCell* neighbors[6];
};

void PlainCreate(std::vector<PlainCell>& cells, int32_t columns, int32_t rows, int32_t bees,
                 std::FILE* out) {
  constexpr double kW = 66, kH = 38;
  Random_SetSeed(12345);
  cells.assign(size_t(columns) * rows, PlainCell{});
  auto at = [&](int32_t i, int32_t j) -> PlainCell* { return &cells[size_t(i) * rows + j]; };
  for (int32_t i = 0; i < columns; ++i) {
    for (int32_t j = 0; j < rows; ++j) {
      PlainCell& c = *at(i, j);
      c.grid_x = i;
      c.grid_y = j;
      c.x = 50 + i * (2 * kW / 3);
      c.y = 90 + j * kH - (std::fabs(std::fmod(double(i), 2.0)) <= 1e-5 ? 0 : kH / 2);
      const double corners[7] = {c.x - kW / 2 - 1, c.x + kW / 2, c.x - 13, c.x + 12,
                                 c.y - kH / 2,     c.y - 1,      c.y + kH / 2 - 1};
      std::copy(corners, corners + 7, c.corners);
    }
  }
  for (int32_t placed = 0; placed < bees;) {
    const auto x = int32_t(Math_IRandom(columns - 1));
    const auto y = int32_t(Math_IRandom(rows - 1));
    PlainCell& c = *at(x, y);
    if (!c.mined) {
      c.mined = true;
      ++placed;
      std::fprintf(out, "mined cell #%d,%d\n", x, y);
    } else {
      std::fprintf(out, "Skipped cell #%d,%d\n", x, y);
    }
  }
  const int32_t mx = columns - 1, my = rows - 1;
  for (int32_t i = 0; i < columns; ++i) {
    for (int32_t j = 0; j < rows; ++j) {
      PlainCell& c = *at(i, j);
      if (i % 2 == 0) {
        c.neighbors[0] = i > 0 ? at(i - 1, j) : nullptr;
        c.neighbors[1] = i < mx ? at(i + 1, j) : nullptr;
        c.neighbors[2] = j > 0 ? at(i, j - 1) : nullptr;
        c.neighbors[3] = i > 0 && j < my ? at(i - 1, j + 1) : nullptr;
        c.neighbors[4] = i < mx && j < my ? at(i + 1, j + 1) : nullptr;
        c.neighbors[5] = j < my ? at(i, j + 1) : nullptr;
      } else {
        c.neighbors[0] = i > 0 && j > 0 ? at(i - 1, j - 1) : nullptr;
        c.neighbors[1] = i < mx && j > 0 ? at(i + 1, j - 1) : nullptr;
        c.neighbors[2] = j > 0 ? at(i, j - 1) : nullptr;
        c.neighbors[3] = i > 0 ? at(i - 1, j) : nullptr;
        c.neighbors[4] = i < mx ? at(i + 1, j) : nullptr;
        c.neighbors[5] = j < my ? at(i, j + 1) : nullptr;
      }
    }
  }
  for (int32_t i = 0; i < columns; ++i) {
    for (int32_t j = 0; j < rows; ++j) {
      PlainCell& c = *at(i, j);
      for (PlainCell* n : c.neighbors) c.mined_neighbors += n != nullptr && n->mined;
      if (c.mined_neighbors == 0) std::fprintf(out, "cell %d,%d has 0 mined neighbors\n", i, j);
    }
  }
}

void BM_GameCreateBig_PlainCpp(benchmark::State& state) {
  const fs::path folder = Folder("board_bench_plain");
  std::FILE* out = std::fopen((folder / "out.log").string().c_str(), "w");
  std::vector<PlainCell> cells;
  const double start = CpuSeconds();
  for (auto _ : state) {
    PlainCreate(cells, 20, 20, 20, out);
    benchmark::DoNotOptimize(cells.data());
  }
  const double per_create_us = (CpuSeconds() - start) / double(state.iterations()) * 1e6;
  if (g_runner_create_us > 0) state.counters["runner_over_plain"] = g_runner_create_us / per_create_us;
  std::fclose(out);
  fs::remove_all(folder);
}

// The Begin Step's CPU time, the step run again and again on the playing
// instance of the Med board.
double BeginStepInChild(CompiledScriptFunction step) {
  constexpr int32_t kSteps = 2000;
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  const double per_step = PlayInChild("Med", [&](int32_t frame, double* figure) {
    if (frame != 1) return;
    CInstance* game = game_test::Game();
    const double start = CpuSeconds();
    for (int32_t k = 0; k < kSteps; ++k) {
      ValueGuard result;
      step(game, game, result.value, 0, nullptr);
    }
    *figure = (CpuSeconds() - start) / kSteps;
    Command_GameEnd();
  })[0];
  unsetenv("SDL_VIDEODRIVER");
  return per_step;
}

void BM_BeginStep_Linked(benchmark::State& state) {
  for (auto _ : state) {
    const double per_step = BeginStepInChild(vsl_Object_obj_game_Step_1);
    if (per_step <= 0) {
      state.SkipWithError("the game did not run");
      break;
    }
    state.SetIterationTime(per_step);
    g_begin_step_us = per_step * 1e6;
  }
}

// The by-name baseline: obj_game's Begin Step as the game's code ran it
// while it looked every name up on use.
bool ExistsByName(CInstance* self, CInstance* other, int32_t object) {
  int32_t row = -1;
  Code_Function_Find("instance_exists", &row);
  ValueGuard answer;
  RValue target = vsl::Real(object);
  RValue* args[1] = {&target};
  VM_CallBuiltin(self, other, answer.value, 1, row, args);
  return vsl::IsTrue(answer.value);
}

bool UnderPointerByName(CInstance* self, CInstance* other, const RValue& hexagon) {
  struct Triangle {
    const char *ax, *ay, *bx, *by;
  };
  static constexpr Triangle kTriangles[6] = {
      {"x_center_left", "y_top", "x_left", "y_center"},
      {"x_center_left", "y_top", "x_center_right", "y_top"},
      {"x_center_right", "y_top", "x_right", "y_center"},
      {"x_left", "y_center", "x_center_left", "y_bottom"},
      {"x_center_left", "y_bottom", "x_center_right", "y_bottom"},
      {"x_center_right", "y_bottom", "x_right", "y_center"},
  };
  ValueGuard x, y, summits, mx, my;
  vsl::StructGet(self, other, hexagon, "x", &x.value);
  vsl::StructGet(self, other, hexagon, "y", &y.value);
  vsl::StructGet(self, other, hexagon, "summits", &summits.value);
  vsl::ReadBuiltin(self, kNamed_mouse_x, WHOLE_VALUE_INDEX, &mx.value);
  vsl::ReadBuiltin(self, kNamed_mouse_y, WHOLE_VALUE_INDEX, &my.value);
  for (const Triangle& t : kTriangles) {
    ValueGuard ax, ay, bx, by, inside;
    vsl::StructGet(self, other, summits.value, t.ax, &ax.value);
    vsl::StructGet(self, other, summits.value, t.ay, &ay.value);
    vsl::StructGet(self, other, summits.value, t.bx, &bx.value);
    vsl::StructGet(self, other, summits.value, t.by, &by.value);
    vsl::Call(kFn_point_in_triangle, self, other, inside.value,
              {&mx.value, &my.value, &x.value, &y.value, &ax.value, &ay.value, &bx.value,
               &by.value});
    if (vsl::IsTrue(inside.value)) return true;
  }
  return false;
}

RValue& BeginStepByName(CInstance* self, CInstance* other, RValue& result, int32_t,
                        RValue**) {
  using namespace vsl;
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_game_Step_1], self);
  Write(Obj(self), kVar_hovering, Undefined());
  ValueGuard hint_alarm;
  ReadBuiltin(self, kNamed_alarm, 0, &hint_alarm.value);
  Write(Obj(self), kVar_display_hint, Real(Equals(hint_alarm.value, -1) ? 1 : 0));
  scope.SetLine(1);
  if (ExistsByName(self, other, kObject_ingame_menu_mgr)) return result;
  scope.SetLine(2);
  ValueGuard map, columns;
  Read(Obj(self), kVar_map, &map.value);
  Call(kFn_array_length, self, other, columns.value, {&map.value});
  for (int32_t i = 0; i < RValue_ToReal(&columns.value); ++i) {
    ValueGuard column, rows;
    Array_GetChecked(column.value, &map.value, i, false);
    Call(kFn_array_length, self, other, rows.value, {&column.value});
    for (int32_t j = 0; j < RValue_ToReal(&rows.value); ++j) {
      scope.SetLine(3);
      ValueGuard cell;
      Array_GetChecked(cell.value, &column.value, j, false);
      if (UnderPointerByName(self, other, cell.value)) {
        Write(Obj(self), kVar_hovering, cell.value);
        break;
      }
    }
  }
  return result;
}

void BM_BeginStep_ByName(benchmark::State& state) {
  double per_step = 0;
  for (auto _ : state) {
    per_step = BeginStepInChild(BeginStepByName);
    if (per_step <= 0) {
      state.SkipWithError("the game did not run");
      break;
    }
    state.SetIterationTime(per_step);
  }
  if (g_begin_step_us > 0) state.counters["by_name_over_linked"] = per_step * 1e6 / g_begin_step_us;
}

}  // namespace

BENCHMARK(BM_BoardFrame_Runner)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(BenchSmoke_Iterations(3));
BENCHMARK(BM_BoardFrame_Love)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(BenchSmoke_Iterations(3));
BENCHMARK(BM_GameCreateBig_Runner)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(BenchSmoke_Iterations(3));
BENCHMARK(BM_GameCreateBig_PlainCpp)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BeginStep_Linked)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(BenchSmoke_Iterations(3));
BENCHMARK(BM_BeginStep_ByName)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(BenchSmoke_Iterations(3));
