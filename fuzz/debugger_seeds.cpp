// Seeds of the debugger packets' target: the runtime byte, then streams of
// packets as a debugger sends them (breakpoints at offsets of the target's
// fixture code), one cut short; reads of the game data, instances, objects,
// state and watches (compiled blocks with their tables).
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
      // Game data, instances, objects, and the state running and paused.
      Stream(0, {Packet(2, {}), Packet(7, {2, 100001, 0}), Packet(8, {1, 0, 0}),
                 Packet(11, {0x7F}), Packet(3, {}), Packet(11, {0x7F}), Packet(4, {})}),
      // A list page hands out a value, which an object read then names.
      Stream(0, {Packet(3, {}), Packet(13, {1, 0, 0, 0}), Packet(8, {1, 0, 0}),
                 Packet(19, {3, 7, 1, 5, 11, 0x58, 15})}),
      // Watches: "e", 8 bytes of code (push.i 7, conv.i.v), a variable
      // reference, a function reference, one string, one push word.
      Stream(0, {Packet(10, {2, 1, 4, 0x65, 8, 0x84020007, 0x07520000, 1, 4, 0x78, 1, 0, 0, 1, 4,
                             0x00736261, 1, 4, 1, 4, 0x6968, 1, 4, 2, 4, 0x65, 4, 0x84020001, 0,
                             0, 0, 0})}),
      // A breakpoint with a condition in the newer runtime.
      Stream(1, {Packet(9, {1, 0, 0, 1, 36, 4, 0x63, 8, 0x84020001, 0x07520000, 0, 0, 0, 0})}),
  };
  for (size_t i = 0; i < seeds.size(); ++i) {
    if (!Seeds_Save(std::string(folder) + "/debugger-" + std::to_string(i), seeds[i])) return 1;
  }
  return 0;
}
