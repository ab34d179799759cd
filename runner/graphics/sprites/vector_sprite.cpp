// A sprite's vector body: loading the block into the sprite (bitmap and
// gradient textures, masks, box, origin and culling radius), vector sprite
// files, and freeing it all again.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/memory_stream.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/vector_data.h"
#include "runner/io/load_save.h"
#include "runner/render/image_codec.h"
#include "runner/render/texture_table.h"

namespace {

// Gradient texture sizes: a 256x1 strip for linear gradients, one texel per ratio, and a 64x64
// square for radial ones.
constexpr int32_t kLinearWidth = 256;
constexpr int32_t kRadialSide = 64;

// Pixels of a palette or raw bitmap (bytes B, G, R, A in the block) as
// R, G, B, A; what the bytes do not reach stays transparent.
uint8_t* ConvertStored(const VectorBitmapBytes& b, int32_t width, int32_t height) {
  const int64_t size = Image_DecodedBytes(width, height);
  // A negative size from Image_DecodedBytes yields null and no pixels.
  if (size < 0) return nullptr;
  auto* pixels = static_cast<uint8_t*>(MM_Alloc(uint64_t(size)));
  const uint64_t count = uint64_t(width) * uint64_t(height);
  // Formats 5 and 8 hold one palette index byte per pixel, with rows padded to a multiple of four
  // bytes, so width 5 gives a stride of 8.
  if (b.format == 5 || b.format == 8) {
    const uint64_t stride = (uint64_t(width) + 3) & ~uint64_t(3);
    for (uint64_t y = 0; y < uint64_t(height); ++y) {
      for (uint64_t x = 0; x < uint64_t(width); ++x) {
        const uint64_t at = y * stride + x;
        // A pixel whose index byte or palette entry lies past the stored bytes is skipped, not
        // read.
        if (at >= b.data_length) continue;
        const uint64_t entry = uint64_t(b.data[at]) * 4;
        if (entry + 4 > b.palette_length) continue;
        uint8_t* out = pixels + (y * uint64_t(width) + x) * 4;
        const uint8_t* in = b.palette + entry;
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = in[3];
      }
    }
  } else {
    // The other formats hold four bytes per pixel. Only as many pixels as both the data and the
    // image hold are converted.
    const uint64_t stored = std::min<uint64_t>(b.data_length / 4, count);
    for (uint64_t i = 0; i < stored; ++i) {
      const uint8_t* in = b.data + i * 4;
      uint8_t* out = pixels + i * 4;
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
      out[3] = in[3];
    }
  }
  return pixels;
}

// Format 2's alpha plane: a length word and a zlib stream, one byte a pixel.
// A plane shorter than the image leaves the rest opaque.
void ApplyAlphaPlane(const VectorBitmapBytes& b, uint8_t* pixels, int32_t width,
                     int32_t height) {
  MemoryStream source;
  // The stream wraps the block's bytes without owning them.
  source.data_not_owned = true;
  source.data = const_cast<uint8_t*>(b.alpha);
  source.size = b.alpha_length;
  const uint64_t pixel_count = uint64_t(width) * uint64_t(height);
  MemoryStream* plane = ZDecompressStream(&source, int64_t(pixel_count));
  // If decompression fails, the decoded pixels are left as they are.
  if (plane == nullptr) return;
  // Only as many bytes as both the plane and the image have are copied, each into the alpha byte
  // of its pixel.
  const uint64_t count = std::min<uint64_t>(pixel_count, uint64_t(plane->size));
  for (uint64_t i = 0; i < count; ++i) pixels[i * 4 + 3] = plane->data[i];
  delete plane;
}

}  // namespace

// Interpolates each byte linearly between the stops around ratio. A ratio below the first stop
// gets its colour, and one past the last stop gets the last colour.
uint32_t Vector_GradientColour(const VectorFillStyle& gradient, int32_t ratio) {
  const std::vector<VectorGradientStop>& stops = gradient.stops;
  if (stops.empty()) return 0;
  ratio = std::clamp(ratio, 0, 255);
  if (ratio < stops[0].ratio) return stops[0].colour;
  for (size_t i = 1; i < stops.size(); ++i) {
    if (stops[i].ratio < ratio) continue;
    const int64_t r0 = stops[i - 1].ratio;
    const int64_t r1 = stops[i].ratio;
    // With stops at 0 (red 0) and 255 (red 255), ratio 128 gives t = 128 and red 127. Equal ratios
    // give t 0, which is the earlier stop's colour.
    const int64_t t = r1 == r0 ? 0 : (ratio - r0) * 256 / (r1 - r0);
    uint32_t colour = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const int64_t c0 = (stops[i - 1].colour >> shift) & 0xFF;
      const int64_t c1 = (stops[i].colour >> shift) & 0xFF;
      const int64_t c = t * c1 / 256 + c0 * (256 - t) / 256;
      colour |= uint32_t(c & 0xFF) << shift;
    }
    return colour;
  }
  return stops.back().colour;
}

