// Fuzz target of the "hiscore.dat" reader: the input is the file. Whatever
// the reading leaves must survive a write and a second read unchanged.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_setup.h"
#include "runner/base/console.h"
#include "runner/io/high_score.h"

namespace {

std::string g_path;

// Renders slots 1 through HIGHSCORE_COUNT as text, "=" plus the name or "-" for a null name, then
// the value, so an empty name and no name compare as different.
std::vector<std::string> Table() {
  std::vector<std::string> rows;
  for (int32_t i = 1; i <= HIGHSCORE_COUNT; ++i) {
    const char* name = HighScore_GetName(i);
    rows.push_back((name != nullptr ? "=" + std::string(name) : "-") + " " +
                   std::to_string(HighScore_GetValue(i)));
  }
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_QuietConsoles();
  // mkstemp replaces the XXXXXX and creates the file; its descriptor is closed at once because
  // each input reopens the path with fopen.
  char path[] = "/tmp/hiscore_fuzz_XXXXXX";
  const int file = mkstemp(path);
  if (file < 0) std::abort();
  close(file);
  g_path = path;
  return 0;
}

// Every input overwrites the same file, so runs share no state beyond it and HighScore_Init resets
// the table.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = std::fopen(g_path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
  HighScore_Init();
  HighScore_ReadFile(g_path.c_str());
  // Reading alone must leave HighScore_Changed false.
  if (HighScore_Changed()) std::abort();
  const std::vector<std::string> read = Table();
  HighScore_WriteFile(g_path.c_str());
  HighScore_Init();
  HighScore_ReadFile(g_path.c_str());
  // The table read back from the written file must match the first read slot for slot.
  if (Table() != read) std::abort();
  return 0;
}
