// The body of an "OggThread": each pass takes the main thread's requests
// and keeps two blocks queued on every playing channel's source.
#include <cstring>

#include "runner/audio/audio_main.h"
#include "runner/audio/kkopenal.h"
#include "runner/audio/kkopenal_records.h"
#include "runner/audio/ogg_channel.h"

namespace {

void ClearActive(SOggChannel* c) {
  MutexGuard lock(&c->worker->mutex);
  c->active = 0;
}

int32_t Format(const SOggChannel* c) {
  return c->info != nullptr && c->info->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
}

// Decodes up to a block into the current half and gives it to the buffer;
// the bytes decoded (0 at the end of a stream that does not loop).
int32_t FillBlock(SOggChannel* c, int32_t buffer, bool loop) {
  char* half = reinterpret_cast<char*>(c->halves[c->current_half]);
  int32_t total = 0;
  while (total < kOggBlockBytes) {
    int bitstream = 0;
    const long n = ov_read(&c->decoder, half + total, kOggBlockBytes - total, &bitstream);
    if (n > 0) {
      total += int32_t(n);
    } else if (n < 0) {
      OggThread_Report(c->worker, "ov_read error: %d\n", int(n));
      c->current_half ^= 1;
      return 0;
    } else if (!loop) {
      break;
    } else if (const int code = ov_raw_seek(&c->decoder, 0); code != 0) {
      OggThread_Report(c->worker, "ov_raw_seek error %d\n", code);
      break;
    }
  }
  if (total > 0) alBufferData(buffer, Format(c), half, total, int32_t(c->info->rate));
  c->current_half ^= 1;
  return total;
}

void UnqueueAll(SOggChannel* c) {
  int32_t queued = 0;
  alGetSourcei(c->source, AL_BUFFERS_QUEUED, &queued);
  for (int32_t i = 0; i < queued; ++i) {
    int32_t name = 0;
    alSourceUnqueueBuffers(c->source, 1, &name);
  }
}

void StopAndClose(SOggChannel* c) {
  if (c->state == kOggIdle) return;
  alSourceStop(c->source);
  UnqueueAll(c);
  OggChannel_Close(c);
  c->state = kOggIdle;
  c->blocks_requeued = 0;
}

// The mask hand-over and the start stay together: the context lock is
// re-entrant, so no play of another thread comes between them.
void PlayWithMask(SOggChannel* c) {
  KKOpenALContext* context = alcGetCurrentContext();
  if (context == nullptr) return;
  MutexGuard lock(context->mutex);
  alSetPlayListenerMask(int32_t(c->listener_mask));
  alSourcePlay(c->source);
}

// Fills both buffers from the current position and queues what was filled;
// false (channel closed, inactive) when not even the first block decoded.
bool QueueFirstBlocks(SOggChannel* c, bool loop) {
  c->current_half = 0;
  if (FillBlock(c, c->sample_buffers[0], loop) < 1) {
    StopAndClose(c);
    ClearActive(c);
    return false;
  }
  const int32_t count = FillBlock(c, c->sample_buffers[1], loop) > 0 ? 2 : 1;
  alSourceQueueBuffers(c->source, count, c->sample_buffers);
  return true;
}

void Start(SOggChannel* c, bool loop, int32_t start_ms) {
  if (OggChannel_Open(c, true) != 0) {
    // Left active, the voice would wait for this channel for ever.
    ClearActive(c);
    return;
  }
  c->state = loop ? kOggLooped : kOggOnce;
  c->info = ov_info(&c->decoder, -1);
  c->blocks_requeued = 0;
  alSourcei(c->source, AL_BUFFER, 0);
  if (const int32_t code = alGetError()) {
    OggThread_Report(c->worker, "AL Error %x detaching buffer", unsigned(code));
  }
  alSourcei(c->source, AL_LOOPING, 0);
  if (const int32_t code = alGetError()) {
    OggThread_Report(c->worker, "AL Error %x set looping to false", unsigned(code));
  }
  if (start_ms > 0) ov_time_seek(&c->decoder, start_ms);
  if (!QueueFirstBlocks(c, loop)) return;
  PlayWithMask(c);
}

void Refill(SOggChannel* c, bool loop) {
  int32_t processed = 0;
  alGetSourcei(c->source, AL_BUFFERS_PROCESSED, &processed);
  for (int32_t i = 0; i < processed; ++i) {
    int32_t buffer = 0;
    alSourceUnqueueBuffers(c->source, 1, &buffer);
    ++c->blocks_requeued;
    if (FillBlock(c, buffer, loop) < 1) {
      c->state = kOggEnded;
    } else {
      alSourceQueueBuffers(c->source, 1, &buffer);
    }
  }
  int32_t state = 0;
  alGetSourcei(c->source, AL_SOURCE_STATE, &state);
  if (state != AL_STOPPED) return;
  if (c->state == kOggEnded) {
    StopAndClose(c);
    ClearActive(c);
  } else {
    // Starved: the source ran dry before the stream ended.
    alSourcePlay(c->source);
  }
}

void Seek(SOggChannel* c, int32_t ms) {
  if (c->state == kOggIdle) return;
  int32_t state = 0;
  alGetSourcei(c->source, AL_SOURCE_STATE, &state);
  alSourceStop(c->source);
  UnqueueAll(c);
  c->blocks_requeued = 0;
  ov_time_seek(&c->decoder, ms);
  if (!QueueFirstBlocks(c, c->state == kOggLooped)) return;
  alSourcePlay(c->source);
  alSourcef(c->source, AL_SAMPLE_OFFSET, 0.0f);
  if (state == AL_PAUSED) alSourcePause(c->source);
}

void QuitChannels(OggThread* w) {
  MutexGuard lock(&w->mutex);
  for (int32_t i = 0; i < w->channel_count; ++i) {
    SOggChannel* c = &w->channels[i];
    if (c->state == kOggIdle) continue;
    StopAndClose(c);
    c->active = 0;
  }
}

}  // namespace

