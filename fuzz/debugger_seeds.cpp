// Seeds of the debugger packets' target: the runtime byte, then streams of
// packets as a debugger sends them (breakpoints at offsets of the target's
// fixture code), one cut short.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "fuzz/seed_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put(Bytes* bytes, std::initializer_list<uint32_t> words) {
  for (uint32_t w : words) {
    for (int i = 0; i < 4; ++i) bytes->push_back(uint8_t(w >> (8 * i)));
  }
}

Bytes Packet(uint32_t command, std::initializer_list<uint32_t> arguments) {
  Bytes bytes;
  Put(&bytes, {0xBE11C0DE, 44, 0, command});
  Put(&bytes, arguments);
  return bytes;
}

Bytes Stream(uint8_t runtime, std::initializer_list<Bytes> packets) {
  Bytes bytes{runtime};
  for (const Bytes& p : packets) bytes.insert(bytes.end(), p.begin(), p.end());
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const char* folder = Seeds_Folder(argc, argv);
  if (folder == nullptr) return 2;
  const std::vector<Bytes> seeds = {
      Stream(0, {Packet(1, {7, 3}), Packet(15, {}), Packet(3, {}), Packet(4, {})}),
      Stream(0, {Packet(9, {2, 0, 0, 1, 4, 0, 1}), Packet(9, {1, 0, 0, 0})}),
      Stream(1, {Packet(9, {1, 16, 0, 1, 3, 0x00636261})}),
      Stream(1, {Packet(1, {1, 1})}),
      Stream(0, {Packet(19, {3, 1, 5, 0, 15, 13, 1, 0, 0, 0})}),
      Stream(0, {Packet(13, {2, 0, 0, 0xFFFFFFFF, 5, 0, 0xFFFFFFFF})}),
      Stream(0, {Packet(16, {2, 0, 2, 0, 9})}),
      Stream(0, {Packet(6, {1}), Packet(14, {}), Packet(20, {}), Packet(22, {})}),
      Stream(0, {Packet(10, {1, 9, 1, 0, 0, 0, 0, 0, 0}), Packet(17, {0, 0, 0, 0, 0, 0, 0})}),
      Stream(0, {Bytes{0xDE, 0xC0, 0x11, 0xBE, 44, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0}}),
  };
  for (size_t i = 0; i < seeds.size(); ++i) {
    if (!Seeds_Save(std::string(folder) + "/debugger-" + std::to_string(i), seeds[i])) return 1;
  }
  return 0;
}
