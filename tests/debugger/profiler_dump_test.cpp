// The profile dump's text and place, and the block the debugger's status
// read takes: a two-frame golden, averages over no frames, the save area
// for a bare file name, and the reply layout with its reset.
#include "runner/debugger/profiler_dump.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runner/base/profiler.h"
#include "runner/core/script/code_function.h"
#include "tests/support/collected_test.h"
#include "tests/support/save_area_fixture.h"
#include "tests/support/test_buffer.h"

namespace {

using namespace test_support;

// Fake clock in microseconds, installed through Profiler_SetClock so every timing is exactly what
// the tests add to it.
int64_t g_time = 0;
int64_t FakeNow() { return g_time; }

// A builtin with no effect, registered only so the profiler has a name to print.
void Nothing(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

class ProfilerDumpTest : public CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    Profiler_SetClock(FakeNow);
    g_time = 1000;
  }
  void TearDown() override {
    Profiler_Free();
    Profiler_SetClock(nullptr);
    CollectedTest::TearDown();
  }
  // The pushed node is charged exactly micros between push and pop.
  static void Call(uint32_t kind, uint32_t id, int64_t micros) {
    Profiler_Push(kind, id);
    g_time += micros;
    Profiler_Pop();
  }
  // Two frames: a step with an unnamed code object calling the builtin, and
  // another code object calling it from the root.
  void TwoFrames(uint32_t builtin) {
    // First frame, 1000 to 1500: code 900 holds 400 µs, 100 of them in the builtin; the step ends
    // at 1460, so it lasts 460.
    Profiler_FrameStart();
    Profiler_StepStart();
    Profiler_Push(PROFILER_KIND_CODE, 900);
    Call(PROFILER_KIND_BUILTIN, builtin, 100);
    g_time += 300;
    Profiler_Pop();
    g_time += 60;
    Profiler_StepEnd();
    g_time += 40;
    Profiler_FrameEnd();
    // Second frame, 3000 to 3300: code 901 holds 260 µs, 250 of them in the builtin.
    g_time = 3000;
    Profiler_FrameStart();
    Profiler_Push(PROFILER_KIND_CODE, 901);
    Call(PROFILER_KIND_BUILTIN, builtin, 250);
    g_time += 10;
    Profiler_Pop();
    g_time += 40;
    Profiler_FrameEnd();
  }
  SaveAreaFixture files_;
};

// Expected dump row: name padded to 50 columns, the two middle values each after a space and
// padded to 12, the last after a space.
std::string Row(const char* name, const char* a, const char* b, const char* c) {
  std::string row = name;
  row.resize(50, ' ');
  row += std::string(" ") + a + std::string(12 - std::strlen(a), ' ');
  row += std::string(" ") + b + std::string(12 - std::strlen(b), ' ');
  return row + " " + c + "\n";
}

TEST_F(ProfilerDumpTest, DumpMergesPathsAndSortsByTime) {
  // The count before registering is the new builtin's index.
  const int32_t builtin = g_BuiltinFunctionCount;
  Code_Function_Register("profiled_builtin", Nothing, 0, false);
  Profiler_Init("profile.txt", 0);
  TwoFrames(uint32_t(builtin));
  Profiler_Dump();
  // Frame average (500 + 300) / 2 = 0.40 ms and step 460 / 2 = 0.23; rows fall by time per frame,
  // e.g. the builtin's 350 µs is 0.175 over 2 frames and again over its 2 calls.
  const std::string expected =
      " (Win32)\n\n"
      "Frame Count:                   2\n"
      "Frame total ms:                0\n"
      "Average frame time(ms):        0.40\n"
      "Average step time(ms):         0.23\n"
      "\n" +
      Row("CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME") +
      Row("[DoAStep]", "0.230", "0.460", "0.500") + Row("<?>", "0.200", "0.400", "0.500") +
      Row("profiled_builtin", "0.175", "0.175", "1.000") + Row("<?>", "0.130", "0.260", "0.500");
  EXPECT_EQ(files_.ReadSave("profile.txt").value_or("missing"), expected);
  // Each dump reports everything since start.
  Profiler_Dump();
  EXPECT_EQ(files_.ReadSave("profile.txt").value_or("missing"), expected);
}

