// Stepping through the link: a breakpoint stops the game, the debugger
// steps over a line that calls a script (no stop inside it) or out of the
// script (a stop back in the caller), and reads where the game then stands.
#include <gtest/gtest.h>

#include <cstring>

#include "runner/core/script/vm_core.h"
#include "runner/core/script/vm_debug_info.h"
#include "runner/debugger/debug_breakpoints.h"
#include "runner/debugger/debug_link.h"
#include "runner/debugger/debug_serialise.h"
#include "runner/world/rooms/room_lifecycle.h"
#include "tests/core/script/vm_test_support.h"
#include "tests/support/fake_debug_server.h"

namespace {

using namespace vm_test;

Bytes Packet(uint32_t command, std::initializer_list<uint32_t> arguments = {}) {
  Bytes bytes = Words({DEBUG_PACKET_KIND, DEBUG_PACKET_HEADER_SIZE, 0, command});
  const Bytes rest = Words(arguments);
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  return bytes;
}

Bytes BreakpointAt(uint64_t address) {
  Bytes bytes = Packet(9, {1});
  const uint32_t enabled = 1;
  bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&address),
               reinterpret_cast<const uint8_t*>(&address) + 8);
  bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&enabled),
               reinterpret_cast<const uint8_t*>(&enabled) + 4);
  return bytes;
}

// The script: one line, "return 5".
const VMDebugEntry kScriptLines[] = {{0, 0}};
const char kScriptSource[] = "return 5;";
// The caller: line 0 at 0, line 1 (the call) at 12, line 2 at 24, line 3
// at 36.
const VMDebugEntry kMainLines[] = {{0, 0}, {12, 3}, {24, 8}, {36, 11}};
const char kMainSource[] = "a;\nb();\nc;\nd";

class DebugStepTest : public VMProgramTest {
 protected:
  void SetUp() override {
    VMProgramTest::SetUp();
    server_ = new FakeDebugServer(&log_);
    server_->idle_limit = 1000;
    ASSERT_TRUE(Debug_AttachServer(server_));
    server_->incoming.push_back(LoginWords());
    Debug_Update();
    ASSERT_TRUE(Debug_IsConnected());

    BytecodeBuilder s0;
    PushNumber(s0, 5);
    Return(s0);
    script_ = NewCode(s0, 0, 0);
    script_->debug_info = new VMBuffer(int32_t(sizeof kScriptLines), 0, 0,
                                       reinterpret_cast<const uint8_t*>(kScriptLines));
    script_->interpreter_source = kScriptSource;
    SetScripts({script_});

    BytecodeBuilder main;
    PushNumber(main, 1);
    Discard(main);
    Call(main, kScript0, 0);
    Discard(main);
    PushNumber(main, 2);
    Discard(main);
    PushNumber(main, 3);
    main_ = NewCode(main);
    main_->debug_info = new VMBuffer(int32_t(sizeof kMainLines), 0, 0,
                                     reinterpret_cast<const uint8_t*>(kMainLines));
    main_->interpreter_source = kMainSource;
  }
  void TearDown() override {
    Debug_Reset();
    VMProgramTest::TearDown();
  }
  static uint64_t AddressOf(const CCode* code, int32_t offset) {
    return reinterpret_cast<uintptr_t>(code->bytecode->code) + uint64_t(offset);
  }

  // Sets the breakpoint, then runs the caller: at the breakpoint the
  // debugger steps in `mode`; where the step stops it reads the state and
  // lets the game run. Gives that state's code address and offset.
  std::pair<uint64_t, uint32_t> StepFrom(uint64_t breakpoint, uint32_t mode) {
    server_->incoming.push_back(BreakpointAt(breakpoint));
    Debug_Update();
    server_->socket.sent.clear();
    server_->later.push_back({Packet(6, {mode})});
    server_->later.push_back({Packet(11, {0}), Packet(4)});
    RValue result = Run(main_);
    EXPECT_EQ(result.real, 3.0);
    EXPECT_TRUE(server_->later.empty());
    EXPECT_EQ(server_->socket.sent.size(), 1u);
    if (server_->socket.sent.size() != 1) return {0, 0};
    const Bytes& state = server_->socket.sent[0];
    uint64_t address = 0;
    std::memcpy(&address, state.data() + 28, 8);
    return {address, WordAt(state, 36)};
  }

  FakeServerLog log_;
  FakeDebugServer* server_ = nullptr;
  CCode* script_ = nullptr;
  CCode* main_ = nullptr;
};

TEST_F(DebugStepTest, StepOverALineThatCallsAScriptStopsAtTheNextLine) {
  const auto [address, offset] = StepFrom(AddressOf(main_, 12), 1);
  EXPECT_EQ(address, AddressOf(main_, 0));
  EXPECT_EQ(offset, 24u);
}

TEST_F(DebugStepTest, StepOutOfAScriptStopsBackInTheCaller) {
  const auto [address, offset] = StepFrom(AddressOf(script_, 0), 2);
  EXPECT_EQ(address, AddressOf(main_, 0));
  EXPECT_EQ(offset, 20u);
}

}  // namespace

namespace {

void AppendWord(Bytes* bytes, uint32_t word) {
  const auto* p = reinterpret_cast<const uint8_t*>(&word);
  bytes->insert(bytes->end(), p, p + 4);
}

// A watch run while the game stands at a break inside a script call, whose
// own nested script hits a fatal interpreter error: the watch reads
// "Unable to evaluate", its frames go with it, and the game goes on from
// the break with its own frames whole.
TEST_F(DebugStepTest, AFatalErrorInAWatchLeavesTheStoppedGameWhole) {
  BytecodeBuilder bad;  // s1: a call of a builtin row that does not exist
  PushNumber(bad, 1);
  Discard(bad);
  Call(bad, 99999, 0);
  Return(bad);
  BytecodeBuilder s0;
  PushNumber(s0, 5);
  Return(s0);
  CCode* stop = NewCode(s0);
  SetScripts({stop, NewCode(bad)});

  BytecodeBuilder watch;  // s1(); 3
  Call(watch, kScript0 + 1, 0);
  Discard(watch);
  PushNumber(watch, 3);
  const std::vector<uint8_t> code = watch.Bytes();
  Bytes packet = Packet(10, {1, 77});
  AppendWord(&packet, 2);
  packet.push_back('w');
  packet.push_back(0);
  AppendWord(&packet, uint32_t(code.size()));
  packet.insert(packet.end(), code.begin(), code.end());
  for (int table = 0; table < 4; ++table) AppendWord(&packet, 0);

  server_->incoming.push_back(BreakpointAt(AddressOf(stop, 0)));
  Debug_Update();
  server_->socket.sent.clear();
  server_->later.push_back({packet, Packet(4)});
  RValue result = Run(main_);
  EXPECT_EQ(result.real, 3.0);
  EXPECT_EQ(g_CurrentVMContext, nullptr);
  ASSERT_EQ(server_->socket.sent.size(), 1u);
  const Bytes& reply = server_->socket.sent[0];
  EXPECT_EQ(WordAt(reply, 16), 77u);
  EXPECT_EQ(WordAt(reply, 20), uint32_t(KIND_STRING));
  EXPECT_EQ(std::string(reply.begin() + 28, reply.end()), std::string("Unable to evaluate\0", 19));
}

}  // namespace
