// The pass of an "Ogg Sync Thread": every channel of the group is decoded
// at the group position (taken modulo the sound's own length), mixed into
// one block with its gain ramp, and two such blocks are kept queued on the
// group's source.
#include "runner/audio/ogg_sync_group.h"

#include <cstring>

#include "runner/audio/audio_main.h"
#include "runner/audio/kkopenal.h"
#include "runner/audio/sound_asset.h"

namespace {

// The group's lock is taken because the main thread reads active to learn that the channel has
// finished.
void ClearActive(OggSyncThread* g, SOggChannel* c) {
  MutexGuard lock(&g->base.mutex);
  c->active = 0;
}

// Used when a channel's stream gives nothing more: the decoder is closed and the channel goes back
// to idle, so later passes skip it.
void CloseChannel(OggSyncThread* g, SOggChannel* c) {
  OggChannel_Close(c);
  c->state = kOggIdle;
  c->blocks_requeued = 0;
  ClearActive(g, c);
}

// In this file it is called only after alSourceStop, which marks every queued block processed, so
// each one can be removed.
void UnqueueAll(int32_t source) {
  int32_t queued = 0;
  alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
  for (int32_t i = 0; i < queued; ++i) {
    int32_t name = 0;
    alSourceUnqueueBuffers(source, 1, &name);
  }
}

// Decodes up to a block into the channel's current half and mixes it into
// the group's current half; the bytes decoded.
int32_t DecodeAndMix(OggSyncThread* g, SOggChannel* c, bool loop) {
  // At the end of the data, a looping channel rewinds with ov_raw_seek and keeps filling the same
  // block. A non-looping one stops with a short block, and only its bytes are mixed; the rest of
  // the group half keeps what other channels put there.
  char* half = reinterpret_cast<char*>(c->halves[c->current_half]);
  int32_t total = 0;
  while (total < kOggBlockBytes) {
    int bitstream = 0;
    const long n = ov_read(&c->decoder, half + total, kOggBlockBytes - total, &bitstream);
    if (n > 0) {
      total += int32_t(n);
    } else if (n < 0) {
      OggThread_Report(&g->base, "ov_read error: %d\n", int(n));
      break;
    } else if (!loop) {
      break;
    } else if (const int code = ov_raw_seek(&c->decoder, 0); code != 0) {
      OggThread_Report(&g->base, "ov_raw_seek error %d\n", code);
      break;
    }
  }
  if (total > 0) {
    const float gain = c->current_sound->gain;
    // The ramp runs from the gain of the last mixed block to the present gain, and previous_gain
    // then takes the new value, so a fade moves smoothly from block to block.
    OggSync_MixRamp(reinterpret_cast<const int16_t*>(half), g->halves[g->current_half], total,
                    c->previous_gain, gain);
    c->previous_gain = gain;
  }
  // The half flips even when nothing was decoded.
  c->current_half ^= 1;
  return total;
}

// Opens the first n channels; any one of them without a sound fails the whole start.
bool OpenChannels(OggSyncThread* g, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    SOggChannel* c = &g->base.channels[i];
    if (c->current_sound == nullptr) {
      OggThread_Report(&g->base, "failed to open stream file!");
      return false;
    }
    // Setting previous_gain to the current gain makes the first ramp flat.
    c->previous_gain = c->current_sound->gain;
    // Closed first, since a channel may still hold the stream of an earlier start.
    OggChannel_Close(c);
    if (OggChannel_Open(c, false) != 0) {
      OggThread_Report(&g->base, "failed to open stream file!");
      return false;
    }
    c->state = kOggLooped;
    c->info = ov_info(&c->decoder, -1);
    c->blocks_requeued = 0;
    // This may be zero or negative when the decoder cannot give a total; RefillChannels then reads
    // on without wrapping.
    c->sync_length = ov_pcm_total(&c->decoder, -1);
    c->current_half = 0;
    // A silent channel stays open but adds nothing to the first block.
    if (c->current_sound->gain < kOggSilentGain) continue;
    // The first block is mixed into half 0 at group position 0.
    if (DecodeAndMix(g, c, true) < 1) CloseChannel(g, c);
  }
  return true;
}

