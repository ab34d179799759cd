// The debugger's commands through a fake server: breakpoints written into
// loaded bytecode (only at instruction starts), a break that holds the game
// while the link answers, pausing, stepping, restarting, and the read
// sub-commands with their records and pages.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/error_report.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/debugger_state.h"
#include "runner/core/script/vm.h"
#include "runner/debugger/debug_breakpoints.h"
#include "runner/debugger/debug_link.h"
#include "runner/debugger/debug_overlay.h"
#include "runner/debugger/debug_serialise.h"
#include "runner/ds/ds_grid.h"
#include "runner/ds/ds_list.h"
#include "runner/ds/ds_queue.h"
#include "runner/ds/ds_stack.h"
#include "runner/ds/ds_table.h"
#include "runner/io/buffer.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_list.h"
#include "runner/world/instances/instance_sprite_services.h"
#include "runner/world/rooms/room_lifecycle.h"
#include "runner/world/rooms/run_state.h"
#include "tests/support/bytecode_builder.h"
#include "tests/support/collected_test.h"
#include "tests/support/fake_debug_server.h"
#include "tests/support/instance_test_support.h"
#include "tests/support/runtime_test_support.h"

namespace {

using namespace test_support;

constexpr uint32_t kPushImmediate = 0x84;
constexpr uint32_t kPush = 0xC0;
constexpr uint32_t kConv = 0x07;
constexpr uint32_t kPopZ = 0x9E;

Bytes Packet(uint32_t command, std::initializer_list<uint32_t> arguments = {}) {
  Bytes bytes = Words({DEBUG_PACKET_KIND, DEBUG_PACKET_HEADER_SIZE, 0, command});
  const Bytes rest = Words(arguments);
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  return bytes;
}

void Append(Bytes* bytes, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  bytes->insert(bytes->end(), p, p + n);
}

struct BreakpointRow {
  uint64_t address;
  uint32_t enabled;
  std::string condition;  // sent only in the newer runtime
};

Bytes BreakpointPacket(const std::vector<BreakpointRow>& rows, bool conditions) {
  Bytes bytes = Packet(9, {uint32_t(rows.size())});
  for (const BreakpointRow& row : rows) {
    Append(&bytes, &row.address, 8);
    Append(&bytes, &row.enabled, 4);
    if (conditions) {
      const uint32_t length = uint32_t(row.condition.size());
      Append(&bytes, &length, 4);
      Append(&bytes, row.condition.data(), length);
    }
  }
  return bytes;
}

int32_t UsedEntries() {
  int32_t used = 0;
  for (const DebugBreakpoint& entry : g_DebugBreakpoints) used += entry.address != DEBUG_BREAKPOINT_FREE;
  return used;
}

class DebugCommandsTest : public CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    server_ = new FakeDebugServer(&log_);
    server_->idle_limit = 1000;
    ASSERT_TRUE(Debug_AttachServer(server_));
    server_->incoming.push_back(LoginWords());
    Debug_Update();
    ASSERT_TRUE(Debug_IsConnected());
    server_->socket.sent.clear();
  }
  void TearDown() override {
    // The entries name the fixture's code: they go before it does.
    Debug_Reset();
    GameHeaderFlags_Reset();
    codes_.clear();
    CollectedTest::TearDown();
  }
  // A loaded code object over the builder's bytes.
  CCode* Load(const BytecodeBuilder& b) {
    bytes_.push_back(b.Bytes());
    auto* code = new CCode(0);
    code->bytecode = new VMBuffer(int32_t(bytes_.back().size()), 0, 0, bytes_.back().data());
    code->name = "debugged";
    codes_.emplace_back(code);
    return code;
  }
  static uint64_t AddressOf(const CCode* code, int32_t offset) {
    return reinterpret_cast<uintptr_t>(code->bytecode->code) + uint64_t(offset);
  }
  static uint32_t WordIn(const CCode* code, int32_t offset) {
    uint32_t word;
    std::memcpy(&word, code->bytecode->code + offset, 4);
    return word;
  }
  std::vector<Bytes> Exchange(const Bytes& packet) {
    server_->socket.sent.clear();
    server_->incoming.push_back(packet);
    Debug_Update();
    return server_->socket.sent;
  }
  // The body of the one reply to a read request, after its three words.
  Bytes Read(uint32_t command, std::initializer_list<uint32_t> arguments) {
    const auto replies = Exchange(Packet(command, arguments));
    EXPECT_EQ(replies.size(), 1u);
    if (replies.size() != 1) return {};
    EXPECT_EQ(WordAt(replies[0], 4), replies[0].size());
    return Bytes(replies[0].begin() + 12, replies[0].end());
  }

  FakeServerLog log_;
  FakeDebugServer* server_ = nullptr;
  std::deque<std::vector<uint8_t>> bytes_;
  std::vector<std::unique_ptr<CCode>> codes_;
};

// push 7, convert to a value: the code's result is 7.
BytecodeBuilder Seven() {
  BytecodeBuilder b;
  b.Word(kPushImmediate, VM_TYPE_INT, 0, 7);
  b.Word(kConv, VM_TYPE_INT, VM_TYPE_VARIABLE);
  return b;
}

