// Draws the runner's 18 built-in images and writes them, laid out as the
// built-in image table, into a C++ source file for the render layer:
//   builtin_images_gen <monospaced font> <bold font> <bold monospaced font> <output.cpp>
// Table: int32 entry count, {size, offset} int32 pairs, the first entry at
// offset 256, each entry starting on a 16-byte boundary. Entries: 0 white,
// 1-14 particle shapes, 15 debug font ("RAW " blocks), 16 glow, 17 splash
// (PNG files). Beside the table: the debug font's glyphs, and the default
// font of newer games (glyphs and PNG image).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/builtin_images/builtin_images.h"

namespace {

using namespace builtin_images;

constexpr size_t kFirstEntry = 256;

void PutI32(std::vector<uint8_t>* out, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) (*out)[at + i] = uint8_t(uint32_t(v) >> (8 * i));
}

std::vector<uint8_t> BuildTable(const std::vector<std::vector<uint8_t>>& entries) {
  std::vector<uint8_t> table(kFirstEntry, 0);
  PutI32(&table, 0, int32_t(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    table.resize((table.size() + 15) / 16 * 16, 0);
    PutI32(&table, 4 + 8 * i, int32_t(entries[i].size()));
    PutI32(&table, 8 + 8 * i, int32_t(table.size()));
    table.insert(table.end(), entries[i].begin(), entries[i].end());
  }
  return table;
}

// Every byte as a three-digit octal escape, except plain printable ones:
// a compiler reads a long string literal far faster than a list of numbers.
void WriteBytes(std::FILE* out, const std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 96 == 0) std::fputs(i == 0 ? "    \"" : "\"\n    \"", out);
    const uint8_t b = bytes[i];
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\' && b != '?') {
      std::fputc(b, out);
    } else {
      std::fprintf(out, "\\%03o", b);
    }
  }
  std::fputs("\"", out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr,
                 "usage: %s <monospaced font> <bold font> <bold monospaced font> <output.cpp>\n",
                 argv[0]);
    return 2;
  }
  std::vector<std::vector<uint8_t>> entries;
  entries.push_back(EncodeRaw(Canvas(64, 64, {255, 255, 255}, 255)));
  for (const Canvas& shape : ParticleShapes()) entries.push_back(EncodeRaw(shape));
  const DebugFont font = MakeDebugFont(argv[1]);
  entries.push_back(EncodeRaw(font.image));
  entries.push_back(EncodePng(Glow()));
  entries.push_back(EncodePng(MakeSplash(argv[2])));
  const std::vector<uint8_t> table = BuildTable(entries);

  const DefaultFont default_font = MakeDefaultFont(argv[3]);
  const std::vector<uint8_t> default_png = EncodePng(default_font.image);

  const std::string path = argv[4];
  const std::string temporary = path + ".part";
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  if (out == nullptr) {
    std::perror(temporary.c_str());
    return 1;
  }
  std::fprintf(out,
               "// Made by tools/builtin_images at build time; not kept in the source tree.\n"
               "#include \"runner/render/builtin_images.h\"\n\n"
               "const int32_t g_BuiltinImageTableSize = %zu;\n\n"
               "alignas(16) const uint8_t g_BuiltinImageTable[%zu] =\n",
               table.size(), table.size() + 1);
  WriteBytes(out, table);
  std::fputs(";\n\nconst uint8_t g_DebugFontGlyphs[kDebugFontGlyphCount][4] = {\n", out);
  for (int i = 0; i < kDebugFontGlyphs; ++i) {
    const uint8_t* g = font.glyphs[i];
    std::fprintf(out, "    {%u, %u, %u, %u},\n", g[0], g[1], g[2], g[3]);
  }
  std::fputs("};\n\nconst int16_t g_DefaultFontGlyphs[kDefaultFontGlyphCount][8] = {\n", out);
  for (const auto& g : default_font.glyphs) {
    std::fprintf(out, "    {%d, %d, %d, %d, %d, %d, %d, %d},\n", g[0], g[1], g[2], g[3], g[4], g[5],
                 g[6], g[7]);
  }
  std::fprintf(out, "};\n\nconst int32_t g_DefaultFontPngSize = %zu;\n\n", default_png.size());
  std::fprintf(out, "const uint8_t g_DefaultFontPng[%zu] =\n", default_png.size() + 1);
  WriteBytes(out, default_png);
  std::fputs(";\n", out);
  if (std::fclose(out) != 0 || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::perror(path.c_str());
    return 1;
  }
  return 0;
}
