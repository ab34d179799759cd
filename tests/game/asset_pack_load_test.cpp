// The game's data file as the build writes it, read back through the
// loader: it loads without a message, and every table holds the game's
// inventory (sprites, font, path, objects and their events, rooms with
// their views, layers and instances, scripts, global scripts, header,
// sounds and audio groups); the audio-group files beside it bind the
// sounds of their groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/assets/asset_ids.h"
#include "game/code_rows.h"
#include "runner/audio/audio_chunks.h"
#include "runner/audio/audio_groups.h"
#include "runner/audio/audio_install.h"
#include "runner/audio/audio_main.h"
#include "runner/audio/sound_asset.h"
#include "runner/base/data_image.h"
#include "runner/core/script/code_chunk.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/script_table.h"
#include "runner/data/data_file.h"
#include "runner/data/game_header.h"
#include "runner/graphics/sprites/font.h"
#include "runner/graphics/sprites/font_table.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/render/image_codec.h"
#include "runner/render/texture_table.h"
#include "runner/world/instances/object_class.h"
#include "runner/world/instances/object_table.h"
#include "runner/world/instances/path.h"
#include "runner/world/instances/path_table.h"
#include "runner/world/rooms/layer.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/room_table.h"
#include "tests/game/game_fixture.h"

namespace {

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector, which Load
// treats as a failure.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t U32(const std::vector<uint8_t>& bytes, size_t at) {
  // Copies 4 bytes in host order, so an unaligned offset is fine; every caller checks the file
  // size first.
  uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// The game tests' set-up: the game's link record and the runner's tables.
class AssetPackLoadTest : public game_test::GameTest {
 protected:
  // The pages' textures go while the image they lie in is still the game's.
  void TearDown() override {
    // Textures go first, then the audio is reset, and only then does the base tear-down release
    // the rest.
    GR_Texture_FreeAll();
    Audio_Reset();
    GameTest::TearDown();
  }

