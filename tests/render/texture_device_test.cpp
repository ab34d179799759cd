// Textures on the device: unpacking with and without a mip chain, stages
// and render targets that refuse each other, images too large for any
// texture, flushing, the texture debug lines and rectangle uploads.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/render/texture_table.h"
#include "tests/render/render_test_support.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/runtime_test_support.h"

namespace {

using render_test::BackEndTest;
using render_test::CallLog;
using render_test::CallLogEntries;
using test_support::RecordingConsole;

// Wraps every device in a CallLog so tests count device calls by name. The wrapper is set before
// Start because the device is made during it; the inherited TearDown clears it.
class TextureDeviceTest : public BackEndTest {
 protected:
  void SetUp() override {
    render_test::Wrapper() = [this](IGpuDevice* inner) { return new CallLog(inner, log_); };
    Start(0);
  }

  // A blank texture, optionally a render target; the last two arguments stay false and 0.
  int32_t Blank(int32_t width, int32_t height, bool target = false) {
    return GR_Texture_CreateBlank(width, height, target, false, 0);
  }

  // Counts exact name matches logged since the last clear.
  int32_t Calls(const char* call) {
    int32_t count = 0;
    for (const std::string& name : log_->calls) count += name == call ? 1 : 0;
    return count;
  }

  std::shared_ptr<CallLogEntries> log_ = std::make_shared<CallLogEntries>();
};

TEST_F(TextureDeviceTest, MipChainsFollowTheMipMode) {
  // 256 x 64 with no requests: the longer side gives 9 levels, from 256 down to 1.
  D3DTexture* texture = GR_D3D_CreateTexture(256, 64, 0, 0, TEXTURE_FORMAT_RGBA8);
  GR_Texture_Register(texture, 256, 64);
  std::fill(texture->pixels, texture->pixels + 256 * 64, 0xFF102030u);
  log_->calls.clear();
  GR_D3D_EnsureTexture(texture, false, MIP_MODE_ON);
  ASSERT_NE(nullptr, texture->objects);
  EXPECT_EQ(9, texture->objects->desc.mipLevels);
  EXPECT_NE(0u, texture->objects->flags & TEXTURE_OBJECTS_MIP_CHAIN);
  // One upload per level.
  EXPECT_EQ(9, Calls("UpdateTexture"));
  const D3DTextureObjects* with_chain = texture->objects;
  GR_D3D_EnsureTexture(texture, false, MIP_MODE_ON);  // current: kept
  EXPECT_EQ(with_chain, texture->objects);
  // Changing the mode remakes the objects with a single level.
  GR_D3D_EnsureTexture(texture, false, MIP_MODE_OFF);
  EXPECT_EQ(1, texture->objects->desc.mipLevels);
  // Only marked textures get a chain under "mip_markedonly".
  GR_D3D_EnsureTexture(texture, false, MIP_MODE_MARKED_ONLY);
  EXPECT_EQ(1, texture->objects->desc.mipLevels);
  texture->flags |= TEXTURE_MIP_MARKED;
  GR_D3D_EnsureTexture(texture, false, MIP_MODE_MARKED_ONLY);
  EXPECT_EQ(9, texture->objects->desc.mipLevels);
  // The placeholder's cap of 1 allows two levels.
  GR_D3D_ReleaseTextureObjects(g_PlaceholderTexture);
  GR_D3D_EnsureTexture(g_PlaceholderTexture, false, MIP_MODE_ON);
  EXPECT_EQ(2, g_PlaceholderTexture->objects->desc.mipLevels);

  // 16-bit pixels never get a chain.
  const int32_t size = 16 + 4 * 4 * 2;
  uint8_t* block = static_cast<uint8_t*>(MM_Alloc(size));
  const int32_t header[4] = {0x20574152, 4, 4, 1};
  std::memcpy(block, header, 16);
  D3DTexture* wide = GR_Texture_GetD3DTexture(GR_Texture_CreateFromData(block, size, false));
  GR_D3D_EnsureTexture(wide, false, MIP_MODE_ON);
  ASSERT_NE(nullptr, wide->objects);
  EXPECT_EQ(1, wide->objects->desc.mipLevels);
  EXPECT_EQ(GPU_FORMAT_B5G6R5, wide->objects->desc.format);
}

TEST_F(TextureDeviceTest, TargetsAndStagesRefuseEachOther) {
  // Captures the debug lines written when a bind is refused.
  RecordingConsole debug(DebugOutputConsole);
  D3DTexture* surface = GR_Texture_GetD3DTexture(Blank(16, 16, true));
  D3DTexture* image = GR_Texture_GetD3DTexture(Blank(16, 16));
  GR_D3D_SetTextureStage(3, surface);
  EXPECT_EQ(surface, g_TextureStages[3]);
  // Becoming a target takes it off every stage.
  ASSERT_TRUE(GR_D3D_PushRenderTargets());
  GR_D3D_SetRenderTarget(1, surface);
  EXPECT_EQ(nullptr, g_TextureStages[3]);
  GR_D3D_SetTextureStage(0, image);
  // Binding a current target as a texture is refused, and stage 0 keeps image.
  GR_D3D_SetTextureStage(0, surface);
  EXPECT_EQ("Trying to set texture that is also bound as surface - bailing...\n", debug.text);
  EXPECT_EQ(image, g_TextureStages[0]);
  GR_D3D_SetRenderTarget(0, image);  // slot 0 is the depth entry too
  debug.text.clear();
  GR_D3D_SetTextureStage(5, image);
  EXPECT_EQ("Trying to set texture that is also bound as depth buffer - bailing...\n",
            debug.text);

  // A target cannot be freed until its level is popped.
  {
    // The refusal raises an error, which the scope holds so the test can see it pending.
    ErrorSuppressScope suppress;
    GR_D3D_FreeTexture(surface);
    EXPECT_TRUE(suppress.Pending());
  }
  EXPECT_NE(nullptr, surface->objects);
  // After the pop the surface is no longer a target, so stage binds of it succeed.
  GR_D3D_PopRenderTargets();
  GR_D3D_SetTextureStage(0, surface);  // at level 0 the bind is allowed
  EXPECT_EQ(surface, g_TextureStages[0]);
  // Freeing also clears any stage that held the texture.
  GR_Texture_Free(surface->texture_id);
  EXPECT_EQ(nullptr, g_TextureStages[0]);
}

// The frame's start unbinds every stage to the placeholder, which is made
// again first when its device objects were dropped.
TEST_F(TextureDeviceTest, ResettingTheStagesBindsThePlaceholderEverywhere) {
  D3DTexture* image = GR_Texture_GetD3DTexture(Blank(16, 16));
  GR_D3D_SetTextureStage(0, image);
  GR_D3D_SetTextureStage(TEXTURE_STAGE_COUNT - 1, image);
  GR_D3D_ReleaseTextureObjects(g_PlaceholderTexture);
  ASSERT_EQ(nullptr, g_PlaceholderTexture->objects);
  // Each stage's bind counts once, so the count grows by exactly TEXTURE_STAGE_COUNT.
  const int32_t binds = g_TextureBindCount;
  log_->calls.clear();
  GR_D3D_ResetTextureStages();
  ASSERT_NE(nullptr, g_PlaceholderTexture->objects);
  EXPECT_EQ(TEXTURE_STAGE_COUNT, Calls("SetShaderResource"));
  EXPECT_EQ(binds + TEXTURE_STAGE_COUNT, g_TextureBindCount);
  // A stage records null while the placeholder is bound.
  for (int32_t stage = 0; stage < TEXTURE_STAGE_COUNT; ++stage) {
    EXPECT_EQ(nullptr, g_TextureStages[stage]) << stage;
  }
}

// A texture that cannot be unpacked stays packed and is tried again at each
// use: its box shows once, later refusals go to the debug console.
TEST_F(TextureDeviceTest, RefusedTexturesShowTheirBoxOnce) {
  // Static so the captureless lambda can reach it and still convert to the message_box function.
  static std::vector<std::string>* shown = nullptr;
  std::vector<std::string> boxes;
  shown = &boxes;
  g_DisplayServices.message_box = [](const char* text) {
    shown->push_back(text);
    return 1;
  };
  // An image of the given width and height 1: a 16-byte header, then four bytes a pixel. 16385 is
  // one past the limit.
  auto raw = [](int32_t width) {
    const int32_t size = 16 + width * 4;
    uint8_t* block = static_cast<uint8_t*>(MM_Alloc(size));
    const int32_t header[4] = {0x20574152, width, 1, 0};
    std::memcpy(block, header, 16);
    return GR_Texture_CreateFromData(block, size, false);
  };
  auto broken_png = [] {
    test_support::PngImage layout = {8, 8, test_support::kPngRgba, 8, {}, {}, {}};
    layout.rows.assign(8 * 8 * 4, 0x55);
    test_support::Bytes png = test_support::MakePng(layout);
    const size_t keep = png.size() - 20;  // the image data cut short
    uint8_t* block = static_cast<uint8_t*>(MM_Alloc(keep));
    std::memcpy(block, png.data(), keep);
    return GR_Texture_CreateFromData(block, int32_t(keep), false);
  };
  // A header claiming a side beyond the limit is refused before decoding.
  auto huge_png = [] {
    test_support::PngImage layout = {8, 8, test_support::kPngRgba, 8, {}, {}, {}};
    layout.rows.assign(8 * 8 * 4, 0x55);
    const test_support::Bytes png =
        test_support::WithPngSize(test_support::MakePng(layout), 23000, 23000);
    uint8_t* block = static_cast<uint8_t*>(MM_Alloc(png.size()));
    std::memcpy(block, png.data(), png.size());
    return GR_Texture_CreateFromData(block, int32_t(png.size()), false);
  };
  struct Row {
    int32_t id;
    std::string box;
  };
  // Each row is a texture that cannot be unpacked, with the part of the box text it must show.
  const Row rows[] = {
      {raw(16385),
       "Attempting to create a texture of size 16385 x 1 in SetupD3DTexture, this is bigger "
       "than the maximum allowable dimension (16384)\n"},
      {broken_png(), "its image cannot be decoded\n"},
      {huge_png(),
       "Attempting to create a texture of size 23000 x 23000 in SetupD3DTexture, this is "
       "bigger than the maximum allowable dimension (16384)\n"},
      {GR_Texture_CreateBlank(8, 8, true, false, 1), "format 12 is not supported\n"},
      {GR_Texture_CreateBlank(0, 8, true, false, 0), "of size 0 x 0\n"},
  };
  for (const Row& row : rows) {
    boxes.clear();
    D3DTexture* texture = GR_Texture_GetD3DTexture(row.id);
    RecordingConsole debug(DebugOutputConsole);
    // Three uses: the first shows the box and the next two only log. The objects stay null and the
    // stage stays empty every time.
    for (int32_t use = 0; use < 3; ++use) {
      GR_D3D_SetTextureStage(0, texture);
      EXPECT_EQ(nullptr, texture->objects);
      EXPECT_EQ(nullptr, g_TextureStages[0]);  // the stage shows the placeholder
    }
    ASSERT_EQ(1u, boxes.size()) << row.box;
    EXPECT_NE(std::string::npos, boxes[0].find(row.box)) << boxes[0];
    size_t logged = 0;
    for (size_t at = debug.text.find(boxes[0]); at != std::string::npos;
         at = debug.text.find(boxes[0], at + 1)) {
      ++logged;
    }
    // The box text reaches the debug console twice, once per later refusal.
    EXPECT_EQ(2u, logged) << debug.text;
  }
}

TEST_F(TextureDeviceTest, FlushingDropsDeviceObjectsAndKeepsTheData) {
  D3DTexture* image = GR_Texture_GetD3DTexture(Blank(8, 8));
  GR_D3D_PrefetchTexture(image);
  ASSERT_NE(nullptr, image->objects);
  // A target made to be kept, as the screen target is.
  D3DTexture* kept = GR_D3D_CreateTexture(8, 8, 1, TEXTURE_REQUEST_EXACT | TEXTURE_REQUEST_KEEP,
                                          TEXTURE_FORMAT_RGBA8);
  SetupD3DTexture(kept, MIP_MODE_NONE);
  ASSERT_NE(nullptr, kept->objects);
  // With false, only textures not marked to be kept lose their objects; their pixels stay for
  // later uploads.
  GR_Texture_FlushAll(false);
  EXPECT_EQ(nullptr, image->objects);
  EXPECT_NE(nullptr, image->pixels);
  EXPECT_NE(nullptr, kept->objects);
  // With true, kept textures lose their objects too.
  GR_Texture_FlushAll(true);
  EXPECT_EQ(nullptr, kept->objects);
  // The retained pixels let the texture be made again.
  GR_D3D_PrefetchTexture(image);
  EXPECT_NE(nullptr, image->objects);
  GR_D3D_FreeTexture(kept);
}

TEST_F(TextureDeviceTest, DebugLinesOfUnpackingAndFlushing) {
  RecordingConsole output(OutputConsole);
  const int32_t plain = Blank(4, 4);
  // Static for the captureless group-name callback.
  static int32_t grouped;
  grouped = Blank(4, 4);
  g_TextureGroupName = [](int32_t id) -> const char* { return id == grouped ? "level" : nullptr; };
  // At level 1 only textures with a group are reported.
  g_TextureDebugMessages = 1;
  GR_D3D_PrefetchTexture(GR_Texture_GetD3DTexture(plain));  // no group: only above 1
  GR_D3D_PrefetchTexture(GR_Texture_GetD3DTexture(grouped));
  GR_D3D_FlushTexture(GR_Texture_GetD3DTexture(grouped));
  GR_D3D_FlushTexture(GR_Texture_GetD3DTexture(grouped));  // already flushed: nothing
  // Level 2 reports ungrouped textures too, as Group: None.
  g_TextureDebugMessages = 2;
  GR_D3D_FlushTexture(GR_Texture_GetD3DTexture(plain));
  const std::string id = std::to_string(grouped);
  EXPECT_EQ("Texture unpacked - Group: \"level\", Texture ID: " + id + ", Width: 4, Height 4\n" +
                "Texture flushed - Group: \"level\", Texture ID: " + id + ", Width: 4, Height 4\n" +
                "Texture flushed - Group: None, Texture ID: " + std::to_string(plain) +
                ", Width: 4, Height 4\n",
            output.text);
}

TEST_F(TextureDeviceTest, RectangleUploadsAreClippedToTheTexture) {
  D3DTexture* texture = GR_Texture_GetD3DTexture(Blank(8, 8));
  std::fill(texture->pixels, texture->pixels + 64, 0xFF000000u);
  GR_D3D_PrefetchTexture(texture);
  std::fill(texture->pixels, texture->pixels + 64, 0xFFFFFFFFu);
  // -5 to 4 in both axes is clipped to 0 to 4, so the white reaches (4, 4) but neither column nor
  // row 5.
  EXPECT_TRUE(GR_D3D_UpdateTextureRect(texture, -5, -5, 10, 10));
  EXPECT_TRUE(GR_D3D_UpdateTextureRect(texture, 9, 0, 4, 4));  // right of it: nothing
  std::vector<uint32_t> pixels(64);
  ASSERT_EQ(GPU_OK, g_D3DDisplay.device->ReadTexture(texture->objects->texture, {0, 0, 8, 8},
                                                     pixels.data()));
  EXPECT_EQ(0xFFFFFFFFu, pixels[4 * 8 + 4]);
  EXPECT_EQ(0xFF000000u, pixels[4 * 8 + 5]);
  EXPECT_EQ(0xFF000000u, pixels[5 * 8 + 4]);
}

}  // namespace
