// Sources: generation with recycling, the play state machine, buffer queues
// and the parameter calls with their validation.
#include <cstdint>
#include <limits>

#include "runner/audio/kkopenal.h"
#include "runner/audio/kkopenal_records.h"
#include "runner/base/mutex.h"

namespace {

// Only fields whose default is not zero are set here; the rest rely on the value-initialising new
// in alGenSources. It runs only for new records, so a recycled source keeps its name and whatever
// state it had when it was deleted.
void InitSource(KKOpenALSource* s, int32_t name) {
  s->listener_mask = 1;
  s->name = name;
  s->state = AL_INITIAL;
  s->pitch = 1.0f;
  s->applied_gain = 1.0f;
  s->gain = 1.0f;
  s->max_gain = 1.0f;
  s->cone_inner_angle = 360.0f;
  s->cone_outer_angle = 360.0f;
  s->reference_distance = 1.0f;
  s->max_distance = std::numeric_limits<float>::max();
  s->rolloff_factor = 1.0f;
  s->distance_model = AL_INVERSE_DISTANCE_CLAMPED;
  s->doppler_factor = 1.0f;
  s->source_type = AL_UNDETERMINED;
}

// Both bounds are inclusive, so 0 and 360 are accepted for the cone angles.
bool InRange(float v, float lo, float hi) { return v >= lo && v <= hi; }  // NaN fails

// Frames are counted in the current buffer's rate; without one there is none.
double SecondsAt(const KKOpenALSource* s) {
  if (s->current_buffer == nullptr || s->current_buffer->frequency == 0) return 0.0;
  return static_cast<double>(s->sample_offset) / s->current_buffer->frequency;
}

// Float to integer, saturating where the plain conversion is undefined.
int32_t ToInt(double v) {
  // NaN fails the first test and gives 0. -3e9 gives INT32_MIN and 3e9 gives INT32_MAX. Other
  // values truncate toward zero, so 2.9 gives 2.
  if (!(v > -2147483648.0)) return v < 0 ? INT32_MIN : 0;
  return v >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(v);
}

// Callers pass only values that InRange has already checked, so v is never negative or NaN here.
// Values from 4294967295 upward saturate, and fractions are truncated.
uint32_t ToOffset(double v) { return v >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(v); }

// Offsets are reported only while playing or paused; initial and stopped sources read back 0.
bool Positioned(const KKOpenALSource* s) { return s->state == AL_PLAYING || s->state == AL_PAUSED; }

// Runs body(source) under the context lock; unknown names do nothing.
template <typename Body>
void WithSource(int32_t name, Body body) {
  // Unlike the getters, a missing name records no error here. The body also receives the context,
  // for calls that read context fields or look up buffers.
  KKOpenALContext* context = alcGetCurrentContext();
  if (context == nullptr) return;
  MutexGuard lock(context->mutex);
  if (KKOpenALSource* s = KKOpenAL_FindSource(context, name)) body(context, s);
}

// The checks every getter makes, in order: output, name, then the caller's
// parameter switch.
template <typename T, typename Body>
void GetSource(int32_t name, T* out, Body body) {
  // Only the body writes *out, so on any error the caller's value is left untouched.
  KKOpenALContext* context = alcGetCurrentContext();
  if (context == nullptr) return;
  MutexGuard lock(context->mutex);
  if (out == nullptr) {
    KKOpenAL_RaiseError(AL_INVALID_VALUE);
    return;
  }
  KKOpenALSource* s = KKOpenAL_FindSource(context, name);
  if (s == nullptr) {
    KKOpenAL_RaiseError(AL_INVALID_NAME);
    return;
  }
  if (!body(s)) KKOpenAL_RaiseError(AL_INVALID_ENUM);
}

}  // namespace

// Recycling is last-in-first-out and keeps the old name. Example: generate 1, 2, 3, then delete 2
// and then 3; the next three names are 3, 2 and 4.
void alGenSources(int32_t n, int32_t* names) {
  KKOpenALContext* context = alcGetCurrentContext();
  if (context == nullptr) return;
  MutexGuard lock(context->mutex);
  for (int32_t i = 0; i < n; ++i) {
    KKOpenALSource* s = context->free_sources;
    if (s != nullptr) {
      context->free_sources = s->next;
    } else {
      s = new KKOpenALSource();
      InitSource(s, context->next_source_name++);
    }
    // The free list is chained through next, so it must be cleared before the source is appended
    // to the live list.
    s->next = nullptr;
    s->previous = context->sources_tail;
    if (context->sources_tail != nullptr) {
      context->sources_tail->next = s;
    } else {
      context->sources_head = s;
    }
    context->sources_tail = s;
    names[i] = s->name;
  }
}

