// Writes the seeds of the Ogg decoding's fuzz target into a folder: the
// encoded tone fixtures, whole and cut short.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/seed_files.h"

int main(int argc, char** argv) {
  const char* folder_arg = Seeds_Folder(argc, argv);
  if (folder_arg == nullptr) return 2;
  const std::string folder = folder_arg;
  bool ok = true;
  int n = 0;
  for (const char* path : {OGG_FIXTURE_MONO, OGG_FIXTURE_STEREO}) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> whole{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    ok = ok && !whole.empty();
    ok = ok && Seeds_Save(folder + "/tone" + std::to_string(n) + ".ogg", whole);
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(whole.size() * 7 / 10));
    ok = ok && Seeds_Save(folder + "/tone" + std::to_string(n) + "_cut.ogg", cut);
    ++n;
  }
  return ok ? 0 : 1;
}