  // The audio reads the sound chunks, as in the game's program.
  bool Load() {
    // The audio services are installed before the data file is read, so the loader's sound chunks
    // have somewhere to go.
    Audio_InstallServices();
    image = ReadFile(GAME_PACK_DIR "/data.win");
    // An empty image, such as one from a missing file, fails without reaching the loader.
    return !image.empty() && LoadOwned();
  }
};

TEST_F(AssetPackLoadTest, LoadsWithoutAMessage) {
  const bool loaded = Load();
  // The loader's one routine line is its timing of the collision events.
  std::string messages = output.text;
  // Only the timing line is removed, with its newline, so an empty result means nothing else was
  // printed.
  const size_t timing = messages.find("Collision Event time(microsecs)=");
  if (timing != std::string::npos) messages.erase(timing, messages.find('\n', timing) + 1 - timing);
  EXPECT_EQ(messages, "");
  // The messages are checked before the load result, so a failed load still shows what it printed.
  ASSERT_TRUE(loaded);
  // The debug console holds only the audio chunk readers' progress lines.
  EXPECT_EQ(debug_output.text, "Audio_Load()\nAudioGroup_Load()\nAudio_WAVs()\n");
}

TEST_F(AssetPackLoadTest, HeaderIsTheGames) {
  ASSERT_TRUE(Load());
  EXPECT_EQ(g_GameHeader.debug_byte, 0);
  EXPECT_STREQ(g_GameHeader.display_name, "Hex Bees");
  EXPECT_EQ(g_GameHeader.feature_mask, 4u);
  EXPECT_FLOAT_EQ(g_GameHeader.frames_per_second, 60.0f);
  EXPECT_TRUE(g_GameHeader.format15);
  ASSERT_GE(g_GameHeader.room_order_count, 1);
  // The first room in the play order is index 3, rm_init in the room table.
  EXPECT_EQ(g_GameHeader.room_order[0], 3);
}

struct SpriteRow {
  int32_t index, width, height, frames, x_origin, y_origin;
  float speed;
  // The collision box: the whole frame for box-masked sprites.
  int32_t box_left, box_top, box_right, box_bottom;
};

TEST_F(AssetPackLoadTest, SpritesHaveTheirSizesFramesOriginsSpeedsAndBoxes) {
  ASSERT_TRUE(Load());
  ASSERT_EQ(Sprite_Count(), 23);
  // Each row gives index, size, frame count, origin, speed and box. A box of -1 marks a drawn
  // shape that is checked only for lying inside its frame; the others span the whole frame, so 32
  // by 24 gives 0,0 to 31,23.
  const SpriteRow rows[] = {
      {0, 16, 24, 10, 8, 12, 30, -1, -1, -1, -1},  {1, 16, 16, 1, 8, 8, 30, -1, -1, -1, -1},
      {2, 32, 24, 3, 16, 12, 12, 0, 0, 31, 23},     {3, 24, 24, 1, 12, 12, 30, -1, -1, -1, -1},
      {4, 20, 24, 2, 10, 12, 0, 0, 0, 19, 23},      {5, 28, 28, 2, 14, 14, 0, 0, 0, 27, 27},
      {6, 32, 24, 6, 16, 12, 15, 0, 0, 31, 23},     {7, 28, 28, 2, 14, 14, 0, 0, 0, 27, 27},
      {8, 200, 200, 1, 100, 20, 30, 0, 0, 199, 199}, {9, 20, 24, 1, 10, 12, 30, -1, -1, -1, -1},
      {10, 6, 24, 1, 3, 12, 30, -1, -1, -1, -1},    {11, 4, 4, 1, 2, 2, 30, 0, 0, 3, 3},
      {15, 66, 38, 15, 33, 19, 0, 0, 0, 65, 37},    {16, 66, 38, 4, 33, 19, 30, -1, -1, -1, -1},
      {17, 66, 38, 15, 33, 19, 0, 0, 0, 65, 37},    {18, 200, 40, 4, 100, 20, 0, 0, 0, 199, 39},
      {19, 484, 300, 1, 0, 0, 30, 0, 0, 483, 299},  {20, 484, 300, 1, 0, 0, 30, 0, 0, 483, 299},
      {22, 240, 60, 2, 120, 30, 0, 0, 0, 239, 59},
  };
  for (const SpriteRow& r : rows) {
    SCOPED_TRACE(r.index);
    const CSprite* s = Sprite_Get(r.index);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, r.width);
    EXPECT_EQ(s->height, r.height);
    EXPECT_EQ(s->frame_count, r.frames);
    EXPECT_EQ(s->x_origin, r.x_origin);
    EXPECT_EQ(s->y_origin, r.y_origin);
    EXPECT_FLOAT_EQ(s->playback_speed, r.speed);
    // No sprite in the pack uses a precise collision mask.
    EXPECT_FALSE(s->precise);
    if (r.box_left < 0) {
      // Drawn shapes: the box lies inside the frame, around the ink.
      EXPECT_GE(s->bbox_left, 0);
      EXPECT_LE(s->bbox_right, r.width - 1);
      EXPECT_LT(s->bbox_left, s->bbox_right);
    } else {
      EXPECT_EQ(s->bbox_left, r.box_left);
      EXPECT_EQ(s->bbox_top, r.box_top);
      EXPECT_EQ(s->bbox_right, r.box_right);
      EXPECT_EQ(s->bbox_bottom, r.box_bottom);
    }
  }
  // Sprites 12, 13, 14 and 21 have no row above but must still exist in the table.
  for (int32_t blank : {12, 13, 14, 21}) EXPECT_NE(Sprite_Get(blank), nullptr) << blank;
}

TEST_F(AssetPackLoadTest, FontIsDejaVuSansTwelvePixels) {
  ASSERT_TRUE(Load());
  ASSERT_EQ(Font_Count(), 1);
  const CFontBL* f = Font_Get(0);
  ASSERT_NE(f, nullptr);
  EXPECT_FLOAT_EQ(f->GetSize(), 12.0f);
  // The glyphs run from space, 32, to tilde, 126.
  EXPECT_EQ(f->GetFirst(), 32);
  EXPECT_EQ(f->GetLast(), 126);
  EXPECT_FALSE(f->GetBold());
}

TEST_F(AssetPackLoadTest, PathZeroIsAClosedEllipseAboveTheButtons) {
  ASSERT_TRUE(Load());
  ASSERT_EQ(Path_Count(), 1);
  const CPath* p = Path_Get(0);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->GetClosed());
  // The start values lie outside any coordinate, so the first point sets every side of the box.
  float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
  for (int32_t i = 0; i < p->GetPointCount(); ++i) {
    left = std::min(left, p->GetPoint(i).x);
    right = std::max(right, p->GetPoint(i).x);
    top = std::min(top, p->GetPoint(i).y);
    bottom = std::max(bottom, p->GetPoint(i).y);
  }
  // The ellipse spans x 42 to 442, the same x positions as the two menu bees placed in the menu
  // room.
  EXPECT_FLOAT_EQ(left, 42.0f);
  EXPECT_FLOAT_EQ(right, 442.0f);
  EXPECT_FLOAT_EQ(top, 35.0f);
  EXPECT_FLOAT_EQ(bottom, 105.0f);
}

