// The game's data file from its asset description: pictures drawn and
// packed on one texture page, the font rasterised, objects, rooms, the
// path, scripts, the header and the sounds of the default audio group; the
// other groups' sounds in files of their own. Every byte the same on every
// run.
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

struct NamedFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

struct AssetPackOutput {
  std::vector<uint8_t> data_file;
  // "audiogroup<g>.dat" for every group but the default one, by group.
  std::vector<NamedFile> group_files;
  // The texture page, every sound and the sprite frames' places on the
  // page ("sprites.txt") as plain files: what the benchmarks weigh, load
  // and draw beside the data file.
  std::vector<NamedFile> plain_files;
};

// The description's own faults the tool refuses to write: a state sprite
// that would animate, an empty audio group 1 or 2 (start-up waits for both
// for ever), a function reference the loader refuses.
bool AssetPack_Check(const assets::Inventory& inventory, std::string* error);

// Draws, packs and writes; false with a message on a refusal.
bool AssetPack_Build(const assets::Inventory& inventory, const FontFiles& fonts,
                     AssetPackOutput* out, std::string* error);

}  // namespace assetpack
