// Fuzz target of the achievement cache file: each input is the file's
// bytes, written into the save area (a scratch folder) and read into the
// queue, which start-up writes back; the queue is then emptied. Nothing may
// read outside the file, crash or leak.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_setup.h"
#include "runner/io/load_save.h"
#include "runner/io/save_area.h"
#include "runner/services/achievements.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_QuietConsoles();
  static char folder[] = "/tmp/achievement_cache_fuzz_XXXXXX";
  if (mkdtemp(folder) == nullptr) std::abort();
  setenv("XDG_DATA_HOME", folder, 1);
  SaveArea_SetProject("fuzz", false);
  SaveArea_SetGameFile((std::string(folder) + "/game.win").c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LoadSave_DeleteSaveFile(AchievementCache_FileName());
  if (size > 0 && !LoadSave_WriteSaveFile(AchievementCache_FileName(), data, int32_t(size))) {
    std::abort();
  }
  AchievementCache_Load();
  AchievementCache_Flush();
  Achievement_Reset();
  return 0;
}
