// The mixer's resamplers: linear interpolation between neighbouring frames,
// the play position kept as frames plus a 14-bit fraction; one per buffer
// sample format (mono or stereo; 8-bit, 16-bit or float samples).
#include <cstring>

#include "runner/audio/alc_device.h"
#include "runner/audio/alu_mix.h"
#include "runner/audio/kkopenal_records.h"

namespace {

constexpr uint32_t kFractionBits = 14;
constexpr uint32_t kFractionOne = 1u << kFractionBits;
constexpr uint32_t kFractionMask = kFractionOne - 1;
// Keeps the fraction plus one step inside 32 bits whatever the pitch.
constexpr float kMaxStep = static_cast<float>(1u << 30);

float Sample(const uint8_t* data, uint8_t) { return (static_cast<float>(*data) - 128.0f) * 0.0078125f; }

float Sample(const uint8_t* data, int16_t) {
  int16_t s;
  std::memcpy(&s, data, sizeof s);
  return static_cast<float>(s) * (1.0f / 32768.0f);
}

float Sample(const uint8_t* data, float) {
  float s;
  std::memcpy(&s, data, sizeof s);
  return s;
}

bool Loops(const KKOpenALSource* source, const KKOpenALBuffer* b) {
  return source->looping != 0 && b->frames > b->loop_start;
}

// Moves a position at or past the buffer's end on: round the loop, or into
// the queued successor. False when the data has ended.
bool Settle(const KKOpenALSource* source, const KKOpenALBuffer** b, uint64_t* offset) {
  while (*offset >= (*b)->frames) {
    if (Loops(source, *b)) {
      *offset = ALu_WrapLoop(*offset, (*b)->loop_start, (*b)->frames);
    } else if ((*b)->queue_next != nullptr) {
      *offset = (*b)->queue_next->loop_start + (*offset - (*b)->frames);
      *b = (*b)->queue_next;
    } else {
      return false;
    }
  }
  return true;
}

// Interpolation never reaches into the next queued buffer.
uint64_t NextFrame(const KKOpenALSource* source, const KKOpenALBuffer* b, uint64_t offset) {
  if (offset + 1 < b->frames) return offset + 1;
  return Loops(source, b) ? b->loop_start + (offset + 1 - b->frames) : offset;
}

template <int Channels, typename T>
int32_t Resample(float* out, int32_t frames, const KKOpenALBuffer* buffer,
                 const KKOpenALSource* source, const ALCdevice_struct* device) {
  constexpr uint64_t frame_bytes = Channels * sizeof(T);
  const uint32_t step = ALu_Step(source, buffer, device);
  const KKOpenALBuffer* b = buffer;
  uint64_t offset = source->sample_offset;
  uint32_t fraction = source->fraction;
  // A position set past the end (an offset call, data replaced) is settled
  // first, so no read leaves the buffer.
  if (!Settle(source, &b, &offset)) return 0;
  uint64_t next = offset + 1 < b->frames ? offset + 1 : offset;
  for (int32_t i = 0; i < frames; ++i) {
    const float w = static_cast<float>(fraction) / static_cast<float>(kFractionOne);
    const uint8_t* current = b->data + offset * frame_bytes;
    const uint8_t* following = b->data + next * frame_bytes;
    for (int c = 0; c < Channels; ++c) {
      out[i * Channels + c] = (1.0f - w) * Sample(current + c * sizeof(T), T{}) +
                              w * Sample(following + c * sizeof(T), T{});
    }
    fraction += step;
    offset += fraction >> kFractionBits;
    fraction &= kFractionMask;
    if (offset >= b->frames && !Settle(source, &b, &offset)) return i;
    next = NextFrame(source, b, offset);
  }
  return frames;
}

}  // namespace

uint32_t ALu_Step(const KKOpenALSource* source, const KKOpenALBuffer* buffer,
                  const ALCdevice_struct* device) {
  const float step = source->pitch_factor * source->pitch * static_cast<float>(buffer->frequency) /
                     static_cast<float>(device->frequency) * static_cast<float>(kFractionOne);
  if (!(step > 0.0f)) return 0;
  return static_cast<uint32_t>(step < kMaxStep ? step : kMaxStep);
}

uint32_t ALu_WrapLoop(uint64_t offset, uint32_t loop_start, uint32_t frames) {
  if (offset < frames || frames <= loop_start) return static_cast<uint32_t>(offset);
  // The same as taking the loop's length off until inside, at any distance.
  return loop_start + static_cast<uint32_t>((offset - frames) % (frames - loop_start));
}

int32_t ALu_ResampleMono8(float* out, int32_t frames, const KKOpenALBuffer* buffer,
                          const KKOpenALSource* source, const ALCdevice_struct* device) {
  return Resample<1, uint8_t>(out, frames, buffer, source, device);
}

int32_t ALu_ResampleMono16(float* out, int32_t frames, const KKOpenALBuffer* buffer,
                           const KKOpenALSource* source, const ALCdevice_struct* device) {
  return Resample<1, int16_t>(out, frames, buffer, source, device);
}

int32_t ALu_ResampleMonoFloat(float* out, int32_t frames, const KKOpenALBuffer* buffer,
                              const KKOpenALSource* source, const ALCdevice_struct* device) {
  return Resample<1, float>(out, frames, buffer, source, device);
}

int32_t ALu_ResampleStereo8(float* out, int32_t frames, const KKOpenALBuffer* buffer,
                            const KKOpenALSource* source, const ALCdevice_struct* device) {
  return Resample<2, uint8_t>(out, frames, buffer, source, device);
}

int32_t ALu_ResampleStereo16(float* out, int32_t frames, const KKOpenALBuffer* buffer,
                             const KKOpenALSource* source, const ALCdevice_struct* device) {
  return Resample<2, int16_t>(out, frames, buffer, source, device);
}

int32_t ALu_ResampleStereoFloat(float* out, int32_t frames, const KKOpenALBuffer* buffer,
                                const KKOpenALSource* source, const ALCdevice_struct* device) {
  return Resample<2, float>(out, frames, buffer, source, device);
}

ALuResampler ALu_PickResampler(int32_t channels, int32_t bytes) {
  static constexpr ALuResampler kTable[2][3] = {
      {ALu_ResampleMono8, ALu_ResampleMono16, ALu_ResampleMonoFloat},
      {ALu_ResampleStereo8, ALu_ResampleStereo16, ALu_ResampleStereoFloat}};
  if (channels < 1 || channels > 2) return nullptr;
  switch (bytes) {
    case 1: return kTable[channels - 1][0];
    case 2: return kTable[channels - 1][1];
    case 4: return kTable[channels - 1][2];
    default: return nullptr;
  }
}
