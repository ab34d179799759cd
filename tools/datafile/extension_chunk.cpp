// The writer's EXTN chunk.
#include "tools/datafile/extension_chunk.h"

namespace datafile {

namespace {

void WriteFunction(Body& b, const ExtensionFunctionRecord& f) {
  b.Text(f.name);
  b.I32(f.id);
  b.I32(f.kind);
  b.I32(f.return_type);
  b.Text(f.external_name);
  b.I32(int32_t(f.argument_types.size()));
  for (int32_t type : f.argument_types) b.I32(type);
}

// Writes the function count, then a u32 slot per function, then the functions one after another.
// Each slot is pointed at its function's first byte, so the offset list comes right before the
// records it refers to.
void WriteFile(Body& b, const ExtensionFileRecord& file) {
  b.Text(file.file_name);
  b.Text(file.final_name);
  b.Text(file.init_name);
  b.I32(file.kind);
  b.I32(int32_t(file.functions.size()));
  std::vector<uint32_t> slots;
  for (size_t m = 0; m < file.functions.size(); ++m) slots.push_back(b.Reserve());
  // Point only records the place; the image offset is filled in at Finish. A slot may therefore be
  // pointed after later bytes are written.
  for (size_t m = 0; m < file.functions.size(); ++m) {
    b.Point(slots[m], b.Here());
    WriteFunction(b, file.functions[m]);
  }
}

}  // namespace

Body& WriteExtn(DataFileWriter& writer,
                const std::vector<std::optional<ExtensionPackageRecord>>& packages) {
  Body& b = writer.Chunk("EXTN");
  b.U32(uint32_t(packages.size()));
  std::vector<uint32_t> slots;
  // Every slot is reserved before any record is written, so the count is followed directly by the
  // offset list. An empty package keeps its slot but gets no record bytes.
  for (size_t k = 0; k < packages.size(); ++k) slots.push_back(b.Reserve());
  for (size_t k = 0; k < packages.size(); ++k) {
    if (!packages[k].has_value()) continue;
    const ExtensionPackageRecord& p = *packages[k];
    b.Point(slots[k], b.Here());
    b.Text(p.folder);
    b.Text(p.second);
    b.Text(p.third);
    b.I32(int32_t(p.files.size()));
    std::vector<uint32_t> files;
    for (size_t j = 0; j < p.files.size(); ++j) files.push_back(b.Reserve());
    // An empty file slot is skipped like an empty package: its placeholder is never pointed and no
    // record is written for it.
    for (size_t j = 0; j < p.files.size(); ++j) {
      if (!p.files[j].has_value()) continue;
      b.Point(files[j], b.Here());
      WriteFile(b, *p.files[j]);
    }
  }
  return b;
}

}  // namespace datafile
