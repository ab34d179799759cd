// Sprites from image files and image bytes: decoding by signature, a strip
// of frames or one frame per image, then textures, entries and the box.
#include <cctype>
#include <cstring>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_files.h"
#include "runner/graphics/sprites/sprite_skeleton.h"
#include "runner/io/load_save.h"
#include "runner/render/bitmap.h"
#include "runner/render/bitmap32.h"
#include "runner/render/bitmap_loader.h"
#include "runner/render/image_codec.h"

namespace {

bool HasSignature(const uint8_t* bytes, int32_t size, const char* signature, int32_t length) {
  // A buffer shorter than the signature never matches, and memcmp reads only length bytes.
  return size >= length && std::memcmp(bytes, signature, size_t(length)) == 0;
}

}  // namespace

bool Sprite_NameEndsWith(const char* name, const char* suffix) {
  // The last suffix_length characters are compared through tolower on unsigned char. "Hero.JSON"
  // ends with ".json", while "json" is shorter than ".json" and returns false.
  const size_t length = std::strlen(name);
  const size_t suffix_length = std::strlen(suffix);
  if (length < suffix_length) return false;
  const char* tail = name + length - suffix_length;
  for (size_t i = 0; i < suffix_length; ++i) {
    if (std::tolower(static_cast<unsigned char>(tail[i])) !=
        std::tolower(static_cast<unsigned char>(suffix[i]))) {
      return false;
    }
  }
  return true;
}

bool CSprite::LoadFromFile(const char* file, const SpriteLoadOptions& options) {
  // The length test requires a name longer than the five-character suffix itself.
  if (std::strlen(file) > 4 && Sprite_NameEndsWith(file, ".json")) {
    CSkeletonSprite* loaded = g_SkeletonSpriteServices.load_file(file);
    // On success, the sprite is cleared and becomes a skeleton with the fixed
    // SKELETON_FRAME_COUNT. No file bytes are read.
    if (loaded != nullptr && g_SkeletonSpriteServices.is_loaded(loaded)) {
      Clear();
      skeleton = loaded;
      kind = SPRITE_KIND_SKELETON;
      frame_count = SKELETON_FRAME_COUNT;
      return true;
    }
    // Not a skeleton: tried as an image, which a JSON text is not.
    if (loaded != nullptr) g_SkeletonSpriteServices.free(loaded);
  }
  int32_t size = 0;
  // A save-area file of this name is preferred over the bundled file.
  uint8_t* bytes = LoadSave_SaveFileExists(file) ? LoadSave_ReadSaveFile(file, &size)
                                                 : LoadSave_ReadBundleFile(file, &size);
  if (bytes == nullptr) return false;
  bool loaded = false;
  try {
    // JPEG and GIF are chosen by their leading bytes. Any other data, and a JPEG or GIF that fails
    // to decode, is tried as PNG.
    if (HasSignature(bytes, size, "\xFF\xD8\xFF", 3)) {
      loaded = LoadFromJPEG(bytes, size, options);
    } else if (HasSignature(bytes, size, "GIF8", 4)) {
      loaded = LoadFromGIF(bytes, size, options);
    }
    if (!loaded) loaded = LoadFromPNG(bytes, size, options);
  } catch (...) {
    // The JPEG decoder reports what it cannot read as a runtime error.
    MM_Free(bytes);
    // The buffer is freed before rethrowing, so it is released on both the normal and the
    // exceptional exit.
    throw;
  }
  MM_Free(bytes);
  return loaded;
}

bool CSprite::LoadFromPNG(const void* bytes, int32_t size, const SpriteLoadOptions& options) {
  int32_t w = 0;
  int32_t h = 0;
  uint8_t* pixels = PNG_DecodeToBuffer(bytes, size, &w, &h, false);
  if (pixels == nullptr) return false;
  const bool loaded = LoadFromImage(pixels, w, h, options);
  // The PNG pixels go back through PNG_FreeReader, while the JPEG and GIF decoders' pixels are
  // freed with MM_Free.
  PNG_FreeReader(pixels);
  return loaded;
}

bool CSprite::LoadFromJPEG(const void* bytes, int32_t size, const SpriteLoadOptions& options) {
  int32_t w = 0;
  int32_t h = 0;
  uint8_t* pixels = JPEG_DecodeFromMemory(bytes, size, &w, &h);
  if (pixels == nullptr) return false;
  const bool loaded = LoadFromImage(pixels, w, h, options);
  MM_Free(pixels);
  return loaded;
}

