// The game fixtures' common start, as start-up makes it: the link record
// and builtin rows the fixture chooses, the pointer read through its own
// getters, the game data loaded over a block of its own, the game prepared
// and its first room started; and all of it taken back at the test's end.
#pragma once

#include <cstdint>
#include <vector>

#include "runner/data/link_record.h"
#include "runner/foundation/variable_builtin.h"
#include "runner/script/code_function.h"

struct GameFixtureSeams {
  LinkCompiledCodeFunction link;
  void (*builtin_registrar)();
  BuiltinVariableGetter mouse_x, mouse_y;
};

// After the loader fixture's set-up: links the game through the seams.
void GameFixture_Install(const GameFixtureSeams& seams);
// Before the loader fixture's tear-down: the instances, the room, the code,
// the seams and the frame rate go.
void GameFixture_Uninstall();

// Both loading passes over a block the game data owns, as the runner reads
// its file: textures made over it know it as the game's.
bool GameFixture_LoadOwned(const std::vector<uint8_t>& image);
// Prepares the loaded game to run at the speed; false when it cannot be.
bool GameFixture_Prepare(double speed);
// Starts the game in its first room; a message raised meanwhile fails the
// test, and the answer is false.
bool GameFixture_Start();

// The game's call by name reaches the stand-in: the runner's own row where
// it has one, else a new row.
void GameFixture_ReplaceBuiltin(const char* name, BuiltinRoutine function, int32_t argument_count);
