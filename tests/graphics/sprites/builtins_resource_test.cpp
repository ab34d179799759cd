// The resource group's families of the graphics layer: asset identity by
// name, and the sprite and font rows over a loaded game. Where the rows
// stand in the group is pinned with the group (tests/app).
#include "runner/graphics/sprites/builtins_resource.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runner/core/foundation/array.h"
#include "runner/core/script/code_constant.h"
#include "runner/data/audio_services.h"
#include "runner/graphics/sprites/font_table.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/graphics/sprites/texture_group.h"
#include "runner/io/load_save.h"
#include "runner/io/save_area.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/image_codec.h"
#include "runner/render/texture_table.h"
#include "tests/support/builtin_call.h"
#include "tests/support/graphics_test_support.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch_folder.h"
#include "tools/datafile/texture_group_chunk.h"

namespace {

using graphics_test::GraphicsTest;
using graphics_test::Solid;
using graphics_test::SpriteEntry;
using test_support::CallReal;
using test_support::CallRow;
using test_support::RaisedMessage;
using test_support::Real;
using test_support::String;
using test_support::TextOf;

// The reals of an array result.
std::vector<double> RealItems(const RValue& array) {
  std::vector<double> out;
  EXPECT_EQ(RValue_Kind(&array), KIND_ARRAY);
  // A non-array result has already failed the EXPECT above; returning an empty list makes the
  // caller's comparison fail as well.
  if (RValue_Kind(&array) != KIND_ARRAY) return out;
  for (int32_t i = 0; i < array.arr->length; ++i) out.push_back(array.arr->items[i].real);
  return out;
}

// An 8 x 8 sprite record with no frames; callers give its frame indices through SpriteEntry.
datafile::SpriteRecord Record(const char* name = "spr_square") {
  datafile::SpriteRecord record;
  record.name = name;
  record.width = record.height = 8;
  return record;
}

class ResourceBuiltinsTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    // Called after the base SetUp, so the save-area project is set before any test reads or writes
    // save files.
    SaveArea_SetProject("hexbees", false);
  }
  // Frees every registered function, then registers the sprite, texture-group, font, asset and tag
  // families, so rows can be called by name. Tests call it after loading their game.
  void Register() {
    Code_Function_Free();
    Function_Sprite_Register();
    Function_TextureGroup_Register();
    Function_Font_Register();
    Function_Asset_Register();
    Function_Tag_Register();
  }

  // Declared before data_home, whose initializer uses scratch.path(); members are initialized in
  // declaration order.
  test_support::ScratchFolder scratch;
  // XDG_DATA_HOME points into the scratch folder, so save-area files go to a temporary place.
  test_support::ScopedEnv data_home{"XDG_DATA_HOME", (scratch.path() / "data").c_str()};
};

// "thing" is both an object and a sprite and resolves to the object (index 0, type 0). "spr_lone"
// is sprite 1, type 1. "mover" resolves to script 3 (the fourth script) as 100003 with type 6. The
// stub sound table answers 4 for every name but "mover" and "no_such_thing", so "vsl_Script_mover"
// resolves as sound 4.
TEST_F(ResourceBuiltinsTest, AssetNamesResolveInSearchOrderThenConstants) {
  datafile::SpriteRecord shared;
  shared.name = "thing";
  shared.width = shared.height = 8;
  datafile::SpriteRecord lone = shared;
  lone.name = "spr_lone";
  page = datafile::PackTexturePage({Solid(8, 8, 0xFF0000FF)}, 0);
  datafile::DataFileWriter writer;
  writer.Gen8(datafile::Header{});
  const std::vector<datafile::Label> entries = writer.Tpag(page.entries);
  writer.Txtr({{0, 0, page.png}});
  shared.frames = lone.frames = {entries[0]};
  datafile::WriteSprt(writer, {shared, lone});
  datafile::Object thing;
  thing.name = "thing";
  writer.Objt({thing});
  writer.Scpt({{"vsl_Script_a", 0}, {"vsl_Script_b", 0}, {"vsl_Script_c", 0},
               {"vsl_Script_mover", 0}});
  ASSERT_TRUE(Load(writer)) << output.text;
  Register();
  // Builtin constants are registered only when none are, so "c_white" can resolve without
  // registering twice.
  if (Code_Constant_Count() == 0) Code_Constant_RegisterBuiltins();
  // The sound table (above this layer) knows every name but the script's:
  // it answers after objects and sprites, before scripts.
  g_AudioServices.find_sound = [](const char* name) {
    return std::string(name) == "mover" || std::string(name) == "no_such_thing" ? -1 : 4;
  };

  const struct {
    const char* name;
    double index;
    double type;
  } cases[] = {
      {"thing", 0, 0},       {"spr_lone", 1, 1},         {"mover", 100003, 6},
      {"snd_beep", 4, 2},    {"vsl_Script_mover", 4, 2}, {"no_such_thing", -1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CallReal("asset_get_index", {String(c.name)}), c.index) << c.name;
    EXPECT_EQ(CallReal("asset_get_type", {String(c.name)}), c.type) << c.name;
  }
  // Once the stub is gone, the full script name resolves to the script, as 100003. A constant
  // gives its value as the index but type -1.
  AudioServices_Reset();
  EXPECT_EQ(CallReal("asset_get_index", {String("vsl_Script_mover")}), 100003);
  EXPECT_EQ(CallReal("asset_get_index", {String("c_white")}), 0xFFFFFF);
  EXPECT_EQ(CallReal("asset_get_type", {String("c_white")}), -1);
}

