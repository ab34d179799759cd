// Writes the seed corpus of the saved-game target: the small game saved
// whole, and cut short halfway.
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
  const bool ok = Seeds_Save(std::string(folder) + "/whole.sav", whole) &&
                  Seeds_Save(std::string(folder) + "/half.sav", half);
  return ok ? 0 : 1;
}
