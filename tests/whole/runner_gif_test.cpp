// GIF recording through the running runner: the first room's logger draws
// a white surface, records it into GIF images through the builtin rows
// (fixed palette and quantised, offsets partly outside the screen), and
// the images come back through giflib's own decoder.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runner/core/foundation/ibuffer.h"
#include "runner/io/buffer.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/scoped_env.h"
#include "tests/support/whole_runner_test.h"
#include "tests/world/rooms/room_game_fixture.h"

namespace {

using namespace room_game;
using test_support::CallReal;
using test_support::Real;

// OnBeginStep of the first logger does all the work in frame 2. It opens several GIFs and adds one
// 32 x 32 white surface to each with different delays and offsets. It then saves them to buffers
// or a file and hands the bytes to Decode. Decode reads them back with giflib from memory into a
// Decoded. g_seen keeps each result and error message so the test can check them after Run
// returns.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0x0000FF;  // red in the low byte

// Filled from the first image only; ok stays false unless giflib opened and slurped the data and
// found an image, and the other fields mean something only when ok is set.
struct Decoded {
  bool ok = false;
  // The raw bytes, kept for IsGif89's header and trailer checks.
  std::vector<uint8_t> bytes;
  int width = 0, height = 0, background = -1, frames = 0, delay = -1;
  bool loops = false;
  std::vector<uint8_t> raster;
  std::vector<uint8_t> palette;  // the first frame's map, r g b triples
};

struct Seen {
  int32_t frames = 0;
  std::string open_error;
  // The -2 defaults differ from the 0, 1 and -1 the rows are expected to return.
  double first = -2, second = -2, reopened = -2, added_after_save = -2;
  double added_fixed = -2, added_quantised = -2, added_2999 = -2;
  std::string small_error;
  double saved = -2;
  std::vector<int32_t> rows;  // debug_get_callstack, the gif rows, alarm_set
  Decoded fixed, quantised, tiny, file;
} g_seen;

struct MemorySource {
  const uint8_t* at;
  size_t left;
};

// giflib's input callback: copies at most count bytes from the cursor in UserData and advances it,
// returning fewer once the data runs out.
int ReadMemory(GifFileType* gif, GifByteType* out, int count) {
  auto* source = static_cast<MemorySource*>(gif->UserData);
  const size_t n = std::min(size_t(count), source->left);
  std::memcpy(out, source->at, n);
  source->at += n;
  source->left -= n;
  return int(n);
}

Decoded Decode(const uint8_t* data, size_t size) {
  Decoded d;
  d.bytes.assign(data, data + size);
  MemorySource source{data, size};
  int error = 0;
  GifFileType* gif = DGifOpen(&source, ReadMemory, &error);
  if (gif == nullptr) return d;
  // DGifSlurp reads every image and its extensions into SavedImages; data with no image counts as
  // a failure here.
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
    d.ok = true;
    d.width = gif->SWidth;
    d.height = gif->SHeight;
    d.background = gif->SBackGroundColor;
    d.frames = gif->ImageCount;
    const SavedImage& frame = gif->SavedImages[0];
    d.raster.assign(frame.RasterBits,
                    frame.RasterBits + size_t(frame.ImageDesc.Width) * frame.ImageDesc.Height);
    // Only the frame's local colour map is read, so a GIF with just a global map leaves palette
    // empty, which the test's size checks reject.
    if (const ColorMapObject* map = frame.ImageDesc.ColorMap) {
      for (int i = 0; i < map->ColorCount; ++i) {
        d.palette.insert(d.palette.end(),
                         {map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
      }
    }
    GraphicsControlBlock control{};
    // The delay is in hundredths of a second, the value given to gif_add_surface.
    if (DGifSavedExtensionToGCB(gif, 0, &control) == GIF_OK) d.delay = control.DelayTime;
    // Looks for the NETSCAPE2.0 application block followed by the three-byte sub-block 1, 0, 0:
    // the loop extension with a count of 0, repeating forever.
    for (int k = 0; k + 1 < frame.ExtensionBlockCount; ++k) {
      const ExtensionBlock& e = frame.ExtensionBlocks[k];
      const ExtensionBlock& next = frame.ExtensionBlocks[k + 1];
      d.loops = d.loops || (e.Function == APPLICATION_EXT_FUNC_CODE && e.ByteCount == 11 &&
                            std::memcmp(e.Bytes, "NETSCAPE2.0", 11) == 0 &&
                            next.Function == CONTINUE_EXT_FUNC_CODE && next.ByteCount == 3 &&
                            next.Bytes[0] == 1 && next.Bytes[1] == 0 && next.Bytes[2] == 0);
    }
  }
  // Reached on every path after a successful open, including a failed slurp, so the handle is
  // always closed.
  DGifCloseFile(gif, &error);
  return d;
}

Decoded DecodeBuffer(int32_t buffer) {
  const IBuffer* b = Buffer_Get(buffer);
  if (b == nullptr) return {};
  // Measured by position, the bytes gif_save_buffer wrote; a missing buffer gives a Decoded with
  // ok false.
  return Decode(b->data, size_t(b->position));
}

// The runtime error's message a row raises, or "" when it raises none.
std::string ErrorOf(const char* name, std::initializer_list<RValue> args) {
  return test_support::RaisedMessage([&] {
    RValue result = test_support::CallRow(name, args);
    RValue_Free(&result);
  });
}

// A row whose result is not a number.
void Call(const char* name, std::initializer_list<RValue> args) {
  RValue result = test_support::CallRow(name, args);
  RValue_Free(&result);
}

// The target is reset before returning so that later drawing goes to the screen again.
int32_t WhiteSurface(int32_t width, int32_t height) {
  const int32_t surface = int32_t(CallReal("surface_create", {Real(width), Real(height)}));
  Call("surface_set_target", {Real(surface)});
  Call("draw_clear", {Real(kWhite)});
  Call("surface_reset_target", {});
  return surface;
}

void OnBeginStep(CInstance* self) {
  if (self->id != kFirstLogger) return;
  Seen& s = g_seen;
  // Everything runs once, in the second Begin Step of the first logger.
  if (++s.frames != 2) return;
  // The test expects these rows to be consecutive, in this order.
  for (const char* name : {"debug_get_callstack", "gif_add_surface", "gif_save", "gif_save_buffer",
                           "gif_open", "alarm_set"}) {
    s.rows.push_back(test_support::RowOf(name));
  }
  // A width with no height raises the error and opens nothing, so the next open still gets index
  // 0.
  s.open_error = ErrorOf("gif_open", {Real(10)});
  s.first = CallReal("gif_open", {Real(320), Real(240)});
  // The third argument is a colour; the decoded background entry 224 shows it on the fixed
  // palette.
  s.second = CallReal("gif_open", {Real(64), Real(64), Real(kRed)});
  const int32_t surface = WhiteSurface(32, 32);

  // Fixed palette, the surface 16 pixels left of the screen's edge.
  s.added_fixed = CallReal("gif_add_surface",
                           {Real(s.second), Real(surface), Real(5), Real(-16), Real(0), Real(0)});
  // The x of -16 above puts the 32-pixel surface on columns 16 to 47 of the 64-wide image, as the
  // test's raster check shows.
  const int32_t fixed = int32_t(CallReal("gif_save_buffer", {Real(s.second)}));
  s.fixed = DecodeBuffer(fixed);
  Call("buffer_delete", {Real(fixed)});
  // After gif_save_buffer the handle is gone: adding to it gives -1, and the next gif_open reuses
  // its slot 1.
  s.added_after_save = CallReal("gif_add_surface", {Real(s.second), Real(surface), Real(5)});
  s.reopened = CallReal("gif_open", {Real(64), Real(64)});

  // Quantised: the uncovered part is black.
  s.added_quantised =
      CallReal("gif_add_surface", {Real(s.first), Real(surface), Real(2), Real(0), Real(-8)});
  // The y of -8 above puts the surface on rows 8 to 39 of the 320 x 240 image.
  const int32_t quantised = int32_t(CallReal("gif_save_buffer", {Real(s.first)}));
  s.quantised = DecodeBuffer(quantised);
  Call("buffer_delete", {Real(quantised)});

  // 502 pixels are too few to learn from; 2999 give less than one sample
  // per learning cycle.
  const double small = CallReal("gif_open", {Real(2), Real(251)});
  // small is never saved, since its only add raised the error.
  s.small_error = ErrorOf("gif_add_surface", {Real(small), Real(surface), Real(1)});
  const double tiny = CallReal("gif_open", {Real(2999), Real(1)});
  s.added_2999 = CallReal("gif_add_surface", {Real(tiny), Real(surface), Real(1)});
  const int32_t tiny_buffer = int32_t(CallReal("gif_save_buffer", {Real(tiny)}));
  s.tiny = DecodeBuffer(tiny_buffer);
  Call("buffer_delete", {Real(tiny_buffer)});

  // Into a file of the save area, read back as a buffer.
  CallReal("gif_add_surface", {Real(s.reopened), Real(surface), Real(3), Real(0), Real(0), Real(0)});
  // gif_save writes rec.gif and is expected to return 0; buffer_load reads it back by the same
  // name.
  s.saved = CallReal("gif_save", {Real(s.reopened), test_support::String("rec.gif")});
  const int32_t file = int32_t(CallReal("buffer_load", {test_support::String("rec.gif")}));
  // A loaded buffer is measured by size, not position.
  if (const IBuffer* b = Buffer_Get(file)) s.file = Decode(b->data, size_t(b->size));
  Call("buffer_delete", {Real(file)});

  Call("surface_free", {Real(surface)});
  // The one left open goes with the game.
  Command_GameEnd();
}

class RunnerGifTest : public test_support::WholeRunnerTest {
 protected:
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_seen = Seen{};
    g_calls.clear();
    for (auto& hook : g_hooks) hook = nullptr;
    g_hooks[kBeginStep] = OnBeginStep;
    static constexpr FrameStageRow kSteps[] = {
        {FRAME_STAGE_BEGIN_STEP, [] { Event_PerformAll(EVENT_STEP, 1); }}};
    FrameStages_Register(kSteps);
    LinkRecord_SetLinkFunction(Link);
  }

  // Points the XDG data home into the test's folder, so the files the run saves stay there.
  test_support::ScopedEnv data_home{"XDG_DATA_HOME", (folder.path() / "xdg").c_str()};
};

// Needs the GIF89a header and the 0x3B trailer byte, with more than the header's bytes in all.
bool IsGif89(const Decoded& d) {
  return d.bytes.size() > 7 && std::memcmp(d.bytes.data(), "GIF89a", 6) == 0 &&
         d.bytes.back() == 0x3B;
}

}  // namespace

