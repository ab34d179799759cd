// The debug overlay's recorder and menu without a display: the bar and
// open-bar limits on a fake clock, the tab stop of the font, and taps on
// the menu's rows and its two sequences.
#include "runner/debugger/debug_overlay.h"

#include <gtest/gtest.h>

#include <string>

#include "runner/debugger/debug_font.h"
#include "runner/debugger/debug_overlay_menu.h"
#include "runner/render/builtin_images.h"
#include "runner/render/debug_overlay_bars.h"
#include "runner/render/display.h"
#include "runner/render/vertex_batch.h"
#include "tests/support/collected_test.h"

namespace {

int64_t g_time = 0;
int64_t FakeNow() { return g_time; }

class DebugOverlayTest : public test_support::CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    DebugOverlay_SetClock(FakeNow);
    g_time = 0;
  }
  void TearDown() override {
    VertexBatch_Free();
    g_D3DDisplay.back_buffer_width = 0;
    g_D3DDisplay.back_buffer_height = 0;
    CollectedTest::TearDown();
  }
  static void Bar(int64_t at) {
    g_time = at;
    DebugOverlay_BeginTiming(0xFF00FF00, "bar");
    DebugOverlay_EndTiming();
  }
};

// Past 1024 bars nothing is recorded, and the close of an open that
// recorded nothing leaves the enclosing bar open.
TEST_F(DebugOverlayTest, BarsStopAt1024AndUnrecordedClosesCloseNothing) {
  const DebugOverlayTimings& t = g_DebugOverlayTimings;
  DebugOverlay_ResetTimings();
  for (int32_t i = 0; i < DEBUG_BAR_LIMIT - 2; ++i) Bar(1);
  g_time = 10;
  DebugOverlay_BeginTiming(0xFFFFFFFF, "outer");
  ASSERT_EQ(t.count, DEBUG_BAR_LIMIT);
  DebugOverlay_BeginTiming(0xFFFFFFFF, "dropped");
  EXPECT_EQ(t.count, DEBUG_BAR_LIMIT);
  g_time = 20;
  DebugOverlay_EndTiming();
  g_time = 30;
  DebugOverlay_EndTiming();
  EXPECT_EQ(t.bars[DEBUG_BAR_LIMIT - 1].end, 30);
  g_time = 40;
  EXPECT_FLOAT_EQ(DebugOverlay_CloseTimings(), 25000.0f);
  EXPECT_EQ(std::string(t.bars[0].name), "Total");
  EXPECT_EQ(t.bars[0].end, 40);
  EXPECT_EQ(t.open_count, 0);
}

// At most 21 bars are open at once: the 22nd open records nothing and its
// close leaves the 21st open.
TEST_F(DebugOverlayTest, AtMost21BarsOpen) {
  const DebugOverlayTimings& t = g_DebugOverlayTimings;
  DebugOverlay_ResetTimings();
  for (int32_t i = 1; i < DEBUG_OPEN_BAR_LIMIT; ++i) DebugOverlay_BeginTiming(0xFF0000FF, "nested");
  ASSERT_EQ(t.open_count, DEBUG_OPEN_BAR_LIMIT);
  DebugOverlay_BeginTiming(0xFF0000FF, "too deep");
  EXPECT_EQ(t.open_count, DEBUG_OPEN_BAR_LIMIT);
  EXPECT_EQ(t.count, DEBUG_OPEN_BAR_LIMIT);
  g_time = 5;
  DebugOverlay_EndTiming();
  EXPECT_EQ(t.open_count, DEBUG_OPEN_BAR_LIMIT);
  g_time = 7;
  DebugOverlay_EndTiming();
  EXPECT_EQ(t.open_count, DEBUG_OPEN_BAR_LIMIT - 1);
  EXPECT_EQ(t.bars[DEBUG_OPEN_BAR_LIMIT - 1].end, 7);
}

// A bar before the frame's reset resets first: "Total" opens under it. A
// frame left with bars open still has its whole span.
TEST_F(DebugOverlayTest, FirstBarOfAFrameOpensTotal) {
  const DebugOverlayTimings& t = g_DebugOverlayTimings;
  g_time = 100;
  DebugOverlay_BeginTiming(DEBUG_BAR_UPDATE, "Update");
  ASSERT_EQ(t.count, 2);
  EXPECT_EQ(t.bars[0].colour, DEBUG_BAR_TOTAL);
  EXPECT_EQ(t.frame_start, 100);
  g_time = 600;
  EXPECT_FLOAT_EQ(DebugOverlay_CloseTimings(), 2000.0f);
  EXPECT_EQ(t.bars[1].end, 600);
}

