// Sample buffers: formats, data handed over by pointer, queries and labels.
#include <cstring>

#include "runner/audio/kkopenal.h"
#include "runner/audio/kkopenal_records.h"
#include "runner/base/mutex.h"
#include "runner/core/foundation/ref_string.h"

namespace {

// One row per format; bytes counts one sample of one channel, so a frame is bytes times channels,
// e.g. STEREO16 gives 2 * 2 = 4 bytes.
struct FormatInfo {
  int32_t format;
  int32_t channels;
  int32_t bytes;
  bool buffer_data;  // accepted by alBufferData; the others are device formats
};

constexpr FormatInfo kFormats[] = {
    {AL_FORMAT_MONO8, 1, 1, true},           {AL_FORMAT_MONO16, 1, 2, true},
    {AL_FORMAT_STEREO8, 2, 1, true},         {AL_FORMAT_STEREO16, 2, 2, true},
    {AL_FORMAT_QUAD8, 4, 1, false},          {AL_FORMAT_QUAD16, 4, 2, false},
    {AL_FORMAT_QUAD32, 4, 4, false},         {AL_FORMAT_51CHN8, 6, 1, false},
    {AL_FORMAT_51CHN16, 6, 2, false},        {AL_FORMAT_51CHN32, 6, 4, false},
    {AL_FORMAT_61CHN8, 7, 1, false},         {AL_FORMAT_61CHN16, 7, 2, false},
    {AL_FORMAT_61CHN32, 7, 4, false},        {AL_FORMAT_71CHN8, 8, 1, false},
    {AL_FORMAT_71CHN16, 8, 2, false},        {AL_FORMAT_71CHN32, 8, 4, false},
    {AL_FORMAT_QUAD8_LOKI, 4, 1, false},     {AL_FORMAT_QUAD16_LOKI, 4, 2, false},
    {AL_FORMAT_MONO_FLOAT32, 1, 4, true},    {AL_FORMAT_STEREO_FLOAT32, 2, 4, true},
    {AL_FORMAT_MONO_DOUBLE_EXT, 1, 8, true}, {AL_FORMAT_STEREO_DOUBLE_EXT, 2, 8, true},
};

// Linear search for an exact match. The pointer points into the static table, so it stays valid
// after the call; unknown formats give null, which the two public queries turn into 0.
const FormatInfo* FindFormat(int32_t format) {
  for (const FormatInfo& f : kFormats) {
    if (f.format == format) return &f;
  }
  return nullptr;
}

// Runs body(buffer) under the context lock for a non-zero known name.
template <typename Body>
void WithBuffer(int32_t name, Body body) {
  // A null context, a zero name or an unknown name all do nothing, and none of them records an
  // error.
  KKOpenALContext* context = alcGetCurrentContext();
  if (context == nullptr || name == 0) return;
  MutexGuard lock(context->mutex);
  if (KKOpenALBuffer* b = KKOpenAL_FindBuffer(context, name)) body(b);
}

}  // namespace

// Device-only formats are found here too, so QUAD16 gives 2 even though alBufferData rejects it.
int32_t KKOpenAL_FormatBytes(int32_t format) {
  const FormatInfo* f = FindFormat(format);
  return f != nullptr ? f->bytes : 0;
}

int32_t KKOpenAL_FormatChannels(int32_t format) {
  const FormatInfo* f = FindFormat(format);
  return f != nullptr ? f->channels : 0;
}

// Names come from a per-context counter that starts at 1 and only grows, so a deleted name is not
// handed out again. Each record is appended at the tail with no data, size 0 and format 0. It gets
// the label "test" until alBufferSetLabel replaces it. names must have room for n entries.
void alGenBuffers(int32_t n, int32_t* names) {
  KKOpenALContext* context = alcGetCurrentContext();
  if (context == nullptr) return;
  MutexGuard lock(context->mutex);
  for (int32_t i = 0; i < n; ++i) {
    auto* b = new KKOpenALBuffer();
    b->name = context->next_buffer_name++;
    b->label = String_Duplicate("test");
    b->previous = context->buffers_tail;
    if (context->buffers_tail != nullptr) {
      context->buffers_tail->next = b;
    } else {
      context->buffers_head = b;
    }
    context->buffers_tail = b;
    names[i] = b->name;
  }
}