TEST_F(DebugCommandsTest, ABreakpointHoldsTheGameAtItsWordWhileTheLinkAnswers) {
  CCode* code = Load(Seven());
  const uint32_t conv = WordIn(code, 4);
  Exchange(BreakpointPacket({{AddressOf(code, 4), 1, ""}}, false));
  EXPECT_EQ(WordIn(code, 4), DEBUG_BREAK_WORD);
  EXPECT_TRUE(g_DebuggerState.breakpoints_received);

  // What the debugger sends while the game stands at the break: a status
  // read (the code words are the game's own then) and run.
  server_->incoming.push_back(Packet(1, {77, 0}));
  server_->incoming.push_back(Packet(4));
  RValue result;
  RValue_SetReal(&result, -1);
  Code_Execute(nullptr, nullptr, code, &result);
  EXPECT_EQ(RValue_Kind(&result), uint32_t(KIND_NUMBER));
  EXPECT_EQ(result.real, 7.0);
  ASSERT_EQ(server_->socket.sent.size(), 1u);
  const Bytes& status = server_->socket.sent[0];
  EXPECT_EQ(WordAt(status, 8), 1u);
  EXPECT_EQ(WordAt(status, 12), 1u);  // paused
  EXPECT_EQ(WordAt(status, 16), 77u);
  EXPECT_FALSE(g_DebuggerHold);
  EXPECT_EQ(WordIn(code, 4), DEBUG_BREAK_WORD);

  // Removed: the instruction's own word is back for good.
  Exchange(BreakpointPacket({{AddressOf(code, 4), 0, ""}}, false));
  EXPECT_EQ(WordIn(code, 4), conv);
  EXPECT_EQ(UsedEntries(), 0);
}

TEST_F(DebugCommandsTest, ThePauseLoopWaitsOnTheLinkBetweenPasses) {
  CCode* code = Load(Seven());
  Exchange(BreakpointPacket({{AddressOf(code, 4), 1, ""}}, false));
  // Nothing lifts the pause: the fake debugger leaves after five idle
  // passes, which resumes the game.
  server_->idle_limit = 5;
  const int32_t passes = log_.passes;
  const int32_t waits = log_.waits;
  RValue result;
  RValue_SetUndefined(&result);
  Code_Execute(nullptr, nullptr, code, &result);
  EXPECT_EQ(result.real, 7.0);
  EXPECT_FALSE(g_DebuggerHold);
  const int32_t passed = log_.passes - passes;
  EXPECT_GE(passed, 5);
  // A wait after every pass but the one that ended the pause.
  EXPECT_EQ(log_.waits - waits, passed - 1);
}

TEST_F(DebugCommandsTest, ARuntimeErrorWaitsForTheDebuggerInsteadOfTheDialog) {
  g_DebuggerState.step_mode = 1;
  server_->incoming.push_back(Packet(11, {0}));
  server_->incoming.push_back(Packet(4));
  EXPECT_FALSE(ErrorForm_Show("boom", false));  // continue
  EXPECT_EQ(g_DebuggerState.step_mode, -1);
  EXPECT_EQ(g_DebugLink.pendingErrorText, nullptr);
  ASSERT_EQ(server_->socket.sent.size(), 1u);
  const Bytes& reply = server_->socket.sent[0];
  EXPECT_EQ(WordAt(reply, 12), 1u);  // paused
  // The snapshot ends with the error's text.
  EXPECT_EQ(std::string(reply.end() - 9, reply.end()), std::string("\5\0\0\0boom\0", 9));
}

bool g_left_down = false;
bool LeftButtonAt105x50(int32_t* x, int32_t* y) {
  *x = 105;
  *y = 50;
  return g_left_down;
}
// Sprite 0: a 16 x 16 box with its origin at (8, 8).
bool BoxSprite(int32_t sprite, InstanceSprite* out) {
  if (sprite != 0) return false;
  *out = {1, 8, 8, 0, 0, 15, 15, false, false};
  return true;
}

TEST_F(DebugCommandsTest, APressOfTheLeftButtonPicksTheFirstLiveInstanceUnderIt) {
  const InstanceSpriteServices saved = g_InstanceSpriteServices;
  g_InstanceSpriteServices.find = BoxSprite;
  CRoom room;
  g_CurrentRoom = &room;
  struct Row {
    float x;
    int32_t id;
    uint32_t flags;
  };
  for (const Row row : {Row{10, 100001, 0}, Row{100, 100002, INSTANCE_FLAG_DEACTIVATED},
                        Row{100, 100003, 0}, Row{100, 100004, 0}}) {
    auto* instance = new CInstance(row.x, 50, row.id, 0, false);
    instance->SetSpriteIndex(0);
    instance->ComputeBoundingBox(false);
    instance->instance_flags |= row.flags;
    InstanceList_Append(&room.active, instance);
  }
  g_DebugInput.left_button = LeftButtonAt105x50;
  g_left_down = true;
  Debug_Update();
  EXPECT_EQ(g_DebugLink.pickedInstance, 100003);
  EXPECT_EQ(Exchange(Packet(15)), std::vector<Bytes>{Words({DEBUG_PACKET_KIND, 16, 15, 100003})});
  // Held, then released: only a new press picks again.
  g_DebugLink.pickedInstance = 7;
  Debug_Update();
  g_left_down = false;
  Debug_Update();
  EXPECT_EQ(g_DebugLink.pickedInstance, 7);
  g_DebugInput.left_button = nullptr;
  g_InstanceSpriteServices = saved;
  test_support::FreeInstancesAndRoom();
}

int64_t g_fake_now = 0;
int64_t FakeNow() { return g_fake_now; }

TEST_F(DebugCommandsTest, ALongScriptLetsTheLinkAnswerEveryHalfSecond) {
  BytecodeBuilder b;
  for (int32_t i = 0; i < 15000; ++i) {
    b.Word(kPushImmediate, VM_TYPE_INT, 0, 1);
    b.Word(kPopZ, VM_TYPE_INT);
  }
  CCode* code = Load(b);
  Debug_SetClock(FakeNow);
  g_RunState = RUN_STATE_RUNNING;
  struct Case {
    int64_t now;
    bool served;
  };
  for (const Case c : {Case{400000, false}, Case{600000, true}}) {
    g_fake_now = 0;
    Debug_Update();
    g_fake_now = c.now;
    server_->incoming.push_back(Packet(3));
    const int32_t passes = log_.passes;
    RValue result;
    RValue_SetUndefined(&result);
    Code_Execute(nullptr, nullptr, code, &result);
    RValue_Free(&result);
    EXPECT_EQ(log_.passes - passes, c.served ? 1 : 0) << c.now;
    EXPECT_EQ(g_DebuggerHold, c.served);
    server_->incoming.clear();
    g_DebuggerHold = false;
  }
  g_RunState = RUN_STATE_STOPPED;
  Debug_SetClock(nullptr);
}