TEST_F(ResourceBuiltinsTest, TextureRowsByGroupNameOrTextureId) {
  page = datafile::PackTexturePage({Solid(8, 8, 0xFF0000FF)}, 0);
  datafile::DataFileWriter writer;
  writer.Gen8(datafile::Header{});
  // Ahead of the 22-byte page entries: the lists are read in place.
  datafile::WriteTgin(writer, {{"tg_empty", {}, {}, {}, {}, {}},
                               {"tg_level", {0}, {3, 1}, {}, {2}, {5}}});
  writer.Tpag(page.entries);
  writer.Txtr({{0, 0, page.png}});
  ASSERT_TRUE(Load(writer)) << output.text;
  // Set before Register, so the rows are registered with this flag on.
  g_GameHeaderFlags.newer_runtime = true;
  Register();
  // Group 1 is tg_level, in stored order; its first texture is the one id that the ready, flush
  // and prefetch rows are checked with.
  const double texture = g_TextureGroups.groups[1].textures[0];

  // A group without textures is ready; an unknown one is not, with a notice.
  EXPECT_EQ(CallReal("texture_is_ready", {String("tg_empty")}), 1);
  debug_output.text.clear();
  EXPECT_EQ(CallReal("texture_is_ready", {String("tg_none")}), 0);
  EXPECT_EQ(debug_output.text, "texture_is_ready(): Texture group tg_none not found\n");
  // Flushing first gives a known state: not ready by group name or by texture id. A prefetch makes
  // both ready, and flushing the texture by id makes it not ready again.
  EXPECT_EQ(CallReal("texture_flush", {String("tg_level")}), -1);
  EXPECT_EQ(CallReal("texture_is_ready", {String("tg_level")}), 0);
  EXPECT_EQ(CallReal("texture_is_ready", {Real(texture)}), 0);
  EXPECT_EQ(CallReal("texture_prefetch", {String("tg_level")}), -1);
  EXPECT_EQ(CallReal("texture_is_ready", {String("tg_level")}), 1);
  EXPECT_EQ(CallReal("texture_is_ready", {Real(texture)}), 1);
  EXPECT_EQ(CallReal("texture_flush", {Real(texture)}), -1);
  EXPECT_EQ(CallReal("texture_is_ready", {Real(texture)}), 0);
  // An id that names no texture is not ready.
  EXPECT_EQ(CallReal("texture_is_ready", {Real(999)}), 0);

  // The lists in their stored order; an unknown group gives an empty array.
  const struct {
    const char* row;
    std::vector<double> items;
  } lists[] = {{"texturegroup_get_textures", {texture}},
               {"texturegroup_get_sprites", {3, 1}},
               {"texturegroup_get_fonts", {2}},
               {"texturegroup_get_tilesets", {5}}};
  // For each list row: the stored items for tg_level, an empty array for an unknown group, and a
  // raised message when no group name is given.
  for (const auto& list : lists) {
    RValue r = CallRow(list.row, {String("tg_level")});
    EXPECT_EQ(RealItems(r), list.items) << list.row;
    RValue_Free(&r);
    r = CallRow(list.row, {String("tg_none")});
    EXPECT_EQ(RealItems(r), std::vector<double>{}) << list.row;
    RValue_Free(&r);
    const std::string row = list.row;
    EXPECT_EQ(RaisedMessage([&] { RValue q = CallRow(list.row, {}); RValue_Free(&q); }),
              row + "() - needs the name of the texture group");
  }

  // A texture of no group shows its lines only from level 2 on.
  const int32_t plain = GR_Texture_CreateBlank(4, 4, false, false, 0);
  // At level 1, prefetch and flush print nothing. At level 2 each prints one line with the group
  // "None", the id and the 4 x 4 size.
  for (int32_t level : {1, 2}) {
    EXPECT_EQ(CallReal("texture_debug_messages", {Real(level)}), -1);
    output.text.clear();
    EXPECT_EQ(CallReal("texture_prefetch", {Real(plain)}), -1);
    EXPECT_EQ(CallReal("texture_flush", {Real(plain)}), -1);
    const std::string id = std::to_string(plain);
    EXPECT_EQ(output.text,
              level == 1 ? ""
                         : "Texture unpacked - Group: None, Texture ID: " + id +
                               ", Width: 4, Height 4\nTexture flushed - Group: None, Texture ID: " +
                               id + ", Width: 4, Height 4\n")
        << level;
  }
  // Restores the debug level so that later tests print no texture lines.
  g_TextureDebugMessages = 0;
}