// The source moves to the head of the free list with its queue, buffer and state unchanged;
// unknown names are skipped without an error.
void alDeleteSources(int32_t n, const int32_t* names) {
  KKOpenALContext* context = alcGetCurrentContext();
  if (context == nullptr) return;
  MutexGuard lock(context->mutex);
  for (int32_t i = 0; i < n; ++i) {
    KKOpenALSource* s = KKOpenAL_FindSource(context, names[i]);
    if (s == nullptr) continue;
    if (s->previous != nullptr) {
      s->previous->next = s->next;
    } else {
      context->sources_head = s->next;
    }
    if (s->next != nullptr) {
      s->next->previous = s->previous;
    } else {
      context->sources_tail = s->previous;
    }
    s->previous = nullptr;
    s->next = context->free_sources;
    context->free_sources = s;
  }
}

// Resuming from paused keeps the offset; from any other state, including playing, the source
// starts again from offset 0. The context's play mask replaces any mask set on the source before
// this call.
void alSourcePlay(int32_t name) {
  WithSource(name, [](KKOpenALContext* context, KKOpenALSource* s) {
    if (s->state != AL_PAUSED) {
      s->sample_offset = 0;
      s->fraction = 0;
    }
    s->state = AL_PLAYING;
    s->listener_mask = context->play_listener_mask;
    s->play_time = Audio_TickTime;
    s->first_mix = 1;
    s->frames_to_mix = 0;
  });
}

void alSourcePause(int32_t name) {
  // Any state can be paused, including initial and stopped, which Play then treats as a resume.
  WithSource(name, [](KKOpenALContext*, KKOpenALSource* s) { s->state = AL_PAUSED; });
}

void alSourceStop(int32_t name) {
  // Every queued buffer now counts as processed, so all of them can be unqueued; the offset is
  // kept.
  WithSource(name, [](KKOpenALContext*, KKOpenALSource* s) {
    s->buffers_processed = s->buffers_queued;
    s->state = AL_STOPPED;
  });
}

void alSourceSetListenerMask(int32_t name, int32_t mask) {
  WithSource(name, [mask](KKOpenALContext*, KKOpenALSource* s) { s->listener_mask = mask; });
}

// Zero and unknown names are skipped without an error. The current buffer moves to the queue head
// only when the source has none, so one set through AL_BUFFER is kept.
void alSourceQueueBuffers(int32_t name, int32_t n, const int32_t* buffers) {
  WithSource(name, [n, buffers](KKOpenALContext* context, KKOpenALSource* s) {
    for (int32_t i = 0; i < n; ++i) {
      if (buffers[i] == 0) continue;
      KKOpenALBuffer* b = KKOpenAL_FindBuffer(context, buffers[i]);
      if (b == nullptr) continue;
      b->queue_next = nullptr;
      b->queue_previous = s->queue_tail;
      if (s->queue_tail != nullptr) {
        s->queue_tail->queue_next = b;
      } else {
        s->queue_head = b;
      }
      s->queue_tail = b;
      ++s->buffers_queued;
    }
    if (s->current_buffer == nullptr) s->current_buffer = s->queue_head;
  });
}

// n is checked against the processed count before anything is removed, so an n that is too large
// removes nothing. Buffers leave from the head, and buffers must have room for n names.
void alSourceUnqueueBuffers(int32_t name, int32_t n, int32_t* buffers) {
  WithSource(name, [n, buffers](KKOpenALContext*, KKOpenALSource* s) {
    if (n > s->buffers_processed) {
      KKOpenAL_RaiseError(AL_INVALID_VALUE);
      return;
    }
    for (int32_t i = 0; i < n; ++i) {
      // A buffer replayed after a finished queue counts as processed again,
      // so the count may run ahead of the queue.
      KKOpenALBuffer* b = s->queue_head;
      if (b == nullptr) break;
      buffers[i] = b->name;
      s->queue_head = b->queue_next;
      if (s->queue_head != nullptr) {
        s->queue_head->queue_previous = nullptr;
      } else {
        s->queue_tail = nullptr;
      }
      b->queue_next = nullptr;
      b->queue_previous = nullptr;
      // Removing the buffer being played leaves the source with no current buffer until more are
      // queued.
      if (s->current_buffer == b) s->current_buffer = nullptr;
      --s->buffers_queued;
      --s->buffers_processed;
    }
  });
}

