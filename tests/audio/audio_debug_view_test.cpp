// The audio's debug views drawn onto a canvas that records the calls: the
// source table's titles, lines and queue strips, and the sync-group view.
#include "runner/audio/audio_debug_view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runner/audio/audio_buffer_sounds.h"
#include "runner/audio/audio_playback.h"
#include "runner/audio/audio_streams.h"
#include "runner/audio/ogg_audio.h"
#include "runner/core/script/debugger_state.h"
#include "runner/io/buffer.h"
#include "tests/audio/audio_front_support.h"

namespace {

using audio_test::FrontEndTest;

struct Drawn {
  bool text;
  float x, y, width;
  uint32_t colour;
  std::string what;
};
std::vector<Drawn> g_Drawn;

constexpr AudioOverlayCanvas kRecorder = {
    .print = [](float x, float y, uint32_t, uint32_t colour, const char* text) {
      g_Drawn.push_back({true, x, y, 0, colour, text});
      return 0;
    },
    .fill = [](float x, float y, float width, float, uint32_t colour) {
      g_Drawn.push_back({false, x, y, width, colour, ""});
    },
    .text_width = [](const char* text) { return int32_t(std::strlen(text)) * 10; },
    .line_height = 12.0f,
};

class DebugViewTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    g_Drawn.clear();
    g_OggAudio.run_threads = false;
    DebugOverlayFlags = 0;
  }
  void TearDown() override {
    DebugOverlayFlags = 0;
    FrontEndTest::TearDown();
  }
  static std::vector<Drawn> Boxes() {
    std::vector<Drawn> boxes;
    for (const Drawn& d : g_Drawn) {
      if (!d.text) boxes.push_back(d);
    }
    return boxes;
  }
};

TEST_F(DebugViewTest, WithoutASourceInUseOnlyTheTitlesShow) {
  Audio_SetDebug(true);
  ASSERT_TRUE(Audio_DebugViewsShown());
  Audio_DrawDebugViews(kRecorder);
  ASSERT_EQ(g_Drawn.size(), 2u);
  EXPECT_EQ(g_Drawn[0].what, "Audio Debug!");
  EXPECT_EQ(g_Drawn[1].what, "Active Sources");
  EXPECT_EQ(g_Drawn[1].y, 112.0f);
}

TEST_F(DebugViewTest, AQueueOfTwoBuffersShowsTwoBoxesAndAMarkerInThePlayingOne) {
  const int32_t queue = Audio_CreatePlayQueue(4, 48000, 0);
  for (int32_t i = 0; i < 2; ++i) {
    const int32_t b = Buffer_Create(960, 0, 1);
    Buffer_Get(b)->used_size = 960;
    Audio_QueueSound(queue, b, 0, 0);
  }
  Audio_PlaySimpleSound(queue, 1.0, 0);
  MixS16(120);
  Audio_SetDebug(true);
  Audio_DrawDebugViews(kRecorder);
  const std::vector<Drawn> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 3u);
  // Columns of widths 30, 50 and 80: the strip starts at 10 + 120 + 50 + 240.
  EXPECT_EQ(boxes[0].x, 420.0f);
  EXPECT_EQ(boxes[0].width, 100.0f);
  EXPECT_EQ(boxes[0].y, 124.0f);
  // A quarter of the first buffer played.
  EXPECT_EQ(boxes[1].x, 445.0f);
  EXPECT_EQ(boxes[1].width, 1.0f);
  EXPECT_EQ(boxes[1].colour, 0xFFFF0000u);
  EXPECT_EQ(boxes[2].x, 525.0f);
  EXPECT_EQ(boxes[2].width, 100.0f);
}

// The views are bits of the overlay's flag word: its audio bit (the menu's
// item, "-audiodebug") shows the sources, and audio_debug writes the whole
// word, so the frame-rate bars go off with it.
TEST_F(DebugViewTest, TheOverlaysAudioBitShowsTheSourcesAndAudioDebugWritesTheWholeWord) {
  DebugOverlayFlags = DEBUG_OVERLAY_SHOWN | DEBUG_OVERLAY_AUDIO;
  ASSERT_TRUE(Audio_DebugViewsShown());
  Audio_DrawDebugViews(kRecorder);
  ASSERT_EQ(g_Drawn.size(), 2u);
  EXPECT_EQ(g_Drawn[0].what, "Audio Debug!");
  Audio_SetDebug(false);
  EXPECT_EQ(DebugOverlayFlags, 0u);
  DebugOverlayFlags = DEBUG_OVERLAY_SHOWN;
  Audio_SetDebug(true);
  EXPECT_EQ(DebugOverlayFlags, DEBUG_OVERLAY_AUDIO);
  Audio_SyncGroupDebug(-1);
  EXPECT_EQ(DebugOverlayFlags, 0u);
}

TEST_F(DebugViewTest, SyncGroupViewAndTheSwitchesBetweenViews) {
  Audio_SyncGroupDebug(3);
  Audio_DrawDebugViews(kRecorder);
  ASSERT_EQ(g_Drawn.size(), 1u);
  EXPECT_EQ(g_Drawn[0].what, "Audio Sync Count 0");
  g_Drawn.clear();
  const int32_t group = Audio_CreateSyncGroup(true);
  Audio_SyncGroupDebug(group);
  Audio_DrawDebugViews(kRecorder);
  ASSERT_FALSE(g_Drawn.empty());
  EXPECT_EQ(g_Drawn[0].what, "Audio Sync Count 1 Debug 0, 0 channels, 0 fails");
  EXPECT_EQ(g_Drawn.back().what, "0 buffers queued");
  // audio_debug shows the sources instead.
  Audio_SetDebug(true);
  g_Drawn.clear();
  Audio_DrawDebugViews(kRecorder);
  EXPECT_EQ(g_Drawn.size(), 2u);
  Audio_SyncGroupDebug(-1);
  EXPECT_FALSE(Audio_DebugViewsShown());
}

}  // namespace
