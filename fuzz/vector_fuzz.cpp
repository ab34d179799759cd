// Fuzz target of vector sprites: each input is a vector data block, loaded
// as a data-file body (first byte odd) or a file body, then as a ".kks"
// file from a temporary folder; every frame of what loads is drawn on the
// headless device when one starts. Nothing may read outside the input,
// crash or leak.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_setup.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/vector_data.h"
#include "runner/io/load_save.h"
#include "runner/io/save_area.h"
#include "runner/render/display.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_batch.h"

namespace {

bool g_Drawing = false;

void DrawAll(CSprite* sprite) {
  if (!g_Drawing || sprite->vector_data == nullptr) return;
  for (int32_t f = 0; f < sprite->vector_data->timeline.frame_count && f < 8; ++f) {
    sprite->DrawVector(f, 0, 0, 10, 10, 1, 1, 30, 0xFFFFFF, 1);
  }
  GR_D3D_FlushVerts();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_QuietConsoles();
  static char home[] = "/tmp/vector_fuzz_XXXXXX";
  if (mkdtemp(home) != nullptr) setenv("XDG_DATA_HOME", home, 1);
  SaveArea_SetProject("vector_fuzz", false);
  g_Drawing = GR_D3D_Init({GPU_BACKEND_GL_HEADLESS, nullptr}, 64, 48, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  {
    CSprite sprite;
    sprite.vector_from_data = (data[0] & 1) != 0;
    if (sprite.LoadVectorData(data + 1, size - 1, 2, 3)) {
      sprite.kind = SPRITE_KIND_VECTOR;
      DrawAll(&sprite);
    }
  }
  if (LoadSave_WriteSaveFile("fuzz.kks", data + 1, int32_t(size - 1))) {
    CSprite sprite;
    if (sprite.LoadVectorFile("fuzz.kks", 0, 0)) DrawAll(&sprite);
  }
  GR_Texture_FreeAll();
  return 0;
}
