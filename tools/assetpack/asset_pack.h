// The game's data file from its asset description: pictures drawn and
// packed on one texture page, the font rasterised, objects, rooms, the
// path, scripts and the header, every byte the same on every run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/assets/inventory.h"

namespace assetpack {

struct FontFiles {
  std::string bold;     // labels and digits
  std::string regular;  // the game's font
};

struct AssetPackOutput {
  std::vector<uint8_t> data_file;
};

// The description's own faults the tool refuses to write: a state sprite
// that would animate, an empty audio group 1 or 2 (start-up waits for both
// for ever), a function reference the loader refuses.
bool AssetPack_Check(const assets::Inventory& inventory, std::string* error);

// Draws, packs and writes; false with a message on a refusal.
bool AssetPack_Build(const assets::Inventory& inventory, const FontFiles& fonts,
                     AssetPackOutput* out, std::string* error);

}  // namespace assetpack
