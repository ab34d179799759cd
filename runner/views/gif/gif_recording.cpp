// The table of GIF images being recorded and their encoding over giflib.
// Each image writes into a growable buffer whose id is the encoder's user
// data; frames are quantised when they are added, so finishing only
// encodes.
#include "runner/views/gif/gif_recording.h"

#include <gif_lib.h>

#include <cstdlib>
#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/ibuffer.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/io/buffer.h"
#include "runner/render/gif_quantise.h"
#include "runner/render/texture_read.h"
#include "runner/render/texture_table.h"
#include "runner/views/screen/surface.h"

namespace {

constexpr int32_t kBufferStart = 16384;
constexpr int kColourResolution = 8;

// Open encoders by gif id; a null entry is a free slot.
GifFileType** g_gifs = nullptr;
int32_t g_gif_count = 0;

int32_t BufferOf(const GifFileType* gif) {
  return int32_t(reinterpret_cast<intptr_t>(gif->UserData));
}

// Every block lands in the image's buffer; the encoder is told all of it
// was written.
int WriteToBuffer(GifFileType* gif, const GifByteType* bytes, int count) {
  if (count > 0) Buffer_WriteBytes(BufferOf(gif), bytes, count);
  return count;
}

int32_t TakeSlot() {
  for (int32_t i = 0; i < g_gif_count; ++i) {
    if (g_gifs[i] == nullptr) return i;
  }
  const int32_t first_new = g_gif_count;
  const int32_t count = g_gif_count > 0 ? g_gif_count * 2 : 1;
  g_gifs = static_cast<GifFileType**>(MM_ReAlloc(g_gifs, uint64_t(count) * sizeof(GifFileType*)));
  for (int32_t i = first_new; i < count; ++i) g_gifs[i] = nullptr;
  g_gif_count = count;
  return first_new;
}

GifFileType* Find(int32_t gif) {
  return gif >= 0 && gif < g_gif_count ? g_gifs[gif] : nullptr;
}

ColorMapObject* FixedPaletteMap() {
  uint8_t rgb[kGifPaletteSize * 3];
  Gif_FixedPalette(rgb);
  return GifMakeMapObject(kGifPaletteSize, reinterpret_cast<const GifColorType*>(rgb));
}

// The surface's pixels, one 32-bit value each, row by row (free with
// MM_Free); null when they cannot be read.
uint32_t* SurfacePixels(int32_t surface, int32_t* width, int32_t* height) {
  const CSurface* s = Surface_Find(surface);
  if (s == nullptr) return nullptr;
  D3DTexture* texture = GR_Texture_GetD3DTexture(s->texture);
  if (texture == nullptr) return nullptr;
  *width = Surface_GetWidth(surface);
  *height = Surface_GetHeight(surface);
  if (*width <= 0 || *height <= 0) return nullptr;
  return reinterpret_cast<uint32_t*>(GR_Texture_ReadPixels(texture, 0, 0, *width, *height));
}

// The looping block, its count (loop for ever), and the frame delay.
bool AddExtensions(GifFileType* gif, SavedImage* frame, int32_t delay) {
  unsigned char netscape[] = "NETSCAPE2.0";
  unsigned char loop[] = {1, 0, 0};
  if (GifAddExtensionBlock(&frame->ExtensionBlockCount, &frame->ExtensionBlocks,
                           APPLICATION_EXT_FUNC_CODE, 11, netscape) == GIF_ERROR ||
      GifAddExtensionBlock(&frame->ExtensionBlockCount, &frame->ExtensionBlocks,
                           CONTINUE_EXT_FUNC_CODE, 3, loop) == GIF_ERROR) {
    return false;
  }
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSAL_UNSPECIFIED;
  control.UserInputFlag = false;
  control.DelayTime = delay;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  return EGifGCBToSavedExtension(&control, gif, gif->ImageCount - 1) == GIF_OK;
}

// Writes the whole image (when `spew`) and closes the encoder. Closing
// frees the encoder but not its frames, and writing the screen takes a
// copy of the global map in place of the one it had: both are freed here.
bool Close(GifFileType* gif, bool spew) {
  GifFileType frames{};
  frames.SavedImages = gif->SavedImages;
  frames.ImageCount = gif->ImageCount;
  ColorMapObject* screen_map = gif->SColorMap;
  bool written = false;
  if (spew) {
    written = EGifSpew(gif) == GIF_OK;
    GifFreeMapObject(screen_map);
  } else {
    written = EGifCloseFile(gif, nullptr) == GIF_OK;
  }
  GifFreeSavedImages(&frames);
  return written;
}

}  // namespace

