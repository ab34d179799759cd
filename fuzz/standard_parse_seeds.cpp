// Writes the seed corpus of the standard objects' text readers: a choice
// byte (0 JSON.parse, 1 Date.parse, 2 parseInt with a radix byte, 3
// parseFloat) followed by a text from the readers' tests.
#include <string>
#include <vector>

#include "fuzz/seed_files.h"

namespace {

const std::string kSeeds[] = {
    std::string("\x00") + "{\"a\": [1, 2.5, \"x\"], \"b\": true}",
    std::string("\x00") + "\"@i64@ff$i64$\"",
    std::string("\x00") + "[1,2]x",
    std::string("\x00") + "[1,2",
    std::string("\x00") + "1099511627776",
    std::string("\x00") + "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
    std::string("\x01") + "2020-01-02T03:04:05.678Z",
    std::string("\x01") + "2020-01-02T03:04:05.678+02:00",
    std::string("\x01") + "2020",
    std::string("\x02\x00") + "  -0x1A",
    std::string("\x02\x24") + "z",
    std::string("\x02\x10") + "0x1f",
    std::string("\x02\x01") + "10",
    std::string("\x03") + "3.5e2xyz",
    std::string("\x03") + "1e999",
    std::string("\x03") + "-0",
    std::string("\x03") + "\v5",
};

}  // namespace

int main(int argc, char** argv) {
  const char* folder = Seeds_Folder(argc, argv);
  if (folder == nullptr) return 2;
  int n = 0;
  for (const std::string& seed : kSeeds) {
    if (!Seeds_Save(std::string(folder) + "/seed" + std::to_string(n++),
                    std::vector<uint8_t>(seed.begin(), seed.end()))) {
      return 1;
    }
  }
  return 0;
}