bool CSprite::LoadFromGIF(const void* bytes, int32_t size, const SpriteLoadOptions& options) {
  int32_t w = 0;
  int32_t h = 0;
  uint8_t* pixels = GIF_DecodeFromMemory(bytes, size, &w, &h);
  if (pixels == nullptr) return false;
  const bool loaded = LoadFromImage(pixels, w, h, options);
  MM_Free(pixels);
  return loaded;
}

bool CSprite::LoadFromImage(const void* pixels, int32_t w, int32_t h,
                            const SpriteLoadOptions& options) {
  IBitmapLoader* source = BitmapLoader_Create(pixels, w, h);
  if (source == nullptr) return false;
  // A loader that reports frames of its own gives one bitmap per frame. Any other image is cut
  // into a horizontal strip of options.frame_count frames.
  if (source->HasOwnFrames()) {
    LoadFrames(source, options.remove_background, options.smooth);
  } else {
    LoadStrip(source, options.remove_background, options.smooth, options.frame_count,
              options.plain);
  }
  delete source;
  // These settings are applied after loading, because LoadStrip and LoadFrames call Clear first.
  precise = options.precise;
  x_origin = options.x_origin;
  y_origin = options.y_origin;
  box_mode = BBOX_MODE_AUTOMATIC;
  // preload is forced on, so InitTextures preloads every texture it creates.
  preload = true;
  InitTextures();
  InitTexturePageEntries();
  ComputeBoundingBox();
  BuildPreciseMasks();
  // True is returned even when the strip loader found no image and left the sprite with no frames.
  return true;
}

void CSprite::LoadStrip(IBitmapLoader* source, bool remove_background, bool smooth_edges,
                        int32_t frames, bool plain) {
  // The first frame is fetched before Clear resets the sprite.
  TBitmap* image = source->GetFrame(0);
  Clear();
  transparent = remove_background;
  smooth = smooth_edges;
  if (image == nullptr) {
    DebugOutputConsole->Output("CSprite::LoadStrip :: Unable to load sprite data\n");
    return;
  }
  CBitmap32 whole;
  // With plain set, both background removal and edge smoothing are turned off.
  whole.InitFromBitmap(image, plain ? false : remove_background, plain ? false : smooth_edges,
                       true);
  delete image;
  // More frames than columns would only add empty frames (a script's count
  // could ask for billions of them).
  if (frames > whole.GetWidth()) frames = whole.GetWidth();
  if (frames < 1) frames = 1;
  width = whole.GetWidth() / frames;
  height = whole.GetHeight();
  frame_bitmaps = static_cast<CBitmap32**>(MM_Alloc(uint64_t(frames) * sizeof(CBitmap32*)));
  frame_bitmap_count = frames;
  for (int32_t i = 0; i < frames; ++i) {
    frame_bitmaps[i] = new CBitmap32();
    // Frame i copies columns i*width to i*width+width-1 of the full image.
    frame_bitmaps[i]->InitFromRegion(whole, i * width, 0, width, height);
  }
  frame_count = frames;
}

void CSprite::LoadFrames(IBitmapLoader* source, bool remove_background, bool smooth_edges) {
  Clear();
  transparent = remove_background;
  smooth = smooth_edges;
  const int32_t frames = source->GetFrameCount();
  // With no frames, the sprite stays cleared apart from the two flags.
  if (frames < 1) return;
  frame_bitmaps = static_cast<CBitmap32**>(MM_Alloc(uint64_t(frames) * sizeof(CBitmap32*)));
  frame_bitmap_count = frames;
  for (int32_t i = 0; i < frames; ++i) {
    TBitmap* image = source->GetFrame(i);
    frame_bitmaps[i] = new CBitmap32();
    // A frame the loader cannot supply stays an empty bitmap, so the frame count still matches the
    // loader's.
    if (image != nullptr) frame_bitmaps[i]->InitFromBitmap(image, remove_background, smooth_edges,
                                                           true);
    // Only the first frame sets the sprite's size; later frames keep the size they were loaded
    // with.
    if (i == 0) {
      width = frame_bitmaps[0]->GetWidth();
      height = frame_bitmaps[0]->GetHeight();
    }
    delete image;
  }
  frame_count = frames;
}
