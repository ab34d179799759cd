// A decoding channel's set-up and release, the memory data source, opening
// a sound's stream, and the workers' error reports.
#include "runner/audio/ogg_channel.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runner/audio/audio_main.h"
#include "runner/audio/kkopenal.h"
#include "runner/audio/sound_asset.h"
#include "runner/base/memory_manager.h"
#include "runner/io/load_save.h"

namespace {

// Zero when the sound holds no compressed data, so reads then return nothing.
uint32_t MemoryLength(const SOggChannel* c) {
  const SoundAsset* s = c->current_sound;
  return s->compressed_data != nullptr && s->compressed_length > 0 ? uint32_t(s->compressed_length)
                                                                    : 0;
}

// Copies at most what remains and returns the number of bytes copied. With 1000 bytes left and
// size 4, a count of 200 copies 800, and a count of 300 copies all 1000 that are left.
size_t MemoryRead(void* destination, size_t size, size_t count, void* source) {
  auto* c = static_cast<SOggChannel*>(source);
  const uint32_t length = MemoryLength(c);
  const uint64_t left = c->memory_position < length ? length - c->memory_position : 0;
  // size x count may overflow; what is left bounds it anyway.
  uint64_t wanted = left;
  if (size == 0 || count == 0) {
    wanted = 0;
  } else if (count <= left / size) {
    wanted = uint64_t(size) * count;
  }
  if (wanted > left) wanted = left;
  if (wanted > 0) std::memcpy(destination, c->current_sound->compressed_data + c->memory_position, wanted);
  // At the end, left is 0, so later reads return 0, which vorbisfile takes as the end of the data.
  c->memory_position += uint32_t(wanted);
  return size_t(wanted);
}

// A target past the end moves the position to the end and still reports failure.
int MemorySeek(void* source, ogg_int64_t offset, int origin) {
  auto* c = static_cast<SOggChannel*>(source);
  const int64_t length = MemoryLength(c);
  int64_t at = 0;
  switch (origin) {
    case SEEK_SET: at = offset; break;
    case SEEK_CUR: at = int64_t(c->memory_position) + offset; break;
    case SEEK_END: at = length - offset; break;
    default: return -1;
  }
  if (at > length) {
    c->memory_position = uint32_t(length);
    return -1;
  }
  // Before the start is no place either.
  if (at < 0) return -1;
  c->memory_position = uint32_t(at);
  return 0;
}

int MemoryClose(void*) { return 0; }

long MemoryTell(void* source) { return long(static_cast<SOggChannel*>(source)->memory_position); }

}  // namespace

// The channel itself is the datasource pointer these callbacks receive, as OggChannel_OpenMemory
// passes it.
const ov_callbacks kOggMemorySource = {MemoryRead, MemorySeek, MemoryClose, MemoryTell};

// Zeroes the whole record; voice_index stays -1 on channels that no worker assigns, as in sync
// groups.
void OggChannel_Init(SOggChannel* c) {
  std::memset(static_cast<void*>(c), 0, sizeof(*c));
  c->source = 0;
  c->voice_index = -1;
  c->previous_gain = 1.0f;
  c->sync_length = INT64_MAX;
}

bool OggChannel_Setup(SOggChannel* c) {
  Audio_CheckALError("SOggChannel before alGenBuffers");
  alGenBuffers(2, c->sample_buffers);
  // On failure buffers_made stays 0, so OggChannel_Free skips the delete, and no decode area is
  // allocated.
  if (Audio_CheckALError("SOggChannel alGenBuffers") != AL_NO_ERROR) return false;
  c->buffers_made = 1;
  // One allocation holds both blocks, and the halves point at each of them.
  c->decode_area = static_cast<uint8_t*>(MM_Alloc(2 * kOggBlockBytes));
  c->halves[0] = c->decode_area;
  c->halves[1] = c->decode_area + kOggBlockBytes;
  return true;
}

void OggChannel_Free(SOggChannel* c) {
  if (c->buffers_made) alDeleteBuffers(2, c->sample_buffers);
  c->buffers_made = 0;
  MemoryManager::Free(c->decode_area);
  c->decode_area = c->halves[0] = c->halves[1] = nullptr;
  OggChannel_Close(c);
}

void OggChannel_Close(SOggChannel* c) {
  // ov_clear runs only when the decoder shows an open stream. Zeroing the record afterwards makes
  // a second Close do nothing. For a file stream, ov_clear also closes the FILE that ov_open took.
  if (c->info != nullptr || c->decoder.ready_state != 0) ov_clear(&c->decoder);
  std::memset(static_cast<void*>(&c->decoder), 0, sizeof(c->decoder));
  c->info = nullptr;
}

// Returns 0 on success, -1 when there is no sound, path or file, and otherwise vorbisfile's error
// code. The decoder is zeroed first, so Close after a failure skips ov_clear.
int32_t OggChannel_Open(SOggChannel* c, bool report) {
  SoundAsset* s = c->current_sound;
  std::memset(static_cast<void*>(&c->decoder), 0, sizeof(c->decoder));
  if (s == nullptr) return -1;
  if (s->streamed) {
    if (s->stream_path == nullptr) return -1;
    // Opened now, as every reader opens a file: one in the save area below
    // its handle, so a link put in the file's place since the stream was
    // made cannot lead out of it; regular files only, never waiting on a
    // FIFO or a device.
    FILE* file = LoadSave_fopenUTF8(s->stream_path, "rb");
    if (file == nullptr) {
      if (report) OggThread_Report(c->worker, "Could not open Ogg file %s\n", s->stream_path);
      return -1;
    }
    const int code = ov_open(file, &c->decoder, nullptr, 0);
    if (code != 0) {
      // A failed ov_open leaves the FILE with the caller, so it is closed here.
      std::fclose(file);
      std::memset(static_cast<void*>(&c->decoder), 0, sizeof(c->decoder));
      if (report) OggThread_Report(c->worker, "ov_open error %d\n", code);
      return code;
    }
    return 0;
  }
  return OggChannel_OpenMemory(c, report);
}

int32_t OggChannel_OpenMemory(SOggChannel* c, bool report) {
  std::memset(static_cast<void*>(&c->decoder), 0, sizeof(c->decoder));
  if (c->current_sound == nullptr) return -1;
  // Each open decodes from byte 0 of the compressed data.
  c->memory_position = 0;
  const int code = ov_open_callbacks(c, &c->decoder, nullptr, 0, kOggMemorySource);
  if (code != 0) {
    // A failed open has cleared the record already.
    std::memset(static_cast<void*>(&c->decoder), 0, sizeof(c->decoder));
    if (report) OggThread_Report(c->worker, "ov_open_callbacks error %d\n", code);
  }
  return code;
}

// The message is cut to 255 characters and appended to the pending text under the worker's mutex,
// and it is truncated when room runs short. error_pending is set even when nothing fits, so the
// manager's frame update still prints and empties the text.
void OggThread_Report(OggThread* w, const char* format, ...) {
  if (w == nullptr) return;
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  MutexGuard lock(&w->mutex);
  const size_t used = std::strlen(w->error_text);
  if (used + 1 < sizeof(w->error_text)) {
    std::snprintf(w->error_text + used, sizeof(w->error_text) - used, "%s", text);
  }
  w->error_pending = 1;
}