void Vector_Free(VectorData* data) {
  // Null is accepted. Textures of bitmap items and gradient fills are freed before the data
  // itself.
  if (data == nullptr) return;
  for (VectorItem& item : data->items) {
    if (item.texture >= 0) GR_Texture_Free(item.texture);
    for (VectorSubshape& sub : item.subshapes) {
      for (VectorFillStyle& style : sub.fill_styles) {
        if (style.texture >= 0) GR_Texture_Free(style.texture);
      }
    }
  }
  delete data;
}

// Samples the gradient into style->texture, which Vector_Free releases. Any other gradient kind
// leaves texture as it was.
void CSprite::BuildGradientTexture(VectorFillStyle* style) {
  if (style->gradient_kind == VECTOR_GRADIENT_LINEAR) {
    uint32_t pixels[kLinearWidth];
    for (int32_t i = 0; i < kLinearWidth; ++i) pixels[i] = Vector_GradientColour(*style, i);
    style->texture = GR_Texture_CreateFromPixels(kLinearWidth, 1, pixels, sizeof pixels);
  } else if (style->gradient_kind == VECTOR_GRADIENT_RADIAL) {
    std::vector<uint32_t> pixels(size_t(kRadialSide) * kRadialSide);
    for (int32_t r = 0; r < kRadialSide; ++r) {
      for (int32_t c = 0; c < kRadialSide; ++c) {
        // The centre is texel 31 and the radius 31, so the ratio reaches 255 at 31 texels.
        // Corners, about 43.8 texels out, are clamped to 255 by Vector_GradientColour.
        const double dr = r - 31;
        const double dc = c - 31;
        const auto ratio = int32_t(std::sqrt(dc * dc + dr * dr) / 31.0 * 255.0);
        pixels[size_t(r) * kRadialSide + size_t(c)] = Vector_GradientColour(*style, ratio);
      }
    }
    style->texture = GR_Texture_CreateFromPixels(kRadialSide, kRadialSide, pixels.data(),
                                                 int32_t(pixels.size() * 4));
  }
}

// Decodes one bitmap item's bytes into the item's texture. An unknown format or a failed decode
// leaves the texture unset.
void CSprite::LoadVectorBitmap(const VectorBitmapBytes& bytes) {
  VectorItem& item = vector_data->items[size_t(bytes.item)];
  int32_t width = item.width;
  int32_t height = item.height;
  uint8_t* pixels = nullptr;
  bool png = false;
  // Clamped to what the decoders' int32 length can hold.
  const auto length = int32_t(std::min<uint32_t>(bytes.data_length, INT32_MAX));
  // A JPEG the library gives up on leaves the item without a texture; it
  // must not raise a script error in the middle of loading the game.
  ErrorSuppressScope quiet;
  switch (bytes.format) {
    // Format 0 gets the block's shared JPEG tables placed before its data. Without tables, it is
    // decoded like formats 1 and 2.
    case 0:
      if (!vector_data->jpeg_tables.empty()) {
        std::vector<uint8_t> stream(vector_data->jpeg_tables);
        stream.insert(stream.end(), bytes.data, bytes.data + bytes.data_length);
        if (stream.size() <= size_t(INT32_MAX)) {
          pixels = JPEG_DecodeFromMemory(stream.data(), int32_t(stream.size()), &width,
                                         &height);
        }
        break;
      }
      [[fallthrough]];
    case 1:
    case 2:
      pixels = JPEG_DecodeFromMemory(bytes.data, length, &width, &height);
      if (pixels != nullptr && bytes.format == 2) ApplyAlphaPlane(bytes, pixels, width, height);
      break;
    case 3:
      // The PNG buffer comes from the PNG reader, so it is released with PNG_FreeReader rather
      // than MM_Free.
      pixels = PNG_DecodeToBuffer(bytes.data, length, &width, &height, false);
      png = true;
      break;
    case 4:
      pixels = GIF_DecodeFromMemory(bytes.data, length, &width, &height);
      break;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
      // Stored formats use the item's own width and height.
      pixels = ConvertStored(bytes, width, height);
      break;
    default:
      return;
  }
  if (pixels == nullptr) return;
  item.texture = GR_Texture_CreateFromPixels(width, height, pixels, width * height * 4);
  if (png) {
    PNG_FreeReader(pixels);
  } else {
    MM_Free(pixels);
  }
}