TEST_F(ResourceBuiltinsTest, SpriteQueriesAnswerMinusOneForMissingSprites) {
  datafile::SpriteRecord record;
  record.name = "spr_hex";
  record.width = 8;
  record.height = 6;
  record.x_origin = 3;
  ASSERT_TRUE(LoadSprites({Solid(8, 6, 0xFF0000FF)}, {SpriteEntry{record, {0}}}));
  Register();
  EXPECT_EQ(CallReal("sprite_get_width", {Real(0)}), 8);
  EXPECT_EQ(CallReal("sprite_get_height", {Real(0)}), 6);
  EXPECT_EQ(CallReal("sprite_get_xoffset", {Real(0)}), 3);
  EXPECT_EQ(CallReal("sprite_get_number", {Real(0)}), 1);
  // A duplicate that is deleted again becomes a third missing id, next to -1 and 7.
  const int32_t copy = int32_t(CallReal("sprite_duplicate", {Real(0)}));
  EXPECT_EQ(CallReal("sprite_delete", {Real(copy)}), 1);
  // For every missing id, each query row gives -1, sprite_exists gives 0 and sprite_delete gives
  // -1.
  for (double missing : {-1.0, 7.0, double(copy)}) {
    for (const char* row : {"sprite_get_width", "sprite_get_height", "sprite_get_number",
                            "sprite_get_bbox_left", "sprite_get_xoffset"}) {
      EXPECT_EQ(CallReal(row, {Real(missing)}), -1) << row << " " << missing;
    }
    EXPECT_EQ(CallReal("sprite_exists", {Real(missing)}), 0);
    EXPECT_EQ(CallReal("sprite_delete", {Real(missing)}), -1);
  }
}

