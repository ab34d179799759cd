// Ogg Vorbis encoding for the build tools (the asset pack's jingles, the
// decoder's tone fixtures): libvorbisenc at one fixed quality, so that the
// same samples always give the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One Ogg Vorbis stream of planar samples in [-1, 1] (channels[c][i], all
// channels of one length) with the given serial number. Empty with error
// when the encoder refuses the channel count or rate.
std::vector<uint8_t> Ogg_Encode(const std::vector<std::vector<float>>& channels, int32_t rate,
                                int32_t serial, std::string* error);
