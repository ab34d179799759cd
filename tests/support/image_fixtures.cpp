// Image fixtures through libpng, giflib and libjpeg, all to memory.
#include "tests/support/image_fixtures.h"

#include <gif_lib.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace test_support {
namespace {

// Any library failure ends the whole test program here, so a fixture that returns always holds a
// complete encoded image.
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "image fixture: %s\n", what);
  std::abort();
}

// libpng's write callback appends each block it hands over to the Bytes vector that MakePng
// registered as its io pointer.
void PngWrite(png_structp png, png_bytep data, size_t count) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + count);
}

// Output already goes to memory, so libpng's flush has nothing to do.
void PngFlush(png_structp) {}

// giflib's output callback; returning count tells giflib that every byte was taken.
int GifWrite(GifFileType* gif, const GifByteType* data, int count) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + count);
  return count;
}

// Appends the low `bytes` bytes of v, least significant first; e.g. v = 0x1234 with 2 gives 0x34
// then 0x12.
void PutLE(Bytes* out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

Bytes MakePng(const PngImage& layout) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back to this setjmp, which then lands in Fail; the
  // short-circuit order reaches png_jmpbuf only once both structs exist.
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) Fail("libpng");
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_IHDR(png, info, png_uint_32(layout.width), png_uint_32(layout.height), layout.depth,
               layout.colour, layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!layout.palette.empty()) {
    // Three bytes per palette entry, so 9 bytes give 3 entries.
    png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(layout.palette.data()),
                 int(layout.palette.size() / 3));
  }
  if (!layout.alphas.empty()) {
    png_set_tRNS(png, info, layout.alphas.data(), int(layout.alphas.size()), nullptr);
  }
  png_write_info(png, info);
  // Every row must be the same length, so the total divided by the height gives each row's bytes;
  // e.g. 24 bytes over 2 rows gives 12 per row.
  const size_t row_bytes = layout.rows.size() / size_t(layout.height);
  std::vector<png_bytep> rows(size_t(layout.height));
  for (int y = 0; y < layout.height; ++y) {
    rows[size_t(y)] = const_cast<png_bytep>(layout.rows.data() + size_t(y) * row_bytes);
  }
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

Bytes WithPngSize(Bytes png, uint32_t width, uint32_t height) {
  // The signature (8 bytes), then the header chunk: length, "IHDR", width,
  // height, five more bytes, the checksum over type and data.
  for (int i = 0; i < 4; ++i) {
    // Width goes to bytes 16 to 19 and height to 20 to 23, most significant byte first, as PNG
    // stores integers.
    png[16 + size_t(i)] = uint8_t(width >> (24 - 8 * i));
    png[20 + size_t(i)] = uint8_t(height >> (24 - 8 * i));
  }
  // The checksum covers "IHDR" and its 13 data bytes, bytes 12 to 28, and goes big-endian into
  // bytes 29 to 32.
  const uLong crc = crc32(0, png.data() + 12, 17);
  for (int i = 0; i < 4; ++i) png[29 + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
  return png;
}

Bytes MakeGif(const GifImage& layout) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &error);
  if (gif == nullptr) Fail("EGifOpen");
  const int colours = int(layout.palette.size() / 3);
  // With no palette the map stays null, the fill loop never runs and no colour table is written.
  ColorMapObject* map = colours > 0 ? GifMakeMapObject(colours, nullptr) : nullptr;
  for (int i = 0; i < colours; ++i) {
    map->Colors[i] = {layout.palette[size_t(3 * i)], layout.palette[size_t(3 * i + 1)],
                      layout.palette[size_t(3 * i + 2)]};
  }
  // A negative size selects the screen's, so the image then fills the screen from 0,0.
  const int iw = layout.image_width < 0 ? layout.width : layout.image_width;
  const int ih = layout.image_height < 0 ? layout.height : layout.image_height;
  // Asks for the newer GIF version, to which the graphic-control extension written below belongs.
  EGifSetGifVersion(gif, true);
  bool ok = EGifPutScreenDesc(gif, layout.width, layout.height, 8, 0,
                              layout.local_palette ? nullptr : map) == GIF_OK;
  if (ok && layout.transparent >= 0) {
    // The extension's four data bytes: a flags byte whose lowest bit marks the index transparent,
    // a two-byte delay of zero, and the transparent index.
    const GifByteType control[4] = {GifByteType(layout.transparent_flag ? 1 : 0), 0, 0,
                                    GifByteType(layout.transparent)};
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(gif, 0, 0, iw, ih, false, layout.local_palette ? map : nullptr) == GIF_OK;
  for (int y = 0; ok && y < ih; ++y) {
    // Each raster row is iw indices, so indices must hold iw x ih bytes.
    ok = EGifPutLine(gif, const_cast<GifPixelType*>(layout.indices.data() + size_t(y) * iw), iw) ==
         GIF_OK;
  }
  if (!ok) Fail("giflib");
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

Bytes MakeJpeg(int width, int height, int components, const Bytes& samples, int quality,
               bool progressive) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // jpeg_mem_dest allocates and grows the buffer itself; size holds the final length once
  // compression finishes, and the block is copied out and freed below.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = components;
  info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  // No colour subsampling: flat 8 x 8 blocks then decode close to the input.
  info.comp_info[0].h_samp_factor = 1;
  info.comp_info[0].v_samp_factor = 1;
  // Like the sampling factors, progression is set after jpeg_set_defaults, which would otherwise
  // reset both.
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  // jpeg_write_scanlines advances next_scanline, which ends the loop after the last row; each row
  // is width x components samples.
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(samples.data() + size_t(info.next_scanline) * width * components);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

Bytes MakeBmp(int width, int height, int bits, const Bytes& rows, bool top_down) {
  // pitch is the unpadded row length and stride is that length rounded up to four bytes: width 3
  // at 24 bits gives pitch 9 and stride 12, so 3 zero bytes follow each row.
  const size_t pitch = size_t(width) * size_t(bits / 8);
  const size_t stride = (size_t(width) * size_t(bits) + 31) / 32 * 4;
  Bytes out = {'B', 'M'};
  // The size counts 54 header bytes (14 for the file header, 40 for the info header) plus the
  // padded rows.
  PutLE(&out, uint32_t(54 + stride * size_t(height)), 4);
  PutLE(&out, 0, 4);
  PutLE(&out, 54, 4);
  PutLE(&out, 40, 4);
  PutLE(&out, uint32_t(width), 4);
  // A negative height marks the rows as stored top-down.
  PutLE(&out, uint32_t(top_down ? -height : height), 4);
  PutLE(&out, 1, 2);
  PutLE(&out, uint32_t(bits), 2);
  PutLE(&out, 0, 4);
  // Zero-fills the info header fields after compression, up to the pixel data at offset 54.
  out.resize(54, 0);
  for (int r = 0; r < height; ++r) {
    // Bottom-up files take the last source row first.
    const int source = top_down ? r : height - 1 - r;
    const uint8_t* row = rows.data() + size_t(source) * pitch;
    out.insert(out.end(), row, row + pitch);
    out.resize(out.size() + (stride - pitch), 0);
  }
  return out;
}

}  // namespace test_support