TEST_F(AssetPackLoadTest, ObjectsHaveTheirSpritesAndEveryEventRow) {
  ASSERT_TRUE(Load());
  const char* const names[] = {"obj_trans",       "obj_endgame", "obj_ingame_menu_button",
                               "obj_menu_bee",    "obj_game",    "obj_difficulty",
                               "obj_game_config", "obj_init",    "obj_mute",
                               "obj_ingame_menu_mgr", "obj_menu"};
  // -1 marks an object with no sprite; the order follows the object table.
  const int32_t sprites[] = {-1, -1, 17, 2, -1, 4, 5, -1, 7, 8, 11};
  for (int32_t i = 0; i < 11; ++i) {
    SCOPED_TRACE(names[i]);
    const CObjectClass* o = Object_FindByIndex(i);
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->name, names[i]);
    EXPECT_EQ(o->sprite_index, sprites[i]);
    EXPECT_EQ(o->parent_index, -1);
  }
  // Each row names an object index, an event type and number, and the code row that handles that
  // event.
  const struct {
    int32_t object, type, number;
    const char* row;
  } events[] = {
      {7, 0, 0, "vsl_Object_obj_init_Create_0"},
      {7, 3, 0, "vsl_Object_obj_init_Step_0"},
      {3, 7, 7, "vsl_Object_obj_menu_bee_Other_7"},
      {4, 9, 27, "vsl_Object_obj_game_KeyPress_27"},
      {1, 10, 1, "vsl_Object_obj_endgame_KeyRelease_1"},
      {9, 12, 0, "vsl_Object_obj_ingame_menu_mgr_CleanUp_0"},
      {10, 6, 56, "vsl_Object_obj_menu_Mouse_56"},
      {5, 14, 0, "vsl_Object_obj_difficulty_PreCreate_0"},
  };
  for (const auto& e : events) {
    SCOPED_TRACE(e.row);
    EXPECT_TRUE(Object_FindByIndex(e.object)->HasEvent(e.type, e.number));
  }
  // obj_trans has no step event, so HasEvent must also answer false.
  EXPECT_FALSE(Object_FindByIndex(0)->HasEvent(3, 0));
}

TEST_F(AssetPackLoadTest, RoomsHaveTheirViewsAndInstances) {
  ASSERT_TRUE(Load());
  ASSERT_EQ(Room_Count(), 4);
  const char* const names[] = {"rm_game", "rm_menu", "rm_trans", "rm_init"};
  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const CRoom* room = Room_Get(i);
    ASSERT_NE(room, nullptr);
    EXPECT_STREQ(room->name, names[i]);
    EXPECT_EQ(room->width, 484);
    EXPECT_EQ(room->height, 300);
    EXPECT_EQ(room->speed, 60);
    EXPECT_TRUE(room->views_enabled);
    EXPECT_TRUE(room->views[0].visible);
    // The port is twice the view in each direction: 484 by 300 is shown at 968 by 600.
    EXPECT_EQ(room->views[0].wport, 968);
    EXPECT_EQ(room->views[0].hport, 600);
    EXPECT_FLOAT_EQ(room->views[0].wview, 484.0f);
  }
  struct Placed {
    int32_t object, x, y;
    float xscale;
    int32_t precreate;
  };
  // The instances of each room in record order; precreate is the expected index of the instance's
  // creation code, or -1 for none, and one button has xscale -1.
  const std::vector<Placed> board = {{4, 0, 0, 1, -1}, {6, 24, 18, 1, -1}, {8, 60, 18, 1, -1}};
  const std::vector<Placed> menu = {{10, 0, 0, 1, -1}, {5, 217, 256, 1, 33},
                                    {5, 129, 256, -1, 34}, {8, 460, 24, 1, -1},
                                    {3, 442, 70, 1, -1},   {3, 42, 70, 1, -1}};
  const std::vector<Placed> trans = {{0, 0, 0, 1, -1}};
  const std::vector<Placed> init = {{7, 0, 0, 1, -1}};
  const std::vector<Placed>* placed[] = {&board, &menu, &trans, &init};
  for (int32_t i = 0; i < 4; ++i) {
    const CRoom* room = Room_Get(i);
    ASSERT_EQ(room->instance_record_count, int32_t(placed[i]->size())) << i;
    for (int32_t k = 0; k < room->instance_record_count; ++k) {
      SCOPED_TRACE(testing::Message() << "room " << i << " instance " << k);
      const RoomInstanceRecord& r = room->instance_records[k];
      const Placed& p = (*placed[i])[size_t(k)];
      EXPECT_EQ(r.object_index, p.object);
      EXPECT_EQ(r.x, p.x);
      EXPECT_EQ(r.y, p.y);
      EXPECT_FLOAT_EQ(r.xscale, p.xscale);
      if (p.precreate < 0) {
        EXPECT_EQ(r.precreate_code, -1);
      } else {
        // precreate_code indexes the code table, and that code's own index must match the expected
        // one.
        const CCode* code = Code_GetByIndex(r.precreate_code);
        ASSERT_NE(code, nullptr);
        EXPECT_EQ(code->index, p.precreate);
      }
    }
  }
}

