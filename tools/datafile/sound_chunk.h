// The writer's audio chunks: the sound table "SOND", the audio-group table
// "AGRP" and the embedded audio "AUDO" of group 0, the image of an
// audio-group file for the other groups, and a WAV image builder.
//
// Use: give WriteSounds the list of sounds (name, kind, group, volume, the
// audio entry bytes: a whole WAV or Ogg Vorbis file) and the group names
// (group 0 first; none: no "AGRP"). Each sound's audio becomes the next
// entry of its group's table, in list order; a sound without bytes gets an
// entry offset of 0 (it plays nothing). Sounds of group 0 go into "AUDO",
// the others into AudioGroupFile(sounds, g), written beside the game as
// "audiogroup<g>.dat".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datafile/data_file_writer.h"

namespace datafile {

// Kinds as the runner reads them: 0 plain WAV, 1 to 100 streamed Ogg, 101
// WAV, 102 Ogg decoded while playing, 103 Ogg decoded when loaded.
constexpr int32_t kSoundWav = 101;
constexpr int32_t kSoundOggCompressed = 102;
constexpr int32_t kSoundOggDecodeOnLoad = 103;
constexpr int32_t kSoundStreamed = 100;

struct SoundRecord {
  std::string name;
  uint32_t flags = 0;  // stored, not read by the runner
  int32_t kind = kSoundWav;
  std::string file_name;  // empty: the name with ".wav" or ".ogg"
  float volume = 1.0f;
  float pitch = 1.0f;  // stored, not read by the runner
  int32_t group = 0;
  std::vector<uint8_t> audio;  // the entry's file bytes
};

// "SOND", then "AGRP" when group names are given, then "AUDO".
void WriteSounds(DataFileWriter& writer, const std::vector<SoundRecord>& sounds,
                 const std::vector<std::string>& group_names = {});

// The three chunks one by one (fixtures of odd orders): "SOND" with the
// audio index of each sound in its group's table; "AUDO" with group 0's
// entries.
Body& WriteSond(DataFileWriter& writer, const std::vector<SoundRecord>& sounds);
Body& WriteAgrp(DataFileWriter& writer, const std::vector<std::string>& group_names);
Body& WriteAudo(DataFileWriter& writer, const std::vector<SoundRecord>& sounds);

// "FORM", its length, then the single chunk "AUDO" with the entries of the
// group's sounds; entry offsets count from the file's first byte.
std::vector<uint8_t> AudioGroupFile(const std::vector<SoundRecord>& sounds, int32_t group);

// A RIFF/WAVE image: a 16-byte integer-PCM "fmt " chunk and one "data"
// chunk holding the samples as given.
std::vector<uint8_t> WavImage(int32_t channels, int32_t bits, int32_t rate,
                              const std::vector<uint8_t>& samples);

}  // namespace datafile