TEST_F(DebugCommandsTest, OnlyInstructionStartsOfLoadedCodeTakeABreakpoint) {
  BytecodeBuilder b;
  b.Word(kPush, VM_TYPE_DOUBLE).Double(2.5);  // operand words at 4 and 8
  b.Word(kConv, VM_TYPE_DOUBLE, VM_TYPE_VARIABLE);
  CCode* code = Load(b);
  static uint32_t elsewhere = 0x12345678;
  struct Row {
    uint64_t address;
    bool taken;
  };
  const Row rows[] = {
      {AddressOf(code, 0), true},
      {AddressOf(code, 12), true},
      {AddressOf(code, 4), false},   // inside the operand
      {AddressOf(code, 2), false},   // inside a word
      {AddressOf(code, 16), false},  // past the end
      {reinterpret_cast<uintptr_t>(&elsewhere), false},
      {0x1000, false},
      {DEBUG_BREAKPOINT_FREE, false},
  };
  for (const Row& row : rows) {
    Debug_RemoveBreakpointWords();
    Debug_ClearBreakpoints();
    Exchange(BreakpointPacket({{row.address, 1, ""}}, false));
    EXPECT_EQ(Debug_FindBreakpoint(row.address) != nullptr, row.taken) << std::hex << row.address;
  }
  EXPECT_EQ(elsewhere, 0x12345678u);
}

// Game data goes (a game change frees every code object, then the image):
// the breakpoints in it go with their code, their words put back first, so
// the link never writes into freed memory. A second code over the same
// bytes keeps them.
TEST_F(DebugCommandsTest, BreakpointsGoWithTheCodeThatHoldsThem) {
  CCode* kept = Load(Seven());
  CCode* gone = Load(Seven());
  const uint64_t gone_at = AddressOf(gone, 0);
  const uint32_t gone_word = WordIn(gone, 0);
  const uint32_t kept_word = WordIn(kept, 4);
  Exchange(BreakpointPacket({{gone_at, 1, ""}, {AddressOf(kept, 4), 1, ""}}, false));
  ASSERT_EQ(UsedEntries(), 2);
  ASSERT_EQ(WordIn(gone, 0), DEBUG_BREAK_WORD);  // the game runs with the words in

  auto* shared = new CCode(0);
  shared->bytecode = new VMBuffer(kept->bytecode->size, 0, 0, kept->bytecode->code);
  delete shared;
  EXPECT_EQ(UsedEntries(), 2);  // kept still holds those bytes

  codes_.pop_back();
  EXPECT_EQ(UsedEntries(), 1);
  EXPECT_EQ(Debug_FindBreakpoint(gone_at), nullptr);
  uint32_t restored;
  std::memcpy(&restored, bytes_.back().data(), 4);
  EXPECT_EQ(restored, gone_word);
  // The bytes go too; the link's next pass writes only into live code.
  bytes_.pop_back();
  Exchange(Packet(1, {5, 0}));
  EXPECT_EQ(WordIn(kept, 4), DEBUG_BREAK_WORD);
  Debug_RemoveBreakpointWords();
  EXPECT_EQ(WordIn(kept, 4), kept_word);
}

TEST_F(DebugCommandsTest, TheTableHolds255AndADuplicateKeepsItsCondition) {
  BytecodeBuilder b;
  for (int32_t i = 0; i < 256; ++i) b.Word(kPushImmediate, VM_TYPE_INT, 0, uint32_t(i));
  CCode* code = Load(b);
  std::vector<BreakpointRow> rows;
  for (int32_t i = 0; i < 256; ++i) rows.push_back({AddressOf(code, i * 4), 1, ""});
  Exchange(BreakpointPacket(rows, false));
  EXPECT_EQ(UsedEntries(), 255);
  EXPECT_EQ(g_DebugBreakpoints[255].address, DEBUG_BREAKPOINT_FREE);
  EXPECT_EQ(Debug_FindBreakpoint(AddressOf(code, 255 * 4)), nullptr);
  EXPECT_EQ(WordIn(code, 254 * 4), DEBUG_BREAK_WORD);
  EXPECT_NE(WordIn(code, 255 * 4), DEBUG_BREAK_WORD);

  // The newer runtime sends conditions; the second one for an address is
  // dropped, and removing the entry frees the first (the leak check sees).
  Debug_RemoveBreakpointWords();
  Debug_ClearBreakpoints();
  g_GameHeaderFlags.newer_runtime = true;
  Exchange(BreakpointPacket({{AddressOf(code, 8), 1, "first"}, {AddressOf(code, 8), 1, "other!"}},
                            true));
  const DebugBreakpoint* entry = Debug_FindBreakpoint(AddressOf(code, 8));
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->conditionLength, 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(entry->condition), 5), "first");
  Exchange(BreakpointPacket({{AddressOf(code, 8), 0, "x"}}, true));
  EXPECT_EQ(UsedEntries(), 0);
}

TEST_F(DebugCommandsTest, BreakpointPacketsAreReadNoFurtherThanTheyReach) {
  CCode* code = Load(Seven());
  g_GameHeaderFlags.newer_runtime = true;
  // A count far past the rows sent, and a condition longer than the packet.
  Bytes packet = BreakpointPacket({{AddressOf(code, 0), 1, "ok"}}, true);
  uint32_t huge = 100000;
  std::memcpy(packet.data() + 16, &huge, 4);
  const uint64_t second = AddressOf(code, 4);
  const uint32_t enabled = 1;
  const uint32_t length = 0x7FFFFFF0;
  Append(&packet, &second, 8);
  Append(&packet, &enabled, 4);
  Append(&packet, &length, 4);
  Append(&packet, "abc", 3);
  Exchange(packet);
  EXPECT_NE(Debug_FindBreakpoint(AddressOf(code, 0)), nullptr);
  EXPECT_EQ(Debug_FindBreakpoint(second), nullptr);
  // Cut inside an address.
  Exchange(Bytes(packet.begin(), packet.begin() + 22));
  EXPECT_EQ(UsedEntries(), 1);
}

