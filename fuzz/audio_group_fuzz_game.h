// The game of the audio-group file's fuzz target and its seeds: group 1
// holds one sound of each kind that a load prepares, in entry order.
#pragma once

#include <string>
#include <vector>

#include "tools/datafile/sound_chunk.h"

namespace audio_group_fuzz {

inline std::vector<datafile::SoundRecord> Sounds() {
  const std::vector<uint8_t> wav =
      datafile::WavImage(1, 16, 8000, std::vector<uint8_t>(64, 0x40));
  std::vector<datafile::SoundRecord> sounds;
  const int32_t kinds[] = {datafile::kSoundWav, 0, datafile::kSoundOggCompressed,
                           datafile::kSoundOggDecodeOnLoad, datafile::kSoundStreamed,
                           datafile::kSoundWav};
  for (int32_t kind : kinds) {
    datafile::SoundRecord s;
    s.name = "snd" + std::to_string(sounds.size());
    s.kind = kind;
    s.group = 1;
    s.audio = wav;
    sounds.push_back(s);
  }
  return sounds;
}

}  // namespace audio_group_fuzz
