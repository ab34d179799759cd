// Writes the seeds of the achievement cache's fuzz target into a folder:
// files of whole records (kind, text and its zero, value), one with a
// short tail, and an empty name.
#include <string>
#include <vector>

#include "fuzz/seed_files.h"

namespace {

void Record(std::vector<uint8_t>& out, uint32_t kind, const std::string& text, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(kind >> (8 * i)));
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

}  // namespace

int main(int argc, char** argv) {
  const char* folder_arg = Seeds_Folder(argc, argv);
  if (folder_arg == nullptr) return 2;
  const std::string folder = folder_arg;
  std::vector<uint8_t> three;
  Record(three, 1, "ach_first", 100);
  Record(three, 2, "board", 0xFFFFFFFFu);
  Record(three, 3, "", 7);
  std::vector<uint8_t> cut = three;
  Record(cut, 1, "tail", 5);
  cut.resize(cut.size() - 2);
  bool ok = Seeds_Save(folder + "/three.dat", three);
  ok = ok && Seeds_Save(folder + "/cut.dat", cut);
  return ok ? 0 : 1;
}
