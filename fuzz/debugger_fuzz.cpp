// Fuzz target of the debugger's packets: the input's first byte picks the
// runtime (bit 0: the newer one, whose breakpoints carry conditions); the
// rest is the stream a debugger sent, cut into packets by their layout as
// the loopback server cuts it (a last packet cut short goes in as it is),
// each handed to the link as a received block with a socket that keeps
// nothing. The fixture is small and loaded: a code object whose
// instruction starts take breakpoints (addresses in breakpoint packets
// below the code's size are taken as offsets into it, so that inputs reach
// it), a list, a grid and a buffer. After each input the saved words go
// back and the code must be as it was; nothing may read outside a packet.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_setup.h"
#include "runner/base/profiler.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/debugger_state.h"
#include "runner/debugger/debug_breakpoints.h"
#include "runner/debugger/debug_link.h"
#include "runner/debugger/debug_server.h"
#include "runner/ds/ds_grid.h"
#include "runner/ds/ds_list.h"
#include "runner/ds/ds_table.h"
#include "runner/io/buffer.h"
#include "runner/world/rooms/room_lifecycle.h"
#include "runner/world/rooms/run_state.h"
#include "tests/support/bytecode_builder.h"

namespace {

class QuietSocket : public DebugSocket {
 public:
  IBuffer* ReplyBuffer() override { return &reply_; }
  int32_t Send(const uint8_t*, int32_t count) override { return count; }

 private:
  Buffer_Standard reply_{131072, BUFFER_GROW, 1};
};

std::vector<uint8_t>* g_code_bytes = nullptr;
std::vector<uint8_t>* g_original = nullptr;
CCode* g_code = nullptr;

// Offsets into the fixture's code become its addresses.
void Rebase(std::vector<uint8_t>* packet) {
  uint32_t command = 0;
  uint32_t n = 0;
  std::memcpy(&command, packet->data() + 12, 4);
  if (command != 9 || packet->size() < 20) return;
  std::memcpy(&n, packet->data() + 16, 4);
  size_t at = 20;
  const size_t step = g_GameHeaderFlags.newer_runtime ? 0 : 12;
  for (uint32_t i = 0; i < n && at + 12 <= packet->size(); ++i) {
    uint64_t address;
    std::memcpy(&address, packet->data() + at, 8);
    if (address < g_code_bytes->size()) {
      address += reinterpret_cast<uintptr_t>(g_code_bytes->data());
      std::memcpy(packet->data() + at, &address, 8);
    }
    if (step != 0) {
      at += step;
      continue;
    }
    uint32_t length = 0;
    if (at + 16 > packet->size()) return;
    std::memcpy(&length, packet->data() + at + 12, 4);
    at += 16 + size_t(length);
  }
}

void Handle(QuietSocket* socket, const uint8_t* bytes, int32_t size) {
  std::vector<uint8_t> packet(bytes, bytes + size);
  if (packet.size() >= 16) Rebase(&packet);
  Debug_ReceiveBlock(socket, packet.data(), int32_t(packet.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_StartScriptRuntime();
  test_support::BytecodeBuilder b;
  b.Word(0x84, 2, 0, 7);
  b.Word(0xC0, 0).Double(2.5);
  b.Word(0x07, 2, 5);
  g_code_bytes = new std::vector<uint8_t>(b.Bytes());
  g_original = new std::vector<uint8_t>(b.Bytes());
  g_code = new CCode(0);
  g_code->bytecode = new VMBuffer(int32_t(g_code_bytes->size()), 0, 0, g_code_bytes->data());
  auto* list = new CDS_List;
  for (int32_t i = 0; i < 60; ++i) {
    RValue v;
    RValue_SetReal(&v, i);
    list->Add(&v);
  }
  DsTable* lists = DsTable_Of(DS_KIND_LIST);
  const int32_t list_handle = DsTable_AllocIndex(lists);
  lists->slots[list_handle] = list;
  DsTable* grids = DsTable_Of(DS_KIND_GRID);
  const int32_t grid_handle = DsTable_AllocIndex(grids);
  grids->slots[grid_handle] = new CDS_Grid(5, 4);
  Buffer_Create(2500, BUFFER_FIXED, 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > size_t(DEBUG_PACKET_LIMIT)) return 0;
  g_GameHeaderFlags.newer_runtime = (data[0] & 1) != 0;
  static QuietSocket socket;
  const uint8_t* stream = data + 1;
  int32_t rest = int32_t(size - 1);
  while (rest > 0) {
    const int32_t length = Debug_PacketLength(stream, rest, g_GameHeaderFlags.newer_runtime);
    if (length <= 0) {
      Handle(&socket, stream, rest);
      break;
    }
    Handle(&socket, stream, length);
    stream += length;
    rest -= length;
  }
  Debug_RemoveBreakpointWords();
  Debug_ClearBreakpoints();
  if (*g_code_bytes != *g_original) std::abort();
  g_DebuggerHold = false;
  g_DebuggerState = DebuggerState{};
  g_DebugLink.quitRequested = false;
  g_MainLoopWaitEnabled = true;
  Profiler_SetEnabled(false);
  Debug_ClearMessages();
  return 0;
}
