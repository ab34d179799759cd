// The front end's recorders over the capture devices of the audio interface.
#include "runner/audio/audio_recording.h"

#include <algorithm>
#include <cstring>

#include "runner/audio/audio_main.h"
#include "runner/audio/kkopenal.h"
#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/ibuffer.h"
#include "runner/ds/ds_entry.h"
#include "runner/io/async_event.h"
#include "runner/io/buffer.h"

namespace {

// The numbers handed to Buffer_Create and reported in the info map; kBufferS16 is the reported
// data_format, matching the 16-bit mono capture format used below.
constexpr int32_t kBufferFast = 3;
constexpr int32_t kBufferS16 = 4;
constexpr int32_t kAudioMono = 0;

// The copy includes the terminator and is allocated with MM_Alloc. For a recorder's device_name it
// is released with MemoryManager::Free in AudioRecorder_Free.
char* CopyText(const char* text) {
  const size_t n = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(MM_Alloc(n));
  std::memcpy(copy, text, n);
  return copy;
}

// Gives null for an index out of range and for a freed slot alike.
AudioRecorder* Audio_GetRecorder(int32_t slot) {
  const AudioTable<AudioRecorder>& table = g_Audio.recorders;
  return slot >= 0 && slot < table.length ? table.items[slot] : nullptr;
}

// Finds the recorder already opened on a device, so a device is never opened twice by the
// recorders. The last match is not sought: the first one wins.
int32_t Audio_FindRecorderForDevice(const char* name) {
  const AudioTable<AudioRecorder>& table = g_Audio.recorders;
  for (int32_t i = 0; i < table.length; ++i) {
    const AudioRecorder* r = table.items[i];
    if (r != nullptr && r->device_name != nullptr && std::strcmp(r->device_name, name) == 0) {
      return i;
    }
  }
  return -1;
}

void Audio_ClearRecorderDevices() { AudioTable_SetLength(&g_Audio.recorder_devices, 0); }

// The table grows by one and its new null entry is filled with an owned copy of the name.
void Audio_AddRecorderDevice(const char* name) {
  AudioTable<char>& list = g_Audio.recorder_devices;
  AudioTable_SetLength(&list, list.length + 1);
  list.items[list.length - 1] = CopyText(name);
}

}  // namespace

// Capture is stopped before the device is closed, but only when it is running.
void AudioRecorder_Free(AudioRecorder* r) {
  if (r->device != nullptr) {
    if (r->recording) alcCaptureStop(r->device);
    alcCaptureCloseDevice(r->device);
    delete r->device;
  }
  MemoryManager::Free(r->device_name);
  delete r;
}

// The list is cleared first, so indices always refer to this enumeration only. The capture
// specifier with no device gives a list of names, each ending in a terminator, and the list as a
// whole ends with an empty name; the loop steps past each terminator.
int32_t Audio_EnumerateRecorders() {
  Audio_ClearRecorderDevices();
  const char* names = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
  for (const char* p = names; p != nullptr && *p != '\0'; p += std::strlen(p) + 1) {
    Audio_AddRecorderDevice(p);
  }
  return g_Audio.recorder_devices.length;
}

// Every count re-enumerates, so device indices from an earlier call can shift.
int32_t Audio_GetRecorderCount() { return Audio_EnumerateRecorders(); }

int32_t Audio_GetRecorderInfo(int32_t index) {
  const AudioTable<char>& list = g_Audio.recorder_devices;
  // An index equal to the length passes this check and fails the next one with a different line.
  // With 2 devices, index 2 reports "no longer attached" and index 3 reports "not available".
  if (index < 0 || index > list.length) {
    OutputConsole->Output("audio_get_recorder_info: device %d not available\n", index);
    return -1;
  }
  if (index == list.length || list.items[index] == nullptr) {
    OutputConsole->Output("audio_get_recorder_info: device %d no longer attached\n", index);
    return -1;
  }
  // Five key/value pairs follow. Each pair gives its value either as a number with a null string
  // ("index" and the rest) or as a string with 0.0 ("name").
  return DsMap_CreateWithPairs(5, "name", 0.0, list.items[index], "index", double(index), nullptr,
                               "data_format", double(kBufferS16), nullptr, "sample_rate",
                               double(kAudioRecordingRate), nullptr, "channels",
                               double(kAudioMono), nullptr);
}