TEST_F(DebugCommandsTest, PauseRunAndStepSetTheHoldAndTheStep) {
  Exchange(Packet(3));
  EXPECT_TRUE(g_DebuggerHold);
  Exchange(Packet(6, {1}));
  EXPECT_FALSE(g_DebuggerHold);
  EXPECT_EQ(g_DebuggerState.step_mode, 1);
  EXPECT_EQ(g_DebuggerState.step_line, -1);  // no script was running
  g_DebuggerState.step_mode = -1;
  Exchange(Packet(3));
  Exchange(Packet(4));
  EXPECT_FALSE(g_DebuggerHold);
  // 5 is passed over without a word; a step without its mode too.
  RecordingConsole debug(DebugOutputConsole);
  EXPECT_TRUE(Exchange(Packet(5)).empty());
  EXPECT_TRUE(Exchange(Packet(6)).empty());
  EXPECT_EQ(g_DebuggerState.step_mode, -1);
  EXPECT_EQ(debug.text, "");
}

TEST_F(DebugCommandsTest, RestartKeepsTheBreakpointsOutOfTheCodeUntilTheNewGame) {
  CCode* code = Load(Seven());
  const uint32_t push = WordIn(code, 0);
  Exchange(BreakpointPacket({{AddressOf(code, 0), 1, ""}}, false));
  Exchange(Packet(3));
  Exchange(Packet(14));
  EXPECT_FALSE(g_DebuggerHold);
  EXPECT_TRUE(g_DebuggerState.breakpoints_suspended);
  EXPECT_EQ(WordIn(code, 0), push);
  Debug_Update();
  EXPECT_EQ(WordIn(code, 0), push);
  Debug_RearmAfterRestart();
  EXPECT_FALSE(g_DebuggerState.breakpoints_suspended);
  EXPECT_EQ(WordIn(code, 0), DEBUG_BREAK_WORD);
}

TEST_F(DebugCommandsTest, PickedInstanceAloneAndInsideABatch) {
  g_DebugLink.pickedInstance = 100123;
  const auto alone = Exchange(Packet(15));
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_EQ(alone[0], Words({DEBUG_PACKET_KIND, 16, 15, 100123}));

  const auto batch = Exchange(Packet(19, {2, 1, 5, 0, 15}));
  ASSERT_EQ(batch.size(), 1u);
  const Bytes& reply = batch[0];
  EXPECT_EQ(WordAt(reply, 4), reply.size());
  EXPECT_EQ(WordAt(reply, 8), 19u);
  EXPECT_EQ(WordAt(reply, 12), 2u);
  EXPECT_EQ(WordAt(reply, 16), 1u);  // the status body follows
  EXPECT_EQ(WordAt(reply, 24), 5u);  // its echo
  EXPECT_EQ(WordAt(reply, reply.size() - 8), 15u);
  EXPECT_EQ(WordAt(reply, reply.size() - 4), 100123u);
}

TEST_F(DebugCommandsTest, StatusAverageOfNoSamplesIsZero) {
  struct Case {
    float sum;
    int32_t samples;
    uint32_t average;
  };
  for (const Case c : {Case{0.0f, 0, 0}, Case{121.0f, 2, 60}}) {
    g_DebugLink.fpsSum = c.sum;
    g_DebugLink.fpsSampleCount = c.samples;
    // Debug_Update takes a sample of its own while running: the read is
    // made paused.
    g_DebuggerHold = true;
    const Bytes body = Read(1, {9, 0});
    EXPECT_EQ(WordAt(body, 8), c.average);
    EXPECT_EQ(g_DebugLink.fpsSampleCount, 0);
  }
}

TEST_F(DebugCommandsTest, StatusFlagsTurnTheProfilerAndThePacing) {
  Debug_CaptureOutput("hello");
  g_DebuggerHold = true;
  const Bytes body = Read(1, {1, 3});
  EXPECT_FALSE(g_MainLoopWaitEnabled);
  // paused, echo, average, memory, u64 pool, then the captured text.
  EXPECT_EQ(WordAt(body, 24), 6u);
  EXPECT_EQ(std::string(body.begin() + 28, body.begin() + 34), std::string("hello\0", 6));
  EXPECT_EQ(g_DebugLink.outputLength, 0u);
  Read(1, {1, 0});
  EXPECT_TRUE(g_MainLoopWaitEnabled);
}

template <typename Structure>
int32_t Store(int32_t kind, Structure* structure) {
  DsTable* table = DsTable_Of(kind);
  const int32_t handle = DsTable_AllocIndex(table);
  table->slots[handle] = structure;
  if (handle >= table->count) table->count = handle + 1;
  return handle;
}

