// The Ogg manager's workers and the requests the main thread posts to their
// channels; the frame's collection of what the workers finished.
#include "runner/audio/ogg_audio.h"

#include <cstring>

#include "runner/audio/audio_main.h"
#include "runner/audio/audio_records.h"
#include "runner/audio/kkopenal.h"
#include "runner/audio/ogg_channel.h"
#include "runner/audio/sound_asset.h"
#include "runner/base/console.h"
#include "runner/base/memory_manager.h"

COggAudio g_OggAudio;

namespace {

// Undoes StartWorker, including each channel's buffers and decoder. Clearing started lets the next
// request build the worker afresh. It runs both after a failed start and after a joined thread.
void FreeWorker(OggThread* w) {
  for (int32_t i = 0; i < w->channel_count; ++i) OggChannel_Free(&w->channels[i]);
  MemoryManager::Free(w->channels);
  w->channels = nullptr;
  w->channel_count = 0;
  MemoryManager::Free(w->snapshot);
  w->snapshot = nullptr;
  Mutex_Destroy(&w->mutex);
  if (w->thread.term_mutex != nullptr) {
    Mutex_Destroy(w->thread.term_mutex);
    delete w->thread.term_mutex;
    w->thread.term_mutex = nullptr;
  }
  w->started = 0;
}

}  // namespace

// Bad counts leave the manager as it was. The new workers are value-initialised, so started is 0
// and no channel exists until StartWorker runs for that worker.
void COggAudio::CreateChannels(int32_t workers, int32_t sources) {
  if (workers <= 0 || sources < 0) return;
  ReleaseChannels();
  worker_count_ = workers;
  // Every voice gets a channel, also those past the last multiple of the
  // worker count (6 sources: workers 0 and 1 serve two voices each).
  channel_count_ = sources;
  workers_ = new OggThread[size_t(workers)]();
}

void COggAudio::ReleaseChannels() {
  FreeSyncGroups();
  for (int32_t w = 0; w < worker_count_; ++w) {
    OggThread* worker = &workers_[w];
    if (!worker->started) continue;
    {
      MutexGuard lock(&worker->mutex);
      worker->quit = 1;
    }
    // Quit is set under the mutex so the thread sees it. Joining before FreeWorker keeps the
    // thread away from channels that are being freed.
    if (run_threads) Thread_Join(&worker->thread);
    FreeWorker(worker);
  }
  delete[] workers_;
  workers_ = nullptr;
  worker_count_ = 0;
  channel_count_ = 0;
}

OggThread* COggAudio::Worker(int32_t w) {
  return w >= 0 && w < worker_count_ ? &workers_[w] : nullptr;
}

bool COggAudio::StartWorker(OggThread* w) {
  if (w->started) return true;
  // Voices are dealt round-robin: worker k serves k, k+W, k+2W and so on below channel_count_, so
  // n is the ceiling of (channels − k) / W. With 6 channels and 4 workers, worker 1 gets (6−1+3)/4
  // = 2 (voices 1 and 5) and worker 2 gets (6−2+3)/4 = 1.
  const int32_t first = int32_t(w - workers_);
  const int32_t n = (channel_count_ - first + worker_count_ - 1) / worker_count_;
  if (n <= 0 || channel_count_ > g_Audio.source_count || g_Audio.sources == nullptr) return false;
  w->first_voice = first;
  w->stride = worker_count_;
  w->channels = static_cast<SOggChannel*>(MM_Alloc(sizeof(SOggChannel) * uint64_t(n)));
  w->channel_count = n;
  bool made = true;
  for (int32_t i = 0; i < n; ++i) {
    SOggChannel* c = &w->channels[i];
    OggChannel_Init(c);
    c->worker = w;
    c->voice_index = first + i * worker_count_;
    c->source = g_Audio.sources[c->voice_index];
    // Setup runs before the &&, so every channel is set up even after one fails; made ends false
    // if any did.
    made = OggChannel_Setup(c) && made;
  }
  w->snapshot = static_cast<uint8_t*>(MM_Alloc(16 * uint64_t(n)));
  Mutex_Create(&w->mutex, "OggMutex");
  if (!made) {
    FreeWorker(w);
    return false;
  }
  w->quit = 0;
  if (run_threads) {
    ThreadObject_Init(&w->thread);
    if (!Thread_Start(&w->thread, OggThread_Body, w, "OggThread", 2)) {
      OutputConsole->Output("Error %d creating ogg thread\n", w->thread.error);
      FreeWorker(w);
      return false;
    }
  }
  w->started = 1;
  return true;
}