// Zero, unknown and repeated names are skipped without an error; a repeat finds nothing because
// the first pass already unlinked the record. Unlinking repairs head and tail when the record sits
// at either end, and the record's label, and its data when owned, are freed.
void alDeleteBuffers(int32_t n, const int32_t* names) {
  KKOpenALContext* context = alcGetCurrentContext();
  if (context == nullptr) return;
  MutexGuard lock(context->mutex);
  for (int32_t i = 0; i < n; ++i) {
    KKOpenALBuffer* b = KKOpenAL_FindBuffer(context, names[i]);
    if (b == nullptr) continue;
    if (b->previous != nullptr) {
      b->previous->next = b->next;
    } else {
      context->buffers_head = b->next;
    }
    if (b->next != nullptr) {
      b->next->previous = b->previous;
    } else {
      context->buffers_tail = b->previous;
    }
    KKOpenAL_DeleteBufferRecord(b);
  }
}

void alBufferData(int32_t name, int32_t format, const void* data, int32_t size,
                  int32_t frequency) {
  KKOpenALContext* context = alcGetCurrentContext();
  if (context == nullptr) return;
  MutexGuard lock(context->mutex);
  // The checks run in a fixed order, and the first one that fails sets the error: size, then
  // format, then frame fit and data, then name. So size 0 with an unknown name reports
  // AL_INVALID_VALUE, not AL_INVALID_NAME.
  if (size < 1) {
    KKOpenAL_RaiseError(AL_INVALID_VALUE);
    return;
  }
  const FormatInfo* f = FindFormat(format);
  if (f == nullptr || !f->buffer_data) {
    KKOpenAL_RaiseError(AL_INVALID_ENUM);
    return;
  }
  // Example: STEREO16 with size 10 gives 10 % 4 = 2, so the call fails; with size 4096 it is
  // accepted as 1024 frames.
  const int32_t frame = f->bytes * f->channels;
  // Without data the mixer would read through a null pointer.
  if (size % frame != 0 || data == nullptr) {
    KKOpenAL_RaiseError(AL_INVALID_VALUE);
    return;
  }
  KKOpenALBuffer* b = KKOpenAL_FindBuffer(context, name);
  if (b == nullptr) {
    KKOpenAL_RaiseError(AL_INVALID_NAME);
    return;
  }
  // Only the pointer is kept, and the owns-data flag is left as it was. Replacing the data also
  // rewinds loop_start, which alSourcei(AL_BUFFER) uses as its starting offset.
  b->data = static_cast<const uint8_t*>(data);
  b->size = size;
  b->format = format;
  b->frequency = frequency;
  b->loop_start = 0;
  b->frames = static_cast<uint32_t>(size / frame);
}

// The output pointer is checked before the name, so a null value with a bad name reports
// AL_INVALID_VALUE. A buffer that never received data has format 0, so it reports 0 bits and 0
// channels.
void alGetBufferi(int32_t name, int32_t param, int32_t* value) {
  KKOpenALContext* context = alcGetCurrentContext();
  if (context == nullptr) return;
  MutexGuard lock(context->mutex);
  if (value == nullptr) {
    KKOpenAL_RaiseError(AL_INVALID_VALUE);
    return;
  }
  KKOpenALBuffer* b = name != 0 ? KKOpenAL_FindBuffer(context, name) : nullptr;
  if (b == nullptr) {
    KKOpenAL_RaiseError(AL_INVALID_NAME);
    return;
  }
  switch (param) {
    case AL_FREQUENCY: *value = b->frequency; break;
    // Bytes per sample times 8: FLOAT32 gives 32 and the double formats give 64.
    case AL_BITS: *value = KKOpenAL_FormatBytes(b->format) * 8; break;
    case AL_CHANNELS: *value = KKOpenAL_FormatChannels(b->format); break;
    case AL_SIZE: *value = b->size; break;
    default: KKOpenAL_RaiseError(AL_INVALID_ENUM);
  }
}

// Records no error in any case; zero is rejected without a search.
bool alIsBuffer(int32_t name) {
  KKOpenALContext* context = alcGetCurrentContext();
  if (context == nullptr || name == 0) return false;
  MutexGuard lock(context->mutex);
  return KKOpenAL_FindBuffer(context, name) != nullptr;
}

// The old label is freed before the new copy is made, and the caller's string is not kept after
// the call.
void alBufferSetLabel(int32_t name, const char* label) {
  WithBuffer(name, [label](KKOpenALBuffer* b) {
    CodeMain_Free(b->label);
    b->label = String_Duplicate(label);
  });
}

// From now on KKOpenAL_DeleteBufferRecord releases the data with MemoryManager::Free, so the block
// must come from that allocator. The flag is not cleared when alBufferData later points the buffer
// at new data.
void alBufferMarkDecoded(int32_t name) {
  WithBuffer(name, [](KKOpenALBuffer* b) { b->flags |= kKKOpenALBufferOwnsData; });
}