// Unpacks each run-length mask into width x height bytes, one per pixel, but only for a precise
// sprite that has masks.
void CSprite::LoadVectorMasks() {
  FreeMasks();
  const VectorData* data = vector_data;
  if (!precise || data == nullptr || data->packed_masks.empty()) return;
  // Negative sizes count as 0.
  const uint64_t size = uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0));
  const auto count = int32_t(data->packed_masks.size());
  masks = static_cast<SpriteMask*>(MM_Alloc(uint64_t(count) * sizeof(SpriteMask)));
  mask_count = count;
  for (int32_t k = 0; k < count; ++k) {
    auto* out = static_cast<uint8_t*>(MM_Alloc(size + 1));
    uint64_t at = 0;
    for (uint8_t run : data->packed_masks[size_t(k)]) {
      if (at >= size) break;
      // In each run byte, the low seven bits are the length less one and the top bit is the value.
      // So 0x85 writes six 1s and 0x03 writes four 0s; a run past the end is cut.
      const uint64_t n = std::min<uint64_t>((run & 0x7Fu) + 1u, size - at);
      std::memset(out + at, run >> 7, n);
      at += n;
    }
    masks[k] = {int32_t(size), out};
  }
  masks_built = true;
}

// Replaces the sprite's vector data with the block's: textures, masks, size, box, origin, frame
// count and culling radius. It returns false, with no data, when the block is null or unreadable.
bool CSprite::LoadVectorData(const uint8_t* block, uint64_t size, int32_t xorigin,
                             int32_t yorigin) {
  FreeVectorData();
  if (block == nullptr) return false;
  std::vector<VectorBitmapBytes> bitmaps;
  vector_data = Vector_ReadBlock(block, size, &bitmaps);
  if (vector_data == nullptr) return false;
  VectorData& data = *vector_data;
  // The bitmap bytes point inside block, so textures are made here, before the caller frees it.
  for (const VectorBitmapBytes& bytes : bitmaps) LoadVectorBitmap(bytes);
  for (VectorItem& item : data.items) {
    // Entry indices past the sprite's page entries become -1, so drawing uses the item's or fill's
    // own texture instead.
    if (item.entry_index >= vector_entry_count) item.entry_index = -1;
    for (VectorSubshape& sub : item.subshapes) {
      for (VectorFillStyle& style : sub.fill_styles) {
        if (style.kind != VECTOR_FILL_GRADIENT) continue;
        if (style.entry_index >= vector_entry_count) style.entry_index = -1;
        // Every gradient gets its own texture, even with a page entry; drawing uses it when the
        // entry's page is not live.
        BuildGradientTexture(&style);
      }
    }
  }
  const VectorTimeline& t = data.timeline;
  // With masks, the mask size sets the sprite size. Without them, the timeline's right and bottom,
  // truncated, set it.
  if (!data.packed_masks.empty()) {
    width = t.mask_width;
    height = t.mask_height;
    // A sprite with vector_from_data set keeps its precise flag, box mode and preload; otherwise
    // the presence of masks decides precise.
    if (!vector_from_data) precise = true;
    LoadVectorMasks();
  } else {
    FreeMasks();
    width = Vector_Truncate(t.right);
    height = Vector_Truncate(t.bottom);
    if (!vector_from_data) precise = false;
  }
  if (!vector_from_data) {
    box_mode = BBOX_MODE_AUTOMATIC;
    preload = true;
  }
  // A non-precise sprite loaded from data keeps its stored box and origin.
  if (!vector_from_data || precise) {
    bbox_left = Vector_Truncate(t.left);
    bbox_right = Vector_Truncate(t.right);
    bbox_top = Vector_Truncate(t.top);
    bbox_bottom = Vector_Truncate(t.bottom);
    x_origin = xorigin;
    y_origin = yorigin;
  }
  frame_count = t.frame_count;
  transparent = true;
  const double xs[2] = {double(bbox_left), double(bbox_right)};
  const double ys[2] = {double(bbox_top), double(bbox_bottom)};
  // The culling radius is the farthest box corner from the origin. A box 0..100 by 0..50 with
  // origin 0, 0 gives about 111.8, truncated to 111.
  double largest = 0.0;
  for (double x : xs) {
    for (double y : ys) {
      const double dx = x - x_origin;
      const double dy = y - y_origin;
      largest = std::max(largest, std::sqrt(dx * dx + dy * dy));
    }
  }
  culling_radius = Vector_Truncate(largest);
  return true;
}

bool CSprite::LoadVectorFile(const char* file, int32_t xorigin, int32_t yorigin) {
  int32_t size = 0;
  // A save file with that name takes precedence over the bundled file.
  uint8_t* bytes = LoadSave_SaveFileExists(file) ? LoadSave_ReadSaveFile(file, &size)
                                                 : LoadSave_ReadBundleFile(file, &size);
  if (bytes == nullptr) return false;
  // The sprite is cleared before loading. Its kind becomes vector only on success.
  Clear();
  vector_from_data = false;
  const bool loaded = LoadVectorData(bytes, uint64_t(std::max(size, 0)), xorigin, yorigin);
  // The bytes are freed once LoadVectorData has made its textures from the bitmap bytes inside
  // them.
  MM_Free(bytes);
  if (loaded) kind = SPRITE_KIND_VECTOR;
  return loaded;
}

void CSprite::FreeVectorData() {
  Vector_Free(vector_data);
  // Nulling the pointer makes a second call, and LoadVectorData's first step, free nothing.
  vector_data = nullptr;
}
