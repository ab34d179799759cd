// A small game around the JSON-struct library, for its tests, benchmark and
// fuzz target: the library's rows in a link record with the game's 82
// variable names, and a data file whose scripts name the rows, loaded and
// prepared, so every call goes through the record as in the game.
#pragma once

#include <cstdint>
#include <vector>

// Registers the builtins the library calls, loads and prepares the game;
// the image must stay alive while the game runs. False when a step fails.
bool JsonsGame_Load(std::vector<uint8_t>& image);
// Frees the game data, the builtins and the library's once-flags.
void JsonsGame_Free();
