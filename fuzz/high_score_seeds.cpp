// Writes the seeds of the "hiscore.dat" reader's fuzz target: tables the
// writer makes (fresh, names of every padding, an entry without a name).
#include <string>

#include "fuzz/seed_files.h"
#include "runner/io/high_score.h"

int main(int argc, char** argv) {
  const char* folder_arg = Seeds_Folder(argc, argv);
  if (folder_arg == nullptr) return 2;
  const std::string folder = folder_arg;
  HighScore_Init();
  HighScore_WriteFile((folder + "/fresh.dat").c_str());
  const char* const names[] = {"a", "bb", "ccc", "dddd", "eeeee", nullptr};
  int32_t score = 100;
  for (const char* name : names) HighScore_Add(name, score--);
  HighScore_WriteFile((folder + "/filled.dat").c_str());
  return 0;
}
