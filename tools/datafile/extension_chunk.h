// EXTN records as the writer lays them out: packages of library files,
// each with its initialisation and finalisation names and its functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/datafile/data_file_writer.h"

namespace datafile {

struct ExtensionFunctionRecord {
  std::string name;
  int32_t id = 0;
  int32_t kind = 11;
  int32_t return_type = 2;  // 1 text, else real
  std::string external_name;
  std::vector<int32_t> argument_types;  // 1 text, else real
};

struct ExtensionFileRecord {
  std::string file_name;
  std::string final_name;  // empty: none
  std::string init_name;
  int32_t kind = 1;
  std::vector<ExtensionFunctionRecord> functions;
};

struct ExtensionPackageRecord {
  std::string folder;
  std::string second;
  std::string third;
  // An empty slot is written as offset 0.
  std::vector<std::optional<ExtensionFileRecord>> files;
};

// The extension chunk; an empty package slot is written as offset 0.
Body& WriteExtn(DataFileWriter& writer,
                const std::vector<std::optional<ExtensionPackageRecord>>& packages);

}  // namespace datafile