TEST_F(ProfilerDumpTest, NoFramesPrintZeroAverages) {
  Profiler_Init("empty.txt", 0);
  // With no frames both averages print as 0.00.
  Profiler_Finish();
  const std::string text = files_.ReadSave("empty.txt").value_or("");
  EXPECT_NE(text.find("Average frame time(ms):        0.00\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Average step time(ms):         0.00\n"), std::string::npos) << text;
}

TEST_F(ProfilerDumpTest, BuiltinBeyondTheCountAtStartIsUnnamed) {
  Profiler_Init("late.txt", 0);
  // Registered after Init, so its index lies past the count taken at start and its row prints as
  // <?>: 5 µs in one frame and one call.
  const int32_t late = g_BuiltinFunctionCount;
  Code_Function_Register("registered_later", Nothing, 0, false);
  Profiler_FrameStart();
  Call(PROFILER_KIND_BUILTIN, uint32_t(late), 5);
  Profiler_FrameEnd();
  Profiler_Dump();
  const std::string text = files_.ReadSave("late.txt").value_or("");
  EXPECT_EQ(text.find("registered_later"), std::string::npos);
  EXPECT_NE(text.find(Row("<?>", "0.005", "0.005", "1.000")), std::string::npos) << text;
}

TEST_F(ProfilerDumpTest, InitModes) {
  // No path gives capture mode, left off until enabled.
  Profiler_Init(nullptr, 0);
  EXPECT_TRUE(g_Profiler.captureMode);
  EXPECT_FALSE(g_Profiler.dumpMode);
  EXPECT_FALSE(g_Profiler.enabled);  // waits for a debugger
  const std::string kept = (files_.BundlePath("x") .parent_path() / "own.txt").string();
  // A path with a directory is kept as given; a bare name is placed in the save area.
  Profiler_Init(kept.c_str(), 3);
  EXPECT_STREQ(g_Profiler.dumpPath, kept.c_str());
  EXPECT_TRUE(g_Profiler.enabled);
  EXPECT_FALSE(g_Profiler.captureMode);
  Profiler_Init("bare.txt", 3);
  EXPECT_EQ(std::string(g_Profiler.dumpPath), files_.SavePath("bare.txt").string());
}

TEST_F(ProfilerDumpTest, StatusReadOutsideProfiledFramesSendsZero) {
  Profiler_Init(nullptr, 0);
  TestBuffer reply;
  // Without enabled profiling the read is one zero word.
  Profiler_SendToDebugger(&reply);
  EXPECT_EQ(reply.Bytes(), std::vector<uint8_t>({0, 0, 0, 0}));
}

TEST_F(ProfilerDumpTest, StatusReadSendsTreeAndCaptureThenResets) {
  Profiler_Init(nullptr, 0);
  Profiler_SetEnabled(true);
  TwoFrames(7);
  TestBuffer reply;
  Profiler_SendToDebugger(&reply);
  reply.Rewind();
  auto s32 = [&] {
    int32_t v = 0;
    reply.ReadRawData(&v, 4, 1);
    return v;
  };
  auto f32 = [&] {
    float v = 0;
    reply.ReadRawData(&v, 4, 1);
    return v;
  };
  // Header: 2 frames, 800 µs of frames as 0.8 ms, 460 µs of step as 0.46, then the frame-start
  // span.
  EXPECT_EQ(s32(), 2);
  EXPECT_FLOAT_EQ(f32(), 0.8f);
  EXPECT_FLOAT_EQ(f32(), 0.46f);
  EXPECT_FLOAT_EQ(f32(), 2.0f);  // from one frame start to the next
  ASSERT_EQ(s32(), 6);
  // Six nodes of five words each; only the step node and the builtin's are checked.
  for (int node = 0; node < 6; ++node) {
    const int32_t key = s32();
    const int32_t calls = s32();
    const int32_t total = s32();
    s32();
    s32();
    if (node == 1) {
      EXPECT_EQ(key, 21 + 600000);
      EXPECT_EQ(calls, 1);
      EXPECT_EQ(total, 460);
    }
    if (node == 3) {
      EXPECT_EQ(key, 7);
    }
  }
  // After the read, the frame and capture counts are back to 0 and one node remains.
  EXPECT_EQ(s32(), 1);  // captured frames follow
  EXPECT_EQ(s32(), 500);  // the first frame's time
  EXPECT_EQ(g_Profiler.frameCount, 0);
  EXPECT_EQ(g_Profiler.nodeCount, 1);
  EXPECT_EQ(g_Profiler.captureCount, 0);
}

}  // namespace
