// A writer-built game around the compiled game's rows: room 0 with the
// layers "Instances" and "Instances_top" holds a settings instance (object
// 0, whose Create row the test replaces to fill the global settings) and
// the playing object (object 4); objects 1 and 9 have test rows that log
// their creation. Builtins that are not part of the runner yet are
// recorded stubs: the sprite sizes, instance tests, alignment, sounds,
// rooms, instance creation and a seeded randomize. On request the data
// file also holds the sprites the board draws, each frame an image of its
// own on one texture page.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/compiled_code.h"
#include "game/vsl.h"
#include "runner/foundation/rvalue.h"
#include "tests/data/data_test_support.h"
#include "tests/game/play_game.h"

namespace board_test {

constexpr int32_t kSettingsObject = 0, kEndgameObject = 1, kGameObject = 4, kMenuObject = 9;
constexpr uint32_t kSeed = 12345;

// One recorded call of a stubbed builtin: its name and numeric arguments.
struct Recorded {
  std::string name;
  std::vector<double> args;
  bool operator==(const Recorded&) const = default;
};

struct Stubs {
  std::vector<Recorded> calls;
  // Objects that instance_exists answers true for.
  std::vector<int32_t> existing;
  // What the mouse reads in room coordinates.
  double mouse_x = -100, mouse_y = -100;
  std::string size = "Med", difficulty = "norm";
  std::vector<std::string> created_layers;
  // The best times last saved, and what a load answers (or raises).
  RValue saved{};
  RValue loaded{};
  bool load_fails = false;
  // file_exists answers this.
  bool file_exists = false;
  // What sprite_get_width and _height answer for the hexagon sprite 16.
  double cell_width = 66, cell_height = 38;
};
extern Stubs g_stubs;

class BoardTest : public data_test::LoaderTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads the fixture, prepares it and starts the game (room 0).
  bool Start();
  CInstance* Game();
  // A member of the playing instance, or of a struct value, as a number.
  double Own(int32_t id);
  RValue Cell(int32_t i, int32_t j);
  double Member(const RValue& of, const char* name);
  void SetMember(const RValue& of, const char* name, double value);
  std::vector<std::string> DebugLines(const char* prefix);
  void Run(CompiledScriptFunction row);

  // Set before Start: the data file holds kFixtureSprites on `page`, whose
  // image k is frame page_frames[k].second of sprite page_frames[k].first.
  bool with_sprites = false;
  datafile::PackedPage page;
  std::vector<std::pair<int32_t, int32_t>> page_frames;
};

}  // namespace board_test