// An unknown parameter reports AL_INVALID_ENUM before the value is looked at. Ranges are 0 to 360
// for the cone angles, 0 to 1 for the min, max and cone-outer gains and the Doppler factor, and 0
// to infinity for everything else, including the offsets. A byte offset is checked but then
// ignored.
void alSourcef(int32_t name, int32_t param, float value) {
  WithSource(name, [param, value](KKOpenALContext*, KKOpenALSource* s) {
    const float huge = std::numeric_limits<float>::infinity();
    float* target = nullptr;
    float lo = 0.0f;
    float hi = huge;
    switch (param) {
      case AL_CONE_INNER_ANGLE: target = &s->cone_inner_angle, hi = 360.0f; break;
      case AL_CONE_OUTER_ANGLE: target = &s->cone_outer_angle, hi = 360.0f; break;
      case AL_PITCH: target = &s->pitch; break;
      case AL_GAIN: target = &s->gain; break;
      case AL_MIN_GAIN: target = &s->min_gain, hi = 1.0f; break;
      case AL_MAX_GAIN: target = &s->max_gain, hi = 1.0f; break;
      case AL_CONE_OUTER_GAIN: target = &s->cone_outer_gain, hi = 1.0f; break;
      case AL_REFERENCE_DISTANCE: target = &s->reference_distance; break;
      case AL_ROLLOFF_FACTOR: target = &s->rolloff_factor; break;
      case AL_MAX_DISTANCE: target = &s->max_distance; break;
      case AL_DOPPLER_FACTOR: target = &s->doppler_factor, hi = 1.0f; break;
      case AL_SEC_OFFSET:
      case AL_SAMPLE_OFFSET:
      case AL_BYTE_OFFSET: break;
      default:
        KKOpenAL_RaiseError(AL_INVALID_ENUM);
        return;
    }
    if (!InRange(value, lo, hi)) {
      KKOpenAL_RaiseError(AL_INVALID_VALUE);
      return;
    }
    // Pitch may be set to 0 but is stored as at least 0.001, so setting 0 reads back 0.001.
    if (param == AL_PITCH) {
      s->pitch = value < 0.001f ? 0.001f : value;
    } else if (target != nullptr) {
      *target = value;
    } else if (param == AL_SEC_OFFSET) {
      // Without a current buffer there is no rate: the offset stays.
      if (s->current_buffer != nullptr) {
        // Example: 1.5 seconds in a 44100 Hz buffer gives 66150 frames.
        s->sample_offset = ToOffset(static_cast<double>(value) * s->current_buffer->frequency);
      }
    } else if (param == AL_SAMPLE_OFFSET) {
      // The frame count is truncated, so 10.7 becomes 10.
      s->sample_offset = ToOffset(value);
    }
  });
}

// Any float is accepted, including NaN; only the parameter is checked.
void alSource3f(int32_t name, int32_t param, float x, float y, float z) {
  WithSource(name, [=](KKOpenALContext*, KKOpenALSource* s) {
    float* v = param == AL_POSITION    ? s->position
               : param == AL_DIRECTION ? s->direction
               : param == AL_VELOCITY  ? s->velocity
                                       : nullptr;
    if (v == nullptr) {
      KKOpenAL_RaiseError(AL_INVALID_ENUM);
      return;
    }
    v[0] = x;
    v[1] = y;
    v[2] = z;
  });
}

void alSourcei(int32_t name, int32_t param, int32_t value) {
  WithSource(name, [param, value](KKOpenALContext* context, KKOpenALSource* s) {
    switch (param) {
      case AL_SOURCE_RELATIVE:
      case AL_LOOPING:
        // The unsigned cast rejects negatives too: -1 becomes 4294967295, which is greater than 1.
        if (static_cast<uint32_t>(value) > 1) {
          KKOpenAL_RaiseError(AL_INVALID_VALUE);
        } else {
          (param == AL_LOOPING ? s->looping : s->source_relative) = static_cast<uint8_t>(value);
        }
        return;
      case AL_BUFFER: {
        // The current buffer can be changed only while the source is initial or stopped. This sets
        // the buffer directly and leaves the queue untouched.
        if (s->state != AL_STOPPED && s->state != AL_INITIAL) {
          KKOpenAL_RaiseError(AL_INVALID_VALUE);
          return;
        }
        // An unknown non-zero name is treated like 0: the source is detached without an error, and
        // its processed count and offset are reset.
        KKOpenALBuffer* b = value != 0 ? KKOpenAL_FindBuffer(context, value) : nullptr;
        s->current_buffer = b;
        if (b != nullptr) {
          // The source starts at the buffer's loop_start, which alBufferData resets to 0.
          s->sample_offset = b->loop_start;
        } else {
          s->buffers_processed = 0;
          s->sample_offset = 0;
        }
        return;
      }
      case AL_DISTANCE_MODEL:
        // The model is stored without validation, unlike alDistanceModel.
        s->distance_model = value;
        return;
      case AL_SOURCE_UNPANNED:
        // Any non-zero value is stored as 1.
        s->unpanned = value != 0 ? 1 : 0;
        return;
      default:
        KKOpenAL_RaiseError(AL_INVALID_ENUM);
    }
  });
}

