// PNG specifics: halving by the global texture scale, the header-only size,
// each decode owning its pixels, and writing files that read back the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/io/load_save.h"
#include "runner/io/save_area.h"
#include "runner/render/image_codec.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch_folder.h"

namespace {

using test_support::Bytes;

Bytes RgbaPng(int width, int height, const Bytes& rgba) {
  return test_support::MakePng({width, height, test_support::kPngRgba, 8, rgba, {}, {}});
}

Bytes Pattern(int width, int height) {
  Bytes rgba;
  for (int i = 0; i < width * height; ++i) {
    rgba.insert(rgba.end(), {uint8_t(i), uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 3)});
  }
  return rgba;
}

class ScaleTest : public ::testing::Test {
 protected:
  ~ScaleTest() override { g_TextureGlobalScale = 1; }
};

TEST_F(ScaleTest, HalvesWhileTheScaleAllowsAndBothSidesReachTwo) {
  struct Row {
    int scale;
    bool scaled;
    int width, height;
    int want_width, want_height;
  };
  const Row rows[] = {
      {4, true, 100, 60, 25, 15}, {4, true, 3, 1, 3, 1},     {4, false, 100, 60, 100, 60},
      {2, true, 5, 3, 2, 1},      {8, true, 5, 3, 2, 1},     {1, true, 100, 60, 100, 60},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.scale << " " << r.width << "x" << r.height);
    g_TextureGlobalScale = r.scale;
    const Bytes png = RgbaPng(r.width, r.height, Pattern(r.width, r.height));
    int32_t w = 0, h = 0;
    uint8_t* pixels = PNG_DecodeToBuffer(png.data(), int32_t(png.size()), &w, &h, r.scaled);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, r.want_width);
    EXPECT_EQ(h, r.want_height);
    PNG_FreeReader(pixels);
  }
}

// Each output byte is the floor of the mean of its 2 x 2 source square;
// with an odd width the fixed-point step skips a column now and then.
TEST(PngHalveTest, AveragesTwoByTwoSquaresAtFixedPointSteps) {
  Bytes image = {
      1, 2, 3, 4,   1, 2, 3, 4,   9, 9, 9, 9,   100, 0, 0, 0,   200, 0, 0, 0,
      1, 2, 3, 4,   2, 2, 3, 4,   9, 9, 9, 9,   101, 0, 0, 0,   200, 0, 0, 255,
  };
  PNG_HalveImage(image.data(), 5, 2);
  // Width 5 to 2: step 2.5, so output x 1 reads source columns 2 and 3.
  const Bytes want = {1, 2, 3, 4, 54, 4, 4, 4};
  EXPECT_EQ(Bytes(image.begin(), image.begin() + 8), want);
}

TEST(PngCodecTest, ReadSizeTakesTheHeaderOnly) {
  Bytes png = RgbaPng(7, 5, Pattern(7, 5));
  // Up to the pixel data's chunk header, and nothing of the pixels.
  const std::string text(png.begin(), png.end());
  png.resize(text.find("IDAT") + 4);
  int32_t w = 0, h = 0;
  EXPECT_TRUE(PNG_ReadSize(png.data(), int32_t(png.size()), &w, &h));
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 5);
}

// Every decode hands out a block of its own: a second decode neither
// returns the first image nor frees it.
TEST(PngCodecTest, EachDecodeOwnsItsPixels) {
  const Bytes a = RgbaPng(1, 1, {1, 2, 3, 4});
  const Bytes b = RgbaPng(2, 1, {5, 6, 7, 8, 9, 10, 11, 12});
  int32_t w = 0, h = 0;
  uint8_t* first = PNG_DecodeToBuffer(a.data(), int32_t(a.size()), &w, &h, false);
  int32_t size_w = 0, size_h = 0;
  EXPECT_TRUE(PNG_ReadSize(b.data(), int32_t(b.size()), &size_w, &size_h));
  uint8_t* second = PNG_DecodeToBuffer(b.data(), int32_t(b.size()), &w, &h, false);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Bytes(first, first + 4), Bytes({1, 2, 3, 4}));
  EXPECT_EQ(w, 2);
  EXPECT_EQ(size_w, 2);
  EXPECT_EQ(Bytes(second, second + 8), Bytes({5, 6, 7, 8, 9, 10, 11, 12}));
  PNG_FreeReader(first);
  PNG_FreeReader(second);
}

class PngWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SaveArea_SetProject("hexbees", false);
    SaveArea_SetGameFile((root_ / "game" / "data.win").c_str());
  }
  void TearDown() override { SaveArea_Reset(); }

  test_support::ScratchFolder scratch_;
  const std::filesystem::path root_ = scratch_.path();
  test_support::ScopedEnv data_home_{"XDG_DATA_HOME", (root_ / "data").c_str()};
};

TEST_F(PngWriteTest, WrittenPixelsReadBackTheSame) {
  const Bytes pixels = Pattern(5, 3);
  ASSERT_EQ(write_png_file("shots/one.png", pixels.data(), 5, 3), 1);
  int32_t size = 0;
  uint8_t* file = LoadSave_ReadSaveFile("shots/one.png", &size);
  ASSERT_NE(file, nullptr);
  int32_t w = 0, h = 0;
  uint8_t* decoded = PNG_DecodeToBuffer(file, size, &w, &h, false);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(Bytes(decoded, decoded + pixels.size()), pixels);
  PNG_FreeReader(decoded);
  MM_Free(file);
}

TEST_F(PngWriteTest, UnopenablePathGivesZeroAndLogsNothing) {
  test_support::RecordingConsole debug(DebugOutputConsole);
  const Bytes pixels = Pattern(1, 1);
  char folder[2048];
  LoadSave_MapToSavePath(folder, sizeof folder, "taken");
  std::filesystem::create_directories(folder);  // a folder where the file would go
  EXPECT_EQ(write_png_file("taken", pixels.data(), 1, 1), 0);
  EXPECT_EQ(debug.text, "");
  // A name outside the save area is refused by the file layer, which says so.
  EXPECT_EQ(write_png_file("/outside/the/save/area.png", pixels.data(), 1, 1), 0);
}

TEST_F(PngWriteTest, LibraryRefusalLogsTheStep) {
  test_support::RecordingConsole debug(DebugOutputConsole);
  const Bytes pixels = Pattern(1, 1);
  EXPECT_EQ(write_png_file("empty.png", pixels.data(), 0, 1), 0);
  EXPECT_EQ(debug.text, "[write_png_file] Error during writing header\n");
  EXPECT_FALSE(LoadSave_SaveFileExists("empty.png"));
}

}  // namespace
