/*
 * Shows the bundle's splash.png as one textured quad fitted inside the window with its aspect
 * kept. Splash_Draw reads the file and makes its texture once, keeping both in the file-scope
 * globals across calls. It asks Splash_Span for the covered fractions, sets a centred orthographic
 * projection and writes a four-vertex strip. A negative frame number calls Release, which clears
 * every global so a later call starts over.
 */
#include "runner/app/splash.h"

#include "runner/app/main_loop.h"
#include "runner/base/memory_manager.h"
#include "runner/input/window/window_control.h"
#include "runner/io/load_save.h"
#include "runner/render/matrix.h"
#include "runner/render/texture_table.h"
#include "runner/render/transforms.h"
#include "runner/render/vertex_batch.h"

namespace {

constexpr int64_t kWaitMicros = 500000;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

uint8_t* g_file = nullptr;
int32_t g_file_size = 0;
int32_t g_texture = -1;
bool g_drawn_once = false;

// A texture made from the file's bytes keeps them as its source and frees
// them with itself.
void Release() {
  if (g_texture >= 0 && GR_Texture_GetD3DTexture(g_texture) != nullptr) g_file = nullptr;
  if (g_texture >= 0) GR_Texture_Free(g_texture);
  MM_Free(g_file);
  g_file = nullptr;
  g_file_size = 0;
  g_texture = -1;
  g_drawn_once = false;
}

}  // namespace

SplashSpan Splash_Span(int32_t window_width, int32_t window_height, int32_t image_width,
                       int32_t image_height) {
  SplashSpan span = {0.0f, 1.0f, 0.0f, 1.0f};
  if (window_height == 0 || image_height == 0) return span;
  const double a = double(window_width) / window_height;
  const double i = double(image_width) / image_height;
  // Example: a 1600x900 window (a about 1.78) and a 1000x1000 image (i = 1) give margin (1 -
  // 0.5625) / 2 = 0.21875, so the image spans 0.21875 to 0.78125 across; a narrower window puts
  // the bars above and below instead.
  if (a > i) {
    const double margin = (1.0 - i / a) / 2.0;
    span.left = float(margin);
    span.right = float(1.0 - margin);
  } else if (a < i) {
    const double margin = (1.0 - a / i) / 2.0;
    span.top = float(margin);
    span.bottom = float(1.0 - margin);
  }
  return span;
}

void Splash_Draw(int32_t n) {
  if (n < 0) {
    Release();
    return;
  }
  if (!LoadSave_BundleFileExists("splash.png")) return;
  if (g_file == nullptr) g_file = LoadSave_ReadBundleFile("splash.png", &g_file_size);
  if (g_file == nullptr) return;
  // A failed creation leaves g_texture negative, so the next call tries again with the same bytes.
  if (g_texture < 0) g_texture = GR_Texture_CreateFromData(g_file, g_file_size, false);
  const TextureEntry* entry = g_texture >= 0 ? GR_Texture_GetEntry(g_texture) : nullptr;
  if (entry == nullptr) return;
  const float width = float(Window_GetWidth());
  const float height = float(Window_GetHeight());
  const SplashSpan span = Splash_Span(Window_GetWidth(), Window_GetHeight(), entry->width,
                                      entry->height);
  Matrix projection;
  Matrix_BuildOrtho(&projection, width, -height, 1.0f, 32000.0f);
  GR_D3D_SetMatrix(MATRIX_PROJECTION, &projection);
  // The projection's origin is the window's centre, y up.
  const float left = (span.left - 0.5f) * width;
  // With the 0.21875 to 0.78125 span of a 1600-wide window this gives -450 and 450.
  const float right = (span.right - 0.5f) * width;
  const float top = (span.top - 0.5f) * height;
  const float bottom = (span.bottom - 0.5f) * height;
  auto* v = static_cast<Vertex24*>(GR_D3D_AllocVerts(
      PRIMITIVE_TRIANGLE_STRIP, GR_Texture_GetD3DTexture(g_texture), 24, 4));
  if (v != nullptr) {
    // Texture v is 1 at the bottom edge and 0 at the top; the strip order left-bottom, left-top,
    // right-bottom, right-top makes two triangles.
    v[0] = {0, 1, kWhite, left, bottom, 0};
    v[1] = {0, 0, kWhite, left, top, 0};
    v[2] = {1, 1, kWhite, right, bottom, 0};
    v[3] = {1, 0, kWhite, right, top, 0};
  }
  if (g_drawn_once) MainLoop_Sleep(kWaitMicros);
  g_drawn_once = true;
}