TEST_F(DebugCommandsTest, DataStructurePagesFromTheirStart) {
  auto* list = new CDS_List;
  for (int32_t i = 0; i < 120; ++i) {
    RValue v;
    RValue_SetReal(&v, i);
    list->Add(&v);
  }
  const int32_t handle = Store(DS_KIND_LIST, list);
  struct Case {
    int32_t start;
    uint32_t sent_start;
    uint32_t count;
    double first;
  };
  for (const Case c : {Case{-1, 0, 0, 0}, Case{100, 100, 20, 100}, Case{130, 130, uint32_t(-10), 0},
                       Case{0, 0, 50, 0}}) {
    const Bytes body = Read(13, {1, 0, uint32_t(handle), uint32_t(c.start)});
    EXPECT_EQ(WordAt(body, 0), 1u);
    EXPECT_EQ(WordAt(body, 8), uint32_t(handle));
    EXPECT_EQ(WordAt(body, 12), c.sent_start);
    EXPECT_EQ(WordAt(body, 16), 120u);
    EXPECT_EQ(WordAt(body, 20), c.count);
    const size_t items = int32_t(c.count) > 0 ? c.count : 0;
    ASSERT_EQ(body.size(), 24 + items * 12) << c.start;
    if (items > 0) {
      double first;
      std::memcpy(&first, body.data() + 28, 8);
      EXPECT_EQ(first, c.first);
    }
  }

  for (const int32_t width : {20, 21}) {
    const int32_t grid = Store(DS_KIND_GRID, new CDS_Grid(width, 20));
    const Bytes body = Read(13, {1, 5, uint32_t(grid), uint32_t(-1)});
    EXPECT_EQ(WordAt(body, 16), uint32_t(width));
    EXPECT_EQ(WordAt(body, 20), 20u);
    EXPECT_EQ(WordAt(body, 24), width == 20 ? 20u : 0u);
    EXPECT_EQ(body.size() > 28, width == 20);
  }
  // A column far past the grid's (the sum with the column count must not wrap).
  const int32_t small = Store(DS_KIND_GRID, new CDS_Grid(3, 2));
  for (const uint32_t start : {3u, uint32_t(INT32_MAX)}) {
    const Bytes body = Read(13, {1, 5, uint32_t(small), start});
    EXPECT_EQ(WordAt(body, 24), 1u);
    EXPECT_EQ(body.size(), 28u) << start;
  }

  // Stacks from the top, queues from the head; a handle naming nothing,
  // and a kind with no page.
  auto* stack = new CDS_Stack;
  auto* queue = new CDS_Queue;
  for (int32_t i = 1; i <= 3; ++i) {
    RValue v;
    RValue_SetReal(&v, i);
    stack->Push(&v);
    queue->Enqueue(&v);
  }
  const int32_t s = Store(DS_KIND_STACK, stack);
  const int32_t q = Store(DS_KIND_QUEUE, queue);
  for (const auto& [kind, h, first] : {std::tuple{2u, s, 3.0}, std::tuple{3u, q, 1.0}}) {
    const Bytes body = Read(13, {1, kind, uint32_t(h), 0});
    double value;
    std::memcpy(&value, body.data() + 28, 8);
    EXPECT_EQ(value, first);
  }
  EXPECT_EQ(Read(13, {1, 0, 999, 0}), Words({1, 0, 999, 0, 0xFFFFFFFF}));
  EXPECT_EQ(Read(13, {1, 9, 0, 0}), Words({1, 9, 0, 0}));
  // A count past the packet is cut to the requests it carries.
  EXPECT_EQ(Read(13, {50, 9, 0, 0}), Words({1, 9, 0, 0}));
}

TEST_F(DebugCommandsTest, EditsReplaceOnlyElementsInsideTheStructure) {
  auto* queue = new CDS_Queue;
  auto* list = new CDS_List;
  for (int32_t i = 1; i <= 3; ++i) {
    RValue v;
    RValue_SetReal(&v, i);
    queue->Enqueue(&v);
    list->Add(&v);
  }
  const uint32_t q = uint32_t(Store(DS_KIND_QUEUE, queue));
  const uint32_t l = uint32_t(Store(DS_KIND_LIST, list));
  const uint32_t g = uint32_t(Store(DS_KIND_GRID, new CDS_Grid(3, 2)));
  auto number = [](double x) {
    uint32_t words[2];
    std::memcpy(words, &x, 8);
    return std::vector<uint32_t>{words[0], words[1]};
  };
  struct Case {
    std::vector<uint32_t> arguments;
    uint32_t replaced;
  };
  const std::vector<uint32_t> nine = number(9.5);
  const Case cases[] = {
      {{3, q, 3, 0, 0, nine[0], nine[1]}, 0},  // index = element count
      {{3, q, 1, 0, 0, nine[0], nine[1]}, 1},
      {{0, l, 2, 0, 1, 3, 0x00006968}, 1},     // the text "hi"
      {{0, l, 0, 0, 1, 300, 0x00006968}, 0},   // a text past the packet
      {{5, g, 2, 1, 0, nine[0], nine[1]}, 1},
      {{5, g, 3, 0, 0, nine[0], nine[1]}, 0},
      {{5, g, 0, 2, 0, nine[0], nine[1]}, 0},
      {{1, 0, 0, 0, 0, nine[0], nine[1]}, 0},  // no map
      {{3, q, 0, 0, 0, nine[0]}, 0},            // a number cut short
      {{7, q, 0, 0, 0, nine[0], nine[1]}, 0},
  };
  for (const Case& c : cases) {
    Bytes packet = Packet(17, {});
    for (uint32_t w : c.arguments) Append(&packet, &w, 4);
    const auto replies = Exchange(packet);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(WordAt(replies[0], 12), c.replaced) << c.arguments[0] << " " << c.arguments[2];
  }
  EXPECT_EQ(queue->items[queue->head + 1].real, 9.5);
  EXPECT_EQ(queue->items[queue->head + 2].real, 3.0);
  ASSERT_EQ(RValue_Kind(list->At(2)), uint32_t(KIND_STRING));
  EXPECT_STREQ(list->At(2)->str->text, "hi");
  EXPECT_EQ(RValue_Kind(list->At(0)), uint32_t(KIND_NUMBER));
  EXPECT_EQ(DsTable_Of(DS_KIND_GRID)->slots[g] != nullptr &&
                static_cast<CDS_Grid*>(DsTable_Of(DS_KIND_GRID)->slots[g])->CellAt(2, 1)->real == 9.5,
            true);
}

