// Fuzz target of zip extraction: the input is an archive in memory,
// extracted into a folder of a save area in a temporary folder. Nothing may
// be written outside that folder.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_setup.h"
#include "runner/base/console.h"
#include "runner/io/save_area.h"
#include "runner/io/zip_extract.h"

namespace {

namespace fs = std::filesystem;

fs::path g_root;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_QuietConsoles();
  char root[] = "/tmp/zip_fuzz_XXXXXX";
  if (mkdtemp(root) == nullptr) std::abort();
  g_root = root;
  setenv("XDG_DATA_HOME", root, 1);
  SaveArea_SetProject("fuzz", false);
  SaveArea_SetGameFile((g_root / "game" / "data.win").c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path folder = g_root / "fuzz" / "out";
  // Small, so that no input spends its time writing.
  Zip_ExtractArchiveFromMemory(data, size, folder.c_str(), 1 << 16);
  for (const auto& entry : fs::recursive_directory_iterator(g_root)) {
    const std::string path = entry.path().string();
    if (path.rfind(folder.string(), 0) != 0 && entry.path() != g_root / "fuzz") std::abort();
  }
  fs::remove_all(folder);
  return 0;
}
