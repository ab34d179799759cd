// The sample format of an SDL audio description in the platform layer's terms.
#pragma once

#include <cstdint>

#include "platform/audio/audio_system.h"

// sdl_format is an SDL_AudioFormat word (bit size, float and signed bits).
PlatAudioFormat SdlAudio_FormatOf(uint16_t sdl_format, int32_t frequency, int32_t channels);
// The SDL format word of native-endian samples of that kind; 0 when SDL has none.
uint16_t SdlAudio_SdlFormat(const PlatAudioFormat& format);