TEST_F(DebugCommandsTest, ArraysAreReadOnlyAtAddressesARepliesHandedOut) {
  RefDynamicArrayOfRValue* array = Array_New();
  RValue held = ArrayValue(array);
  for (int32_t i = 0; i < 2; ++i) {
    RValue v;
    RValue_SetReal(&v, 10 + i);
    Array_SetElement(&held, &v, nullptr, i);
  }
  auto* list = new CDS_List;
  list->Add(&held);
  RValue_Free(&held);
  const uint32_t l = uint32_t(Store(DS_KIND_LIST, list));
  const uint64_t address = reinterpret_cast<uintptr_t>(array);
  auto read = [this](uint64_t at) {
    return Read(12, {1, uint32_t(at), uint32_t(at >> 32), 0});
  };
  g_DebuggerHold = true;
  // Not yet in a reply: an array without items.
  EXPECT_EQ(WordAt(read(address), 12), 0u);
  const Bytes page = Read(13, {1, 0, l, 0});
  EXPECT_EQ(WordAt(page, 24), uint32_t(KIND_ARRAY));
  Bytes body = read(address);
  EXPECT_EQ(WordAt(body, 12), 2u);
  EXPECT_EQ(WordAt(body, 16), 0u);
  EXPECT_EQ(WordAt(body, 20), 2u);
  ASSERT_EQ(body.size(), 24u + 2 * 12);
  double second;
  std::memcpy(&second, body.data() + 24 + 12 + 4, 8);
  EXPECT_EQ(second, 11.0);
  // Forged: inside the array, and a count past the request.
  EXPECT_EQ(WordAt(read(address + 16), 12), 0u);
  EXPECT_EQ(WordAt(Read(12, {40, uint32_t(address), uint32_t(address >> 32), 0}), 0), 1u);
  // Once the game runs the addresses are forgotten.
  Exchange(Packet(4));
  EXPECT_EQ(WordAt(read(address), 12), 0u);
}

TEST_F(DebugCommandsTest, BufferPagesOf1024Bytes) {
  const int32_t index = Buffer_Create(2500, BUFFER_FIXED, 1);
  IBuffer* buffer = Buffer_Get(index);
  for (int32_t i = 0; i < 2500; ++i) buffer->data[i] = uint8_t(i);
  struct Case {
    uint32_t page;
    uint32_t start;
    uint32_t length;
  };
  for (const Case c : {Case{5, 2048, 452}, Case{1, 1024, 1024}, Case{0xFFFFFFFF, 2048, 452}}) {
    const Bytes body = Read(16, {1, uint32_t(index), c.page});
    EXPECT_EQ(WordAt(body, 4), uint32_t(index));
    EXPECT_EQ(WordAt(body, 8), 2500u);
    EXPECT_EQ(WordAt(body, 24), c.start);
    EXPECT_EQ(WordAt(body, 28), c.length);
    ASSERT_EQ(body.size(), 32 + c.length);
    EXPECT_EQ(body[32], uint8_t(c.start));
  }
  EXPECT_EQ(Read(16, {1, 4000, 0}), Words({1, 4000, 0xFFFFFFFF}));
  EXPECT_EQ(Read(16, {7, uint32_t(-3), 0}), Words({1, uint32_t(-3), 0xFFFFFFFF}));
  Buffer_Free(index);
}

// The offset of the first place at or after `from` where the word stands.
size_t Find(const Bytes& bytes, uint32_t word, size_t from) {
  for (size_t at = from; at + 4 <= bytes.size(); ++at) {
    if (WordAt(bytes, at) == word) return at;
  }
  return bytes.size();
}

TEST_F(DebugCommandsTest, GameDataNamesTheCodeInTaggedSections) {
  CCode* code = Load(Seven());
  code->index = 42;
  const auto replies = Exchange(Packet(2));
  ASSERT_EQ(replies.size(), 1u);
  const Bytes& reply = replies[0];
  EXPECT_EQ(WordAt(reply, 0), DEBUG_PACKET_KIND);
  EXPECT_EQ(WordAt(reply, 4), reply.size());
  EXPECT_EQ(WordAt(reply, 8), 2u);
  // The tags are words: their letters reversed on the wire.
  EXPECT_EQ(Bytes(reply.begin() + 12, reply.begin() + 16), (Bytes{0x5F, 0x52, 0x45, 0x56}));
  EXPECT_EQ(WordAt(reply, 16), 13u);
  EXPECT_EQ(WordAt(reply, 20), 0u);
  EXPECT_EQ(Bytes(reply.begin() + 24, reply.begin() + 28), (Bytes{'E', 'D', 'O', 'C'}));
  // The newest code first: ours, by index and name.
  EXPECT_GE(WordAt(reply, 28), 1u);
  EXPECT_EQ(WordAt(reply, 32), 42u);
  EXPECT_EQ(WordAt(reply, 36), 9u);
  EXPECT_EQ(std::string(reply.begin() + 40, reply.begin() + 49), std::string("debugged\0", 9));
  size_t at = 49;
  for (const uint32_t tag : {0x4F424A5Fu, 0x53435254u, 0x46554E43u, 0x43434F44u, 0x544D4C4Eu}) {
    const size_t found = Find(reply, tag, at);
    ASSERT_LT(found, reply.size()) << std::hex << tag;
    at = found + 4;
  }
  // No timeline slots: the count closes the reply.
  EXPECT_EQ(at + 4, reply.size());
  EXPECT_EQ(WordAt(reply, at), 0u);
}

TEST_F(DebugCommandsTest, ObjectsAreReadOnlyAtAddressesARepliesHandedOut) {
  // Member names are looked up in the instance-name list of newer files.
  g_GameHeaderFlags.bytecode_format = 17;
  KKObjectBase* object = NewStruct();
  RValue hp;
  RValue_SetReal(&hp, 5);
  object->AddValueMember("hp", &hp, 0);
  RValue held = ObjectValue(object);
  auto* list = new CDS_List;
  list->Add(&held);
  const uint32_t l = uint32_t(Store(DS_KIND_LIST, list));
  const uint64_t address = reinterpret_cast<uintptr_t>(object);
  auto read = [this](uint64_t at) { return Read(8, {1, uint32_t(at), uint32_t(at >> 32)}); };
  g_DebuggerHold = true;
  EXPECT_EQ(read(address), Words({1, uint32_t(address), uint32_t(address >> 32), 0}));
  Read(13, {1, 0, l, 0});
  const Bytes body = read(address);
  ASSERT_GE(body.size(), 24u);
  EXPECT_EQ(WordAt(body, 12), 1u);
  EXPECT_EQ(WordAt(body, 16), 1u);  // one member
  EXPECT_EQ(WordAt(body, 20), 3u);
  EXPECT_EQ(std::string(body.begin() + 24, body.begin() + 27), std::string("hp\0", 3));
  EXPECT_EQ(WordAt(body, 27), uint32_t(KIND_NUMBER));
  double value = 0;
  std::memcpy(&value, body.data() + 31, 8);
  EXPECT_EQ(value, 5.0);
  // Forged: inside the object; a count past the packet.
  EXPECT_EQ(WordAt(read(address + 8), 12), 0u);
  EXPECT_EQ(WordAt(Read(8, {30, uint32_t(address), uint32_t(address >> 32)}), 0), 1u);
  // Once the game runs the addresses are forgotten.
  Exchange(Packet(4));
  EXPECT_EQ(WordAt(read(address), 12), 0u);
}