// Instances go on "Instances"; the board's "Instances_top" lies above it,
// empty, for the in-game menu; each backdrop is a background layer below.
TEST_F(AssetPackLoadTest, RoomLayersHoldTheirInstancesAndBackdrops) {
  ASSERT_TRUE(Load());
  const struct {
    int32_t room;
    const char* layer;
    int32_t depth, elements, backdrop;
  } rows[] = {
      {0, "Instances_top", 0, 0, -1}, {0, "Instances", 100, 3, -1}, {0, "Backdrop", 200, 1, 20},
      {1, "Instances", 100, 6, -1},   {1, "Backdrop", 200, 1, 19},  {2, "Instances", 100, 1, -1},
      {3, "Instances", 100, 1, -1},
  };
  // rm_game has three layers; the other rooms have one or two.
  const int32_t layer_counts[] = {3, 2, 1, 1};
  for (int32_t room = 0; room < 4; ++room) EXPECT_EQ(Room_Get(room)->layers.count, layer_counts[room]);
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "room " << row.room << " " << row.layer);
    CLayer* layer = LayerManager_GetLayerByName(Room_Get(row.room), row.layer);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->depth, row.depth);
    EXPECT_EQ(layer->elements.count, row.elements);
    if (row.backdrop >= 0) {
      ASSERT_NE(layer->elements.head, nullptr);
      // The backdrop layer's first element must be a background element before it is cast.
      ASSERT_EQ(layer->elements.head->kind, LAYER_ELEMENT_BACKGROUND);
      const auto* back = static_cast<const CLayerBackgroundElement*>(layer->elements.head);
      EXPECT_EQ(back->data->sprite_index, row.backdrop);
    }
  }
}

TEST_F(AssetPackLoadTest, ScriptsMarkConstructorsAndGlobalScriptsAreListed) {
  ASSERT_TRUE(Load());
  int32_t scripts = 0;
  // Counts the game's code rows that are scripts; the script table must hold exactly that many.
  for (int32_t row = 0; row < kGameCodeRowCount; ++row) scripts += GameCodeRow_IsScript(row);
  ASSERT_EQ(Script_Count(), scripts);
  const std::vector<int32_t> constructors = {8, 9, 10, 11, 12, 13, 14, 79, 17, 20, 27, 105, 114, 116, 118};
  int32_t marked = 0;
  for (int32_t i = 0; i < Script_Count(); ++i) {
    const CScript* s = Script_Get(i);
    ASSERT_NE(s, nullptr);
    // The low 31 bits of code_index give the code row and the top bit marks a constructor, so
    // 0x80000008 is row 8, a constructor.
    const int32_t row = s->code_index & 0x7FFFFFFF;
    EXPECT_STREQ(s->name, kGameCodeRowNames[row]);
    const bool constructor = (uint32_t(s->code_index) & 0x80000000u) != 0;
    EXPECT_EQ(constructor, std::find(constructors.begin(), constructors.end(), row) !=
                               constructors.end())
        << s->name;
    marked += constructor;
  }
  // Both directions are checked: every listed row is marked, and no other row is.
  EXPECT_EQ(marked, int32_t(constructors.size()));
  const int32_t globals[] = {0, 7, 15, 18, 21, 22, 28, 29};
  // The global script entries appear in this code-row order.
  ASSERT_EQ(g_GlobChunk.count, 8);
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(GlobChunk_Entry(i), globals[i]);
}