// Voice v lives on worker v % W as that worker's channel v / W, which matches the voice_index
// StartWorker gave it. With W = 4, voice 5 is worker 1's channel 1, whose voice_index is 1 + 1×4 =
// 5. The worker starts here on first use; on any failure both results are null.
OggThread* COggAudio::WorkerFor(int32_t voice, SOggChannel** channel) {
  *channel = nullptr;
  if (voice < 0 || voice >= channel_count_ || worker_count_ <= 0) return nullptr;
  OggThread* w = &workers_[voice % worker_count_];
  if (!StartWorker(w)) return nullptr;
  *channel = &w->channels[voice / worker_count_];
  return w;
}

int32_t COggAudio::PlaySound(int32_t voice, SoundAsset* s, bool loop, float start,
                             uint32_t mask, int32_t sync_group) {
  if (s->streamed && s->stream_path == nullptr) {
    OutputConsole->Output("COggAudio::PlaySound- could not find audio file for sound %s\n",
                          s->file_name != nullptr ? s->file_name : "");
    return -1;
  }
  if (sync_group != -1) return AddToSyncGroup(s, loop, start, mask, sync_group);
  if (voice < 0 || voice >= channel_count_ || worker_count_ <= 0) return -1;
  const int32_t index = voice / worker_count_;
  SOggChannel* c = nullptr;
  OggThread* w = WorkerFor(voice, &c);
  // The request is only posted; the worker applies it on its own pass. On this path -1 comes only
  // from a missing stream file or an out-of-range voice.
  if (w == nullptr) return index;
  MutexGuard lock(&w->mutex);
  c->listener_mask = mask;
  // Assigning rather than or-ing drops any stop, seek or paused mark still pending.
  c->request_flags = loop ? kOggStart | kOggLoop : kOggStart;
  if (start > 0.0f) {
    c->request_flags |= kOggPosition;
    c->position_seconds = start;
  } else {
    c->position_seconds = 0.0f;
  }
  c->requested_sound = s;
  // Set here so Update does not reset the voice before the worker has picked up the start.
  c->active = 1;
  c->blocks_requeued = 0;
  alBufferSetLabel(c->sample_buffers[0], s->file_name);
  alBufferSetLabel(c->sample_buffers[1], s->file_name);
  return index;
}

void COggAudio::StopChannel(int32_t voice) {
  SOggChannel* c = nullptr;
  OggThread* w = WorkerFor(voice, &c);
  if (w == nullptr) return;
  MutexGuard lock(&w->mutex);
  c->request_flags = kOggStop;
}

void COggAudio::SeekChannel(int32_t voice, float seconds) {
  SOggChannel* c = nullptr;
  OggThread* w = WorkerFor(voice, &c);
  if (w == nullptr) return;
  MutexGuard lock(&w->mutex);
  // Or-ed in, so a start that is still pending is kept alongside the new position.
  c->request_flags |= kOggPosition;
  c->position_seconds = seconds;
}

