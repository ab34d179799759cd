// Buffer sounds and play queues. A buffer sound's KKOpenAL buffer reads the
// script buffer's bytes in place, so the script buffer's pending count is
// held while the sound exists: deleting or resizing it is refused meanwhile.
#include "runner/audio/audio_buffer_sounds.h"

#include "runner/audio/audio_main.h"
#include "runner/audio/audio_playback.h"
#include "runner/audio/audio_records.h"
#include "runner/audio/kkopenal.h"
#include "runner/audio/sound_asset.h"
#include "runner/base/console.h"
#include "runner/core/foundation/ibuffer.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/ds/ds_entry.h"
#include "runner/io/async_event.h"
#include "runner/io/buffer.h"

namespace {

// Script buffer type ids accepted as sample formats: each sample is 1 byte for kBufferU8 and 2
// bytes for kBufferS16.
constexpr int32_t kBufferU8 = 1;
constexpr int32_t kBufferS16 = 4;
// The script's channel value for stereo; 0 is mono and 2 is 3d, and both of those are given a mono
// format.
constexpr int32_t kStereo = 1;
// The number of slots the buffer-sound table grows by when no slot is empty.
constexpr int32_t kBufferSoundGrowth = 16;

bool ValidChannels(int32_t channels) { return channels >= 0 && channels <= 2; }
// Out-of-range rates are pulled to the nearest bound rather than refused: 500 becomes 1000 and
// 96000 becomes 48000.
int32_t ClampRate(int32_t rate) { return rate < 1000 ? 1000 : (rate > 48000 ? 48000 : rate); }

// Any format other than kBufferU8 is taken as 16-bit here, because callers have already refused
// every format except the two.
int32_t AlFormat(int32_t format, int32_t channels) {
  const bool stereo = channels == kStereo;
  if (format == kBufferU8) return stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8;
  return stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

// The first empty slot, else the table grown by `growth`; its index.
int32_t TakeSlot(AudioTable<SoundAsset>* table, int32_t growth) {
  // A linear scan, so freed slots are reused before the table grows and ids stay small.
  for (int32_t i = 0; i < table->length; ++i) {
    if (table->items[i] == nullptr) return i;
  }
  // The first new slot is the old length: a full table of 16 grows to 32 and gives slot 16.
  const int32_t slot = table->length;
  AudioTable_SetLength(table, table->length + growth);
  return slot;
}

// Frees the record and empties the slot, but does not release the script buffer; callers that took
// a reference release it first.
void DropSlot(AudioTable<SoundAsset>* table, int32_t slot) {
  Sound_FreeRecord(table->items[slot]);
  delete table->items[slot];
  table->items[slot] = nullptr;
}

SoundAsset* Queue(int32_t id) {
  // Queue ids are kAudioQueueBase plus the slot. An out-of-range id or an emptied slot gives null.
  const int32_t slot = id - kAudioQueueBase;
  if (slot < 0 || slot >= g_Audio.queues.length) return nullptr;
  return g_Audio.queues.items[slot];
}

// Frees the buffer sound playing from that KKOpenAL buffer; its script
// buffer, -1 for none.
int32_t FreeBufferSoundOf(int32_t name) {
  const AudioTable<SoundAsset>& table = g_Audio.buffer_sounds;
  // A linear search by KKOpenAL buffer name, since the record keeps the name but the table is
  // indexed by slot.
  for (int32_t i = 0; i < table.length; ++i) {
    const SoundAsset* s = table.items[i];
    if (s == nullptr || s->sample_buffer != name) continue;
    // Read before the free, because Audio_FreeBufferSound deletes the record.
    const int32_t script_buffer = s->source_buffer;
    Audio_FreeBufferSound(kAudioBufferSoundBase + i);
    return script_buffer;
  }
  return -1;
}

void PostQueueEvent(int32_t queue_id, int32_t buffer, bool shutdown) {
  // The map's three pairs become the payload of one kAudioQueueEvent async event; buffer is -1
  // when no buffer sound owned the unqueued name.
  const int32_t map = DsMap_CreateWithPairs(3, "queue_id", double(queue_id), nullptr, "buffer_id",
                                            double(buffer), nullptr, "queue_shutdown",
                                            shutdown ? 1.0 : 0.0, nullptr);
  Async_CreateEventWithMap(map, kAudioQueueEvent);
}

}  // namespace

int32_t Audio_CreateBufferSound(int32_t buffer, int32_t format, int32_t rate, int32_t offset,
                                int32_t length, int32_t channels) {
  // Every check runs before a slot is taken, so a refused call changes no table.
  if (format != kBufferU8 && format != kBufferS16) {
    VM_ReportError("audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)");
    return -1;
  }
  IBuffer* source = Buffer_Get(buffer);
  if (source == nullptr) {
    OutputConsole->Output("audio_create_buffer_sound: Invalid buffer id: %d\n", buffer);
    return -1;
  }
  // An empty buffer is refused outright, rather than read as the whole-buffer case that a length
  // of 0 gives below.
  if (source->used_size == 0) {
    OutputConsole->Output("audio_create_buffer_sound: not queueing data, buffer %d is empty\n",
                          buffer);
    return -1;
  }
  rate = ClampRate(rate);
  if (!ValidChannels(channels)) {
    VM_ReportError(
        "audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d");
    return -1;
  }
  // A negative offset is read as 0, not refused.
  if (offset < 0) offset = 0;
  // A negative length would reach the mixer as a size; the sum is taken
  // wide so that it cannot wrap.
  if (length < 0 || int64_t(offset) + int64_t(length) > int64_t(source->used_size)) {
    OutputConsole->Output(
        "audio_create_buffer_sound: not enough data in buffer to create sound with offset %d "
        "length %d",
        offset, length);
    return -1;
  }
  // A length of 0 means the rest of the buffer: with 1000 bytes used and offset 200 the sound
  // takes 800 bytes.
  if (length == 0) length = source->used_size - offset;
  AudioTable<SoundAsset>& table = g_Audio.buffer_sounds;
  // The slot is filled before any AL call, so each failure below has to give it back through
  // DropSlot.
  const int32_t slot = TakeSlot(&table, kBufferSoundGrowth);
  auto* s = new SoundAsset();
  Sound_InitRecord(s);
  table.items[slot] = s;
  int32_t name = 0;
  alGenBuffers(1, &name);
  if (Audio_CheckALError("Audio_CreateBufferSound(1)") != AL_NO_ERROR) {
    DropSlot(&table, slot);
    return -1;
  }
  s->sample_buffer = name;
  // The data pointer is the script buffer's own bytes at the offset; the reference taken at the
  // end keeps that buffer from being deleted or resized while the sound exists.
  alBufferData(name, AlFormat(format, channels), source->data + offset, length, rate);
  if (Audio_CheckALError("Audio_CreateBufferSound(2)") != AL_NO_ERROR) {
    DropSlot(&table, slot);
    OutputConsole->Output(
        "audio_create_buffer_sound: can't create buffer from this data - please check the "
        "parameters");
    return -1;
  }
  // Only stereo counts as two channels; mono and 3d both play one.
  s->channel_count = channels == kStereo ? 2 : 1;
  s->sample_rate = rate;
  const int32_t bytes = format == kBufferU8 ? 1 : 2;
  // The length in seconds is bytes over bytes per second: 88200 bytes of s16 stereo at 44100 Hz
  // give 88200 / (44100 * 2 * 2) = 0.5.
  s->length = float(double(length) / double(rate * s->channel_count * bytes));
  s->source_buffer = buffer;
  // Taken only on success, and matched by the Release in Audio_FreeBufferSound; the failure paths
  // above return before it, so they hold nothing.
  source->AddRef();
  return kAudioBufferSoundBase + slot;
}

int32_t Audio_FreeBufferSound(int32_t id) {
  AudioTable<SoundAsset>& table = g_Audio.buffer_sounds;
  const int32_t slot = id - kAudioBufferSoundBase;
  if (slot < 0 || slot >= table.length || table.items[slot] == nullptr) return 0;
  // Every voice still playing this id is stopped first, so no source is left using the KKOpenAL
  // buffer when its record goes.
  for (int32_t i = 0; i < g_Audio.voices.length; ++i) {
    AudioVoice* v = g_Audio.voices.items[i];
    if (v->sound_id == id) Voice_Stop(v, true);
  }
  // When the script buffer id no longer resolves, there is no reference to give back.
  if (IBuffer* source = Buffer_Get(table.items[slot]->source_buffer)) source->Release();
  DropSlot(&table, slot);
  return 1;
}

int32_t Audio_CreatePlayQueue(int32_t format, int32_t rate, int32_t channels) {
  if (!ValidChannels(channels)) {
    VM_ReportError(
        "audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d");
    return -1;
  }
  rate = ClampRate(rate);
  if (format != kBufferU8 && format != kBufferS16) {
    VM_ReportError("audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)");
    return -1;
  }
  AudioTable<SoundAsset>& table = g_Audio.queues;
  // Queues grow the table one slot at a time, unlike buffer sounds, which grow by 16.
  const int32_t slot = TakeSlot(&table, 1);
  auto* s = new SoundAsset();
  Sound_InitRecord(s);
  // A queue has no buffer of its own: its sound comes from the buffer sounds queued on its voice.
  s->sample_buffer = -1;
  s->channel_count = 1;
  s->length = 0.0f;
  s->sample_rate = rate;
  s->queue_format = format;
  s->queue_layout = channels;
  s->queue_voice = nullptr;
  s->is_queue = 1;
  table.items[slot] = s;
  const int32_t id = kAudioQueueBase + slot;
  OutputConsole->Output("create queue %d\n", id);
  return id;
}

int32_t Audio_QueueSound(int32_t queue_id, int32_t buffer, int32_t offset, int32_t length) {
  if (Audio_Off()) return -1;
  SoundAsset* queue = Queue(queue_id);
  if (queue == nullptr) {
    OutputConsole->Output("audio_queue_buffer_sound : Invalid queue id: %d\n", queue_id);
    return -1;
  }
  // Every chunk queued is a new buffer sound in the queue's format, rate and layout, so it holds
  // its script buffer until the chunk has played.
  const int32_t id = Audio_CreateBufferSound(buffer, queue->queue_format, queue->sample_rate,
                                             offset, length, queue->queue_layout);
  const SoundAsset* sound = Audio_GetSoundRecord(id);
  // Guards against the -1 that Audio_CreateBufferSound gives on failure, and against any id that
  // is not a buffer sound.
  if (sound == nullptr || id < kAudioBufferSoundBase) {
    OutputConsole->Output("audio_queue_buffer_sound : Invalid buffer sound id: %d\n", id);
    return -1;
  }
  // A voice the queue let go of may play another sound by now.
  AudioVoice* v = queue->queue_voice;
  // The voice is kept only if it still carries the queue's id.
  if (v != nullptr && v->sound_id != queue_id) v = nullptr;
  if (v == nullptr) {
    // A queue's voice always gets priority 10.
    v = Audio_AllocVoice(queue_id, 10.0f);
    if (v == nullptr) {
      // Nothing could play it: the new buffer sound would only hold the
      // script buffer.
      Audio_FreeBufferSound(id);
      return -1;
    }
    v->voice_id = g_Audio.next_voice_id++;
    v->sound_id = queue_id;
    v->gain = 1.0f;
    v->fade_end_time = 0;
    v->listener_mask = g_AudioDefaultListenerMask;
    v->loop = 0;
    v->priority = 10.0f;
    // The source is set relative to the listener at the origin with no velocity, and with distance
    // model AL_NONE, so the queue is heard without position.
    const int32_t src = Voice_Source(v);
    alSourcef(src, AL_MAX_DISTANCE, kAudioMaxDistance);
    alSourcef(src, AL_GAIN, queue->gain);
    alSourcef(src, AL_PITCH, queue->pitch);
    alSourcei(src, AL_SOURCE_RELATIVE, 1);
    alSource3f(src, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSource3f(src, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    alSourcei(src, AL_DISTANCE_MODEL, AL_NONE);
    queue->queue_voice = v;
  }
  const int32_t src = Voice_Source(v);
  // Queues only when the record has a buffer name other than 0.
  if (sound->sample_buffer != 0) {
    alSourceQueueBuffers(src, 1, &sound->sample_buffer);
    if (alGetError() != AL_NO_ERROR) {
      OutputConsole->Output("audio_queue_buffer_sound : OpenAL Error queueing buffer\n");
    }
    // Looping is turned off so that each queued buffer finishes and comes back as processed.
    alSourcei(src, AL_LOOPING, 0);
  }
  if (alGetError() != AL_NO_ERROR) {
    OutputConsole->Output("audio_queue_buffer_sound : OpenAL Error playing queued sound\n");
  }
  // The same voice id is returned for every chunk while the voice stays with the queue.
  return v->voice_id;
}

void Audio_PostQueueEvents(AudioVoice* v, int32_t queue_id, bool shutdown) {
  if (v == nullptr) return;
  const int32_t src = Voice_Source(v);
  int32_t processed = 0;
  alGetSourcei(src, AL_BUFFERS_PROCESSED, &processed);
  // Buffers are unqueued one at a time, so each name can be matched to its buffer sound and freed,
  // which also releases its script buffer.
  for (int32_t i = 0; i < processed; ++i) {
    int32_t name = 0;
    alSourceUnqueueBuffers(src, 1, &name);
    const int32_t buffer = FreeBufferSoundOf(name);
    // An event is posted only when the voice's sound id passes Audio_IsQueueId; otherwise the
    // buffer sound is still freed, but silently.
    if (Audio_IsQueueId(v->sound_id)) PostQueueEvent(queue_id, buffer, shutdown);
  }
}

int32_t Audio_FreePlayQueue(int32_t id) {
  AudioTable<SoundAsset>& table = g_Audio.queues;
  const int32_t slot = id - kAudioQueueBase;
  if (slot < 0 || slot >= table.length || table.items[slot] == nullptr) return 0;
  AudioVoice* v = table.items[slot]->queue_voice;
  // A voice that moved on to another sound is left alone; only the record is dropped.
  if (v != nullptr && v->sound_id == id) {
    const int32_t src = Voice_Source(v);
    // Stopping marks every queued buffer processed.
    alSourcePlay(src);
    alSourceStop(src);
    int32_t processed = 0;
    alGetSourcei(src, AL_BUFFERS_PROCESSED, &processed);
    for (int32_t i = 0; i < processed; ++i) {
      int32_t name = 0;
      alSourceUnqueueBuffers(src, 1, &name);
      // Each remaining chunk gets a shutdown event naming its script buffer, and its buffer sound
      // is freed.
      PostQueueEvent(id, FreeBufferSoundOf(name), true);
    }
    Voice_Stop(v, true);
  }
  // The slot becomes free for the next Audio_CreatePlayQueue, which may give the same id again.
  DropSlot(&table, slot);
  return 1;
}

void Audio_UpdateQueues() {
  for (int32_t i = 0; i < g_Audio.queues.length; ++i) {
    if (g_Audio.queues.items[i] == nullptr) continue;
    const int32_t id = kAudioQueueBase + i;
    for (int32_t k = 0; k < g_Audio.voices.length; ++k) {
      AudioVoice* v = g_Audio.voices.items[k];
      // Voices in their stop countdown are passed over; those buffers are reported by
      // Audio_FreePlayQueue instead.
      if (v->stop_countdown != 0 || v->sound_id != id) continue;
      Audio_PostQueueEvents(v, id, false);
      // Only the first matching voice is polled on each tick.
      break;
    }
  }
}