TEST_F(DebugCommandsTest, InstancesThatDoNotExistAreAnsweredAsNone) {
  EXPECT_EQ(Read(7, {2, 100001, 7}), Words({2, 100001, 0, 7, 0}));
  EXPECT_EQ(Read(7, {9, 5}), Words({1, 5, 0}));
}

// Reads the state snapshot's parts in order, as a debugger would.
struct Cursor {
  const Bytes& bytes;
  size_t at = 0;
  uint32_t Word() {
    const uint32_t w = WordAt(bytes, at);
    at += 4;
    return w;
  }
  uint64_t Long() {
    uint64_t v = 0;
    if (at + 8 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 8);
    at += 8;
    return v;
  }
  std::string Text() {
    const uint32_t n = Word();
    std::string text(bytes.begin() + long(at), bytes.begin() + long(std::min(at + n, bytes.size())));
    at += n;
    return text;
  }
};

TEST_F(DebugCommandsTest, TheStateAtABreakNamesTheCodeAndItsPosition) {
  CCode* code = Load(Seven());
  Exchange(BreakpointPacket({{AddressOf(code, 4), 1, ""}}, false));
  Debug_CaptureOutput("said");
  server_->incoming.push_back(Packet(11, {0x7F}));
  server_->incoming.push_back(Packet(4));
  RValue result;
  RValue_SetUndefined(&result);
  Code_Execute(nullptr, nullptr, code, &result);
  EXPECT_EQ(result.real, 7.0);
  ASSERT_EQ(server_->socket.sent.size(), 1u);
  const Bytes& reply = server_->socket.sent[0];
  EXPECT_EQ(WordAt(reply, 4), reply.size());
  Cursor c{reply, 8};
  EXPECT_EQ(c.Word(), 11u);
  EXPECT_EQ(c.Word(), 1u);  // paused
  c.Word();                 // memory in use
  c.Long();                 // pooled bytes
  EXPECT_EQ(c.Long(), AddressOf(code, 0));
  EXPECT_EQ(c.Word(), 4u);
  for (int32_t i = 0; i < 2; ++i) {  // no self, no other
    EXPECT_EQ(c.Word(), 0xFFFFFFFFu);
    EXPECT_EQ(c.Word(), 0x00FFFFFFu);
  }
  EXPECT_EQ(c.Word(), 0u);  // no locals
  EXPECT_EQ(c.Word(), 0u);  // no self instance
  EXPECT_EQ(c.Word(), 0u);  // no arguments
  EXPECT_EQ(c.Word(), 0u);  // no frames outside
  const uint32_t globals = c.Word();
  EXPECT_EQ(globals, 0u);
  EXPECT_EQ(c.Text(), std::string("said\0", 5));
  for (int32_t i = 0; i < 6; ++i) c.Word();
  EXPECT_EQ(c.Word(), 0u);  // no room
  EXPECT_EQ(c.Word(), 38u);  // render state: 35 states, colour, alpha, forced depth
  for (int32_t i = 0; i < 38; ++i) c.Word();
  EXPECT_EQ(c.Word(), 0u);  // textures: no texture table
  EXPECT_EQ(c.Text(), std::string("\0", 1));
  EXPECT_EQ(c.at, reply.size());

  // Running: the globals, the table sizes and the room's instances only.
  g_DebuggerHold = false;
  const Bytes running = Read(11, {0x7F});
  EXPECT_EQ(running.size(), 4u + 4u + 24u + 4u);
  EXPECT_EQ(WordAt(running, 0), 0u);
}

void AppendWord(Bytes* bytes, uint32_t word) { Append(bytes, &word, 4); }
void AppendText(Bytes* bytes, const std::string& text) {
  AppendWord(bytes, uint32_t(text.size() + 1));
  Append(bytes, text.c_str(), text.size() + 1);
}

struct VariableRef {
  std::string name;
  uint32_t kind;
  uint32_t offset;
};

// A compiled block as the debugger sends it.
Bytes CodeBlock(const BytecodeBuilder& b, const std::vector<std::string>& strings = {},
                const std::vector<VariableRef>& variables = {}) {
  Bytes block;
  AppendText(&block, "expr");
  const std::vector<uint8_t> code = b.Bytes();
  AppendWord(&block, uint32_t(code.size()));
  Append(&block, code.data(), code.size());
  AppendWord(&block, uint32_t(variables.size()));
  for (const VariableRef& v : variables) {
    AppendText(&block, v.name);
    AppendWord(&block, 1);
    AppendWord(&block, v.kind);
    AppendWord(&block, v.offset);
  }
  AppendWord(&block, 0);  // functions
  AppendWord(&block, uint32_t(strings.size()));
  for (const std::string& text : strings) AppendText(&block, text);
  AppendWord(&block, 0);  // push words
  return block;
}

BytecodeBuilder Number(double x) {
  BytecodeBuilder b;
  b.Word(kPush, VM_TYPE_DOUBLE).Double(x);
  b.Word(kConv, VM_TYPE_DOUBLE, VM_TYPE_VARIABLE);
  return b;
}

