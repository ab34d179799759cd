// The mixing step and the advance step the output device runs per block,
// the ramped accumulation of a source into the mix, and the mix's scratch.
#include <cmath>
#include <cstring>

#include "runner/audio/alc_device.h"
#include "runner/audio/alu_mix.h"
#include "runner/audio/kkopenal.h"
#include "runner/audio/kkopenal_records.h"
#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/mutex.h"
#include "runner/base/timing.h"

// Written after every mix and read by MixSource to place a newly started source later inside the
// next block.
int64_t ALu_LastMixTime = 0;

namespace {

// Interleaved float frames; both only grow. Used under the context mutex.
float* g_MixBuffer = nullptr;
uint64_t g_MixFloats = 0;
float* g_SourceBuffer = nullptr;
uint64_t g_SourceFloats = 0;

// Drops the old contents without copying, so it is only used where they are rewritten. The new
// memory is not zeroed.
void Grow(float** buffer, uint64_t* have, uint64_t need) {
  if (need <= *have) return;
  MemoryManager::Free(*buffer);
  *buffer = static_cast<float*>(MM_AllocNoZero(need * sizeof(float)));
  *have = need;
}

bool Mixable(const KKOpenALSource* s, const ALCdevice_struct* device) {
  return s->state == AL_PLAYING && s->current_buffer != nullptr &&
         (s->listener_mask & device->listener_mask) != 0;
}

// At 2 bytes, floats are scaled and clamped: 1.0 becomes 32768, clamped to 32767; -1.0 gives
// -32768. At 4 bytes the floats are copied. Any other size leaves the output untouched.
void Convert(const float* mix, void* output, uint64_t count, int32_t bytes) {
  if (bytes == 2) {
    auto* out = static_cast<int16_t*>(output);
    for (uint64_t i = 0; i < count; ++i) {
      float v = mix[i] * 32768.0f;
      v = v < -32768.0f ? -32768.0f : (v > 32767.0f ? 32767.0f : v);
      out[i] = static_cast<int16_t>(v);
    }
  } else if (bytes == 4) {
    std::memcpy(output, mix, count * sizeof(float));
  }
}

void MixSource(KKOpenALSource* s, KKOpenALContext* context, ALCdevice_struct* device,
               int32_t frames, int32_t device_channels) {
  KKOpenALBuffer* buffer = s->current_buffer;
  int32_t n = frames;
  int32_t first = 0;
  s->frames_to_mix = 0;
  // Only an unstarted source is delayed. Example: a 44100 Hz buffer played 10000 µs after the last
  // mix gives 441 frames. Of 1024 frames, mixing starts at frame 441 and covers 583, and
  // frames_to_mix makes the advance move by 583 only.
  if (s->sample_offset == 0 && ALu_LastMixTime > 0) {
    const int64_t delay = (s->play_time - ALu_LastMixTime) * buffer->frequency / 1000000;
    if (delay > 0 && delay < frames) {
      first = static_cast<int32_t>(delay);
      n = frames - first;
      s->frames_to_mix = n;
    }
  }
  const bool first_mix = s->first_mix != 0;
  // On the first mix, previous equals current, and the ramp length passed below is 0, so there is
  // no fade-in.
  if (first_mix) {
    s->applied_gain = s->gain;
    ALu_ComputeMixParams(s, context, device, s->gain, &s->previous_params);
    s->first_mix = 0;
  }
  KKOpenALMixParams current;
  ALu_ComputeMixParams(s, context, device, s->gain, &current);

  const int32_t channels = KKOpenAL_FormatChannels(buffer->format);
  const int32_t bytes = KKOpenAL_FormatBytes(buffer->format);
  const ALuResampler resample = ALu_PickResampler(channels, bytes);
  // Only 1 or 2 channels at 1, 2 or 4 bytes have a resampler; any other source is reported and
  // left out of the mix.
  if (resample == nullptr) {
    DebugOutputConsole->Output("no mixing function for %d source channels %d source bytes\n",
                               channels, bytes);
    return;
  }
  // Set before resampling, because ALu_Step reads the source's pitch_factor.
  s->pitch_factor = current.pitch_factor;
  const int32_t produced = resample(g_SourceBuffer, n, buffer, s, device);
  // Accumulation stops at the frames actually produced, so a source that ends mid-block adds
  // nothing past its data.
  ALu_AccumulateRamped(channels, g_SourceBuffer, device_channels, g_MixBuffer,
                       s->previous_params.gains, current.gains, first_mix ? 0 : n, first,
                       produced < n ? produced : n);
  // These become the start of the next block's ramp.
  s->previous_params = current;
  s->applied_gain = s->gain;
}

}  // namespace

// Weight of source channel j (0 left, 1 right) on device channel k for an n-channel device. With 6
// channels, channels 2 and 3 take half of each side, and j also reaches j+4. A j outside 0..1 gets
// 0.
float ALu_StereoWeight(int32_t n, int32_t j, int32_t k) {
  if (j < 0 || j > 1) return 0.0f;
  switch (n) {
    case 1:
      return k == 0 ? 0.5f : 0.0f;
    case 2:
      return k == j ? 1.0f : 0.0f;
    case 4:
      return k == j || k == j + 2 ? 1.0f : 0.0f;
    case 6:
      if (k == 2 || k == 3) return 0.5f;
      return k == j || k == j + 4 ? 1.0f : 0.0f;
    case 8:
      if (k == 2 || k == 3) return 0.5f;
      return k == j || k == j + 4 || k == j + 6 ? 1.0f : 0.0f;
    default:
      return 0.0f;
  }
}

