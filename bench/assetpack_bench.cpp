// The asset tool: the time to draw, pack and write the game's data file and
// its audio-group files, and their size against the raw assets as separate
// files (the baseline: every frame and the font sheet as a PNG file of its
// own, every sound as its WAV or Ogg file), reported as counters.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "game/assets/inventory.h"
#include "tools/assetpack/asset_pack.h"
#include "tools/assetpack/font_sheet.h"
#include "tools/assetpack/pictures.h"
#include "tools/assetpack/typeface.h"
#include "tools/datafile/texture_packer.h"

namespace {

const assetpack::FontFiles kFonts{DEJAVU_SANS_BOLD, DEJAVU_SANS};

// Every frame and the font sheet, each encoded as a PNG file of its own,
// and the sounds' files.
double SeparateFileBytes(const assets::Inventory& inventory,
                         const assetpack::AssetPackOutput& out) {
  std::string error;
  const auto bold = assetpack::Typeface::Open(kFonts.bold, &error);
  const auto regular = assetpack::Typeface::Open(kFonts.regular, &error);
  if (!bold || !regular) return 0;
  double bytes = 0;
  for (const assets::SpriteAsset& sprite : inventory.sprites) {
    std::vector<datafile::PackerImage> frames;
    if (!assetpack::Pictures_Draw(sprite, *bold, &frames, &error)) return 0;
    for (const auto& f : frames) bytes += double(datafile::EncodePng(f.width, f.height, f.rgba).size());
  }
  const assetpack::FontSheet sheet = assetpack::FontSheet_Build(
      *regular, inventory.font.pixels, inventory.font.first, inventory.font.last);
  bytes += double(datafile::EncodePng(sheet.sheet.width, sheet.sheet.height, sheet.sheet.rgba).size());
  for (const assetpack::NamedFile& f : out.plain_files) {
    if (f.name != "page0.png") bytes += double(f.bytes.size());
  }
  return bytes;
}

void BM_AssetPackBuild(benchmark::State& state) {
  const assets::Inventory inventory = assets::Inventory_Game();
  assetpack::AssetPackOutput out;
  std::string error;
  for (auto _ : state) {
    if (!assetpack::AssetPack_Build(inventory, kFonts, &out, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    benchmark::DoNotOptimize(out.data_file.data());
  }
  double pack = double(out.data_file.size());
  for (const assetpack::NamedFile& f : out.group_files) pack += double(f.bytes.size());
  const double separate = SeparateFileBytes(inventory, out);
  state.counters["data_file_bytes"] = double(out.data_file.size());
  state.counters["pack_bytes"] = pack;
  state.counters["separate_file_bytes"] = separate;
  state.counters["size_ratio"] = separate > 0 ? pack / separate : 0;
}
BENCHMARK(BM_AssetPackBuild)->Unit(benchmark::kMillisecond);

}  // namespace
