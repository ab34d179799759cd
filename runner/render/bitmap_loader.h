// Sources of frames built from decoded pixels: the IBitmapLoader interface
// and BitmapLoader, which holds one 32-bit image for the sprite loader to
// cut into frames.
#pragma once

#include <cstdint>

class TBitmap;

class IBitmapLoader {
 public:
  virtual ~IBitmapLoader();
  // True when the loader's frames are separate images; false when its one
  // image is a strip that the caller cuts.
  virtual bool HasOwnFrames() = 0;
  virtual int32_t GetFrameCount() = 0;
  // A new bitmap (owned by the caller), or null past the frame count.
  virtual TBitmap* GetFrame(int32_t index) = 0;
};

class BitmapLoader : public IBitmapLoader {
 public:
  BitmapLoader() = default;
  ~BitmapLoader() override;
  BitmapLoader(const BitmapLoader&) = delete;
  BitmapLoader& operator=(const BitmapLoader&) = delete;

  bool HasOwnFrames() override { return false; }
  int32_t GetFrameCount() override { return frame_count_; }
  TBitmap* GetFrame(int32_t index) override;

 private:
  friend BitmapLoader* BitmapLoader_Create(const void* pixels, int32_t width, int32_t height);

  uint8_t* block_ = nullptr;  // one 32-bit frame, made in memory
  int32_t block_size_ = 0;
  int32_t frame_count_ = 0;
};

// A loader over a copy of width x height 32-bit pixels; null when the size
// is not positive or too large for one block.
BitmapLoader* BitmapLoader_Create(const void* pixels, int32_t width, int32_t height);
