// Fuzz target of the WAV reader: each input is a sound's embedded file,
// read into a sample buffer over a context that is never mixed. Nothing may
// read outside the input, crash or leak.
#include <cstdint>
#include <vector>

#include "runner/audio/alc_device.h"
#include "runner/audio/kkopenal.h"
#include "runner/audio/sound_hardware.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  alcMakeContextCurrent(alcCreateContext(new ALCdevice_struct()));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // A copy of exactly the input's size, so a read past it is caught.
  const std::vector<uint8_t> image(data, data + size);
  int32_t buffer = SoundHardware_LoadWAV(image.data(), int32_t(size));
  if (buffer != 0) alDeleteBuffers(1, &buffer);
  alGetError();
  return 0;
}