void alGetSourcef(int32_t name, int32_t param, float* value) {
  GetSource(name, value, [param, value](KKOpenALSource* s) {
    switch (param) {
      case AL_CONE_INNER_ANGLE: *value = s->cone_inner_angle; return true;
      case AL_CONE_OUTER_ANGLE: *value = s->cone_outer_angle; return true;
      case AL_PITCH: *value = s->pitch; return true;
      // Reads back the gain the last mix used, which starts at 1, not the value last set through
      // alSourcef.
      case AL_GAIN: *value = s->applied_gain; return true;
      case AL_MIN_GAIN: *value = s->min_gain; return true;
      case AL_MAX_GAIN: *value = s->max_gain; return true;
      case AL_REFERENCE_DISTANCE: *value = s->reference_distance; return true;
      case AL_ROLLOFF_FACTOR: *value = s->rolloff_factor; return true;
      case AL_CONE_OUTER_GAIN: *value = s->cone_outer_gain; return true;
      case AL_MAX_DISTANCE: *value = s->max_distance; return true;
      case AL_SEC_OFFSET: *value = Positioned(s) ? static_cast<float>(SecondsAt(s)) : 0.0f; return true;
      case AL_SAMPLE_OFFSET:
        *value = Positioned(s) ? static_cast<float>(s->sample_offset) : 0.0f;
        return true;
      case AL_BYTE_OFFSET: *value = 0.0f; return true;
      case AL_DOPPLER_FACTOR: *value = s->doppler_factor; return true;
      default: return false;
    }
  });
}

// Float fields pass through ToInt, so the default max distance of FLT_MAX reads as INT32_MAX.
// Pitch, gain and the min and max gains have no integer form and report AL_INVALID_ENUM.
void alGetSourcei(int32_t name, int32_t param, int32_t* value) {
  GetSource(name, value, [param, value](KKOpenALSource* s) {
    switch (param) {
      case AL_SOURCE_RELATIVE: *value = s->source_relative; return true;
      case AL_LOOPING: *value = s->looping; return true;
      case AL_CONE_INNER_ANGLE: *value = ToInt(s->cone_inner_angle); return true;
      case AL_CONE_OUTER_ANGLE: *value = ToInt(s->cone_outer_angle); return true;
      case AL_REFERENCE_DISTANCE: *value = ToInt(s->reference_distance); return true;
      case AL_ROLLOFF_FACTOR: *value = ToInt(s->rolloff_factor); return true;
      case AL_MAX_DISTANCE: *value = ToInt(s->max_distance); return true;
      case AL_DOPPLER_FACTOR: *value = ToInt(s->doppler_factor); return true;
      // Gives 1 when a buffer is attached and 0 otherwise, not the buffer's name.
      case AL_BUFFER: *value = s->current_buffer != nullptr ? 1 : 0; return true;
      case AL_SOURCE_STATE: *value = s->state; return true;
      case AL_BUFFERS_QUEUED: *value = s->buffers_queued; return true;
      case AL_BUFFERS_PROCESSED: *value = s->buffers_processed; return true;
      case AL_SOURCE_TYPE: *value = s->source_type; return true;
      case AL_DISTANCE_MODEL: *value = s->distance_model; return true;
      case AL_SEC_OFFSET: *value = Positioned(s) ? ToInt(SecondsAt(s)) : 0; return true;
      case AL_SAMPLE_OFFSET:
        *value = Positioned(s) ? static_cast<int32_t>(s->sample_offset) : 0;
        return true;
      case AL_BYTE_OFFSET: *value = 0; return true;
      default: return false;
    }
  });
}
