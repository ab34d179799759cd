// The asset tool's files: the same bytes on every run, each fault of the
// description refused with a message before anything is written, and the
// files it writes beside the data file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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
  ASSERT_EQ(a.group_files.size(), b.group_files.size());
  for (size_t i = 0; i < a.group_files.size(); ++i) {
    EXPECT_EQ(a.group_files[i].bytes, b.group_files[i].bytes) << a.group_files[i].name;
  }
}

// A group file per group but the default one; as plain files the page and
// every sound, named as its record names it and holding its entry's bytes.
TEST(AssetPackTest, GroupFilesAndPlainFilesAreNamedAfterTheirContents) {
  assetpack::AssetPackOutput out;
  std::string error;
  ASSERT_TRUE(assetpack::AssetPack_Build(assets::Inventory_Game(), kFonts, &out, &error)) << error;
  ASSERT_EQ(out.group_files.size(), 2u);
  EXPECT_EQ(out.group_files[0].name, "audiogroup1.dat");
  EXPECT_EQ(out.group_files[1].name, "audiogroup2.dat");

  const assets::Inventory inventory = assets::Inventory_Game();
  ASSERT_EQ(out.plain_files.size(), 1 + inventory.sounds.size());
  EXPECT_EQ(out.plain_files[0].name, "page0.png");
  EXPECT_EQ(std::memcmp(out.plain_files[0].bytes.data(), "\x89PNG", 4), 0);
  for (size_t i = 0; i < inventory.sounds.size(); ++i) {
    const assets::SoundAsset& sound = inventory.sounds[i];
    const assetpack::NamedFile& file = out.plain_files[1 + i];
    EXPECT_EQ(file.name, sound.name + (sound.ogg ? ".ogg" : ".wav"));
    ASSERT_GE(file.bytes.size(), 4u);
    EXPECT_EQ(std::memcmp(file.bytes.data(), sound.ogg ? "OggS" : "RIFF", 4), 0) << file.name;
    // The same bytes lie in the data file or in the sound's group file.
    const std::vector<uint8_t>& holder =
        sound.group == 0 ? out.data_file : out.group_files[size_t(sound.group - 1)].bytes;
    EXPECT_NE(std::search(holder.begin(), holder.end(), file.bytes.begin(), file.bytes.end()),
              holder.end())
        << file.name;
  }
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
  // Named no group 2: its sounds would have no file to load from.
  assets::Inventory inventory = assets::Inventory_Game();
  inventory.audio_groups.resize(2);
  EXPECT_NE(Refusal(inventory).find("group 2"), std::string::npos);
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