int32_t Gif_Open(int32_t width, int32_t height, uint32_t background) {
  if (width < 1 || height < 1 || width > kGifLargestSide || height > kGifLargestSide) return -1;
  const int32_t slot = TakeSlot();
  const int32_t buffer = Buffer_Create(kBufferStart, BUFFER_GROW, 1);
  if (buffer < 0) return -1;
  int error = 0;
  GifFileType* gif = EGifOpen(reinterpret_cast<void*>(intptr_t(buffer)), WriteToBuffer, &error);
  if (gif == nullptr) {
    Buffer_Free(buffer);
    return -1;
  }
  gif->SWidth = width;
  gif->SHeight = height;
  gif->SColorResolution = kColourResolution;
  gif->SBackGroundColor = Gif_FixedPaletteIndex(background);
  gif->SColorMap = FixedPaletteMap();
  gif->ExtensionBlockCount = 0;
  gif->ExtensionBlocks = nullptr;
  g_gifs[slot] = gif;
  return slot;
}

bool Gif_AddSurface(int32_t id, int32_t surface, int32_t delay, int32_t x, int32_t y,
                    bool fixed_palette) {
  GifFileType* gif = Find(id);
  if (gif == nullptr || !Surface_Exists(surface)) return false;
  const int32_t width = gif->SWidth, height = gif->SHeight;
  const int64_t count = int64_t(width) * height;
  if (!fixed_palette && count < kGifQuantiseMinPixels) {
    VM_ReportErrorText("Gif too small");
    return false;
  }
  int32_t surface_width = 0, surface_height = 0;
  uint32_t* pixels = SurfacePixels(surface, &surface_width, &surface_height);
  if (pixels == nullptr) return false;

  // The frame's pixels; those the surface does not cover are marked apart.
  auto* frame_pixels = static_cast<uint32_t*>(MM_Alloc(uint64_t(count) * 4));
  auto* covered = static_cast<uint8_t*>(MM_Alloc(uint64_t(count)));
  for (int32_t r = 0; r < height; ++r) {
    const int64_t sy = int64_t(y) + r;
    if (sy < 0 || sy >= surface_height) continue;
    for (int32_t c = 0; c < width; ++c) {
      const int64_t sx = int64_t(x) + c;
      if (sx < 0 || sx >= surface_width) continue;
      frame_pixels[int64_t(r) * width + c] = pixels[sy * surface_width + sx];
      covered[int64_t(r) * width + c] = 1;
    }
  }
  MM_Free(pixels);

  // giflib frees what it owns with free(): its raster comes from malloc.
  auto* raster = static_cast<GifByteType*>(std::malloc(size_t(count)));
  ColorMapObject* map = nullptr;
  if (raster != nullptr && fixed_palette) {
    map = FixedPaletteMap();
    const auto background = GifByteType(gif->SBackGroundColor);
    for (int64_t p = 0; p < count; ++p) {
      raster[p] = covered[p] != 0 ? Gif_FixedPaletteIndex(frame_pixels[p]) : background;
    }
  } else if (raster != nullptr) {
    uint8_t rgb[kGifPaletteSize * 3];
    Gif_Quantise(frame_pixels, count, rgb, raster);
    map = GifMakeMapObject(kGifPaletteSize, reinterpret_cast<const GifColorType*>(rgb));
  }
  MM_Free(frame_pixels);
  MM_Free(covered);

  SavedImage* frame = map != nullptr ? GifMakeSavedImage(gif, nullptr) : nullptr;
  if (frame == nullptr) {
    std::free(raster);
    GifFreeMapObject(map);
    return false;
  }
  frame->ImageDesc.Left = 0;
  frame->ImageDesc.Top = 0;
  frame->ImageDesc.Width = width;
  frame->ImageDesc.Height = height;
  frame->ImageDesc.Interlace = false;
  frame->ImageDesc.ColorMap = map;
  frame->RasterBits = raster;
  return AddExtensions(gif, frame, delay);
}

int32_t Gif_Finish(int32_t id) {
  GifFileType* gif = Find(id);
  if (gif == nullptr) return -1;
  g_gifs[id] = nullptr;
  const int32_t buffer = BufferOf(gif);
  if (!Close(gif, true)) {
    Buffer_Free(buffer);
    return -1;
  }
  return buffer;
}

bool Gif_Save(int32_t id, const char* name) {
  const int32_t buffer = Gif_Finish(id);
  if (buffer < 0) return false;
  IBuffer* bytes = Buffer_Get(buffer);
  const bool saved = bytes != nullptr && name != nullptr && bytes->Save(name, 0, -1);
  Buffer_Free(buffer);
  return saved;
}

void Gif_FreeAll() {
  for (int32_t i = 0; i < g_gif_count; ++i) {
    if (g_gifs[i] == nullptr) continue;
    const int32_t buffer = BufferOf(g_gifs[i]);
    Close(g_gifs[i], false);  // writes the trailer into the buffer
    Buffer_Free(buffer);
  }
  MM_Free(g_gifs);
  g_gifs = nullptr;
  g_gif_count = 0;
}
