// The inventory's sounds as the writer's sound records: synthesised, clicks
// as WAV files, jingles as Ogg Vorbis files decoded whole when their group
// loads.
#pragma once

#include <string>
#include <vector>

#include "game/assets/inventory.h"
#include "tools/datafile/sound_chunk.h"

namespace assetpack {

// False with a message when a sound cannot be encoded.
bool SoundRecords_Build(const std::vector<assets::SoundAsset>& sounds,
                        std::vector<datafile::SoundRecord>* records, std::string* error);

}  // namespace assetpack
