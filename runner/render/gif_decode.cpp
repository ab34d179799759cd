// GIF decoding from memory over giflib: the first image over the logical
// screen, with the transparent index of its graphic-control extension.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/render/image_codec.h"

namespace {

constexpr int kGraphicControl = 0xF9;

struct GifSource {
  const uint8_t* at;
  int64_t left;
};

// Hands out at most what is left; giflib fails on a short read.
int GIF_ReadFromMemory(GifFileType* gif, GifByteType* out, int count) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  if (count <= 0) return 0;
  const int n = int(std::min<int64_t>(count, source->left));
  std::memcpy(out, source->at, size_t(n));
  source->at += n;
  source->left -= n;
  return n;
}

// Reads a little-endian 16-bit field at p, when it lies inside the block.
bool ReadU16(const uint8_t* block, int64_t size, int64_t p, int64_t* value) {
  if (p < 0 || p + 2 > size) return false;
  *value = block[p] | (block[p + 1] << 8);
  return true;
}

// Skips a chain of data sub-blocks starting at p; -1 when it runs out.
int64_t SkipSubBlocks(const uint8_t* block, int64_t size, int64_t p) {
  while (p < size) {
    const int64_t length = block[p];
    p += 1 + length;
    if (length == 0) return p;
  }
  return -1;
}

// giflib sizes each image's raster from its descriptor before it reads any
// pixel data, so a few bytes could claim gigabytes. Walks the blocks as giflib
// will and refuses when a raster has a side longer than any texture's or
// the rasters together hold more pixels than one image block may.
bool GIF_RastersFit(const uint8_t* block, int64_t size) {
  constexpr int64_t kMaxPixels = INT32_MAX / 4;
  if (size < 13) return true;  // giflib refuses it by itself
  int64_t p = 13;
  if (block[10] & 0x80) p += 3LL << ((block[10] & 7) + 1);
  int64_t pixels = 0;
  while (p >= 0 && p < size) {
    const uint8_t kind = block[p];
    if (kind == 0x21) {
      p = SkipSubBlocks(block, size, p + 2);
    } else if (kind == 0x2C) {
      int64_t w = 0;
      int64_t h = 0;
      if (!ReadU16(block, size, p + 5, &w) || !ReadU16(block, size, p + 7, &h) || p + 10 > size) {
        return true;
      }
      if (w > TEXTURE_SIDE_LIMIT || h > TEXTURE_SIDE_LIMIT) return false;
      pixels += w * h;
      if (pixels > kMaxPixels) return false;
      const uint8_t flags = block[p + 9];
      p += 10;
      if (flags & 0x80) p += 3LL << ((flags & 7) + 1);
      p = SkipSubBlocks(block, size, p + 1);  // after the LZW code size
    } else {
      return true;  // the trailer, or a record giflib refuses
    }
  }
  return true;
}

// The last graphic-control extension before the image with its transparency
// bit set names the transparent index; -1 for none.
int GIF_TransparentIndex(const SavedImage& image) {
  int index = -1;
  for (int i = 0; i < image.ExtensionBlockCount; ++i) {
    const ExtensionBlock& e = image.ExtensionBlocks[i];
    if (e.Function == kGraphicControl && e.ByteCount == 4 && (e.Bytes[0] & 1) != 0) {
      index = e.Bytes[3];
    }
  }
  return index;
}

// The screen-sized pixels of the first image, or null when the file has no
// image, no colour table, a raster smaller than the screen or an index
// outside the colour table.
uint8_t* GIF_ToPixels(const GifFileType* gif, int32_t* width, int32_t* height) {
  if (gif->ImageCount < 1 || gif->SavedImages == nullptr) return nullptr;
  const SavedImage& image = gif->SavedImages[0];
  const int64_t w = gif->SWidth;
  const int64_t h = gif->SHeight;
  const int64_t bytes = Image_DecodedBytes(w, h);
  const ColorMapObject* colours =
      gif->SColorMap != nullptr ? gif->SColorMap : image.ImageDesc.ColorMap;
  if (bytes < 0 || colours == nullptr || colours->Colors == nullptr ||
      image.RasterBits == nullptr || image.ImageDesc.Width < w || image.ImageDesc.Height < h) {
    return nullptr;
  }
  const int transparent = GIF_TransparentIndex(image);
  auto* pixels = static_cast<uint8_t*>(MM_AllocNoZero(uint64_t(bytes)));
  uint8_t* out = pixels;
  for (int64_t y = 0; y < h; ++y) {
    const GifByteType* row = image.RasterBits + y * image.ImageDesc.Width;
    for (int64_t x = 0; x < w; ++x) {
      const int index = row[x];
      if (index >= colours->ColorCount) {
        MM_Free(pixels);
        return nullptr;
      }
      const GifColorType& c = colours->Colors[index];
      out[0] = c.Red;
      out[1] = c.Green;
      out[2] = c.Blue;
      out[3] = index == transparent ? 0 : 255;
      out += 4;
    }
  }
  *width = int32_t(w);
  *height = int32_t(h);
  return pixels;
}

}  // namespace

uint8_t* GIF_DecodeFromMemory(const void* block, int32_t size, int32_t* width, int32_t* height) {
  const auto* bytes = static_cast<const uint8_t*>(block);
  if (bytes == nullptr || size <= 0 || !GIF_RastersFit(bytes, size)) return nullptr;
  GifSource source = {bytes, size};
  int error = 0;
  GifFileType* gif = DGifOpen(&source, GIF_ReadFromMemory, &error);
  if (gif == nullptr) return nullptr;
  uint8_t* pixels = nullptr;
  if (DGifSlurp(gif) == GIF_OK) pixels = GIF_ToPixels(gif, width, height);
  DGifCloseFile(gif, &error);
  return pixels;
}
