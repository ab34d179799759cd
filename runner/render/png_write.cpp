// Writing 8-bit RGBA pixels as a PNG file in the save area. The file is
// encoded in memory and replaces the old one in one step only when every
// step succeeded.
#include <png.h>

#include <csetjmp>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/memory_stream.h"
#include "runner/io/load_save.h"
#include "runner/render/image_codec.h"

namespace {

struct PNGWriter {
  png_structp png;
  png_infop info;
  png_bytep* rows;
  MemoryStream* out;
  // What the debug console gets when the library fails in the current step.
  const char* step_failure;
};

void PNG_WriteCallback(png_structp png, png_bytep data, size_t count) {
  auto* writer = static_cast<PNGWriter*>(png_get_io_ptr(png));
  if (writer->out == nullptr) return;
  if (writer->out->Write(data, int64_t(count)) != int64_t(count)) png_error(png, "write failed");
}

void PNG_FlushCallback(png_structp) {}

[[noreturn]] void PNG_OnWriteError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PNG_OnWriteWarning(png_structp, png_const_charp) {}

// The library's steps; false (after the step's message) on failure. No
// object with a destructor may live in this frame: errors longjmp back here.
bool PNG_Encode(PNGWriter* w, const uint8_t* pixels, int32_t width, int32_t height) {
  w->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, w, PNG_OnWriteError,
                                   PNG_OnWriteWarning);
  if (w->png == nullptr) {
    DebugOutputConsole->Output("[write_png_file] png_create_write_struct failed\n");
    return false;
  }
  w->info = png_create_info_struct(w->png);
  if (w->info == nullptr) {
    DebugOutputConsole->Output("[write_png_file] png_create_info_struct failed\n");
    return false;
  }
  w->step_failure = "[write_png_file] Error during init_io\n";
  if (setjmp(png_jmpbuf(w->png)) != 0) {
    DebugOutputConsole->Output("%s", w->step_failure);
    return false;
  }
  png_set_write_fn(w->png, w, PNG_WriteCallback, PNG_FlushCallback);

  w->step_failure = "[write_png_file] Error during writing header\n";
  png_set_IHDR(w->png, w->info, png_uint_32(width), png_uint_32(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(w->png, w->info);

  // The header was accepted, so width and height are positive.
  w->step_failure = "[write_png_file] Error during writing bytes";
  w->rows = static_cast<png_bytep*>(MM_AllocNoZero(uint64_t(height) * sizeof(png_bytep)));
  for (int32_t y = 0; y < height; ++y) {
    w->rows[y] = const_cast<png_bytep>(pixels + size_t(y) * size_t(width) * 4);
  }
  png_write_image(w->png, w->rows);

  w->step_failure = "[write_png_file] Error during end of write";
  png_write_end(w->png, nullptr);
  return true;
}

}  // namespace

int32_t write_png_file(const char* file_name, const uint8_t* pixels, int32_t width,
                       int32_t height) {
  char path[2048];
  if (file_name == nullptr ||
      LoadSave_MapToSavePath(path, int32_t(sizeof path), file_name) != 0 || path[0] == '\0') {
    return 0;
  }
  if (pixels == nullptr) return 0;
  MemoryStream out;
  PNGWriter writer{};
  writer.out = &out;
  const bool encoded = PNG_Encode(&writer, pixels, width, height);
  png_destroy_write_struct(&writer.png, &writer.info);
  MM_Free(writer.rows);
  if (!encoded || out.size > INT32_MAX) return 0;
  return LoadSave_WriteSaveFile(file_name, out.data, int32_t(out.size)) ? 1 : 0;
}