int32_t Audio_StartRecording(int32_t index) {
  const AudioTable<char>& list = g_Audio.recorder_devices;
  if (index < 0 || index > list.length) {
    OutputConsole->Output("audio_start_recording: device %d out of range\n", index);
    return -1;
  }
  if (index == list.length || list.items[index] == nullptr) {
    OutputConsole->Output("audio_start_recording: device %d not available\n", index);
    return -1;
  }
  const char* name = list.items[index];
  AudioTable<AudioRecorder>& table = g_Audio.recorders;
  // An existing recorder for the device is restarted on its open device unless it is already
  // recording.
  int32_t slot = Audio_FindRecorderForDevice(name);
  if (slot < 0) {
    // The first free slot is reused; when there is none the table grows by one. If the open then
    // fails, the new slot stays null and counts as free next time.
    for (int32_t i = 0; i < table.length && slot < 0; ++i) {
      if (table.items[i] == nullptr) slot = i;
    }
    if (slot < 0) {
      slot = table.length;
      AudioTable_SetLength(&table, table.length + 1);
    }
    ALCdevice_struct* device =
        alcCaptureOpenDevice(name, kAudioRecordingRate, AL_FORMAT_MONO16, 2 * kAudioRecordingRate);
    Audio_CheckALError("alcCaptureOpenDevice");
    if (device == nullptr) {
      OutputConsole->Output("audio_start_recording : Unable to open recording device '%s'\n", name);
      return -1;
    }
    auto* r = new AudioRecorder{};
    r->sample_rate = kAudioRecordingRate;
    r->format = AL_FORMAT_MONO16;
    r->device_name = CopyText(name);
    r->device = device;
    table.items[slot] = r;
  } else if (table.items[slot]->recording) {
    OutputConsole->Output("audio_start_recording: device %d already recording\n", index);
    return -1;
  }
  AudioRecorder* r = table.items[slot];
  alcCaptureStart(r->device);
  Audio_CheckALError("alcCaptureStart");
  r->recording = 1;
  // The slot is the recorder's own number, used by Audio_StopRecording and as channel_index in
  // events; it is not the device index.
  return slot;
}

int32_t Audio_StopRecording(int32_t slot) {
  AudioRecorder* r = Audio_GetRecorder(slot);
  if (r == nullptr || !r->recording) {
    OutputConsole->Output("audio_stop_recording : recorder %d is not currently recording\n", slot);
    return -1;
  }
  // Stopping frees the whole recorder and closes its device, so the slot is nulled for reuse.
  AudioRecorder_Free(r);
  g_Audio.recorders.items[slot] = nullptr;
  return 0;
}

void Audio_UpdateRecorders() {
  for (int32_t i = 0; i < g_Audio.recorders.length; ++i) {
    AudioRecorder* r = g_Audio.recorders.items[i];
    if (r == nullptr || !r->recording) continue;
    int32_t n = -1;
    alcGetIntegerv(r->device, ALC_CAPTURE_SAMPLES, 1, &n);
    // Waits until more than a tenth of a second is captured, that is more than 1600 samples at 16
    // kHz. The negated test also skips when the query left n at -1.
    if (!(float(n) / float(r->sample_rate) > 0.1f)) continue;
    // Two bytes per 16-bit mono sample: for example, 1700 samples need a 3400-byte buffer.
    const int32_t buffer = Buffer_Create(2 * n, kBufferFast, 0);
    IBuffer* b = Buffer_Get(buffer);
    if (b == nullptr) continue;
    alcCaptureSamples(r->device, b->data, n);
    // The reported size is capped at the buffer's actual size.
    b->used_size = std::min(2 * n, b->size);
    const int32_t map = DsMap_CreateWithPairs(3, "buffer_id", double(buffer), nullptr,
                                              "channel_index", double(i), nullptr, "data_len",
                                              double(b->used_size), nullptr);
    // The map names the buffer, the recorder's slot and the byte count, and travels with the
    // buffer in one asynchronous event.
    Async_CreateEventWithMapAndBuffer(map, buffer, kAudioRecordingEvent);
  }
}
