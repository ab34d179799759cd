// The fixture of the graphics layer's tests: the back end started on the
// headless device behind a recording device, the view covering the whole
// client area (the culling rectangle too), the circle tables made, and the
// loader's passes over writer-built images; helpers that read back what was
// drawn.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "platform/gpu/recording/gpu_recording_device.h"
#include "runner/base/memory_manager.h"
#include "runner/data/data_file.h"
#include "runner/graphics/drawing/draw_state.h"
#include "runner/graphics/sprites/background_table.h"
#include "runner/graphics/sprites/font_table.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/graphics/sprites/text.h"
#include "runner/render/vertex_batch.h"
#include "runner/render/view_projection.h"
#include "tests/data/data_test_support.h"
#include "tests/render/render_test_support.h"
#include "tools/datafile/sprite_chunk.h"
#include "tools/datafile/texture_packer.h"

namespace graphics_test {

// A w x h image, transparent but for the rectangle [left, right) x [top,
// bottom) in one colour (0xAABBGGRR).
inline datafile::PackerImage Image(int32_t w, int32_t h, uint32_t colour, int32_t left,
                                   int32_t top, int32_t right, int32_t bottom) {
  datafile::PackerImage image{w, h, std::vector<uint8_t>(size_t(w) * h * 4, 0)};
  for (int32_t y = top; y < bottom; ++y) {
    for (int32_t x = left; x < right; ++x) {
      std::memcpy(&image.rgba[(size_t(y) * w + x) * 4], &colour, 4);
    }
  }
  return image;
}
inline datafile::PackerImage Solid(int32_t w, int32_t h, uint32_t colour) {
  return Image(w, h, colour, 0, 0, w, h);
}

// A sprite record with the images (by index into the page) of its frames.
struct SpriteEntry {
  datafile::SpriteRecord record;
  std::vector<int32_t> frames;
};

class GraphicsTest : public data_test::LoaderTest {
 protected:
  static constexpr int32_t kWidth = 64;
  static constexpr int32_t kHeight = 48;

  void SetUp() override {
    LoaderTest::SetUp();
    render_test::Wrapper() = [this](IGpuDevice* inner) {
      recording_ = new GpuRecordingDevice(inner);
      return recording_;
    };
    GR_D3D_SetDeviceFactory(render_test::HeadlessFactory);
    ASSERT_TRUE(GR_D3D_Init({GPU_BACKEND_GL_HEADLESS, nullptr}, kWidth, kHeight, 0));
    ASSERT_NE(nullptr, g_D3DDisplay.device) << "no OpenGL 3.3 device through EGL";
    Draw_InitCirclePrecision();
    GR_D3D_SetViewProjection(0, 0, float(kWidth), float(kHeight), 0);
    GR_D3D_InvalidateViewBounds();
    GR_D3D_FlushVerts();
    recording_->ClearDraws();
  }

  // Textures over the game data's blocks go before the data does.
  void TearDown() override {
    FreeGame();
    render_test::ResetBackEnd();
    LoaderTest::TearDown();
  }

  // Flushes the batch; the draws since the last call.
  std::vector<GpuDrawRecord> Draws() {
    GR_D3D_FlushVerts();
    std::vector<GpuDrawRecord> draws = recording_->Draws();
    recording_->ClearDraws();
    return draws;
  }

  // Every vertex of the draws since the last call, in one list.
  template <typename Vertex>
  std::vector<Vertex> Vertices() {
    std::vector<Vertex> out;
    for (const GpuDrawRecord& draw : Draws()) {
      EXPECT_EQ(int32_t(sizeof(Vertex)), draw.stride);
      const size_t n = draw.vertices.size() / sizeof(Vertex);
      const size_t at = out.size();
      out.resize(at + n);
      std::memcpy(out.data() + at, draw.vertices.data(), n * sizeof(Vertex));
    }
    return out;
  }

  // Loads a writer-built image through both passes.
  bool Load(datafile::DataFileWriter& writer) {
    image = writer.Finish();
    return LoadImage();
  }

  // Both passes over a copy of the image in the loader's own block, which
  // the game data then owns: textures over its blocks know them as the
  // game's and leave them alone when freed.
  bool LoadImage() {
    const auto size = int32_t(image.size());
    auto* block = static_cast<uint8_t*>(MM_Alloc(uint64_t(size) + 1));
    std::memcpy(block, image.data(), size_t(size));
    g_LoadedGameData.image = block;
    g_LoadedGameData.size = size;
    return ReadGameHeader(block, size) && ProcessGameChunks(block, size);
  }

  // The textures over the game data, then the data.
  void FreeGame() {
    Sprite_Free();
    GR_Text_Shutdown();
    Font_Free();
    Background_Free();
    GR_Texture_FreeAll();
    FreeGameData();
  }

  // The vertices in the CPU batch now (one merged request), which are then
  // dropped; the batch's primitive kind goes to *kind.
  template <typename Vertex>
  std::vector<Vertex> Batched(int32_t* kind = nullptr) {
    const VertexBatch& batch = g_VertexBatch;
    std::vector<Vertex> out;
    if (batch.type >= 0) {
      EXPECT_EQ(int32_t(sizeof(Vertex)), batch.stride);
      out.resize(size_t(batch.count));
      std::memcpy(out.data(), batch.vertices, out.size() * sizeof(Vertex));
    }
    if (kind != nullptr) *kind = batch.type;
    Draws();
    return out;
  }

  // A game of one texture page packed from the images and the sprites over
  // it, loaded through both passes with the sprites' textures made.
  bool LoadSprites(const std::vector<datafile::PackerImage>& images,
                   const std::vector<std::optional<SpriteEntry>>& sprites) {
    page = datafile::PackTexturePage(images, 0);
    datafile::DataFileWriter writer;
    writer.Gen8(datafile::Header{});
    const std::vector<datafile::Label> entries = writer.Tpag(page.entries);
    writer.Txtr({{0, 0, page.png}});
    std::vector<std::optional<datafile::SpriteRecord>> records;
    for (const auto& entry : sprites) {
      if (!entry.has_value()) {
        records.emplace_back();
        continue;
      }
      datafile::SpriteRecord record = entry->record;
      for (int32_t frame : entry->frames) record.frames.push_back(entries[size_t(frame)]);
      records.push_back(record);
    }
    datafile::WriteSprt(writer, records);
    if (!Load(writer)) return false;
    Sprite_InitTextures();
    return true;
  }

  GpuRecordingDevice* recording_ = nullptr;
  datafile::PackedPage page;
};

}  // namespace graphics_test
