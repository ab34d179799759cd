// The output device over the platform's audio output: the output stream asks
// for 48000 Hz 16-bit stereo and the platform converts for the hardware; its
// callback mixes in blocks of at most 1024 frames into scratch reserved at
// open, so the callback never allocates.
#include "runner/audio/alc_device_output.h"

#include <cstring>

#include "platform/audio/audio_system.h"
#include "runner/audio/alu_mix.h"
#include "runner/audio/kkopenal.h"
#include "runner/audio/kkopenal_records.h"

namespace {

// Largest block mixed at once; OpenPlayback reserves mixer scratch for this many frames, so no
// block ever grows it.
constexpr int32_t kBlockFrames = 1024;

// Runs on the platform's output thread, with `user` being the device given to Activate. It writes
// silence until mixing is on and a format has been taken. Each block is mixed and then advanced,
// in that order, because the advance reads what the mix recorded. Example: 4800 bytes at 4 bytes
// per frame is 1200 frames, done as 1024 and then 176.
void FillOutput(void* user, uint8_t* out, int32_t bytes) {
  auto* device = static_cast<ALCdevice_wasapi*>(user);
  if (!device->mixing.load() || device->frame_bytes <= 0) {
    std::memset(out, 0, static_cast<size_t>(bytes));
    return;
  }
  int32_t frames = bytes / device->frame_bytes;
  while (frames > 0) {
    const int32_t n = frames < kBlockFrames ? frames : kBlockFrames;
    ALu_MixSources(device, out, n);
    ALu_AdvanceSources(device, n);
    out += static_cast<ptrdiff_t>(n) * device->frame_bytes;
    frames -= n;
  }
}

}  // namespace

// Chooses a row by sample type and a column by channel count. Float is accepted only at 32 bits.
// Counts other than 2, 4, 6, 7 and 8 (1, 3, 5…) take the mono format.
int32_t WASAPI_FormatFromWaveFormat(const PlatAudioFormat& format) {
  struct Row {
    int32_t two, four, six, seven, eight, other;
  };
  static constexpr Row kFloat = {AL_FORMAT_STEREO_FLOAT32, AL_FORMAT_QUAD32,
                                 AL_FORMAT_51CHN32,        AL_FORMAT_61CHN32,
                                 AL_FORMAT_71CHN32,        AL_FORMAT_MONO_FLOAT32};
  static constexpr Row k16 = {AL_FORMAT_STEREO16, AL_FORMAT_QUAD16,  AL_FORMAT_51CHN16,
                              AL_FORMAT_61CHN16,  AL_FORMAT_71CHN16, AL_FORMAT_MONO16};
  static constexpr Row k8 = {AL_FORMAT_STEREO8, AL_FORMAT_QUAD8,  AL_FORMAT_51CHN8,
                             AL_FORMAT_61CHN8,  AL_FORMAT_71CHN8, AL_FORMAT_MONO8};
  const Row* row = nullptr;
  if (format.is_float) {
    row = format.bits == 32 ? &kFloat : nullptr;
  } else if (format.bits == 16) {
    row = &k16;
  } else if (format.bits == 8) {
    row = &k8;
  }
  if (row == nullptr) return 0;
  switch (format.channels) {
    case 2: return row->two;
    case 4: return row->four;
    case 6: return row->six;
    case 7: return row->seven;
    case 8: return row->eight;
    default: return row->other;
  }
}

bool WASAPIInitialiser::Activate(PlatAudioSystem* system, void* user) {
  state = 2;
  PlatAudioFormat wanted;
  wanted.frequency = 48000;
  wanted.channels = 2;
  wanted.bits = 16;
  client = system->OpenOutput(wanted, FillOutput, user);
  // The state follows the header's values: 4 when a stream was obtained, 1 when it was not.
  state = client != nullptr ? 4 : 1;
  return client != nullptr;
}

ALCdevice_wasapi::~ALCdevice_wasapi() { delete stream; }

// The name is ignored; it always opens the platform's default output.
void ALCdevice_wasapi::OpenPlayback(const char*) {
  WASAPIInitialiser initialiser;
  if (!initialiser.Activate(ALC_AudioSystem(), this)) {
    KKOpenAL_RaiseError(AL_INVALID_VALUE);
    return;
  }
  // The platform may grant a format other than the one asked for, so everything below uses what
  // was obtained.
  const PlatAudioFormat obtained = initialiser.client->Format();
  const int32_t al_format = WASAPI_FormatFromWaveFormat(obtained);
  // The mixer never writes 8-bit output, so such a device would play nothing.
  if (al_format == 0 || KKOpenAL_FormatBytes(al_format) == 1 || obtained.frequency <= 0) {
    // The client is not kept on failure, so it is deleted here; on success `stream` owns it and
    // the destructor deletes it.
    delete initialiser.client;
    KKOpenAL_RaiseError(AL_INVALID_VALUE);
    return;
  }
  stream = initialiser.client;
  frequency = obtained.frequency;
  format = al_format;
  channel_count = obtained.channels;
  // Example: 2 channels at 16 bits give 4 bytes per frame.
  frame_bytes = obtained.channels * obtained.bits / 8;
  ALu_ReserveScratch(kBlockFrames, obtained.channels);
}

// Only pauses the stream; it stays allocated until the device is destroyed.
void ALCdevice_wasapi::ClosePlayback() {
  if (stream != nullptr) stream->Pause();
}

void ALCdevice_wasapi::StartPlayback() {
  if (stream != nullptr) stream->Resume();
}

void ALCdevice_wasapi::StartMixing() {
  // Mixing is never switched on without a stream.
  if (stream != nullptr) mixing.store(true);
}

void ALCdevice_wasapi::StopMixing() { mixing.store(false); }
