// Fuzz target of the Ogg decoding: each input is a compressed sound held in
// memory, read for its length and format and decoded whole into a sample
// buffer. Nothing may read outside the input, crash or leak; a claimed
// length the data cannot hold must not become a huge allocation.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_setup.h"
#include "runner/audio/alc_device.h"
#include "runner/audio/kkopenal.h"
#include "runner/audio/ogg_audio.h"
#include "runner/audio/sound_asset.h"
#include "runner/base/console.h"

namespace {


}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_QuietConsoles();
  alcMakeContextCurrent(alcCreateContext(new ALCdevice_struct()));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // A copy of exactly the input's size, so a read past it is caught.
  const std::vector<uint8_t> bytes(data, data + size);
  SoundAsset sound;
  Sound_InitRecord(&sound);
  sound.compressed = 1;
  sound.compressed_data = bytes.data();
  sound.compressed_length = int32_t(size);
  g_OggAudio.ReadInfo(&sound);
  int32_t buffer = g_OggAudio.DecompressOgg(&sound);
  if (buffer != 0) {
    alBufferMarkDecoded(buffer);
    alDeleteBuffers(1, &buffer);
  }
  alGetError();
  Sound_FreeRecord(&sound);
  return 0;
}
