// How long a debugger packet is, from its command's layout: the packets
// carry no length of their own, and TCP splits and merges them.
#include <cstring>

#include "runner/debugger/debug_link.h"

namespace {

constexpr int32_t kPacketHeaderBytes = 16;

// Walks a packet's layout; `short_` once the bytes end before it does,
// `bad` once it passes the limit.
struct Layout {
  const uint8_t* bytes;
  int64_t size;
  int64_t at = kPacketHeaderBytes;
  bool short_ = false;
  bool bad = false;

  bool Skip(int64_t n) {
    if (short_ || bad) return false;
    at += n;
    if (at > DEBUG_PACKET_LIMIT) {
      bad = true;
      return false;
    }
    if (at > size) {
      short_ = true;
      return false;
    }
    return true;
  }
  bool Word(uint32_t* out) {
    if (!Skip(4)) return false;
    std::memcpy(out, bytes + at - 4, 4);
    return true;
  }
  // u32 count, then count entries of `each` bytes.
  bool Array(int64_t each) {
    uint32_t n;
    return Word(&n) && Skip(int64_t(n) * each);
  }
  bool Text() {
    uint32_t n;
    return Word(&n) && Skip(n);
  }
  // u32 count, then count groups that `group` walks.
  template <typename Group>
  bool Groups(Group group) {
    uint32_t n;
    if (!Word(&n)) return false;
    for (uint32_t i = 0; i < n; ++i) {
      if (!group()) return false;
    }
    return true;
  }
  bool CodeBlock() {
    return Text() && Array(1) && Groups([this] { return Text() && Array(8); }) &&
           Groups([this] { return Text() && Array(4); }) && Groups([this] { return Text(); }) &&
           Array(4);
  }
  bool ReadArguments(uint32_t command) {
    switch (command) {
      case 1: return Skip(8);
      case 7: return Array(4);
      case 8: return Array(8);
      case 10: return Groups([this] { return Skip(4) && CodeBlock(); });
      case 11: return Skip(4);
      case 12:
      case 13: return Array(12);
      case 16:
      case 18: return Array(8);
      case 17: {
        uint32_t kind = 0;
        if (!Skip(16) || !Word(&kind)) return false;  // kind, handle, index, row
        return kind == 1 ? Text() : Skip(8);
      }
      default: return true;
    }
  }
};

}  // namespace

int32_t Debug_PacketLength(const uint8_t* bytes, int32_t size, bool conditions) {
  Layout layout{bytes, size};
  if (size < kPacketHeaderBytes) return 0;
  uint32_t command;
  std::memcpy(&command, bytes + 12, 4);
  switch (command) {
    case 6: layout.Skip(4); break;
    case 9:
      layout.Groups([&layout, conditions] {
        return layout.Skip(12) && (!conditions || layout.Text());
      });
      break;
    case 19: {
      uint32_t n = 0;
      if (!layout.Word(&n)) break;
      for (int32_t i = 0; i < int32_t(n); ++i) {
        uint32_t sub;
        if (!layout.Word(&sub) || !layout.ReadArguments(sub)) break;
      }
      break;
    }
    case 1:
    case 7:
    case 8:
    case 10:
    case 11:
    case 12:
    case 13:
    case 16:
    case 17:
    case 18: layout.ReadArguments(command); break;
    default: break;
  }
  if (layout.bad) return -1;
  if (layout.short_) return 0;
  return int32_t(layout.at);
}
