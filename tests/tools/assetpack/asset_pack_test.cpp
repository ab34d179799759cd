// The asset tool's data file: the same bytes on every run, and each fault
// of the description refused with a message before anything is written.
#include <gtest/gtest.h>

#include <string>

#include "game/assets/inventory.h"
#include "tools/assetpack/asset_pack.h"

namespace {

const assetpack::FontFiles kFonts{DEJAVU_SANS_BOLD, DEJAVU_SANS};

std::string Refusal(const assets::Inventory& inventory,
                    const assetpack::FontFiles& fonts = kFonts) {
  assetpack::AssetPackOutput out;
  std::string error;
  if (assetpack::AssetPack_Build(inventory, fonts, &out, &error)) return "";
  EXPECT_TRUE(out.data_file.empty());
  return error.empty() ? "(no message)" : error;
}

TEST(AssetPackTest, TwoRunsWriteTheSameBytes) {
  assetpack::AssetPackOutput a, b;
  std::string error;
  ASSERT_TRUE(assetpack::AssetPack_Build(assets::Inventory_Game(), kFonts, &a, &error)) << error;
  ASSERT_TRUE(assetpack::AssetPack_Build(assets::Inventory_Game(), kFonts, &b, &error)) << error;
  EXPECT_GT(a.data_file.size(), 1000u);
  EXPECT_EQ(a.data_file, b.data_file);
}

TEST(AssetPackTest, MissingFontIsRefused) {
  EXPECT_NE(Refusal(assets::Inventory_Game(), {"/nonexistent/Bold.ttf", DEJAVU_SANS})
                .find("/nonexistent/Bold.ttf"),
            std::string::npos);
  EXPECT_NE(Refusal(assets::Inventory_Game(), {DEJAVU_SANS_BOLD, "/nonexistent/Sans.ttf"}), "");
}

TEST(AssetPackTest, LabelWiderThanItsFrameIsRefused) {
  assets::Inventory inventory = assets::Inventory_Game();
  inventory.sprites[17].labels[8] = "Reset everything";
  EXPECT_NE(Refusal(inventory).find("Reset everything"), std::string::npos);
}

TEST(AssetPackTest, StateSpriteThatWouldAnimateIsRefused) {
  assets::Inventory inventory = assets::Inventory_Game();
  inventory.sprites[4].speed = 1.0f;
  EXPECT_NE(Refusal(inventory).find("spr_arrow"), std::string::npos);
}

TEST(AssetPackTest, EmptyAudioGroupIsRefused) {
  for (int32_t group : {1, 2}) {
    assets::Inventory inventory = assets::Inventory_Game();
    for (assets::SoundAsset& s : inventory.sounds) {
      if (s.group == group) s.group = 0;
    }
    EXPECT_NE(Refusal(inventory).find("group " + std::to_string(group)), std::string::npos);
  }
}

TEST(AssetPackTest, FunctionReferencesTheLoaderRefusesAreRefused) {
  for (const char* name : {"set", "keys", "get", "decfunc", "encfunc"}) {
    assets::Inventory inventory = assets::Inventory_Game();
    inventory.function_references = {"draw_sprite", name};
    EXPECT_NE(Refusal(inventory).find(std::string("\"") + name + "\""), std::string::npos) << name;
  }
  assets::Inventory fine = assets::Inventory_Game();
  fine.function_references = {"draw_sprite"};
  EXPECT_EQ(Refusal(fine), "");
}

}  // namespace