struct SoundRow {
  const char* name;
  int32_t group;
  bool ogg;  // decoded whole when its group loads; else WAV
};
// Sounds in table order with their audio groups; group 0 is the default group.
constexpr SoundRow kSounds[] = {
    {"snd_arpeggio", 2, true}, {"snd_chime", 0, true}, {"snd_minor_figure", 2, true},
    {"snd_pop", 1, false},     {"snd_buzz", 1, false}, {"snd_tick", 1, false},
    {"snd_chord", 2, true},
};

// An entry's bytes lie within the image that holds it and begin with their
// file's own magic.
void ExpectEntry(const uint8_t* data, const uint8_t* image, size_t size, bool ogg) {
  // The first 8 bytes must lie inside the image before the length and the magic are read, and the
  // length-prefixed entry must end inside it as well.
  ASSERT_GE(data, image);
  const auto at = size_t(data - image);
  ASSERT_LE(at + 8, size);
  uint32_t length = 0;
  std::memcpy(&length, data, 4);
  EXPECT_LE(uint64_t(at) + 4 + length, size);
  EXPECT_EQ(std::memcmp(data + 4, ogg ? "OggS" : "RIFF", 4), 0);
}

// Only the default group's sound has data in the data file; the others wait
// for their group files.
TEST_F(AssetPackLoadTest, SoundsAndAudioGroupsAreTheGames) {
  ASSERT_TRUE(Load());
  ASSERT_EQ(g_Audio.sounds.length, int32_t(std::size(kSounds)));
  for (int32_t i = 0; i < g_Audio.sounds.length; ++i) {
    const SoundRow& row = kSounds[i];
    SCOPED_TRACE(row.name);
    const SoundAsset* s = Audio_GetSoundRecord(i);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(g_Audio.names.items[i], row.name);
    EXPECT_EQ(s->group, row.group);
    // No sound is streamed or compressed, and only the OGG sounds are decoded when they load.
    EXPECT_EQ(s->streamed, 0);
    EXPECT_EQ(s->compressed, 0);
    EXPECT_EQ(s->decompress_on_load, row.ogg ? 1 : 0);
    EXPECT_FLOAT_EQ(s->gain, 1.0f);
    // Only sounds of group 0 point into the data file; the others stay null until their group file
    // is read.
    if (row.group == 0) {
      ASSERT_NE(s->data, nullptr);
      ExpectEntry(s->data, g_LoadedGameData.image, size_t(g_LoadedGameData.size), row.ogg);
    } else {
      EXPECT_EQ(s->data, nullptr);
    }
  }
  const char* const groups[] = {"audiogroup_default", "ag_clicks", "ag_jingles"};
  for (int32_t g = 0; g < 3; ++g) {
    ASSERT_NE(AudioGroups_Get(g), nullptr) << g;
    EXPECT_STREQ(AudioGroups_Get(g)->name, groups[g]);
  }
  // There are exactly three groups, so a fourth gives null.
  EXPECT_EQ(AudioGroups_Get(3), nullptr);
}

// Each group file has the form the runner checks before it reads one (the
// chunk tag at 8, a length at 12 that is not 0) and an entry table within
// the file; read as the runner reads it, it binds every sound of its group.
TEST_F(AssetPackLoadTest, GroupFilesBindEverySoundOfTheirGroup) {
  ASSERT_TRUE(Load());
  for (int32_t g : {1, 2}) {
    SCOPED_TRACE(g);
    const std::vector<uint8_t> file =
        ReadFile(std::string(GAME_PACK_DIR) + "/audiogroup" + std::to_string(g) + ".dat");
    // 20 bytes cover the header words read below: the tag at 8, the length at 12 and the entry
    // count at 16.
    ASSERT_GE(file.size(), 20u);
    EXPECT_EQ(std::memcmp(file.data() + 8, "AUDO", 4), 0);
    const uint32_t length = U32(file, 12);
    // The length counts every byte after the 16-byte header.
    EXPECT_EQ(length, file.size() - 16);
    uint32_t members = 0;
    // The entry count must equal the number of sounds in this group, 3 for group 1 and 3 for group
    // 2.
    for (const SoundRow& row : kSounds) members += row.group == g;
    ASSERT_EQ(U32(file, 16), members);
    // The entry table, 4 bytes for each member, must fit after byte 20.
    ASSERT_LE(20 + 4 * size_t(members), file.size());

    // Audio_WAVs reads the chunk from offset 16 for group g and binds each member sound to its
    // entry in the file.
    ASSERT_TRUE(Audio_WAVs(DataImage{file.data(), file.size()}, 16, length, g));
    for (int32_t i = 0; i < g_Audio.sounds.length; ++i) {
      // Sounds of other groups are skipped.
      if (kSounds[i].group != g) continue;
      SCOPED_TRACE(kSounds[i].name);
      const SoundAsset* s = Audio_GetSoundRecord(i);
      ASSERT_NE(s->data, nullptr);
      ExpectEntry(s->data, file.data(), file.size(), kSounds[i].ogg);
    }
  }
}

