// The audio interface's context: creation with the listener's defaults, the
// current context, the distance model and the recorded errors.
#include <atomic>

#include "runner/audio/alu_mix.h"
#include "runner/audio/kkopenal.h"
#include "runner/audio/kkopenal_records.h"
#include "runner/base/memory_manager.h"
#include "runner/base/mutex.h"
#include "runner/core/foundation/ref_string.h"

int64_t Audio_TickTime = 0;

namespace {

// Set once at start-up, before any mixing thread runs; read without a lock.
KKOpenALContext* g_CurrentContext = nullptr;
// Audio-group load threads make buffers while the main thread reads and
// clears the word.
std::atomic<int32_t> g_LastError{AL_NO_ERROR};

}  // namespace

// The last error raised wins over any earlier one. alGetError reads only the process-wide word, so
// the context's last_error is only written, never read here.
void KKOpenAL_RaiseError(int32_t code) {
  if (g_CurrentContext != nullptr) g_CurrentContext->last_error = code;
  g_LastError = code;
}

// Only the live list is searched, so a deleted source on the free list is not found by its old
// name.
KKOpenALSource* KKOpenAL_FindSource(KKOpenALContext* context, int32_t name) {
  for (KKOpenALSource* s = context->sources_head; s != nullptr; s = s->next) {
    if (s->name == name) return s;
  }
  return nullptr;
}

KKOpenALBuffer* KKOpenAL_FindBuffer(KKOpenALContext* context, int32_t name) {
  for (KKOpenALBuffer* b = context->buffers_head; b != nullptr; b = b->next) {
    if (b->name == name) return b;
  }
  return nullptr;
}

// The value-initialising new leaves every field not set here at zero, so the listener sits at the
// origin facing (0, 0, -1) with up (0, 1, 0), and the distance model starts as AL_NONE. Both name
// counters start at 1, so 0 never names anything. The play mask of 1 matches a fresh source's
// default mask.
KKOpenALContext* alcCreateContext(ALCdevice_struct* device) {
  auto* context = new KKOpenALContext();
  context->listener_up[1] = 1.0f;
  context->listener_at[2] = -1.0f;
  context->listener_gain = 1.0f;
  context->doppler_factor = 1.0f;
  context->doppler_velocity = 1.0f;
  context->speed_of_sound = 343.3f;
  context->play_listener_mask = 1;
  context->mutex = Mutex_CreateNamed("ALC");
  context->next_source_name = 1;
  context->next_buffer_name = 1;
  context->device = device;
  return context;
}

// Sources and buffers go with their context.
void alcDestroyContext(KKOpenALContext* context) {
  if (context == nullptr) return;
  // Cleared first, so alcGetCurrentContext cannot return the record once it has been freed.
  if (g_CurrentContext == context) g_CurrentContext = nullptr;
  // Deleted sources wait on the free list and still belong to the context, so that list is freed
  // too.
  for (KKOpenALSource* lists[2] = {context->sources_head, context->free_sources};
       KKOpenALSource* list : lists) {
    while (list != nullptr) {
      KKOpenALSource* next = list->next;
      delete list;
      list = next;
    }
  }
  while (context->buffers_head != nullptr) {
    KKOpenALBuffer* next = context->buffers_head->next;
    KKOpenAL_DeleteBufferRecord(context->buffers_head);
    context->buffers_head = next;
  }
  Mutex_Destroy(context->mutex);
  delete context->mutex;
  delete context;
}

// Accepts any pointer, including null, and always reports success.
bool alcMakeContextCurrent(KKOpenALContext* context) {
  g_CurrentContext = context;
  return true;
}

KKOpenALContext* alcGetCurrentContext() { return g_CurrentContext; }

void alSetPlayListenerMask(int32_t mask) {
  if (g_CurrentContext != nullptr) g_CurrentContext->play_listener_mask = mask;
}

void alDistanceModel(int32_t model) {
  KKOpenALContext* context = g_CurrentContext;
  if (context == nullptr) return;
  MutexGuard lock(context->mutex);
  // Accepted values are 0 or the six models from 0xD001 to 0xD006; anything else leaves the stored
  // model unchanged.
  if (model == AL_NONE || (model >= AL_INVERSE_DISTANCE && model <= AL_EXPONENT_DISTANCE_CLAMPED)) {
    context->distance_model = model;
  } else {
    KKOpenAL_RaiseError(AL_INVALID_VALUE);
  }
}

int32_t alGetError() {
  // The read and the clear happen as one atomic step, so an error is returned to only one caller.
  return g_LastError.exchange(AL_NO_ERROR);
}

void KKOpenAL_DeleteBufferRecord(KKOpenALBuffer* buffer) {
  if ((buffer->flags & kKKOpenALBufferOwnsData) != 0) {
    MemoryManager::Free(const_cast<uint8_t*>(buffer->data));
  }
  CodeMain_Free(buffer->label);
  delete buffer;
}
void KKOpenAL_Reset() {
  // The default device is closed while its context may still be current. The current pointer is
  // then cleared in case another context had been made current.
  Audio_CloseDefaultDevice();
  g_CurrentContext = nullptr;
  g_LastError = AL_NO_ERROR;
  Audio_TickTime = 0;
  ALu_Reset();
}
