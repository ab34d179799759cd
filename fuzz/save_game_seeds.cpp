// Writes the seed corpus of the saved-game target: the small game saved
// whole, cut short halfway, and the game without instances saved (a
// stream whose load leaves no instance at all).
#include <string>
#include <vector>

#include "fuzz/save_game_fuzz_game.h"
#include "fuzz/seed_files.h"

int main(int argc, char** argv) {
  const char* folder = Seeds_Folder(argc, argv);
  if (folder == nullptr) return 2;
  save_game_fuzz::StartGame();
  const std::vector<uint8_t> whole = save_game_fuzz::SavedBytes();
  const std::vector<uint8_t> half(whole.begin(), whole.begin() + long(whole.size() / 2));
  save_game_fuzz::EndGame();
  save_game_fuzz::StartGame(false);
  const std::vector<uint8_t> empty = save_game_fuzz::SavedBytes();
  const bool ok = Seeds_Save(std::string(folder) + "/whole.sav", whole) &&
                  Seeds_Save(std::string(folder) + "/half.sav", half) &&
                  Seeds_Save(std::string(folder) + "/empty.sav", empty);
  return ok ? 0 : 1;
}
