// The game's tests' fixture: a world of game_world.h loaded as start-up
// loads the game, prepared and started in its first room, with the
// stand-ins the test states in place of builtins and rows (StandIns,
// StandIn, StandInRows, StandInRow, before Start) and the pointer where
// g_fakes puts it; and all of it taken back at the test's end.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/assets/asset_ids.h"
#include "game/compiled_code.h"
#include "game/vsl.h"
#include "runner/core/foundation/rvalue.h"
#include "tests/data/data_test_support.h"
#include "tests/game/game_world.h"

namespace game_test {

class GameTest : public data_test::LoaderTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads the world, prepares it at 60 steps a second and starts its first
  // room; a message raised meanwhile fails the test.
  bool Start(const World& world);
  // Both loading passes over `image` in a block the game data owns, as the
  // runner reads its file: textures made over it know it as the game's.
  bool LoadOwned();

  // The playing instance's member, or a struct's, as a number (-999 when
  // undefined); the cell in column i, row j of its board.
  double Own(int32_t id);
  double Member(const RValue& of, const char* name);
  void SetMember(const RValue& of, const char* name, double value);
  RValue Cell(int32_t i, int32_t j);
  // Runs the row on self (the playing instance unless given); a message
  // raised fails the test.
  void Run(CompiledScriptFunction row, CInstance* self = nullptr);

  // An instance of the object on "Instances_top"; the live instances of
  // the object, oldest first; an instance by id.
  CInstance* Create(int32_t object);
  std::vector<CInstance*> Live(int32_t object);
  CInstance* Instance(int32_t id);
  // One frame step, then the room change it asked for: that room or -1.
  int32_t Step();
  // Runs an event of the instance as the mouse or the animation delivers it.
  void Perform(int32_t id, int32_t type, int32_t number);
  int32_t Room();

  // global.map's difficulty; new settings {"Med", difficulty}.
  std::string Difficulty();
  void SetDifficulty(const char* difficulty);
  void SetText(CInstance* self, int32_t id, const char* text);
  static std::string Text(const RValue& value);

  // The calls of the named stand-in since the last Take, all calls dropped.
  std::vector<Call> Take(const char* name);
  // The sounds audio_play_sound was asked for.
  std::vector<int32_t> Sounds();
  // The output console's lines that begin with the prefix.
  std::vector<std::string> DebugLines(const char* prefix = "");

  // The board page and its frames of a world with Pictures::kBoard.
  datafile::PackedPage page;
  std::vector<std::pair<int32_t, int32_t>> page_frames;
};

}  // namespace game_test