TEST_F(ResourceBuiltinsTest, AddedSpriteSavesAsPngOfItsFrame) {
  ASSERT_TRUE(LoadSprites({Solid(8, 8, 0xFF0000FF)}, {SpriteEntry{Record(), {0}}}));
  Register();
  // A 6 x 4 RGBA ramp: byte i is i * 7 modulo 256, with every alpha byte forced to 0xFF. It is
  // written to the save area as strip.png.
  std::vector<uint8_t> rgba(6 * 4 * 4);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 7);
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 0xFF;
  const std::vector<uint8_t> png = datafile::EncodePng(6, 4, rgba);
  ASSERT_TRUE(LoadSave_WriteSaveFile("strip.png", png.data(), int32_t(png.size())));

  // A file that is not in the save area gives -1.
  EXPECT_EQ(CallReal("sprite_add", {String("missing.png"), Real(1), Real(0), Real(0), Real(0),
                                    Real(0)}),
            -1);
  // Two frames from the 6-wide strip make each frame 3 wide; the last argument sets the y offset
  // to 2. The result is index 1 because one sprite is already loaded.
  const double added =
      CallReal("sprite_add", {String("strip.png"), Real(2), Real(0), Real(0), Real(1), Real(2)});
  ASSERT_EQ(added, 1);
  EXPECT_EQ(CallReal("sprite_get_width", {Real(added)}), 3);
  EXPECT_EQ(CallReal("sprite_get_yoffset", {Real(added)}), 2);

  // Saved through the save area, as every write is.
  RValue r = CallRow("sprite_save", {Real(added), Real(1), String("out/frame.png")});
  RValue_Free(&r);
  int32_t size = 0;
  uint8_t* saved = LoadSave_ReadSaveFile("out/frame.png", &size);
  ASSERT_NE(saved, nullptr);
  int32_t w = 0, h = 0;
  uint8_t* pixels = PNG_DecodeToBuffer(saved, size, &w, &h, false);
  MM_Free(saved);
  ASSERT_NE(pixels, nullptr);
  ASSERT_EQ(w, 3);
  ASSERT_EQ(h, 4);
  // Frame 1 is the right half of the strip, so each saved row starts 3 pixels (12 bytes) into the
  // source row. Saved pixel (0, 0) is source bytes 12 to 15.
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w * 4; ++x) {
      ASSERT_EQ(pixels[y * w * 4 + x], rgba[size_t(y * 6 * 4 + 3 * 4 + x)]) << x << "," << y;
    }
  }
  PNG_FreeReader(pixels);

  // The strip puts both 3-wide frames side by side again, giving back the 6 x 4 source byte for
  // byte.
  r = CallRow("sprite_save_strip", {Real(added), String("strip_out.png")});
  RValue_Free(&r);
  saved = LoadSave_ReadSaveFile("strip_out.png", &size);
  ASSERT_NE(saved, nullptr);
  pixels = PNG_DecodeToBuffer(saved, size, &w, &h, false);
  MM_Free(saved);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, 6);
  EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 6 * 4 * 4), rgba);
  PNG_FreeReader(pixels);

  // A frame outside the sprite has no bitmap: a notice, no file.
  debug_output.text.clear();
  // The sprite has two frames, so frame 5 has no bitmap.
  r = CallRow("sprite_save", {Real(added), Real(5), String("none.png")});
  RValue_Free(&r);
  EXPECT_NE(debug_output.text.find("sprite_save() failed - no bitmap data available"),
            std::string::npos);
  EXPECT_FALSE(LoadSave_SaveFileExists("none.png"));
}

TEST_F(ResourceBuiltinsTest, PrefetchMultiStopsAtAVectorSprite) {
  ASSERT_TRUE(LoadSprites({Solid(8, 8, 0xFF0000FF)},
                          {SpriteEntry{Record(), {0}}, SpriteEntry{Record(), {0}}, SpriteEntry{Record(), {0}}}));
  Register();
  // Sprite 1 is made a vector sprite so that prefetching it is refused with a notice.
  Sprite_Get(1)->kind = SPRITE_KIND_VECTOR;
  // Frames without a texture are passed over.
  const int32_t empty = Sprite_AddEmpty();
  RValue list = test_support::ArrayValue(Array_New());
  // 9 names no sprite, the empty sprite has no textured frame, and 0, 1 and 2 are loaded; 1 is the
  // vector sprite.
  const double items[] = {9, double(empty), 0, 1, 2};
  for (int32_t k = 0; k < 5; ++k) {
    RValue item = Real(items[k]);
    Array_SetElement(&list, &item, nullptr, k);
  }
  debug_output.text.clear();
  // The row gives -1 even though it printed notices for 9 and for the vector sprite.
  EXPECT_EQ(CallReal("sprite_prefetch_multi", {list}), -1);
  EXPECT_NE(debug_output.text.find("sprite_prefetch_multi: Sprite id 9 not found"),
            std::string::npos);
  EXPECT_NE(debug_output.text.find("not supported for vector sprites (sprite id 1)"),
            std::string::npos);
  // Flushing a missing sprite gives 0, flushing sprite 1 gives -1, and prefetching sprite 0 gives
  // 0.
  EXPECT_EQ(CallReal("sprite_flush", {Real(9)}), 0);
  EXPECT_EQ(CallReal("sprite_flush", {Real(1)}), -1);
  EXPECT_EQ(CallReal("sprite_prefetch", {Real(0)}), 0);
  // A single real instead of an array also gives -1.
  EXPECT_EQ(CallReal("sprite_prefetch_multi", {Real(0)}), -1);
}