// The debugger's string `index`, as the watch's result.
BytecodeBuilder DebugString(int32_t index) {
  BytecodeBuilder b;
  b.Word(kPush, VM_TYPE_DEBUG_STRING).Int32(index);
  b.Word(kConv, VM_TYPE_STRING, VM_TYPE_VARIABLE);
  return b;
}

TEST_F(DebugCommandsTest, WatchesAnswerTheirValueOrUnableToEvaluate) {
  struct Case {
    Bytes block;
    uint32_t kind;
    std::string text;  // of a string result
    double number;
  };
  const std::string unable("Unable to evaluate\0", 19);
  const Case cases[] = {
      {CodeBlock(Number(2.5)), KIND_NUMBER, "", 2.5},
      {CodeBlock(DebugString(1), {"a", "bee"}), KIND_STRING, std::string("bee\0", 4), 0},
      // A string the block does not carry raises an error.
      {CodeBlock(DebugString(5), {"a"}), KIND_STRING, unable, 0},
      // A variable patch past the bytecode refuses the block.
      {CodeBlock(Number(1), {}, {{"x", 0, 12}}), KIND_STRING, unable, 0},
      // A branch back to itself would never end; a breakpoint word inside.
      {CodeBlock(BytecodeBuilder(Number(1)).Branch(0xB6, 0)), KIND_STRING, unable, 0},
      // The interpreter dispatches on the opcode's low five bits: other
      // forms of "b" and "bt" that jump back are refused too.
      {CodeBlock(BytecodeBuilder(Number(1)).Branch(0x16, 0)), KIND_STRING, unable, 0},
      {CodeBlock(BytecodeBuilder(Number(1)).Branch(0x37, 0)), KIND_STRING, unable, 0},
      {CodeBlock(BytecodeBuilder(Number(1)).Word(0xFF, 0xF, 0xF)), KIND_STRING, unable, 0},
  };
  for (const Case& c : cases) {
    Bytes packet = Packet(10, {1, 77});
    packet.insert(packet.end(), c.block.begin(), c.block.end());
    const auto replies = Exchange(packet);
    ASSERT_EQ(replies.size(), 1u);
    const Bytes body(replies[0].begin() + 12, replies[0].end());
    EXPECT_EQ(WordAt(body, 0), 1u);
    EXPECT_EQ(WordAt(body, 4), 77u);
    EXPECT_EQ(WordAt(body, 8), c.kind);
    if (c.kind == KIND_NUMBER) {
      double value = 0;
      std::memcpy(&value, body.data() + 12, 8);
      EXPECT_EQ(value, c.number);
    } else {
      EXPECT_EQ(std::string(body.begin() + 16, body.end()), c.text);
    }
  }
  // A count past the packet, and a block cut short.
  Bytes cut = Packet(10, {1000, 5});
  const Bytes block = CodeBlock(Number(1));
  cut.insert(cut.end(), block.begin(), block.begin() + 10);
  const auto replies = Exchange(cut);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(WordAt(replies[0], 12), 0u);
}

TEST_F(DebugCommandsTest, AConditionStopsAboveOneHalfOrOnAnError) {
  CCode* code = Load(Seven());
  g_GameHeaderFlags.newer_runtime = true;
  struct Case {
    Bytes condition;
    bool stops;
  };
  const Case cases[] = {
      {CodeBlock(Number(0.5)), false},
      {CodeBlock(Number(0.51)), true},
      {CodeBlock(DebugString(3)), true},
  };
  for (const Case& c : cases) {
    Debug_RemoveBreakpointWords();
    Debug_ClearBreakpoints();
    Exchange(BreakpointPacket(
        {{AddressOf(code, 4), 1, std::string(c.condition.begin(), c.condition.end())}}, true));
    server_->socket.sent.clear();
    server_->incoming.push_back(Packet(1, {5, 0}));
    server_->incoming.push_back(Packet(4));
    RValue result;
    RValue_SetUndefined(&result);
    Code_Execute(nullptr, nullptr, code, &result);
    EXPECT_EQ(result.real, 7.0);
    EXPECT_EQ(server_->socket.sent.size(), c.stops ? 1u : 0u);
    EXPECT_FALSE(g_ErrorPending);
    server_->incoming.clear();
    g_DebuggerHold = false;
  }
}

TEST(DebugValueRecords, EachKindCarriesItsPayload) {
  Buffer_Standard reply(64, BUFFER_GROW, 1);
  auto record = [&reply](const RValue& value) {
    reply.Seek(BUFFER_SEEK_START, 0);
    Debug_WriteValue(&reply, &value);
    return Bytes(reply.data, reply.data + reply.position);
  };
  RValue v;
  RValue_SetReal(&v, 1.5);
  Bytes expected = Words({0});
  double d = 1.5;
  Append(&expected, &d, 8);
  EXPECT_EQ(record(v), expected);
  RValue_SetInt32(&v, -2);
  EXPECT_EQ(record(v), Words({7, uint32_t(-2)}));
  RValue_SetInt64(&v, 0x1122334455667788);
  EXPECT_EQ(record(v), Words({10, 0x55667788, 0x11223344}));
  RValue_SetUndefined(&v);
  EXPECT_EQ(record(v), Words({5}));
  // Bits 28 to 31 are flags over the kind; bits 24 to 27 make a kind
  // without payload.
  RValue_SetInt32(&v, 4);
  v.kind = 0x70000000u | KIND_INT32;
  EXPECT_EQ(record(v), Words({0x70000007u, 4}));
  v.kind = 0x01000000u | KIND_INT32;
  EXPECT_EQ(record(v), Words({0x01000007u}));
  RValue text;
  RValue_SetUndefined(&text);
  RValue_SetString(&text, "ab");
  Bytes string = Words({1, 3});
  Append(&string, "ab", 3);
  EXPECT_EQ(record(text), string);
  RValue_Free(&text);
  RValue none;
  RValue_SetUndefined(&none);
  none.kind = KIND_STRING;
  Bytes null_text = Words({1, 7});
  Append(&null_text, "<null>", 7);
  EXPECT_EQ(record(none), null_text);
}

}  // namespace
