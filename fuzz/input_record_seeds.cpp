// Writes the seed corpus of the input target: a playback file of two
// records and a short third, a saved game's virtual-button block, and an
// "options.ini" with its virtual-button sections.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/seed_files.h"

namespace {

constexpr size_t kRecordSize = 5086;

void PutI32(std::vector<uint8_t>& out, size_t at, int32_t value) {
  for (int k = 0; k < 4; ++k) out[at + size_t(k)] = uint8_t(uint32_t(value) >> (8 * k));
}

std::vector<uint8_t> Playback() {
  std::vector<uint8_t> out(2 * kRecordSize + 100, 0);
  // Record 1: last char 'h', string "hi", key 65 held and pressed, left
  // button of device 0 down. Record 2: out-of-range key and button values.
  PutI32(out, 0, 'h');
  PutI32(out, 4, 'h');
  PutI32(out, 8, 'i');
  PutI32(out, 4104, 65);
  PutI32(out, 4108, 65);
  out[4112 + 65] = 1;
  out[4112 + 512 + 65] = 1;
  PutI32(out, 4880, 1);
  PutI32(out, 4920, 1);
  out[4960] = 1;
  const size_t second = kRecordSize;
  PutI32(out, second + 4104, 999);
  PutI32(out, second + 4108, -3);
  PutI32(out, second + 4880, 7);
  PutI32(out, second + 4, 0x7FFFFFFF);
  out[second + 4112 + 3] = 9;
  return out;
}

std::vector<uint8_t> SavedBlock() {
  std::vector<uint8_t> out(8 + 2 * 44, 0);
  PutI32(out, 0, 852);
  PutI32(out, 4, 2);
  for (size_t r = 0; r < 2; ++r) {
    const size_t at = 8 + r * 44;
    out[at] = 3;
    out[at + 2] = uint8_t(r);
    const int32_t fields[10] = {0, 0, 20, 20, 20, 20, 0, 0, r == 0 ? 65 : 0, r == 0 ? 0 : 1};
    for (size_t k = 0; k < 10; ++k) PutI32(out, at + 4 + 4 * k, fields[k]);
  }
  return out;
}

std::vector<uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

int main(int argc, char** argv) {
  const char* folder = Seeds_Folder(argc, argv);
  if (folder == nullptr) return 2;
  const std::vector<std::vector<uint8_t>> seeds = {
      Playback(),
      SavedBlock(),
      Text("[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=3\nTEXTURE=pad.png\n"
           "[IO_BUTTON_0]\nX=0\nY=0\nW=20\nH=20\nKEY=VK_LEFT\n"
           "[IO_BUTTON_1]\nX=10\nY=10\nW=-5\nH=2147483647\nKEY=MB_LEFT\nBUTTON=MB_RIGHT\n"
           "[IO_BUTTON_2]\nKEY=z\nBUTTON=MB_NOTHING\n"),
      Text("[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=99999\n[IO_BUTTON_0]\nKEY=VK_F12\n"),
  };
  int n = 0;
  for (const std::vector<uint8_t>& seed : seeds) {
    if (!Seeds_Save(std::string(folder) + "/seed" + std::to_string(n++), seed)) return 1;
  }
  return 0;
}
