// Fuzz target of the image decoders: each input is read as a PNG (its
// header alone, then whole, scaled or not), a GIF, a JPEG and a bitmap file
// stream, and every image that comes out goes through the bitmap classes.
// Nothing may read outside the input, crash or leak.
#include <cstdint>
#include <memory>

#include "fuzz/fuzz_setup.h"
#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/memory_stream.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/render/bitmap.h"
#include "runner/render/bitmap32.h"
#include "runner/render/bitmap_loader.h"
#include "runner/render/image_codec.h"

namespace {


// An image the decoders would take whole only spends the run's time and
// memory on its size: one claiming more pixels than this is decoded only
// when the decoders refuse its size before they reserve anything, so that
// those checks are fuzzed too.
constexpr int64_t kMaxPixels = int64_t(1) << 18;

bool Decodable(int64_t width, int64_t height) {
  return width * height <= kMaxPixels || Image_DecodedBytes(width, height) < 0;
}

bool GifScreenFits(const uint8_t* data, size_t size) {
  if (size < 10) return true;
  return Decodable(data[6] | data[7] << 8, data[8] | data[9] << 8);
}

// Every start-of-frame marker that a byte scan finds (false hits only skip
// an input).
bool JpegFramesFit(const uint8_t* data, size_t size) {
  for (size_t i = 0; i + 9 <= size; ++i) {
    const uint8_t marker = data[i + 1];
    if (data[i] != 0xFF || marker < 0xC0 || marker > 0xCF || marker == 0xC4 || marker == 0xC8 ||
        marker == 0xCC) {
      continue;
    }
    const int64_t height = data[i + 5] << 8 | data[i + 6];
    const int64_t width = data[i + 7] << 8 | data[i + 8];
    if (!Decodable(width, height)) return false;
  }
  return true;
}

void EditBitmap(IBitmap* bitmap, bool only_32bit) {
  CBitmap32 image;
  image.InitFromBitmap(bitmap, true, true, only_32bit);
  if (!image.IsValid()) return;
  delete image.GetOpaqueBounds();
  CBitmap32 half;
  half.InitFromRegion(image, image.GetWidth() / 4, image.GetHeight() / 4, image.GetWidth() / 2,
                      image.GetHeight() / 2);
  image.SetAlphaFromBitmap(half);
  image.Resize(image.GetWidth() / 3 + 1, image.GetHeight() * 2);
  std::unique_ptr<TBitmap> back(image.CreateTBitmap());
  TBitmap copy;
  copy.Assign(back.get());
}

void EditPixels(uint8_t* pixels, int32_t width, int32_t height, bool only_32bit) {
  std::unique_ptr<BitmapLoader> loader(BitmapLoader_Create(pixels, width, height));
  if (loader == nullptr) return;
  std::unique_ptr<TBitmap> frame(loader->GetFrame(0));
  EditBitmap(frame.get(), only_32bit);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_QuietConsoles();
  g_TextureGlobalScale = 2;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const auto n = int32_t(size);
  const bool variant = size % 2 == 1;
  // A JPEG's fatal errors only mark an error pending here.
  ErrorSuppressScope quiet;
  int32_t w = 0, h = 0;
  if (PNG_ReadSize(data, n, &w, &h) && Decodable(w, h)) {
    if (uint8_t* pixels = PNG_DecodeToBuffer(data, n, &w, &h, variant)) {
      EditPixels(pixels, w, h, variant);
      PNG_FreeReader(pixels);
    }
  }
  if (GifScreenFits(data, size)) {
    if (uint8_t* pixels = GIF_DecodeFromMemory(data, n, &w, &h)) {
      EditPixels(pixels, w, h, !variant);
      MM_Free(pixels);
    }
  }
  if (JpegFramesFit(data, size)) {
    if (uint8_t* pixels = JPEG_DecodeFromMemory(data, n, &w, &h)) {
      EditPixels(pixels, w, h, variant);
      MM_Free(pixels);
    }
  }
  MemoryStream stream;
  stream.data_not_owned = true;
  stream.data = const_cast<uint8_t*>(data);
  stream.size = int64_t(size);
  TBitmap bitmap;
  if (bitmap.LoadFromStream(&stream)) EditBitmap(&bitmap, variant);
  return 0;
}
