// Recording: the capture-device list, the recorders (one per device in
// use) and the tick's recorder stage, which hands every 100 ms and more of
// captured 16-bit mono 16 kHz audio to the script as a buffer in an
// asynchronous event.
#pragma once

#include <cstdint>

struct ALCdevice_struct;

constexpr int32_t kAudioRecordingEvent = 73;
constexpr int32_t kAudioRecordingRate = 16000;

struct AudioRecorder {
  int32_t sample_rate;
  int32_t format;
  char* device_name;  // owned
  uint8_t recording;
  ALCdevice_struct* device;
};

// Re-enumerates the capture devices; their number.
int32_t Audio_EnumerateRecorders();
int32_t Audio_GetRecorderCount();
// A ds_map index, -1 with a line for an index not listed.
int32_t Audio_GetRecorderInfo(int32_t device_index);
// The recorder's slot, or -1.
int32_t Audio_StartRecording(int32_t device_index);
// 0, or -1 when that recorder is not recording.
int32_t Audio_StopRecording(int32_t recorder);
void Audio_UpdateRecorders();
// Closes the recorder's device (when open) and frees the record.
void AudioRecorder_Free(AudioRecorder* recorder);