int32_t OggThread_Pass(OggThread* w) {
  const int64_t t0 = Audio_Now();
  bool quit = false;
  {
    MutexGuard lock(&w->mutex);
    quit = w->quit != 0;
    for (int32_t i = 0; i < w->channel_count; ++i) {
      SOggChannel* c = &w->channels[i];
      w->snapshot[16 * i] = c->request_flags;
      c->request_flags = 0;
      c->current_sound = c->requested_sound;
      c->position_ms = int32_t(c->position_seconds * 1000.0f);
    }
  }
  if (quit) {
    QuitChannels(w);
    return -1;
  }
  for (int32_t i = 0; i < w->channel_count; ++i) {
    SOggChannel* c = &w->channels[i];
    const uint8_t f = w->snapshot[16 * i];
    if (f == 0 && c->state == kOggIdle) continue;
    if ((f & kOggStart) != 0 || f == kOggStop) {
      StopAndClose(c);
      if (f == kOggStop) ClearActive(c);
    }
    if ((f & kOggStart) != 0) {
      Start(c, (f & kOggLoop) != 0, (f & kOggPosition) != 0 ? c->position_ms : 0);
    } else if ((f & kOggPosition) != 0) {
      Seek(c, c->position_ms);
    }
    if (c->state != kOggIdle) Refill(c, c->state == kOggLooped);
  }
  const int64_t elapsed = (Audio_Now() - t0) / 1000;
  return elapsed < kOggPassMillis ? int32_t(kOggPassMillis - elapsed) : 0;
}

int OggThread_Body(ThreadObject* thread) {
  auto* w = static_cast<OggThread*>(thread->argument);
  for (;;) {
    const int32_t sleep = OggThread_Pass(w);
    if (sleep < 0) return 0;
    if (sleep > 0) Thread_Sleep(sleep);
  }
}
