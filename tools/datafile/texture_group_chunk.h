// TGIN (version 1) and EMBI (version 1) as the writer lays them out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datafile/data_file_writer.h"

namespace datafile {

struct TextureGroupRecord {
  std::string name;
  std::vector<int32_t> textures;  // data-file texture numbers
  std::vector<int32_t> sprites, skeletons, fonts, tilesets;
};

struct EmbeddedImageRecord {
  std::string name;
  Label page_entry;
};

Body& WriteTgin(DataFileWriter& writer, const std::vector<TextureGroupRecord>& groups);
Body& WriteEmbi(DataFileWriter& writer, const std::vector<EmbeddedImageRecord>& images);

}  // namespace datafile
