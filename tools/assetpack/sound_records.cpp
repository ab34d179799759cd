// Sound records of the inventory. Each Ogg stream's serial number is its
// sound's index plus one: fixed, so every run writes the same bytes.
#include "tools/assetpack/sound_records.h"

#include "tools/assetpack/sound_synth.h"

namespace assetpack {

bool SoundRecords_Build(const std::vector<assets::SoundAsset>& sounds,
                        std::vector<datafile::SoundRecord>* records, std::string* error) {
  records->clear();
  for (const assets::SoundAsset& asset : sounds) {
    const std::vector<int16_t> samples = Sound_Synthesise(asset.kind, asset.seconds);
    datafile::SoundRecord r;
    r.name = asset.name;
    r.group = asset.group;
    if (asset.ogg) {
      r.kind = datafile::kSoundOggDecodeOnLoad;
      r.file_name = asset.name + ".ogg";
      r.audio = Sound_OggFile(samples, asset.index + 1, error);
      if (r.audio.empty()) {
        *error = "sound " + asset.name + ": " + *error;
        return false;
      }
    } else {
      r.kind = datafile::kSoundWav;
      r.file_name = asset.name + ".wav";
      r.audio = Sound_WavFile(samples);
    }
    records->push_back(std::move(r));
  }
  return true;
}

}  // namespace assetpack