void RefillChannels(OggSyncThread* g, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    SOggChannel* c = &g->base.channels[i];
    if (c->current_sound == nullptr || c->state == kOggIdle) continue;
    // A stream of unknown length is read on without wrapping.
    const int64_t pos =
        c->sync_length > 0 ? g->frames_decoded % c->sync_length : g->frames_decoded;
    // Channels that are silent at both ends of the ramp, or no longer active, are skipped without
    // moving their decoder; the seek below brings them back to the group position when they are
    // mixed again.
    if ((c->previous_gain < kOggSilentGain && c->current_sound->gain < kOggSilentGain) ||
        !c->active) {
      continue;
    }
    ++c->blocks_requeued;
    // Example: sync_length 100000 and frames_decoded 250000 give pos 50000. A channel that read
    // the previous block straight through already sits at pos, so it is not seeked.
    if (ov_pcm_tell(&c->decoder) != pos) ov_pcm_seek(&c->decoder, pos);
    if (DecodeAndMix(g, c, g->loop != 0) < 1) c->state = kOggEnded;
    if (c->state == kOggEnded) CloseChannel(g, c);
  }
}

void Refill(OggSyncThread* g, bool restart) {
  int32_t processed = 0;
  alGetSourcei(g->source, AL_BUFFERS_PROCESSED, &processed);
  // Each processed block is rebuilt in place: the half is zeroed because channels add into it,
  // every playing channel is mixed at frames_decoded, and the full block is queued again even when
  // all channels have ended, which gives silence.
  for (int32_t i = 0; i < processed; ++i) {
    int32_t buffer = 0;
    alSourceUnqueueBuffers(g->source, 1, &buffer);
    // frames_submitted moves ahead before the mix and frames_decoded after it, so RefillChannels
    // sees the position of the block being made.
    g->frames_submitted = g->frames_decoded + g->frames_per_block;
    std::memset(g->halves[g->current_half], 0, kOggBlockBytes);
    RefillChannels(g, g->playing_channels);
    alBufferData(buffer, g->format, g->halves[g->current_half], kOggBlockBytes, g->rate);
    g->current_half ^= 1;
    g->frames_decoded = g->frames_submitted;
    alSourceQueueBuffers(g->source, 1, &buffer);
  }
  // The pass sets restart when the source stopped while channels still played; the source ran dry,
  // so it is started again and counted.
  if (restart) {
    alSourcePlay(g->source);
    ++g->restarts;
  }
}

// Returns false when the start failed and the group is now dead.
bool Start(OggSyncThread* g) {
  // Zeroes 2 * kOggBlockBytes from the first half, since the mix adds into what is already there.
  std::memset(g->halves[0], 0, 2 * kOggBlockBytes);
  g->frames_decoded = 0;
  int32_t n = 0;
  for (int32_t i = 0; i < g->base.channel_count; ++i) {
    // n is one past the last channel with a request. Example: requests on channels 0 and 2 give n
    // = 3, and channel 1, having no sound, makes OpenChannels fail.
    if (g->base.channels[i].requested_sound != nullptr) n = i + 1;
  }
  g->playing_channels = n;
  g->current_half = 0;
  if (!OpenChannels(g, n)) {
    // dead is set under the lock because the main thread reads it; the next pass then takes the
    // quit path.
    MutexGuard lock(&g->base.mutex);
    g->dead = 1;
    return false;
  }
  const SOggChannel* first = &g->base.channels[0];
  // Format and rate come from channel 0 alone, with stereo at 44100 when it has no info; every
  // channel's samples are mixed as they are.
  const int32_t channels = first->info != nullptr ? first->info->channels : 2;
  g->format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
  g->rate = first->info != nullptr ? int32_t(first->info->rate) : 44100;
  // Example: stereo gives 16384 / 4 = 4096 frames a block, and mono gives 8192.
  g->frames_per_block = kOggBlockBytes / (2 * channels);
  // The first block, mixed during OpenChannels, goes to buffer 0. The second is mixed into half 1
  // at the group position one block later.
  alBufferData(g->sample_buffers[0], g->format, g->halves[0], kOggBlockBytes, g->rate);
  g->current_half = 1;
  g->frames_decoded += g->frames_per_block;
  g->frames_submitted = g->frames_decoded;
  RefillChannels(g, n);
  alBufferData(g->sample_buffers[1], g->format, g->halves[1], kOggBlockBytes, g->rate);
  g->frames_decoded += g->frames_per_block;
  alSourceQueueBuffers(g->source, 2, g->sample_buffers);
  g->frames_submitted = g->frames_decoded;
  alSourcePlay(g->source);
  // The source plays at full gain because each sound's gain is already in the mix.
  alSourcef(g->source, AL_GAIN, 1.0f);
  // Back to half 0, the half of the buffer that will be processed first.
  g->current_half = 0;
  return true;
}

}  // namespace