void COggAudio::PauseChannel(int32_t voice) {
  // The voice indexes g_Audio.sources directly, as StartWorker's channels do. A playing source is
  // paused in OpenAL without the worker, and an already paused one is left alone. Otherwise only a
  // start that is still pending gets the paused mark.
  if (voice < 0 || voice >= channel_count_ || voice >= g_Audio.source_count) return;
  const int32_t source = g_Audio.sources[voice];
  int32_t state = 0;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  if (state == AL_PLAYING) {
    alSourcePause(source);
    return;
  }
  if (state == AL_PAUSED) return;
  SOggChannel* c = nullptr;
  OggThread* w = WorkerFor(voice, &c);
  if (w == nullptr) return;
  MutexGuard lock(&w->mutex);
  if ((c->request_flags & kOggStart) != 0) c->request_flags |= kOggPausedMark;
}

void COggAudio::ResumeChannel(int32_t voice) {
  // Mirrors PauseChannel, ending by removing the paused mark from the pending flags.
  if (voice < 0 || voice >= channel_count_ || voice >= g_Audio.source_count) return;
  const int32_t source = g_Audio.sources[voice];
  int32_t state = 0;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  if (state == AL_PAUSED) {
    alSourcePlay(source);
    return;
  }
  if (state == AL_PLAYING) return;
  SOggChannel* c = nullptr;
  OggThread* w = WorkerFor(voice, &c);
  if (w == nullptr) return;
  MutexGuard lock(&w->mutex);
  c->request_flags &= uint8_t(~kOggPausedMark);
}

SOggChannel* COggAudio::FindChannel(int32_t voice, int32_t sync_group) {
  if (sync_group != -1) return nullptr;
  if (voice < 0 || voice >= channel_count_ || worker_count_ <= 0) return nullptr;
  OggThread* w = &workers_[voice % worker_count_];
  return w->started ? &w->channels[voice / worker_count_] : nullptr;
}

void COggAudio::Update(AudioTable<AudioVoice>* voices) {
  UpdateSyncGroups();
  for (int32_t wi = 0; wi < worker_count_; ++wi) {
    OggThread* w = &workers_[wi];
    if (!w->started) continue;
    {
      MutexGuard lock(&w->mutex);
      // Each error is printed once, prefixed by the worker's first voice, and the text is emptied
      // for later reports.
      if (w->error_pending) {
        OutputConsole->Output("(%d): ", w->first_voice);
        OutputConsole->Output("%s", w->error_text);
        w->error_text[0] = '\0';
        w->error_pending = 0;
      }
    }
    for (int32_t i = 0; i < w->channel_count; ++i) {
      SOggChannel* c = &w->channels[i];
      const int32_t v = c->voice_index;
      // voice_index grows with i (first + i×W), so once one is past the table, every later one is
      // too.
      if (v >= voices->length) break;
      AudioVoice* voice = voices->items[v];
      if (voice == nullptr || !voice->active || !voice->compressed) continue;
      uint8_t active = 0;
      {
        MutexGuard lock(&w->mutex);
        active = c->active;
      }
      if (active == 0) Voice_Reset(voice);
    }
  }
  AudioTable<SoundAsset>& streams = g_Audio.streams;
  // A destroyed stream is freed only when no active channel of any started worker still has it as
  // its current sound. Its slot becomes null instead of shrinking the table.
  for (int32_t i = streams.length - 1; i >= 0; --i) {
    SoundAsset* s = streams.items[i];
    if (s == nullptr || !s->destroyed) continue;
    int32_t playing = 0;
    for (int32_t wi = 0; wi < worker_count_; ++wi) {
      OggThread* w = &workers_[wi];
      if (!w->started) continue;
      MutexGuard lock(&w->mutex);
      for (int32_t k = 0; k < w->channel_count; ++k) {
        if (w->channels[k].current_sound == s && w->channels[k].active) ++playing;
      }
    }
    if (playing == 0) {
      Sound_FreeRecord(s);
      delete s;
      streams.items[i] = nullptr;
    }
  }
}

void OggAudio_Reset() {
  g_OggAudio.ReleaseChannels();
  g_OggAudio.SetDebugSyncGroup(0);
  g_OggAudio.run_threads = true;
}
