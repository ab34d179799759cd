// Text through GR_Text_Draw on the headless OpenGL device: a text of 1,000
// characters in a DejaVu font at 12 points (FreeType, glyphs cached on the
// font's texture page), wrapped at 1,200 pixels into a 1280 x 720 frame,
// against 1,000 sprite quads of a glyph's size (10 x 14) at the same
// places. Items are glyphs (or quads): items per second is glyphs per
// second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "bench/support/bench_temp.h"
#include "runner/base/memory_manager.h"
#include "runner/graphics/drawing/draw_state.h"
#include "runner/graphics/sprites/draw_sprites.h"
#include "runner/graphics/sprites/font_table.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/graphics/sprites/text.h"
#include "runner/io/load_save.h"
#include "runner/io/save_area.h"
#include "runner/render/display.h"
#include "runner/render/frame.h"
#include "runner/render/texture_table.h"
#include "runner/render/view_projection.h"

namespace {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr int32_t kGlyphs = 1000;
constexpr int32_t kLineWidth = 1200;
constexpr char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

int32_t HeadlessDevice(const GpuBackend&, GpuDriverKind driver, IGpuDevice** device) {
  return Gpu_CreateDevice({GPU_BACKEND_GL_HEADLESS, nullptr}, driver, device);
}

// 1,000 characters of words and spaces.
std::string Text() {
  const std::string words = "The quick brown fox jumps over the lazy dog 0123456789 ";
  std::string text;
  while (text.size() < size_t(kGlyphs)) text += words;
  text.resize(size_t(kGlyphs));
  return text;
}

// The back end and the font, current; false without a device or font.
bool Start() {
  // The heap as the runner sets it at startup, so the driver's per-frame
  // blocks reuse pages rather than fault in fresh ones every frame.
  MemoryManager::EnablePools();
  GR_D3D_SetDeviceFactory(HeadlessDevice);
  GR_D3D_Init({GPU_BACKEND_GL_HEADLESS, nullptr}, kWidth, kHeight, DISPLAY_INTERPOLATE);
  if (g_D3DDisplay.device == nullptr) return false;
  GR_D3D_SetViewProjection(0, 0, float(kWidth), float(kHeight), 0);
  GR_D3D_InvalidateViewBounds();
  // The font file is read from the save area, as a game's would be.
  const std::filesystem::path folder = BenchTempPath("text_bench");
  std::filesystem::create_directories(folder);
  setenv("XDG_DATA_HOME", folder.c_str(), 1);
  SaveArea_SetProject("text_bench", false);
  SaveArea_SetGameFile((folder / "data.win").c_str());
  std::ifstream in(kDejaVu, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  if (!LoadSave_WriteSaveFile("face.ttf", bytes.data(), int32_t(bytes.size()))) return false;
  Font_Init();
  const int32_t font = Font_AddFromFile("face.ttf", 12, false, false, 32, 127);
  if (font < 0) return false;
  GR_Text_SetFont(font);
  Draw_SetColour(0xFFFFFF);
  return true;
}

void Stop() {
  Sprite_Free();
  GR_Text_Shutdown();
  Font_Free();
  GR_D3D_Release();
  GR_Texture_FreeAll();
  SaveArea_Reset();
  std::error_code error;
  std::filesystem::remove_all(BenchTempPath("text_bench"), error);
}

void BM_TextDraw(benchmark::State& state) {
  if (!Start()) {
    state.SkipWithError("no headless OpenGL device or font");
    Stop();
    return;
  }
  const std::string text = Text();
  uint32_t pixel = 0;
  for (auto _ : state) {
    GR_D3D_BeginFrame();
    GR_Text_Draw(20, 20, text.c_str(), -1, kLineWidth);
    GR_D3D_PresentFrame(true);
    g_D3DDisplay.device->ReadTexture(g_D3DDisplay.back_buffer, {0, 0, 1, 1}, &pixel);
  }
  benchmark::DoNotOptimize(pixel);
  state.SetItemsProcessed(state.iterations() * kGlyphs);
  Stop();
}
BENCHMARK(BM_TextDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

// The quads a text of that many glyphs needs: 10 x 14 sprites in lines as
// the text's (120 per 1,200-pixel line, 20 pixels apart).
void BM_GlyphSizedSprites(benchmark::State& state) {
  if (!Start()) {
    state.SkipWithError("no headless OpenGL device or font");
    Stop();
    return;
  }
  const int32_t sprite = Sprite_AddEmpty();
  const std::vector<uint32_t> pixels(10 * 14, 0xFFFFFFFF);
  Sprite_Get(sprite)->LoadFromImage(pixels.data(), 10, 14, SpriteLoadOptions{});
  uint32_t pixel = 0;
  for (auto _ : state) {
    GR_D3D_BeginFrame();
    for (int32_t i = 0; i < kGlyphs; ++i) {
      Draw_Sprite(nullptr, sprite, 0, 20.0f + float(i % 120) * 10.0f, 20.0f + float(i / 120) * 20.0f);
    }
    GR_D3D_PresentFrame(true);
    g_D3DDisplay.device->ReadTexture(g_D3DDisplay.back_buffer, {0, 0, 1, 1}, &pixel);
  }
  benchmark::DoNotOptimize(pixel);
  state.SetItemsProcessed(state.iterations() * kGlyphs);
  Stop();
}
BENCHMARK(BM_GlyphSizedSprites)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
