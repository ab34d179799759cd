// Writes the seeds of the skeletal record's fuzz target: bodies of each
// format version as the data-file writer lays them out (scrambled texts,
// one or two textures), and one of a later version.
#include <string>
#include <vector>

#include "fuzz/seed_files.h"
#include "runner/base/skeleton_scramble.h"

namespace {

// Appends v low byte first, so 0x01020304 gives 04 03 02 01.
void Word(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(v >> shift));
}

void Text(std::vector<uint8_t>& out, const std::string& text) {
  std::vector<uint8_t> bytes(text.begin(), text.end());
  // Scrambled in place, so the byte count stays the same and the lengths written from the plain
  // texts still match.
  Skeleton_Scramble(bytes.data(), bytes.size());
  out.insert(out.end(), bytes.begin(), bytes.end());
}

std::vector<uint8_t> Body(uint32_t version, int32_t textures) {
  const std::string json = "{\"bones\":[{\"name\":\"root\"}]}";
  const std::string atlas = "page.png\nsize: 4,4\n";
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  std::vector<uint8_t> out;
  Word(out, version);
  Word(out, uint32_t(json.size()));
  Word(out, uint32_t(atlas.size()));
  // Versions 0 and 1 put one length and two 4s ahead of the texts, then the bytes after them, and
  // ignore textures. Body(0, 1) is 28 + 27 + 19 + 8 = 82 bytes.
  if (version <= 1) {
    Word(out, uint32_t(png.size()));
    Word(out, 4);
    Word(out, 4);
    Text(out, json);
    Text(out, atlas);
    out.insert(out.end(), png.begin(), png.end());
    return out;
  }
  // Later versions write a count, then the texts, then per texture two 4s, its length and its
  // bytes. Body(2, 2) is 16 + 27 + 19 + 2 × 20 = 102 bytes.
  Word(out, uint32_t(textures));
  Text(out, json);
  Text(out, atlas);
  for (int32_t t = 0; t < textures; ++t) {
    Word(out, 4);
    Word(out, 4);
    Word(out, uint32_t(png.size()));
    out.insert(out.end(), png.begin(), png.end());
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const char* folder_arg = Seeds_Folder(argc, argv);
  if (folder_arg == nullptr) return 2;
  const std::string folder = folder_arg;
  bool ok = Seeds_Save(folder + "/v0.bin", Body(0, 1));
  // The save comes before && ok, so every file is tried even after one fails.
  ok = Seeds_Save(folder + "/v1.bin", Body(1, 1)) && ok;
  ok = Seeds_Save(folder + "/v2_one.bin", Body(2, 1)) && ok;
  ok = Seeds_Save(folder + "/v2_two.bin", Body(2, 2)) && ok;
  ok = Seeds_Save(folder + "/v3.bin", Body(3, 0)) && ok;
  return ok ? 0 : 1;
}
