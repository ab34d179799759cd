// Screen read-back builtins: saving what the window shows as PNG files
// under the save area, and reading one pixel through the current view.
#include <algorithm>
#include <cstdint>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/input/devices/window_convert.h"
#include "runner/input/window/window_control.h"
#include "runner/render/image_codec.h"
#include "runner/render/texture_read.h"
#include "runner/render/vertex_batch.h"
#include "runner/views/screen/builtins_graphics.h"
#include "runner/views/screen/surface.h"
#include "runner/world/rooms/run_globals.h"

namespace {

// The screen's rectangle as an opaque PNG; nothing when it cannot be read
// or its pixel block would not fit in memory.
void SaveScreenRect(const char* name, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (Image_PixelBytes(w, h) < 0) return;
  GR_D3D_FlushVerts();
  uint8_t* block = Screen_ReadRect(x, y, w, h);
  if (block == nullptr) return;
  const int64_t pixels = int64_t(w) * h;
  for (int64_t i = 0; i < pixels; ++i) block[i * 4 + 3] = 255;
  write_png_file(name, block, w, h);
  MM_Free(block);
}

void F_ScreenSave(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  int32_t left, top, right, bottom;
  Window_GetAppSurfaceRect(&left, &top, &right, &bottom);
  SaveScreenRect(Arg_GetString(args, 0), left, top, right - left, bottom - top);
}

void F_ScreenSavePart(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Script sizes: worked in 64 bits so no sum wraps.
  int64_t x = Arg_GetInt32(args, 1), y = Arg_GetInt32(args, 2);
  int64_t w = Arg_GetInt32(args, 3), h = Arg_GetInt32(args, 4);
  if (x < 0) {
    w += x;
    x = 0;
  }
  if (y < 0) {
    h += y;
    y = 0;
  }
  w = std::min<int64_t>(w, int64_t(Window_GetWidth()) - x);
  h = std::min<int64_t>(h, int64_t(Window_GetHeight()) - y);
  if (w < 1 || h < 1) return;
  SaveScreenRect(Arg_GetString(args, 0), int32_t(x), int32_t(y), int32_t(w), int32_t(h));
}

// The render area's pixel under the room position, all 32 bits; 0 when
// it cannot be read.
double PixelAt(RValue* args) {
  int32_t x, y;
  Window_GetPixelAt(g_RunGlobals.view_current, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), &x,
                    &y);
  return GR_D3D_GetPixel(x, y);
}

void F_DrawGetpixel(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(&result, uint32_t(PixelAt(args)) & 0xFFFFFF);
}
void F_DrawGetpixelExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(&result, PixelAt(args));
}

}  // namespace

void Screen_RegisterFunctions() {
  static constexpr BuiltinRow kRows[] = {
      {"screen_save", F_ScreenSave, 1},
      {"screen_save_part", F_ScreenSavePart, 5},
      {"draw_getpixel", F_DrawGetpixel, 2},
      {"draw_getpixel_ext", F_DrawGetpixelExt, 2},
  };
  BuiltinRows_Register(kRows);
}