// Every source channel ramps from the gains of the previous block: the
// caller replaces them with the current ones once the source is mixed.
void ALu_AccumulateRamped(int32_t sc, const float* src, int32_t dc, float* mix, const float* previous,
                          const float* current, int32_t ramp, int32_t first, int32_t frames) {
  for (int32_t j = 0; j < sc; ++j) {
    for (int32_t k = 0; k < dc; ++k) {
      // A mono source reaches every device channel at weight 1; its per-channel gains do the
      // panning.
      const float w = sc == 1 ? 1.0f : ALu_StereoWeight(dc, j, k);
      float g = w * previous[k];
      const float target = w * current[k];
      // Example: previous 0.2, target 0.6, ramp 4 gives a step of 0.1 per frame.
      const float step = ramp < 1 ? 0.0f : (target - g) / static_cast<float>(ramp);
      int32_t t = 0;
      // A step no larger than float epsilon skips the ramp, and the whole block uses the previous
      // gain.
      if (std::fabs(static_cast<double>(step)) > 1.1920929e-7) {
        t = frames < ramp ? frames : ramp;
        for (int32_t f = 0; f < t; ++f) {
          mix[(first + f) * dc + k] += g * src[f * sc + j];
          g += step;
        }
        // Snaps to the target once the ramp has finished inside this block, discarding rounding
        // drift.
        if (t == ramp) g = target;
      }
      // Gains of 0.001 or below add nothing after the ramp.
      if (std::fabs(g) > 0.001f) {
        for (int32_t f = t; f < frames; ++f) mix[(first + f) * dc + k] += g * src[f * sc + j];
      }
    }
  }
}

// The source scratch is sized for two channels, the most any resampler writes.
void ALu_ReserveScratch(int32_t frames, int32_t device_channels) {
  Grow(&g_MixBuffer, &g_MixFloats, static_cast<uint64_t>(frames) * device_channels);
  Grow(&g_SourceBuffer, &g_SourceFloats, static_cast<uint64_t>(frames) * 2);
}

// Holds the context mutex for the whole mix. A first pass finds the widest mixable source to size
// the source scratch. With no context or no frames it returns without writing `output`.
void ALu_MixSources(ALCdevice_struct* device, void* output, int32_t frames) {
  KKOpenALContext* context = alcGetCurrentContext();
  if (context == nullptr || frames <= 0) return;
  MutexGuard lock(context->mutex);
  const int32_t channels = KKOpenAL_FormatChannels(device->format);
  const int32_t bytes = KKOpenAL_FormatBytes(device->format);
  int32_t source_channels = 1;
  for (KKOpenALSource* s = context->sources_head; s != nullptr; s = s->next) {
    if (!Mixable(s, device)) continue;
    const int32_t c = KKOpenAL_FormatChannels(s->current_buffer->format);
    if (c > source_channels) source_channels = c;
  }
  const uint64_t count = static_cast<uint64_t>(frames) * channels;
  Grow(&g_MixBuffer, &g_MixFloats, count);
  // Sources of more than two channels are never resampled.
  Grow(&g_SourceBuffer, &g_SourceFloats,
       static_cast<uint64_t>(frames) * (source_channels < 2 ? source_channels : 2));
  // Cleared because every source adds into it.
  std::memset(g_MixBuffer, 0, count * sizeof(float));
  for (KKOpenALSource* s = context->sources_head; s != nullptr; s = s->next) {
    if (Mixable(s, device)) MixSource(s, context, device, frames, channels);
  }
  Convert(g_MixBuffer, output, count, bytes);
  ALu_LastMixTime = Timing_Time();
}

void ALu_AdvanceSources(ALCdevice_struct* device, int32_t frames) {
  KKOpenALContext* context = alcGetCurrentContext();
  if (context == nullptr) return;
  MutexGuard lock(context->mutex);
  for (KKOpenALSource* s = context->sources_head; s != nullptr; s = s->next) {
    if (s->state != AL_PLAYING || s->current_buffer == nullptr) continue;
    // A source delayed inside this block moves only by the frames it was mixed for.
    const int64_t k = s->frames_to_mix > 0 ? s->frames_to_mix : frames;
    // Example: 44100 Hz into 48000 Hz at pitch 1 gives a step of 15052. Over 1024 frames that is
    // 15413248, which moves 940 frames and leaves a fraction of 12288.
    const uint64_t moved = s->fraction + static_cast<uint64_t>(ALu_Step(s, s->current_buffer, device)) * k;
    uint64_t offset = s->sample_offset + (moved >> 14);
    s->fraction = static_cast<uint32_t>(moved & 0x3FFF);
    // Each pass handles one loop wrap or one move to a queued buffer, until the offset lies inside
    // the current buffer or the source stops.
    while (s->current_buffer != nullptr && offset >= s->current_buffer->frames) {
      KKOpenALBuffer* b = s->current_buffer;
      if (s->looping != 0 && b->frames > b->loop_start) {
        offset = ALu_WrapLoop(offset, b->loop_start, b->frames);
      } else if (s->queue_head != nullptr) {
        offset -= b->frames;
        s->current_buffer = b->queue_next;
        ++s->buffers_processed;
        if (s->current_buffer == nullptr) {
          offset = 0;
          s->state = AL_STOPPED;
        }
      } else {
        offset = 0;
        s->state = AL_STOPPED;
      }
    }
    s->sample_offset = static_cast<uint32_t>(offset);
  }
}

// Leaves the next mix to allocate afresh and start with no delay reference.
void ALu_Reset() {
  MemoryManager::Free(g_MixBuffer);
  MemoryManager::Free(g_SourceBuffer);
  g_MixBuffer = g_SourceBuffer = nullptr;
  g_MixFloats = g_SourceFloats = 0;
  ALu_LastMixTime = 0;
}
