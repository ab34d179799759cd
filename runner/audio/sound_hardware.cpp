// The sound hardware layer: the output's start and the WAV reader. The
// image is untrusted: every chunk header and body is checked to lie inside
// it before it is read.
#include "runner/audio/sound_hardware.h"

#include <cstring>

#include "runner/audio/kkopenal.h"
#include "runner/base/console.h"
#include "runner/data/audio_services.h"

namespace {

uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

int32_t WavFormat(uint16_t channels, uint16_t bits) {
  if (channels == 1 && bits == 8) return AL_FORMAT_MONO8;
  if (channels == 1 && bits == 16) return AL_FORMAT_MONO16;
  if (channels == 2 && bits == 8) return AL_FORMAT_STEREO8;
  if (channels == 2 && bits == 16) return AL_FORMAT_STEREO16;
  return 0;
}

int32_t MakeBuffer(const uint8_t* body, uint32_t size, uint16_t channels, uint16_t bits,
                   uint32_t rate) {
  int32_t name = 0;
  alGenBuffers(1, &name);
  if (alGetError() != AL_NO_ERROR) return 0;
  const int32_t format = WavFormat(channels, bits);
  // The caller never learns the name of a refused buffer: delete it here.
  if (format != 0) {
    alBufferData(name, format, body, int32_t(size), int32_t(rate));
    if (alGetError() == AL_NO_ERROR) return name;
  }
  alDeleteBuffers(1, &name);
  alGetError();
  return 0;
}

}  // namespace

int32_t SoundHardware_Init() {
  if (g_NoAudio) return 0;
  Audio_OpenDefaultDevice(nullptr, nullptr);
  SoundHardware_CheckALError();
  return 0;
}

int32_t SoundHardware_LoadWAV(const uint8_t* image, int32_t length) {
  // "WAVE" sits at bytes 8 to 11: a shorter image is no WAV file.
  if (image == nullptr || length < 12) return 0;
  if (std::memcmp(image, "RIFF", 4) != 0 || std::memcmp(image + 8, "WAVE", 4) != 0) return 0;
  const uint64_t end = uint64_t(length);
  uint64_t at = 12;
  bool format_seen = false;
  uint16_t channels = 0, bits = 0;
  uint32_t rate = 0;
  while (true) {
    if (end - at < 8) return 0;
    const uint8_t* header = image + at;
    const uint32_t size = ReadU32(header + 4);
    at += 8;
    if (size > end - at) return 0;
    const uint8_t* body = image + at;
    if (std::memcmp(header, "fmt ", 4) == 0) {
      format_seen = true;
      if (size < 16) return 0;
      if (ReadU16(body) != 1) return 0;
      channels = ReadU16(body + 2);
      rate = ReadU32(body + 4);
      bits = ReadU16(body + 14);
      at += size + (size & 1);
    } else if (std::memcmp(header, "data", 4) == 0) {
      if (!format_seen) return 0;
      return MakeBuffer(body, size, channels, bits, rate);
    } else {
      at += size + (size & 1);
    }
    if (at > end) return 0;
  }
}

void SoundHardware_CheckALError() {
  const int32_t code = alGetError();
  if (code != AL_NO_ERROR) OutputConsole->Output("AL Error : %08x(%d)\n", code, code);
}
