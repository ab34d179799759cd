// The listener's calls: position, velocity, orientation and gain.
#include "runner/audio/kkopenal.h"
#include "runner/audio/kkopenal_records.h"
#include "runner/base/mutex.h"

// Only position and velocity are accepted; the values themselves are stored without any range
// check.
void alListener3f(int32_t param, float x, float y, float z) {
  KKOpenALContext* context = alcGetCurrentContext();
  if (context == nullptr) return;
  MutexGuard lock(context->mutex);
  float* v = param == AL_POSITION   ? context->listener_position
             : param == AL_VELOCITY ? context->listener_velocity
                                    : nullptr;
  if (v == nullptr) {
    KKOpenAL_RaiseError(AL_INVALID_ENUM);
    return;
  }
  v[0] = x;
  v[1] = y;
  v[2] = z;
}

void alListenerf(int32_t param, float value) {
  KKOpenALContext* context = alcGetCurrentContext();
  if (context == nullptr) return;
  MutexGuard lock(context->mutex);
  if (param != AL_GAIN) {
    KKOpenAL_RaiseError(AL_INVALID_ENUM);
  } else if (!(value >= 0.0f)) {
    KKOpenAL_RaiseError(AL_INVALID_VALUE);
  } else {
    context->listener_gain = value;
  }
}

// values is read without a null check and must hold 3 floats for position or velocity, 1 for gain
// and 6 for orientation. The nested calls take the same mutex again, so it must stay re-entrant.
void alListenerfv(int32_t param, const float* values) {
  KKOpenALContext* context = alcGetCurrentContext();
  if (context == nullptr) return;
  MutexGuard lock(context->mutex);
  switch (param) {
    case AL_POSITION:
    case AL_VELOCITY:
      alListener3f(param, values[0], values[1], values[2]);
      return;
    case AL_GAIN:
      alListenerf(param, values[0]);
      return;
    case AL_ORIENTATION:
      // The first three values are the at vector and the next three the up vector. Orientation is
      // stored without being normalised or validated.
      for (int i = 0; i < 3; ++i) {
        context->listener_at[i] = values[i];
        context->listener_up[i] = values[3 + i];
      }
      return;
    default:
      KKOpenAL_RaiseError(AL_INVALID_ENUM);
  }
}