TEST_F(ResourceBuiltinsTest, AssignAndMergeChecksComeInOrder) {
  ASSERT_TRUE(LoadSprites({Solid(8, 8, 0xFF0000FF)},
                          {SpriteEntry{Record(), {0}}, SpriteEntry{Record(), {0}}}));
  Register();
  Sprite_Get(0)->kind = SPRITE_KIND_SKELETON;
  Sprite_Get(1)->kind = SPRITE_KIND_VECTOR;
  // With source 1 a vector sprite, the vector message is raised.
  EXPECT_EQ(RaisedMessage([] { [[maybe_unused]] RValue r = CallRow("sprite_assign", {Real(0), Real(1)}); }),
            "sprite_assign: not supported for vector sprites - source sprite is a vector sprite");
  // An index of 5 names no sprite, so the existence message is raised.
  EXPECT_EQ(RaisedMessage([] { [[maybe_unused]] RValue r = CallRow("sprite_assign", {Real(0), Real(5)}); }),
            "Cannot assign to or from non-existing sprite");
  // Both sprites are made bitmap sprites again once the checks are done.
  Sprite_Get(0)->kind = SPRITE_KIND_BITMAP;
  Sprite_Get(1)->kind = SPRITE_KIND_BITMAP;
}

TEST_F(ResourceBuiltinsTest, FontAddOfAFontFileGivesAFontOfThatFace) {
  constexpr char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  // The test is skipped on systems without this font file.
  if (!std::filesystem::exists(kDejaVu)) GTEST_SKIP() << "no " << kDejaVu;
  std::ifstream in(kDejaVu, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  // The font is copied into the save area, since font_add reads from there.
  ASSERT_TRUE(LoadSave_WriteSaveFile("face.ttf", bytes.data(), int32_t(bytes.size())));
  ASSERT_TRUE(LoadSprites({Solid(8, 8, 0xFF0000FF)}, {SpriteEntry{Record(), {0}}}));
  Register();
  EXPECT_EQ(CallReal("font_add_get_enable_aa"), 1);
  const int32_t slots = Font_Count();
  // A font file that is not there gives -1 and adds no font slot.
  EXPECT_EQ(CallReal("font_add", {String("none.ttf"), Real(12), Real(0), Real(0), Real(32),
                                  Real(127)}),
            -1);
  EXPECT_EQ(Font_Count(), slots);
  // Arguments: file, size 14, bold 1, italic 0, and the character range 32 to 127, which the get
  // rows report back.
  const double font = CallReal(
      "font_add", {String("face.ttf"), Real(14), Real(1), Real(0), Real(32), Real(127)});
  ASSERT_GE(font, 0);
  EXPECT_EQ(CallReal("font_exists", {Real(font)}), 1);
  EXPECT_EQ(CallReal("font_get_size", {Real(font)}), 14);
  EXPECT_EQ(CallReal("font_get_bold", {Real(font)}), 1);
  EXPECT_EQ(CallReal("font_get_last", {Real(font)}), 127);
  // A font index that names no font gives -1.
  EXPECT_EQ(CallReal("font_get_first", {Real(99)}), -1);
  EXPECT_EQ(RaisedMessage([&] {
              [[maybe_unused]] RValue r = CallRow("font_replace_sprite",
                                 {Real(font), Real(7), Real(32), Real(1), Real(1)});
            }),
            "Trying to replace font from non-existing sprite.");
  // Deleting the font gives 1; deleting it again raises a message.
  EXPECT_EQ(CallReal("font_delete", {Real(font)}), 1);
  EXPECT_EQ(RaisedMessage([&] { [[maybe_unused]] RValue r = CallRow("font_delete", {Real(font)}); }),
            "Trying to delete non-existing font.");
}

TEST_F(ResourceBuiltinsTest, TagRowsByNameOrByIndexAndType) {
  ASSERT_TRUE(LoadSprites({Solid(8, 8, 0xFF0000FF)},
                          {SpriteEntry{Record("spr_a"), {0}}, SpriteEntry{Record("spr_b"), {0}}}));
  Register();
  RValue tags = test_support::ArrayValue(Array_New());
  // The real 3 among the tags is not kept: the tag list read back below has only the two strings.
  RValue items[] = {String("hot"), Real(3), String("round")};
  for (int32_t k = 0; k < 3; ++k) Array_SetElement(&tags, &items[k], nullptr, k);
  for (RValue& item : items) RValue_Free(&item);
  EXPECT_EQ(CallReal("asset_add_tags", {String("spr_b"), tags}), 1);
  // Index 1 with type 1 names spr_b.
  RValue list = CallRow("asset_get_tags", {Real(1), Real(1)});
  ASSERT_EQ(RValue_Kind(&list), KIND_ARRAY);
  ASSERT_EQ(list.arr->length, 2);
  EXPECT_EQ(TextOf(list.arr->items[0]), "hot");
  EXPECT_EQ(TextOf(list.arr->items[1]), "round");
  RValue_Free(&list);

  EXPECT_EQ(CallReal("asset_has_any_tag", {Real(1), String("round"), Real(1)}), 1);
  EXPECT_EQ(CallReal("asset_has_tags", {String("spr_a"), String("round")}), 0);
  // Only spr_b carries "hot" among type-1 assets, so the one id is 1.
  RValue ids = CallRow("tag_get_asset_ids", {String("hot"), Real(1)});
  ASSERT_EQ(ids.arr->length, 1);
  EXPECT_EQ(ids.arr->items[0].real, 1);
  RValue_Free(&ids);
  RValue names = CallRow("tag_get_assets", {String("round")});
  ASSERT_EQ(names.arr->length, 1);
  EXPECT_EQ(TextOf(names.arr->items[0]), "spr_b");
  RValue_Free(&names);

  debug_output.text.clear();
  // A real as the tag argument gives 0 and a notice that names parameter 2.
  EXPECT_EQ(CallReal("asset_has_any_tag", {String("spr_b"), Real(4)}), 0);
  EXPECT_NE(debug_output.text.find("asset_has_tag: parameter 2 should be string or array of "
                                   "strings"),
            std::string::npos);
  // Each row is called with too few arguments and must raise its own message. Some messages name a
  // different row than the one called (asset_has_tags raises with "asset_has_tag()").
  const struct {
    const char* row;
    std::vector<RValue> (*args)();
    const char* message;
  } errors[] = {
      {"asset_add_tags", [] { return std::vector<RValue>{Real(1), String("hot")}; },
       "asset_add_tags() - asset type argument is required"},
      {"asset_has_tags", [] { return std::vector<RValue>{Real(1)}; },
       "asset_has_tag() - wrong number of arguments"},
      {"tag_get_assets", [] { return std::vector<RValue>{}; },
       "tag_get_assets() - wrong number of arguments"},
      {"asset_clear_tags", [] { return std::vector<RValue>{Real(1)}; },
       "asset_clear_tags() - asset type argument is required"},
  };
  for (const auto& e : errors) {
    std::vector<RValue> values = e.args();
    std::vector<RValue*> pointers;
    for (RValue& v : values) pointers.push_back(&v);
    // VM_CallBuiltin is called directly with the exact argument count from the table.
    EXPECT_EQ(RaisedMessage([&] {
                RValue result;
                RValue_SetUndefined(&result);
                struct Release {
                  RValue* v;
                  ~Release() { RValue_Free(v); }
                } release{&result};
                VM_CallBuiltin(nullptr, nullptr, result, int32_t(values.size()),
                               test_support::RowOf(e.row), pointers.data());
              }),
              e.message)
        << e.row;
    for (RValue& v : values) RValue_Free(&v);
  }
  // Clearing the tags of a known asset gives 1; clearing an unknown name gives 0.
  EXPECT_EQ(CallReal("asset_clear_tags", {String("spr_b")}), 1);
  EXPECT_EQ(CallReal("asset_clear_tags", {String("no_such_asset")}), 0);
}

}  // namespace