TEST_F(RunnerGifTest, SurfacesRecordIntoGifsThatDecodeBack) {
  ASSERT_EQ(Run(WriteGameFile("rooms.win", Image(Rooms()))), 0);
  const Seen& s = g_seen;
  // The rows stand together between the debug rows and the alarms.
  ASSERT_EQ(s.rows.size(), 6u);
  // Each row must be the first one's number plus its position.
  for (size_t k = 1; k < s.rows.size(); ++k) EXPECT_EQ(s.rows[k], s.rows[0] + int32_t(k)) << k;
  EXPECT_EQ(s.open_error, "gif_open: must specify dimensions for gif");
  EXPECT_EQ(s.first, 0);
  EXPECT_EQ(s.second, 1);
  EXPECT_EQ(s.added_after_save, -1);
  EXPECT_EQ(s.reopened, 1);  // the saved one's slot

  // Fixed palette: white is entry 255, the red background 7 x 32.
  EXPECT_EQ(s.added_fixed, 0);
  ASSERT_TRUE(s.fixed.ok);
  EXPECT_TRUE(IsGif89(s.fixed));
  EXPECT_EQ(s.fixed.width, 64);
  EXPECT_EQ(s.fixed.background, 224);
  EXPECT_EQ(s.fixed.frames, 1);
  EXPECT_EQ(s.fixed.delay, 5);
  EXPECT_TRUE(s.fixed.loops);
  ASSERT_EQ(s.fixed.raster.size(), 64u * 64u);
  // Rows 0 to 31 and columns 16 to 47 must hold white entry 255; every other pixel holds the red
  // background entry.
  for (int r = 0; r < 64; ++r) {
    for (int c = 0; c < 64; ++c) {
      const bool covered = r < 32 && c >= 16 && c < 48;
      ASSERT_EQ(s.fixed.raster[size_t(r * 64 + c)], covered ? 255 : 224) << r << "," << c;
    }
  }
  ASSERT_EQ(s.fixed.palette.size(), 256u * 3u);
  const uint8_t white_entry[3] = {239, 239, 223};  // floor((7.5) 255 / 8), floor(3.5 × 255 / 4)
  EXPECT_EQ(std::memcmp(&s.fixed.palette[255 * 3], white_entry, 3), 0);

  // Quantised: what the surface covers is white, the rest black.
  EXPECT_EQ(s.added_quantised, 0);
  ASSERT_TRUE(s.quantised.ok);
  EXPECT_TRUE(IsGif89(s.quantised));
  EXPECT_EQ(s.quantised.delay, 2);
  ASSERT_EQ(s.quantised.raster.size(), 320u * 240u);
  ASSERT_EQ(s.quantised.palette.size(), 256u * 3u);
  // Samples every third pixel both ways and looks each index up in the palette, so the check holds
  // whatever entries the quantiser chose.
  for (int r = 0; r < 240; r += 3) {
    for (int c = 0; c < 320; c += 3) {
      const uint8_t* p = &s.quantised.palette[size_t(s.quantised.raster[size_t(r * 320 + c)]) * 3];
      const int want = r >= 8 && r < 40 && c < 32 ? 255 : 0;
      ASSERT_TRUE(p[0] == want && p[1] == want && p[2] == want) << r << "," << c;
    }
  }

  EXPECT_EQ(s.small_error, "Gif too small");
  EXPECT_EQ(s.added_2999, 0);
  // The 2999 x 1 image still encodes and decodes despite too few samples per learning cycle.
  EXPECT_TRUE(s.tiny.ok);

  EXPECT_EQ(s.saved, 0);
  ASSERT_TRUE(s.file.ok);
  EXPECT_TRUE(IsGif89(s.file));
  EXPECT_EQ(s.file.delay, 3);
}
