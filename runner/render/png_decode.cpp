// PNG decoding from memory over libpng: the transformations that turn every
// colour type and depth into 8-bit RGBA rows, the header-only size read, and
// the halving for the global texture scale. Each decode owns its reader and
// hands its pixels to the caller.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/render/image_codec.h"

int32_t g_TextureGlobalScale = 1;

namespace {

constexpr int kSignatureBytes = 8;

// The state of one read. Whatever changes after the library's error return
// point is set lives here, outside the frame that calls setjmp, so it is
// still valid when an error jumps back.
struct PNGReader {
  int32_t width;
  int32_t height;
  png_structp png;
  png_infop info;
  png_infop end_info;
  uint8_t* pixels;  // row bytes x height; handed to the caller on success
  png_bytep* rows;
  // The library's read position: next byte and bytes left in the block.
  const uint8_t* at;
  size_t left;
};

// Reading past the block's end is an error of the read, never a read.
void PNG_ReadFromMemory(png_structp png, png_bytep out, size_t count) {
  auto* reader = static_cast<PNGReader*>(png_get_io_ptr(png));
  if (count > reader->left) png_error(png, "read past the end of the block");
  std::memcpy(out, reader->at, count);
  reader->at += count;
  reader->left -= count;
}

[[noreturn]] void PNG_OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PNG_OnWarning(png_structp, png_const_charp) {}

// Reads up to the header and sets up the transformations; with header_only
// false reads the whole image too. False on any library error. No object
// with a destructor may live in this frame: errors longjmp back into it.
bool PNG_ReadImage(PNGReader* r, bool header_only) {
  r->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, r, PNG_OnError, PNG_OnWarning);
  if (r->png == nullptr) return false;
  r->info = png_create_info_struct(r->png);
  r->end_info = png_create_info_struct(r->png);
  if (r->info == nullptr || r->end_info == nullptr) return false;
  if (setjmp(png_jmpbuf(r->png)) != 0) return false;

  png_set_read_fn(r->png, r, PNG_ReadFromMemory);
  png_set_sig_bytes(r->png, kSignatureBytes);
  png_read_info(r->png, r->info);

  const int depth = png_get_bit_depth(r->png, r->info);
  const int colour = png_get_color_type(r->png, r->info);
  bool transparency = false;
  if (colour == PNG_COLOR_TYPE_PALETTE) {
    png_bytep alphas = nullptr;
    int count = 0;
    png_color_16p values = nullptr;
    png_get_tRNS(r->png, r->info, &alphas, &count, &values);
    transparency = count > 0;
  }
  // Every image comes out as 8-bit R, G, B, A.
  if (depth == 16) png_set_strip_16(r->png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) {
    if (depth < 8) png_set_expand_gray_1_2_4_to_8(r->png);
    png_set_gray_to_rgb(r->png);
  }
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r->png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_RGB ||
      (colour == PNG_COLOR_TYPE_PALETTE && !transparency)) {
    png_set_filler(r->png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(r->png);
  r->width = int32_t(png_get_image_width(r->png, r->info));
  r->height = int32_t(png_get_image_height(r->png, r->info));
  png_read_update_info(r->png, r->info);
  if (header_only) return true;

  const int64_t bytes = Image_DecodedBytes(png_get_image_width(r->png, r->info),
                                           png_get_image_height(r->png, r->info));
  if (bytes < 0 || png_get_channels(r->png, r->info) != 4 ||
      png_get_bit_depth(r->png, r->info) != 8 ||
      png_get_rowbytes(r->png, r->info) != size_t(r->width) * 4) {
    png_error(r->png, "image too large for one block");
  }
  r->pixels = static_cast<uint8_t*>(MM_AllocNoZero(uint64_t(bytes)));
  r->rows = static_cast<png_bytep*>(MM_AllocNoZero(uint64_t(r->height) * sizeof(png_bytep)));
  for (int32_t y = 0; y < r->height; ++y) r->rows[y] = r->pixels + size_t(y) * r->width * 4;
  png_read_image(r->png, r->rows);
  return true;
}

// One whole read of a block; the library's structures are gone afterwards.
bool PNG_Read(PNGReader* r, const void* block, int32_t size, bool header_only) {
  *r = PNGReader{};
  if (block == nullptr || size < kSignatureBytes ||
      png_sig_cmp(static_cast<png_const_bytep>(block), 0, kSignatureBytes) != 0) {
    DebugOutputConsole->Output("Not a PNG");
    DebugOutputConsole->Output("ReadPNG :: a PNG error occured");
    return false;
  }
  r->at = static_cast<const uint8_t*>(block) + kSignatureBytes;
  r->left = size_t(size) - kSignatureBytes;
  const bool ok = PNG_ReadImage(r, header_only);
  png_destroy_read_struct(&r->png, &r->info, &r->end_info);
  MM_Free(r->rows);
  r->rows = nullptr;
  if (!ok) {
    MM_Free(r->pixels);
    r->pixels = nullptr;
    DebugOutputConsole->Output("ReadPNG :: a PNG error occured");
  }
  return ok;
}

}  // namespace

uint8_t* PNG_DecodeToBuffer(const void* block, int32_t size, int32_t* width, int32_t* height,
                            bool scaled) {
  PNGReader reader;
  if (!PNG_Read(&reader, block, size, false)) {
    *width = -1;
    *height = -1;
    return nullptr;
  }
  int32_t w = reader.width;
  int32_t h = reader.height;
  if (scaled) {
    for (int32_t factor = g_TextureGlobalScale; factor >= 2 && w >= 2 && h >= 2; factor >>= 1) {
      PNG_HalveImage(reader.pixels, w, h);
      w /= 2;
      h /= 2;
    }
  }
  *width = w;
  *height = h;
  return reader.pixels;
}

void PNG_FreeReader(uint8_t* pixels) { MM_Free(pixels); }

bool PNG_ReadSize(const void* block, int32_t size, int32_t* width, int32_t* height) {
  PNGReader reader;
  if (!PNG_Read(&reader, block, size, true)) {
    *width = -1;
    *height = -1;
    return false;
  }
  *width = reader.width;
  *height = reader.height;
  return true;
}
