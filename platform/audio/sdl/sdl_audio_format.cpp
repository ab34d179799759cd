// Translation between SDL's format words and the platform layer's formats.
#include "platform/audio/sdl/sdl_audio_format.h"

#include <SDL2/SDL_audio.h>

// The bit size and float flag come from the SDL word, and frequency and channels pass through. The
// signed bit is not kept, so AUDIO_S8 and AUDIO_U8 both give bits 8 and is_float false.
PlatAudioFormat SdlAudio_FormatOf(uint16_t sdl_format, int32_t frequency, int32_t channels) {
  PlatAudioFormat format;
  format.frequency = frequency;
  format.channels = channels;
  format.bits = SDL_AUDIO_BITSIZE(sdl_format);
  format.is_float = SDL_AUDIO_ISFLOAT(sdl_format) != 0;
  return format;
}

uint16_t SdlAudio_SdlFormat(const PlatAudioFormat& format) {
  // Float works only at 32 bits. Any other float size gives 0, which OpenStream rejects.
  if (format.is_float) return format.bits == 32 ? AUDIO_F32SYS : 0;
  switch (format.bits) {
    case 8:
      return AUDIO_U8;
    case 16:
      return AUDIO_S16SYS;
    case 32:
      return AUDIO_S32SYS;
    default:
      return 0;
  }
}