// Relative luminance of an 8-bit sRGB colour, as contrast ratios use it.
double Luminance(const uint8_t* rgb) {
  double sum = 0;
  const double weights[3] = {0.2126, 0.7152, 0.0722};
  for (int32_t c = 0; c < 3; ++c) {
    const double v = rgb[c] / 255.0;
    // Each channel is linearised as sRGB and then weighted, so white gives 1 and black gives 0.
    sum += weights[c] * (v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
  }
  return sum;
}

// The clock's and the counter's digits and colon against the band they
// stand on, from the plain page and its layout beside the data file: the
// text's solid pixels reach at least 4.5:1 against every pixel of the band.
TEST(AssetPackPlainFilesTest, TheBarsTextStandsOutFromTheBar) {
  const std::vector<uint8_t> png = ReadFile(GAME_PACK_DIR "/plain/page0.png");
  const std::vector<uint8_t> layout = ReadFile(GAME_PACK_DIR "/plain/sprites.txt");
  int32_t width = 0, height = 0;
  // The page decodes to 4 bytes per pixel: red, green, blue and alpha.
  uint8_t* page = PNG_DecodeToBuffer(png.data(), int32_t(png.size()), &width, &height, false);
  ASSERT_NE(page, nullptr);
  struct Frame {
    int32_t x, y, w, h;
  };
  std::map<std::pair<int32_t, int32_t>, Frame> frames;
  std::istringstream text(std::string(layout.begin(), layout.end()));
  // Each layout line holds sprite, frame, x, y, width, height and two origin values; the loop
  // stops at the first line that does not read.
  for (int32_t sprite, frame, x, y, w, h, ox, oy;
       text >> sprite >> frame >> x >> y >> w >> h >> ox >> oy;) {
    frames[{sprite, frame}] = {x, y, w, h};
  }
  const auto pixel = [&](const Frame& f, int32_t x, int32_t y) {
    // Address of pixel (x, y) within a frame, counted from the frame's corner on the page.
    return page + (size_t(f.y + y) * size_t(width) + size_t(f.x + x)) * 4;
  };
  // The band: the backdrop's top 38 rows.
  std::set<uint32_t> band;
  ASSERT_EQ(frames.count({kSprite_board_backdrop, 0}), 1u);
  const Frame backdrop = frames[{kSprite_board_backdrop, 0}];
  for (int32_t y = 0; y < 38; ++y) {
    for (int32_t x = 0; x < backdrop.w; ++x) {
      const uint8_t* p = pixel(backdrop, x, y);
      // Colours are packed into 24 bits, so each distinct band colour is kept once.
      band.insert(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16);
    }
  }
  std::set<uint32_t> ink;
  std::vector<std::pair<int32_t, int32_t>> shown = {{kSprite_colon, 0}};
  for (int32_t digit = 0; digit < 10; ++digit) shown.push_back({kSprite_digits, digit});
  for (const auto& key : shown) {
    ASSERT_EQ(frames.count(key), 1u);
    const Frame f = frames[key];
    for (int32_t y = 0; y < f.h; ++y) {
      for (int32_t x = 0; x < f.w; ++x) {
        const uint8_t* p = pixel(f, x, y);
        // Only fully opaque pixels count as text, so anti-aliased edges are left out.
        if (p[3] == 255) ink.insert(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16);
      }
    }
  }
  // The page is freed once all the colours are collected.
  PNG_FreeReader(page);
  ASSERT_FALSE(ink.empty());
  double lowest = 1e9;
  for (uint32_t a : ink) {
    for (uint32_t b : band) {
      const uint8_t ca[3] = {uint8_t(a), uint8_t(a >> 8), uint8_t(a >> 16)};
      const uint8_t cb[3] = {uint8_t(b), uint8_t(b >> 8), uint8_t(b >> 16)};
      const double la = Luminance(ca), lb = Luminance(cb);
      // The contrast ratio is the lighter luminance plus 0.05 over the darker plus 0.05, so white
      // against black gives 1.05 / 0.05 = 21; the lowest ratio over all pairs must be at least
      // 4.5.
      lowest = std::min(lowest, (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05));
    }
  }
  EXPECT_GE(lowest, 4.5);
}

}  // namespace
