// The asset tool's files: the same bytes on every run, each fault of the
// description refused with a message before anything is written, and the
// files it writes beside the data file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>

#include "game/assets/inventory.h"
#include "tools/assetpack/asset_pack.h"

namespace {

// The bold face comes first and the regular face second. Both paths come from build-time macros.
const assetpack::FontFiles kFonts{DEJAVU_SANS_BOLD, DEJAVU_SANS};

// Returns "" when the build succeeds. On a refusal it also checks that no data file was produced,
// and it returns "(no message)" for an empty message, so every refusal compares unequal to "".
std::string Refusal(const assets::Inventory& inventory,
                    const assetpack::FontFiles& fonts = kFonts) {
  assetpack::AssetPackOutput out;
  std::string error;
  if (assetpack::AssetPack_Build(inventory, fonts, &out, &error)) return "";
  EXPECT_TRUE(out.data_file.empty());
  return error.empty() ? "(no message)" : error;
}

// Two separate builds from the same inventory must match byte for byte in the data file and in
// each group file. The size floor keeps two empty outputs from passing.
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
  // The page first, then one file per sound in inventory order, then one more: sprites.txt, which
  // the next test finds at the back.
  ASSERT_EQ(out.plain_files.size(), 2 + inventory.sounds.size());
  EXPECT_EQ(out.plain_files[0].name, "page0.png");
  // A PNG file starts with the byte 0x89 followed by "PNG".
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
    // std::search looks for the sound file's bytes as one contiguous run inside the holder.
    EXPECT_NE(std::search(holder.begin(), holder.end(), file.bytes.begin(), file.bytes.end()),
              holder.end())
        << file.name;
  }
}

// "sprites.txt": every frame of every sprite once, in order, with the
// sprite's size and origin, inside the page and clear of every other frame.
TEST(AssetPackTest, SpriteLayoutPlacesEveryFrameApartOnThePage) {
  assetpack::AssetPackOutput out;
  std::string error;
  ASSERT_TRUE(assetpack::AssetPack_Build(assets::Inventory_Game(), kFonts, &out, &error)) << error;
  ASSERT_EQ(out.plain_files.back().name, "sprites.txt");
  const std::vector<uint8_t>& png = out.plain_files[0].bytes;
  ASSERT_GE(png.size(), 24u);
  // Reads a big-endian 32-bit word. A PNG's 8-byte signature is followed by the IHDR chunk's
  // length and type, so the width sits at byte 16 and the height at byte 20.
  const auto be32 = [&](size_t at) {
    return int32_t(png[at]) << 24 | int32_t(png[at + 1]) << 16 | int32_t(png[at + 2]) << 8 |
           int32_t(png[at + 3]);
  };
  const int32_t page_width = be32(16), page_height = be32(20);
  struct Line {
    int32_t sprite, frame, x, y, w, h, ox, oy;
  };
  std::vector<Line> lines;
  std::istringstream text(
      std::string(out.plain_files.back().bytes.begin(), out.plain_files.back().bytes.end()));
  // Reads eight integers per line until an extraction fails. The eof check then shows that the
  // failure came from the end of the text and not from a bad token.
  for (Line l; text >> l.sprite >> l.frame >> l.x >> l.y >> l.w >> l.h >> l.ox >> l.oy;) {
    lines.push_back(l);
  }
  ASSERT_TRUE(text.eof());
  // Walks the lines in inventory order, sprite by sprite and frame by frame.
  size_t at = 0;
  for (const assets::SpriteAsset& s : assets::Inventory_Game().sprites) {
    for (int32_t f = 0; f < s.frames; ++f, ++at) {
      ASSERT_LT(at, lines.size());
      const Line& l = lines[at];
      EXPECT_EQ(l.sprite, s.index);
      EXPECT_EQ(l.frame, f);
      EXPECT_EQ(l.w, s.width) << s.name;
      EXPECT_EQ(l.h, s.height) << s.name;
      // A negative origin means the frame's centre: a width of 33 gives 16 by integer division.
      EXPECT_EQ(l.ox, s.x_origin >= 0 ? s.x_origin : s.width / 2) << s.name;
      EXPECT_EQ(l.oy, s.y_origin >= 0 ? s.y_origin : s.height / 2) << s.name;
      EXPECT_TRUE(l.x >= 0 && l.y >= 0 && l.x + l.w <= page_width && l.y + l.h <= page_height)
          << s.name << " frame " << f;
    }
  }
  // Every line must belong to a frame, with none left over.
  EXPECT_EQ(at, lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    for (size_t j = i + 1; j < lines.size(); ++j) {
      const Line &a = lines[i], &b = lines[j];
      // Two frames are apart when one lies wholly left of, right of, above or below the other.
      // Frames that share an edge still pass, because the checks use <=.
      EXPECT_TRUE(a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y)
          << "frames " << i << " and " << j << " overlap";
    }
  }
}

TEST(AssetPackTest, MissingFontIsRefused) {
  // The message must name the missing bold path. For the missing regular face, any message will
  // do.
  EXPECT_NE(Refusal(assets::Inventory_Game(), {"/nonexistent/Bold.ttf", DEJAVU_SANS})
                .find("/nonexistent/Bold.ttf"),
            std::string::npos);
  EXPECT_NE(Refusal(assets::Inventory_Game(), {DEJAVU_SANS_BOLD, "/nonexistent/Sans.ttf"}), "");
}

TEST(AssetPackTest, LabelWiderThanItsFrameIsRefused) {
  assets::Inventory inventory = assets::Inventory_Game();
  // A label too long for sprite 17's frame 8; the message must quote it.
  inventory.sprites[17].labels[8] = "Reset everything";
  EXPECT_NE(Refusal(inventory).find("Reset everything"), std::string::npos);
}

TEST(AssetPackTest, StateSpriteThatWouldAnimateIsRefused) {
  assets::Inventory inventory = assets::Inventory_Game();
  // Giving sprite 4 a nonzero speed would make it animate; the message must name it.
  inventory.sprites[4].speed = 1.0f;
  EXPECT_NE(Refusal(inventory).find("spr_arrow"), std::string::npos);
}

TEST(AssetPackTest, EmptyAudioGroupIsRefused) {
  // Moving every sound of a group into group 0 leaves that group empty.
  for (int32_t group : {1, 2}) {
    assets::Inventory inventory = assets::Inventory_Game();
    for (assets::SoundAsset& s : inventory.sounds) {
      if (s.group == group) s.group = 0;
    }
    EXPECT_NE(Refusal(inventory).find("group " + std::to_string(group)), std::string::npos);
  }
  // Named no group 2: its sounds would have no file to load from.
  assets::Inventory inventory = assets::Inventory_Game();
  // Keeps only the first two group names, so group 2 has no name while sounds still use it.
  inventory.audio_groups.resize(2);
  EXPECT_NE(Refusal(inventory).find("group 2"), std::string::npos);
}

TEST(AssetPackTest, FunctionReferencesTheLoaderRefusesAreRefused) {
  // Each name is listed beside one the loader accepts. The message must quote it in double quotes.
  for (const char* name : {"set", "keys", "get", "decfunc", "encfunc"}) {
    assets::Inventory inventory = assets::Inventory_Game();
    inventory.function_references = {"draw_sprite", name};
    EXPECT_NE(Refusal(inventory).find(std::string("\"") + name + "\""), std::string::npos) << name;
  }
  // With the accepted name alone the build succeeds, so Refusal returns "".
  assets::Inventory fine = assets::Inventory_Game();
  fine.function_references = {"draw_sprite"};
  EXPECT_EQ(Refusal(fine), "");
}

}  // namespace