TEST_F(DebugOverlayTest, TabMovesThePenToTheNextMultipleOf64) {
  EXPECT_EQ(DebugFont_TabStop(10), 64);
  EXPECT_EQ(DebugFont_TabStop(64), 64);
  EXPECT_EQ(DebugFont_TabStop(65), 128);
  const float a = float(g_DebugFontGlyphs['A' - kDebugFontFirstCode][2]);
  const int32_t width = DebugFont_DrawText(10.7f, 0, 1, 1, 0xFFFFFFFF, "A\tA", 16);
  ASSERT_EQ(g_VertexBatch.count, 12);  // the tab's six vertices given back
  const Vertex24* v = reinterpret_cast<const Vertex24*>(g_VertexBatch.vertices);
  EXPECT_EQ(v[0].x, 10);
  EXPECT_EQ(v[6].x, 64);
  EXPECT_EQ(width, int32_t(64 + a - 10));
  // The width of a text counts no tab stop.
  EXPECT_EQ(DebugFont_TextWidth("A\tA", 3), int32_t(2 * a));
}

class DebugMenuTest : public DebugOverlayTest {
 protected:
  static constexpr int32_t kWidth = 320;
  static constexpr int32_t kHeight = 200;
  void SetUp() override {
    DebugOverlayTest::SetUp();
    g_D3DDisplay.back_buffer_width = kWidth;
    g_D3DDisplay.back_buffer_height = kHeight;
  }
  // A tap in the middle of a grid cell.
  static void TapCell(int32_t x, int32_t y) {
    DebugOverlay_Tap((float(x) + 0.5f) * kWidth / 10, (float(y) + 0.5f) * kHeight / 10);
  }
};

constexpr uint32_t kShown = DEBUG_OVERLAY_MENU;
constexpr uint32_t kUnlocked = DEBUG_OVERLAY_MENU | DEBUG_OVERLAY_UNLOCKED;
constexpr uint32_t kBars = DEBUG_OVERLAY_SHOWN;
constexpr uint32_t kAudio = DEBUG_OVERLAY_AUDIO;

TEST_F(DebugMenuTest, TapsOnTheRows) {
  struct Row {
    const char* what;
    uint32_t flags;
    float x, y;
    uint32_t after;
  };
  const Row rows[] = {
      {"locked: the FPS box does nothing", kShown, 40, 18, kShown},
      {"locked: the AUDIO box does nothing", kShown | kBars, 40, 38, kShown | kBars},
      {"FPS on", kUnlocked, 40, 18, kUnlocked | kBars},
      {"FPS off", kUnlocked | kBars, 11, 25, kUnlocked},
      {"AUDIO on", kUnlocked, 73, 31, kUnlocked | kAudio},
      {"AUDIO off", kUnlocked | kAudio, 40, 45, kUnlocked},
      {"beside the FPS box", kUnlocked, 74, 18, kUnlocked},
      {"close hides and locks", kUnlocked | kBars, 280, 88, kBars},
      {"close while locked", kShown, 241, 82, 0},
      {"close box edges are outside", kUnlocked, 240, 88, kUnlocked},
      {"close box bottom edge", kUnlocked, 280, 95, kUnlocked},
      {"close box hidden", kBars, 280, 88, kBars},
  };
  for (const Row& row : rows) {
    DebugOverlayFlags = row.flags;
    DebugOverlay_Tap(row.x, row.y);
    EXPECT_EQ(DebugOverlayFlags, row.after) << row.what;
  }
}

// Seven taps open the menu; eight more unlock its items; a wrong tap
// starts a sequence over.
TEST_F(DebugMenuTest, SequencesOpenAndUnlock) {
  const int32_t opening[][2] = {{0, 0}, {9, 0}, {9, 9}, {0, 9}, {0, 0}, {5, 5}, {5, 5}};
  const int32_t unlocking[][2] = {{0, 9}, {9, 9}, {0, 9}, {9, 9}, {0, 0}, {9, 0}, {5, 5}, {5, 5}};
  for (int32_t i = 0; i < 6; ++i) TapCell(opening[i][0], opening[i][1]);
  TapCell(0, 0);  // not the centre: over
  TapCell(opening[6][0], opening[6][1]);
  EXPECT_EQ(DebugOverlayFlags, 0u);
  for (const auto& cell : opening) TapCell(cell[0], cell[1]);
  EXPECT_EQ(DebugOverlayFlags, kShown);
  // One cell off still matches.
  for (const auto& cell : unlocking) TapCell(cell[0] == 0 ? 1 : cell[0], cell[1]);
  EXPECT_EQ(DebugOverlayFlags, kUnlocked);
}

TEST(TapSequenceTest, ToleranceAndRestart) {
  const TapCell cells[] = {{2, 2, 0}, {7, 7, 2}};
  TapSequence s = {cells, 2, 0};
  EXPECT_FALSE(TapSequence_Match(&s, 2, 2));
  EXPECT_FALSE(TapSequence_Match(&s, 4, 4));  // three off: over
  EXPECT_EQ(s.matched, 0);
  EXPECT_FALSE(TapSequence_Match(&s, 2, 2));
  EXPECT_TRUE(TapSequence_Match(&s, 9, 5));
  EXPECT_EQ(s.matched, 0);
}

}  // namespace
