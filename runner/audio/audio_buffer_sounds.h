// Buffer sounds (raw PCM left inside a script buffer, ids from 100000) and
// play queues (ids from 200000) that play buffer sounds back to back and
// post an asynchronous event as each one finishes.
#pragma once

#include <cstdint>

struct AudioVoice;

constexpr int32_t kAudioQueueEvent = 74;

// Buffer type 1 (u8) or 4 (s16); channels 0 mono, 1 stereo, 2 3d. The id,
// or -1 after the error or message.
int32_t Audio_CreateBufferSound(int32_t buffer, int32_t format, int32_t rate, int32_t offset,
                                int32_t length, int32_t channels);
// 1 when freed, 0 when there is no such buffer sound.
int32_t Audio_FreeBufferSound(int32_t id);
int32_t Audio_CreatePlayQueue(int32_t format, int32_t rate, int32_t channels);
// The queue's voice id, or -1.
int32_t Audio_QueueSound(int32_t queue, int32_t buffer, int32_t offset, int32_t length);
int32_t Audio_FreePlayQueue(int32_t id);
// Unqueues the voice's finished buffers, frees their buffer sounds and, for
// a queue's voice, posts one event each.
void Audio_PostQueueEvents(AudioVoice* voice, int32_t queue_id, bool shutdown);
// The tick's queue stage.
void Audio_UpdateQueues();
