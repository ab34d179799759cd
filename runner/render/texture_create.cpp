// Making texture objects: blank ones of a size (rounded up to powers of two
// unless exact), ones over a "RAW " or PNG block, ones from 32-bit pixels,
// and the built-in image table that some of them come from. Nothing reaches
// the device here.
#include <cstring>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/display.h"
#include "runner/render/image_codec.h"

// Head of the singly linked list of every texture made here, newest first. NewTexture pushes onto
// it and GR_D3D_FreeTexture unlinks from it.
D3DTexture* g_TextureList = nullptr;
// The device limit RoundedSide caps against. It stays 2048 until GR_D3D_SetMaxTextureSize finds a
// device.
int32_t g_MaxTextureSize = 2048;

namespace {

constexpr uint32_t kRawMagic = 0x20574152;  // "RAW "
constexpr uint32_t kPngMagic = 0x474E5089;

// Not owned here. GR_D3D_FreeTexture never frees a texture source that lies inside this table.
const uint8_t* g_builtin_table = nullptr;
int32_t g_builtin_size = 0;

int32_t ReadI32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// An id of -1 marks a texture that LogTexture never reports. The texture is linked before any size
// check, so a texture with no size is on the list too.
D3DTexture* NewTexture(int32_t format) {
  D3DTexture* texture = new D3DTexture();
  texture->format = format;
  texture->texture_id = -1;
  texture->next = g_TextureList;
  g_TextureList = texture;
  return texture;
}

// The next power of two, doubling from 1 while it stays within the device
// limit, so a side above the limit becomes the limit's power of two.
int32_t RoundedSide(int32_t side) {
  // With the limit at 2048, a side of 300 gives 512 and a side of 5000 stops at 2048. A side of 0
  // or less gives 1.
  int32_t rounded = 1;
  while (rounded < side && rounded <= g_MaxTextureSize / 2) rounded *= 2;
  return rounded;
}

void Describe(TextureDescription* description, const D3DTexture* texture) {
  if (description == nullptr) return;
  description->width = texture->width;
  description->height = texture->height;
  // Only B5G6R5 is reported as 16 bits; every other format, R16F included, is reported as 32.
  description->bits_per_pixel = texture->format == TEXTURE_FORMAT_B5G6R5 ? 16 : 32;
  description->format = texture->format;
}

}  // namespace

// A non-positive size returns the linked texture with no size and no buffer. An exact size gets no
// CPU copy and no mip cap, so with no source it unpacks as a render target. A rounded size gets an
// uninitialised copy: 100 x 60 becomes 128 x 64, which takes 32768 + 16 bytes.
D3DTexture* GR_D3D_CreateTexture(int32_t width, int32_t height, int32_t mip_cap,
                                 int32_t request_bits, int32_t format) {
  D3DTexture* texture = NewTexture(format);
  if (width <= 0 || height <= 0) return texture;
  if ((request_bits & TEXTURE_REQUEST_EXACT) != 0) {
    texture->width = width;
    texture->height = height;
    // Depth is honoured only for exact-size textures.
    if ((request_bits & TEXTURE_REQUEST_DEPTH) != 0) texture->flags |= TEXTURE_HAS_DEPTH;
  } else {
    texture->width = RoundedSide(width);
    texture->height = RoundedSide(height);
    texture->mip_cap = mip_cap;
    const uint64_t bytes = uint64_t(texture->width) * uint64_t(texture->height) * 4 + 16;
    texture->pixel_buffer = static_cast<uint8_t*>(MM_AllocNoZero(bytes));
    texture->pixels = reinterpret_cast<uint32_t*>(texture->pixel_buffer);
  }
  if ((request_bits & TEXTURE_REQUEST_MIPS) != 0) texture->flags |= TEXTURE_MIP_MARKED;
  if ((request_bits & TEXTURE_REQUEST_KEEP) != 0) texture->flags |= TEXTURE_KEEP_ON_FLUSH;
  return texture;
}