void OggSync_MixRamp(const int16_t* in, int16_t* out, int32_t bytes, float g0, float g1) {
  // m is the sample count. The gain steps linearly from g0 at the first sample towards g1: with g0
  // 0, g1 1 and m 8192, sample 4096 gets 0.5. The next block then starts at g1.
  const int32_t m = bytes / 2;
  for (int32_t i = 0; i < m; ++i) {
    const float g = g0 + (g1 - g0) * float(i) / float(m);
    const float v = g * float(in[i]) + float(out[i]);
    // The sum is truncated toward zero and then clamped, so -32768 never appears.
    int32_t sample = int32_t(v);
    if (sample > 32767) sample = 32767;
    if (sample < -32767) sample = -32767;
    out[i] = int16_t(sample);
  }
}

int32_t OggSyncThread_Pass(OggSyncThread* g) {
  const int64_t t0 = Audio_Now();
  bool stop = false, start = false, pause = false, resume = false, dead = false, quit = false;
  {
    // Requests are read and cleared in one locked section, so each is acted on once; every channel
    // also takes its requested sound for this pass.
    MutexGuard lock(&g->base.mutex);
    stop = g->stop_request != 0;
    start = g->start_request != 0;
    pause = g->pause_request != 0;
    resume = g->resume_request != 0;
    g->stop_request = g->start_request = g->pause_request = g->resume_request = 0;
    dead = g->dead != 0;
    quit = g->base.quit != 0;
    for (int32_t i = 0; i < g->base.channel_count; ++i) {
      SOggChannel* c = &g->base.channels[i];
      c->current_sound = c->requested_sound;
      c->request_flags = 0;
    }
  }
  if (dead || quit) {
    alSourceStop(g->source);
    UnqueueAll(g->source);
    MutexGuard lock(&g->base.mutex);
    for (int32_t i = 0; i < g->base.channel_count; ++i) {
      SOggChannel* c = &g->base.channels[i];
      if (c->state == kOggIdle) continue;
      OggChannel_Close(c);
      c->state = kOggIdle;
      c->blocks_requeued = 0;
      // Set directly, since ClearActive would take the lock that is already held here.
      c->active = 0;
    }
    return -1;
  }
  int32_t state = 0;
  // The state is read once; the start, refill, pause and resume checks below all use this value
  // from before any start.
  alGetSourcei(g->source, AL_SOURCE_STATE, &state);
  if (start) {
    // A start while playing drops the whole pass, refills included; returning 0 runs the next pass
    // at once.
    if (state == AL_PLAYING) {
      OggThread_Report(&g->base, "OggSyncThread already playing, ignoring new play request\n");
      return 0;
    }
    // A paused source still holds its blocks: they would be queued twice.
    if (state == AL_PAUSED) {
      alSourceStop(g->source);
      UnqueueAll(g->source);
    }
    // A failed start returns 0, so the next pass runs at once and finds dead set.
    if (!Start(g)) return 0;
  }
  // Stopping empties the source but leaves the channels open; setting playing_channels to 0 keeps
  // the restart below from firing.
  if (stop) {
    alSourceStop(g->source);
    UnqueueAll(g->source);
    g->playing_channels = 0;
  }
  // A stopped source with playing channels has starved, so it is refilled and played again; a
  // paused source is not refilled.
  if (!stop && g->playing_channels > 0 && state == AL_STOPPED) {
    Refill(g, true);
  } else if (state == AL_PLAYING) {
    Refill(g, false);
  }
  if (pause && state == AL_PLAYING) alSourcePause(g->source);
  if (resume && state == AL_PAUSED) alSourcePlay(g->source);
  // The sleep tops the pass up to kOggPassMillis: a 5 ms pass returns 11, and one of 16 ms or more
  // returns 0.
  const int64_t elapsed = (Audio_Now() - t0) / 1000;
  return elapsed < kOggPassMillis ? int32_t(kOggPassMillis - elapsed) : 0;
}

int OggSyncThread_Body(ThreadObject* thread) {
  auto* g = static_cast<OggSyncThread*>(thread->argument);
  for (;;) {
    const int32_t sleep = OggSyncThread_Pass(g);
    // A negative value ends the thread.
    if (sleep < 0) return 0;
    if (sleep > 0) Thread_Sleep(sleep);
  }
}
