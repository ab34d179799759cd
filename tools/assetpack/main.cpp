// The asset tool: writes the game's data file and its audio-group files
// into a folder, and with a second folder also the texture page and the
// sounds as plain files there.
// Usage: assetpack OUTPUT_FOLDER BOLD_TTF REGULAR_TTF [PLAIN_FOLDER]
#include <cstdio>
#include <string>
#include <vector>

#include "game/assets/inventory.h"
#include "tools/assetpack/asset_pack.h"

namespace {

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::perror(path.c_str());
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) {
    std::perror(path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: assetpack OUTPUT_FOLDER BOLD_TTF REGULAR_TTF [PLAIN_FOLDER]\n");
    return 2;
  }
  const std::string folder = argv[1];
  assetpack::AssetPackOutput out;
  std::string error;
  if (!assetpack::AssetPack_Build(assets::Inventory_Game(), {argv[2], argv[3]}, &out, &error)) {
    std::fprintf(stderr, "assetpack: %s\n", error.c_str());
    return 1;
  }
  bool written = WriteFile(folder + "/data.win", out.data_file);
  for (const assetpack::NamedFile& f : out.group_files) {
    written = written && WriteFile(folder + "/" + f.name, f.bytes);
  }
  if (argc == 5) {
    for (const assetpack::NamedFile& f : out.plain_files) {
      written = written && WriteFile(std::string(argv[4]) + "/" + f.name, f.bytes);
    }
  }
  return written ? 0 : 1;
}
