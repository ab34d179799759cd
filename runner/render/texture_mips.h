// The software mip chain: level counts and one level from the one above,
// each byte the floor of the mean of the source pixels it covers.
#pragma once

#include <cstdint>

struct D3DTexture;

// 1 plus the halvings of the larger side down to 1; a positive cap allows
// at most cap levels beyond the base.
int32_t Texture_MipLevelCount(int32_t width, int32_t height, int32_t mip_cap);
// The next level of a width x height level into out (max(1, width / 2) x
// max(1, height / 2) pixels): 2 x 2 means, or pairs along a line when the
// source is one pixel wide or high.
void Texture_BuildMipLevel(const uint8_t* source, int32_t width, int32_t height, uint8_t* out);

// The texture debug lines of unpacking and flushing.
void Texture_LogUnpacked(const D3DTexture* texture);
void Texture_LogFlushed(const D3DTexture* texture);
