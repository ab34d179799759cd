// Writes the seeds of the extension packages' fuzz target into a folder:
// data images whose "EXTN" chunk holds the maker's package, an empty slot
// and a package of two files (one slot empty) with functions of text and
// real arguments, one with more than 16 and one with a negative id.
#include <optional>
#include <string>
#include <vector>

#include "fuzz/seed_files.h"
#include "tools/datafile/extension_chunk.h"

namespace {

using datafile::ExtensionFileRecord;
using datafile::ExtensionFunctionRecord;
using datafile::ExtensionPackageRecord;

std::vector<uint8_t> Image(const std::vector<std::optional<ExtensionPackageRecord>>& packages) {
  datafile::DataFileWriter writer;
  writer.Strg();
  datafile::WriteExtn(writer, packages);
  return writer.Finish();
}

ExtensionFunctionRecord Function(const char* name, int32_t id, std::vector<int32_t> types,
                                 int32_t return_type) {
  ExtensionFunctionRecord f;
  f.name = name;
  f.id = id;
  f.external_name = std::string("fx_") + name;
  f.argument_types = std::move(types);
  f.return_type = return_type;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const char* folder_arg = Seeds_Folder(argc, argv);
  if (folder_arg == nullptr) return 2;
  const std::string folder = folder_arg;
  ExtensionPackageRecord maker;
  maker.folder = "VaelGames";
  ExtensionFileRecord maker_file;
  maker_file.file_name = "maker.dll";
  maker_file.functions = {Function("maker", 3, {2}, 2)};
  maker.files = {maker_file};
  ExtensionPackageRecord game;
  game.folder = "Game";
  game.second = "two";
  game.third = "three";
  ExtensionFileRecord file;
  file.file_name = "sub\\ext.dll";
  file.init_name = "ext_add";
  file.final_name = "ext_final";
  file.functions = {Function("ext_add", 0, {2, 2}, 2), Function("ext_text", 1, {1, 2, 1}, 1),
                    Function("ext_wide", 2, std::vector<int32_t>(18, 2), 2),
                    Function("ext_negative", -3, {}, 2), Function("ext_five", 4, {2, 2, 2, 2, 1}, 2)};
  game.files = {file, std::nullopt};
  bool ok = Seeds_Save(folder + "/packages.win", Image({maker, std::nullopt, game}));
  ok = ok && Seeds_Save(folder + "/empty.win", Image({}));
  return ok ? 0 : 1;
}
