// The game's sounds, synthesised: 16-bit mono samples at 44.1 kHz with
// silent, faded ends, and their files: WAV for clicks, Ogg Vorbis (through
// libvorbisenc) for jingles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/assets/inventory.h"

namespace assetpack {

constexpr int32_t kSoundRate = 44100;
// Samples at each end that are exactly silent, so no sound starts or stops
// with a click.
constexpr int32_t kSilentEnd = 64;

std::vector<int16_t> Sound_Synthesise(assets::Sound kind, float seconds);

// A RIFF WAVE file of 16-bit mono PCM at the sound rate.
std::vector<uint8_t> Sound_WavFile(const std::vector<int16_t>& samples);

// An Ogg Vorbis file of the samples; the stream serial number is fixed so
// that the bytes are the same on every run. Empty with error on failure.
std::vector<uint8_t> Sound_OggFile(const std::vector<int16_t>& samples, int32_t serial,
                                   std::string* error);

}  // namespace assetpack
