// Writes the seeds of the leaderboard download target: no entries, one
// plain entry, names with quotes, backslashes and control bytes, detail
// counts beyond 64, and more entries than a download holds.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/seed_files.h"

namespace {

void Int(std::vector<uint8_t>* out, int32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back(uint8_t(uint32_t(value) >> (8 * i)));
}

void Entry(std::vector<uint8_t>* out, const std::string& name, int32_t details, int32_t words) {
  out->push_back(uint8_t(name.size()));
  out->insert(out->end(), name.begin(), name.end());
  Int(out, 100);
  Int(out, 1);
  Int(out, details);
  out->push_back(uint8_t(words));
  for (int32_t i = 0; i < words; ++i) Int(out, i * 0x01010101);
}

}  // namespace

int main(int argc, char** argv) {
  const char* folder_arg = Seeds_Folder(argc, argv);
  if (folder_arg == nullptr) return 2;
  const std::string folder = folder_arg;
  std::vector<std::vector<uint8_t>> seeds(5);
  Int(&seeds[0], 0);
  Int(&seeds[1], 1);
  Entry(&seeds[1], "player", 0, 0);
  Int(&seeds[2], 2);
  Entry(&seeds[2], "a \"b\" \\ c\x01\x1f", 3, 3);
  Entry(&seeds[2], "\xc3\xa9t\xc3\xa9", 0, 0);
  Int(&seeds[3], 1);
  Entry(&seeds[3], "many", 1000, 70);
  Int(&seeds[4], 500);
  for (int i = 0; i < 120; ++i) Entry(&seeds[4], "p" + std::to_string(i), -5, 1);
  int n = 0;
  for (const auto& seed : seeds) {
    if (!Seeds_Save(folder + "/seed" + std::to_string(n++) + ".bin", seed)) return 1;
  }
  return 0;
}
