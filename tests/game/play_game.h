// A writer-built game around the compiled game's rows, for playing it in
// this process through the runner's entry: room 0 holds the settings
// object (whose Create fills the global settings), a driver object and the
// playing object; room 2 holds a driver. The driver's Begin Step (before
// the board's) calls the script with the frame's number from 1 on. The
// best-times save is counted, sounds are recorded, the bees fall where a
// fixed seed puts them, and a fake clock never sleeps. Also the sprites the
// board draws, which the board tests' data file holds too.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/texture_packer.h"

class CInstance;

namespace board_test {

// The sprites the board draws: digits, life, bee, flag, colon, cell.
struct FixtureSprite {
  int32_t index, width, height, x_origin, y_origin, frames;
};
inline constexpr FixtureSprite kFixtureSprites[] = {
    {0, 16, 24, 8, 12, 10}, {1, 16, 16, 0, 0, 1},  {3, 20, 20, 10, 10, 1},
    {9, 20, 20, 10, 10, 1}, {10, 6, 24, 3, 12, 1}, {16, 66, 38, 33, 19, 4},
};

// Every frame a solid image of its own, packed untrimmed on `page`; image
// k is frame page_frames[k].second of sprite page_frames[k].first.
void WriteFixtureSprites(datafile::DataFileWriter& w, datafile::PackedPage* page,
                         std::vector<std::pair<int32_t, int32_t>>* page_frames);

}  // namespace board_test

namespace play_game {

constexpr int32_t kSettingsObject = 0, kEndgameObject = 1, kDriverObject = 2, kGameObject = 4,
                  kMenuObject = 9;
constexpr int32_t kGameId = 100003;
constexpr int32_t kScale = 2;  // view 0 shows the 484 x 300 room at 968 x 600 in the window

struct Sound {
  std::vector<double> args;
};

struct Run {
  std::function<void(int32_t frame)> script;
  const char* size = "Med";
  // Set by the game.
  int32_t frame = 0, starts = 0, saves = 0;
  std::vector<Sound> sounds;
};
extern Run g_run;

// Links the game and installs the stand-ins; Uninstall takes them back and
// clears g_run.
void Install();
void Uninstall();

// Writes the data file into the folder and runs the entry on it without
// audio; the output console's text goes to *log.
int Play(const std::string& folder, std::string* log);

// The playing instance of room 0.
CInstance* Game();

}  // namespace play_game