// Dispatches on the first four bytes. The texture points into the caller's block instead of
// copying it, so the block must outlive the texture. GR_D3D_FreeTexture frees it unless it lies in
// the game data or the built-in table.
D3DTexture* GR_D3D_CreateTextureFromData(const void* block, int32_t size,
                                         TextureDescription* description, bool scalable) {
  const uint8_t* bytes = static_cast<const uint8_t*>(block);
  if (bytes == nullptr || size < 4) return nullptr;
  const uint32_t magic = uint32_t(ReadI32(bytes));
  D3DTexture* texture = nullptr;
  if (magic == kRawMagic) {
    // The block is untrusted: its pixels must lie within it.
    const int32_t width = size >= 16 ? ReadI32(bytes + 4) : 0;
    const int32_t height = size >= 16 ? ReadI32(bytes + 8) : 0;
    const int32_t kind = size >= 16 ? ReadI32(bytes + 12) : 0;
    // Kind 1 is 2-byte B5G6R5; any other kind is 4-byte RGBA8.
    const int64_t bytes_per_pixel = kind == 1 ? 2 : 4;
    if (width <= 0 || height <= 0 ||
        int64_t(width) * int64_t(height) * bytes_per_pixel > int64_t(size) - 16) {
      DebugOutputConsole->Output("RAW texture block of %d x %d does not fit its %d bytes\n", width,
                                 height, size);
      return nullptr;
    }
    texture = NewTexture(kind == 1 ? TEXTURE_FORMAT_B5G6R5 : TEXTURE_FORMAT_RGBA8);
    texture->width = width;
    texture->height = height;
  } else if (magic == kPngMagic) {
    texture = NewTexture(TEXTURE_FORMAT_RGBA8);
    int32_t width = 0;
    int32_t height = 0;
    // Only the PNG header's size is read now; SetupD3DTexture does the decoding.
    if (PNG_ReadSize(bytes, size, &width, &height)) {
      texture->width = width;
      texture->height = height;
    } else {
      DebugOutputConsole->Output("an error occured");
      // Format 0 makes PickSource skip decoding, so SetupD3DTexture refuses the texture as
      // undecodable.
      texture->width = texture->height = 1;
      texture->format = 0;
    }
    // TEXTURE_UNSCALED later turns off scaling in PNG_DecodeToBuffer.
    if (!scalable) texture->flags |= TEXTURE_UNSCALED;
  } else {
    // An unknown header makes no texture, and nothing is linked.
    return nullptr;
  }
  texture->source = bytes;
  texture->source_size = size;
  Describe(description, texture);
  return texture;
}

D3DTexture* GR_D3D_CreateTextureFromPixels(const void* pixels, int32_t width, int32_t height,
                                           TextureDescription* description) {
  // A rounded-size texture with no request bits. A 100 x 60 image lands in 128 x 64, with the
  // one-pixel border that GR_D3D_SetTexturePixels adds.
  D3DTexture* texture = GR_D3D_CreateTexture(width, height, 0, 0, TEXTURE_FORMAT_RGBA8);
  GR_D3D_SetTexturePixels(texture, width, height, pixels);
  Describe(description, texture);
  return texture;
}

void GR_D3D_SetBuiltinTextureTable(const uint8_t* table, int32_t size) {
  g_builtin_table = table;
  g_builtin_size = size;
}

// Bounded by the table's whole size: its entries start after a header, so
// the sum of the entry sizes would leave the last entries outside.
bool GR_D3D_IsInBuiltinTextureTable(const void* address) {
  const uintptr_t p = reinterpret_cast<uintptr_t>(address);
  const uintptr_t start = reinterpret_cast<uintptr_t>(g_builtin_table);
  // The unsigned subtraction tests both ends in one comparison. A null table contains nothing.
  return start != 0 && p >= start && p - start < uintptr_t(g_builtin_size);
}

// Layout: a count at byte 0, then for entry i its size at 4 + 8i and its offset at 8 + 8i,
// measured from the table start. Entry 2 reads bytes 20 to 27, so the table must be at least 28
// bytes.
D3DTexture* GR_D3D_TextureFromTable(int32_t index) {
  if (g_builtin_table == nullptr || g_builtin_size < 4) return nullptr;
  const int32_t count = ReadI32(g_builtin_table);
  if (index < 0 || index >= count || 12 + 8 * int64_t(index) > g_builtin_size) return nullptr;
  const int32_t size = ReadI32(g_builtin_table + 4 + 8 * index);
  const int32_t offset = ReadI32(g_builtin_table + 8 + 8 * index);
  if (offset < 0 || size < 0 || int64_t(offset) + size > g_builtin_size) return nullptr;
  // Built scalable and with no description.
  return GR_D3D_CreateTextureFromData(g_builtin_table + offset, size, nullptr, true);
}

// Without a device the limit is left unchanged; a feature level not listed falls back to 2048.
void GR_D3D_SetMaxTextureSize() {
  IGpuDevice* device = g_D3DDisplay.device;
  if (device == nullptr) return;
  switch (device->GetFeatureLevel()) {
    case GPU_FEATURE_LEVEL_11_0: g_MaxTextureSize = 16384; break;
    case GPU_FEATURE_LEVEL_10_0: g_MaxTextureSize = 8192; break;
    case GPU_FEATURE_LEVEL_9_3: g_MaxTextureSize = 4096; break;
    default: g_MaxTextureSize = 2048; break;
  }
}
