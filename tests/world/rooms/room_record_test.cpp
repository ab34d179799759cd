// Reading ROOM records: the fields, slots, instance and tile records of a
// room; the record's size by format and record version; 0 and 9 view and
// background records; and the refusals of a chunk whose counts, offsets or
// code ids reach outside the image or the code table.
#include "runner/world/rooms/room.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "room_game_fixture.h"
#include "runner/core/script/code_object.h"
#include "runner/world/rooms/room_table.h"

namespace {

using data_test::SetWordAt;
using data_test::WordAt;

// Image offset of the body of the first chunk with the tag.
uint64_t ChunkBody(const std::vector<uint8_t>& image, const char* tag) {
  // The first chunk sits at offset 8, after the file's tag and size. Each chunk is a 4-byte tag, a
  // 4-byte size, then its body, so the scan steps by 8 plus the size. For example, a chunk at 8
  // with size 20 is followed by one at 36. The function returns 0 when no chunk has the tag.
  for (uint64_t at = 8; at + 8 <= image.size(); at += 8 + WordAt(image, at + 4)) {
    if (std::memcmp(image.data() + at, tag, 4) == 0) return at + 8;
  }
  return 0;
}

// Image offset of the record of room k.
uint64_t RecordOf(const std::vector<uint8_t>& image, uint32_t k) {
  // The ROOM body starts with the room count, followed by one 4-byte slot per room holding that
  // room's record offset. Room 2's slot is therefore at body+12.
  return WordAt(image, ChunkBody(image, "ROOM") + 4 + 4 * k);
}

class RoomRecordTest : public data_test::LoaderTest {
 protected:
  void TearDown() override {
    // Frees the rooms before the loader's own teardown.
    Room_FreeAll();
    LoaderTest::TearDown();
  }

  // A game of the given rooms in the given format.
  void Write(const std::vector<std::optional<datafile::RoomRecord>>& rooms, uint8_t format = 17) {
    datafile::DataFileWriter w;
    datafile::Header header;
    header.format_version = format;
    // Room order 0 makes the first room the start room.
    header.room_order = {0};
    w.Gen8(header);
    w.Strg();
    w.Room(rooms);
    image = w.Finish();
  }
};

// One record uses every list. The instance list includes an entry with object -1, which is still
// read as a record.
datafile::RoomRecord Full() {
  datafile::RoomRecord r;
  r.name = "rm_full";
  r.caption = "The caption";
  r.width = 800;
  r.height = 600;
  r.speed = 60;
  r.persistent = true;
  r.colour = 0x102030;
  r.show_colour = false;
  r.views_enabled = true;
  r.clear_window_before_views = true;
  // keep_display sets the flag bit that leaves clear_display false.
  r.keep_display = true;
  datafile::RoomBackgroundRecord b;
  b.visible = true;
  b.index = 3;
  b.x = 5;
  b.y = -7;
  // Only htiled is turned off. vtiled keeps its default of true.
  b.htiled = false;
  b.hspeed = 2;
  b.vspeed = -1;
  r.backgrounds = {b};
  datafile::RoomViewRecord v;
  v.visible = true;
  v.xview = 10;
  v.wview = 320;
  v.hport = 240;
  v.hborder = 4;
  v.vspeed = 6;
  v.object = 100001;
  r.views = {v};
  datafile::RoomInstanceEntry skipped;
  skipped.object = -1;
  skipped.id = 100001;
  datafile::RoomInstanceEntry placed;
  placed.x = 12;
  placed.y = 34;
  placed.id = 100002;
  placed.xscale = 2;
  placed.image_speed = 0.5f;
  placed.image_index = 3;
  // The placed instance keeps its colour whole. A tile's colour is split: the low 24 bits become
  // its blend and the top byte its alpha, 0x40 giving 64/255.
  placed.colour = 0x80FF0000u;
  placed.angle = 90;
  r.instances = {skipped, placed};
  datafile::RoomTileEntry t;
  t.x = 16;
  t.depth = 1000;
  t.id = 10000001;
  t.colour = 0x40123456u;
  r.tiles = {t};
  r.physics = true;
  // The gravity is stored as whole numbers: -2.5 becomes -2 and 9.8 becomes 9.
  r.gravity_x = -2.5f;
  r.gravity_y = 9.8f;
  r.pixels_to_metres = 0.05f;
  return r;
}

TEST_F(RoomRecordTest, ARecordFillsTheRoom) {
  Write({Full()});
  ASSERT_TRUE(BothPasses()) << output.text;
  const CRoom* room = Room_Get(0);
  ASSERT_NE(room, nullptr);
  EXPECT_STREQ(room->name, "rm_full");
  EXPECT_STREQ(room->caption, "The caption");
  EXPECT_STREQ(room->code_text, "") << "a room of the data file has an empty code text";
  EXPECT_EQ(room->creation_code, nullptr);
  EXPECT_EQ(room->width, 800);
  EXPECT_EQ(room->height, 600);
  EXPECT_EQ(room->speed, 60);
  EXPECT_TRUE(room->persistent);
  EXPECT_EQ(room->background_colour, 0x102030u);
  EXPECT_FALSE(room->show_background_colour);
  EXPECT_TRUE(room->views_enabled);
  EXPECT_TRUE(room->clear_window_before_views);
  EXPECT_FALSE(room->clear_display) << "flag bit 2 keeps the display";
  EXPECT_TRUE(room->physics_enabled);
  EXPECT_EQ(room->gravity_x, -2) << "truncated toward zero";
  EXPECT_EQ(room->gravity_y, 9);
  EXPECT_EQ(room->pixels_to_metres, 0.05f);

  const RoomBackground& b = room->backgrounds[0];
  EXPECT_TRUE(b.visible);
  EXPECT_EQ(b.index, 3);
  EXPECT_EQ(b.x, 5.0f);
  EXPECT_EQ(b.y, -7.0f);
  EXPECT_FALSE(b.htiled);
  EXPECT_TRUE(b.vtiled);
  EXPECT_EQ(b.hspeed, 2.0f);
  EXPECT_EQ(b.vspeed, -1.0f);
  // The background record has no blend or alpha of its own, so it gets white and 1.
  EXPECT_EQ(b.blend, 0xFFFFFFu);
  EXPECT_EQ(b.alpha, 1.0f);
  EXPECT_EQ(room->backgrounds[1].index, -1) << "slots past the list keep their defaults";

  const RoomView& v = room->views[0];
  EXPECT_TRUE(v.visible);
  EXPECT_EQ(v.xview, 10.0f);
  EXPECT_EQ(v.wview, 320.0f);
  EXPECT_EQ(v.hport, 240);
  EXPECT_EQ(v.hborder, 4);
  EXPECT_EQ(v.vspeed, 6);
  EXPECT_EQ(v.object, 100001);
  EXPECT_EQ(v.angle, 0.0f);
  EXPECT_EQ(v.surface_id, -1);

  ASSERT_EQ(room->instance_record_count, 2);
  const RoomInstanceRecord& placed = room->instance_records[1];
  EXPECT_EQ(room->instance_records[0].object_index, -1);
  EXPECT_EQ(placed.x, 12);
  EXPECT_EQ(placed.y, 34);
  EXPECT_EQ(placed.id, 100002);
  EXPECT_EQ(placed.xscale, 2.0f);
  EXPECT_EQ(placed.image_speed, 0.5f);
  EXPECT_EQ(placed.image_index, 3);
  EXPECT_EQ(placed.colour, 0x80FF0000u);
  EXPECT_EQ(placed.angle, 90.0f);
  EXPECT_EQ(placed.creation_code, -1) << "a game without code has none";

  ASSERT_EQ(room->tile_count, 1);
  const RoomTile& t = room->tiles[0];
  EXPECT_EQ(t.x, 16.0f);
  EXPECT_EQ(t.depth, 1000.0f);
  EXPECT_EQ(t.id, 10000001);
  EXPECT_EQ(t.blend, 0x123456u);
  EXPECT_EQ(t.alpha, float(0x40) / 255.0f);
  EXPECT_TRUE(t.visible);
}

TEST_F(RoomRecordTest, FormatsUpToFiveHaveNoPhysicsFields) {
  Write({Full()}, 5);
  ASSERT_TRUE(BothPasses()) << output.text;
  const CRoom* room = Room_Get(0);
  EXPECT_FALSE(room->physics_enabled);
  EXPECT_EQ(room->gravity_y, 0);
  EXPECT_EQ(room->tile_count, 1) << "the lists are read all the same";
}

TEST_F(RoomRecordTest, GravityTruncatesTowardZeroAsTheProcessorDoes) {
  // NaN, 3e9 (above INT32_MAX) and -2^31 all give INT32_MIN. That is the integer-indefinite value
  // of the x86 truncating conversion. The last case is exact in range and gives INT32_MIN anyway.
  const float cases[][2] = {{9.8f, 9},
                            {-2.5f, -2},
                            {std::nanf(""), float(INT32_MIN)},
                            {3.0e9f, float(INT32_MIN)},
                            {-2147483648.0f, float(INT32_MIN)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    datafile::RoomRecord r;
    r.gravity_x = c[0];
    Write({r});
    ASSERT_TRUE(BothPasses()) << output.text;
    EXPECT_EQ(Room_Get(0)->gravity_x, int32_t(c[1]));
    // Frees both the rooms and the game data, so the next pass reads a fresh room 0.
    Room_FreeAll();
    FreeGameData();
  }
}

// The record holds what its format and record version say it holds: the
// physics fields from format 6, the layer list from version 2, the
// sequence list from version 3.
TEST_F(RoomRecordTest, ARecordMustHoldWhatItsFormatAndVersionSay) {
  struct Case {
    uint8_t format;
    int16_t version;
    uint32_t size;
  };
  // Version 1 records shrink by 32 bytes below format 6, from 88 to 56. Versions 2 and 3 are 92
  // and 96 bytes whatever the format.
  const Case cases[] = {{17, 1, 88}, {5, 1, 56}, {17, 2, 92}, {5, 2, 92}, {17, 3, 96}, {5, 3, 96}};
  for (const Case& c : cases) {
    // The record runs to the end of the file, so one byte short must be refused and the exact size
    // must load.
    for (uint32_t size : {c.size, c.size - 1}) {
      SCOPED_TRACE(testing::Message() << "format " << int(c.format) << ", version " << c.version
                                      << ", " << size << " bytes");
      // The record ends with the file: the ROOM chunk comes last.
      datafile::DataFileWriter w;
      datafile::Header header;
      header.format_version = c.format;
      w.Gen8(header);
      w.Strg();
      datafile::Body& b = w.Chunk("ROOM");
      b.U32(1);
      // The single slot points just past its own word, so the record starts right after it.
      b.Offset(b.Here().Plus(4));
      const uint32_t start = b.Size();
      b.Zeros(size);
      // Width sits at +8. Setting it to 640 lets a loaded record be told apart from the zero fill.
      b.SetU32(start + 8, 640);
      b.SetU32(start + 32, 0xFFFFFFFFu);  // no creation code
      // The version goes in the high 16 bits of the word at +36. The cast through uint16_t keeps a
      // negative version from sign-extending into them.
      b.SetU32(start + 36, uint32_t(uint16_t(c.version)) << 16);
      image = w.Finish();
      output.text.clear();
      const bool loaded = BothPasses();
      EXPECT_EQ(loaded, size == c.size) << output.text;
      if (loaded) {
        EXPECT_EQ(Room_Get(0)->width, 640);
      } else {
        EXPECT_NE(output.text.find("chunk ROOM: room 0: record outside the data file"),
                  std::string::npos)
            << output.text;
      }
      Room_FreeAll();
      FreeGameData();
    }
  }
}

TEST_F(RoomRecordTest, ViewAndBackgroundListsFillAtMostTheEightSlots) {
  datafile::RoomRecord none;
  none.name = "rm_none";
  datafile::RoomRecord nine;
  nine.name = "rm_nine";
  // Nine entries, one more than the eight slots, so the last view and last background must be
  // dropped.
  for (int32_t k = 0; k < 9; ++k) {
    datafile::RoomViewRecord v;
    v.xview = 100 + k;
    nine.views.push_back(v);
    datafile::RoomBackgroundRecord b;
    b.index = k;
    nine.backgrounds.push_back(b);
  }
  Write({none, nine});
  ASSERT_TRUE(BothPasses()) << output.text;

  const CRoom* empty = Room_Get(0);
  // A room with no view records has default values in every slot.
  for (const RoomView& v : empty->views) {
    EXPECT_FALSE(v.visible);
    EXPECT_EQ(v.wview, 640.0f);
    EXPECT_EQ(v.hport, 480);
    EXPECT_EQ(v.hborder, 32);
    EXPECT_EQ(v.hspeed, -1);
    EXPECT_EQ(v.object, -1);
    EXPECT_EQ(v.camera, -1);
  }
  for (const RoomBackground& b : empty->backgrounds) {
    EXPECT_EQ(b.index, -1);
    EXPECT_TRUE(b.htiled);
    EXPECT_EQ(b.xscale, 1.0f);
  }

  const CRoom* full = Room_Get(1);
  for (int32_t k = 0; k < ROOM_SLOT_COUNT; ++k) {
    EXPECT_EQ(full->views[k].xview, float(100 + k));
    EXPECT_EQ(full->backgrounds[k].index, k);
  }
  // The overflow is reported on the debug output, not the error output, and loading still
  // succeeds.
  EXPECT_NE(debug_output.text.find("Room rm_nine: 9 view records for 8 slots, the last 1 ignored"),
            std::string::npos)
      << debug_output.text;
  EXPECT_NE(debug_output.text.find("Room rm_nine: 9 background records for 8 slots"),
            std::string::npos);
}

TEST_F(RoomRecordTest, CountsAndOffsetsOutsideTheImageAreRefused) {
  datafile::RoomRecord r = Full();
  // Two views and two tiles, so the patches have a list count and a second entry to aim at.
  r.views.resize(2);
  r.tiles.resize(2);
  using Patch = std::function<void(std::vector<uint8_t>&)>;
  struct Case {
    const char* what;
    Patch patch;
    const char* fault;
  };
  const auto record = [](const std::vector<uint8_t>& i) { return RecordOf(i, 0); };
  // Each patch overwrites one word. The room count, the slot, the name (+0) and caption (+4)
  // offsets, and the background list offset (+40) point past the file. The view list's count at
  // +44's target is 0x40000000: four-byte slots for that many total 2^32 bytes, which wraps to 0
  // in 32 bits. Instance entry 0's offset is zeroed. Tile entry 1 is placed 47 bytes before the
  // end.
  const Case cases[] = {
      {"room count", [](auto& i) { SetWordAt(i, ChunkBody(i, "ROOM"), 1000); },
       "chunk ROOM: count larger than the chunk"},
      {"record", [](auto& i) { SetWordAt(i, ChunkBody(i, "ROOM") + 4, uint32_t(i.size() - 40)); },
       "room 0: record outside the data file"},
      {"name", [&](auto& i) { SetWordAt(i, record(i), uint32_t(i.size() + 8)); },
       "room 0: name outside the data file"},
      {"caption", [&](auto& i) { SetWordAt(i, record(i) + 4, 0xFFFFFFF0u); },
       "room 0: caption outside the data file"},
      {"background list", [&](auto& i) { SetWordAt(i, record(i) + 40, uint32_t(i.size())); },
       "room 0: list outside the data file"},
      {"view count", [&](auto& i) { SetWordAt(i, WordAt(i, record(i) + 44), 0x40000000u); },
       "room 0: list outside the data file"},
      {"instance entry 0", [&](auto& i) { SetWordAt(i, WordAt(i, record(i) + 48) + 4, 0); },
       "room 0: list entry offset 0"},
      {"cut tile record",
       [&](auto& i) { SetWordAt(i, WordAt(i, record(i) + 52) + 8, uint32_t(i.size() - 47)); },
       "room 0: record outside the data file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write({r});
    c.patch(image);
    output.text.clear();
    EXPECT_FALSE(BothPasses());
    EXPECT_NE(output.text.find(c.fault), std::string::npos) << output.text;
    Room_FreeAll();
    FreeGameData();
  }
}

TEST_F(RoomRecordTest, ListsSharedPastWhatTheFileHoldsAreRefused) {
  datafile::RoomRecord r;
  r.name = "rm_shared";
  r.tiles.resize(40);
  // Every slot names the same record, and so the same 40 tile records.
  std::vector<std::optional<datafile::RoomRecord>> rooms(60);
  rooms[0] = r;
  Write(rooms);
  const uint64_t slots = ChunkBody(image, "ROOM") + 4;
  // Copies slot 0's record offset into every other slot.
  for (uint32_t k = 1; k < 60; ++k) SetWordAt(image, slots + 4 * k, WordAt(image, slots));
  // 60 rooms times 40 tiles gives 2400 entries. That is more than one entry per four bytes of the
  // file, the budget the load is expected to enforce.
  ASSERT_GT(60u * 40u, image.size() / 4) << "the test needs more entries than the budget";
  EXPECT_FALSE(BothPasses());
  EXPECT_NE(output.text.find("more list entries than the data file holds"), std::string::npos)
      << output.text;
}

// Code ids name entries of the code table: the room's creation code a code
// object of its own, the instances' codes code-table entries.
class RoomRecordCodeTest : public room_game::RoomGameTest {};

TEST_F(RoomRecordCodeTest, CodeIdsBecomeCodeObjectsOrAreRefused) {
  using namespace room_game;
  ASSERT_TRUE(Load()) << output.text;
  const CRoom* first = Room_Get(kFirst);
  ASSERT_NE(first->creation_code, nullptr);
  // A room's creation code becomes a code object whose index matches the code table. An instance's
  // codes stay code-table indices, which Code_GetByIndex resolves.
  EXPECT_EQ(first->creation_code->index, kRoomCode);
  const RoomInstanceRecord& logger = first->instance_records[0];
  ASSERT_NE(Code_GetByIndex(logger.creation_code), nullptr);
  EXPECT_EQ(Code_GetByIndex(logger.creation_code)->index, kCreationCode);
  EXPECT_EQ(Code_GetByIndex(logger.precreate_code)->index, kPreCreateCode);
  EXPECT_EQ(first->instance_records[1].creation_code, -1);
  // Frees the game and calls LinkRecord_Load before the next Load, the same sequence each case
  // below repeats.
  Room_FreeAll();
  FreeGameData();
  LinkRecord_Load();

  struct Case {
    const char* what;
    void (*change)(std::vector<std::optional<datafile::RoomRecord>>& rooms);
    const char* fault;
  };
  // kRowCount is one past the last code-table index. -2 is a negative id other than the -1 that
  // means no code.
  const Case cases[] = {
      {"room code", [](auto& rooms) { rooms[kSecond]->creation_code = kRowCount; },
       "room 1: creation code outside the code table"},
      {"creation code", [](auto& rooms) { rooms[kFirst]->instances[1].creation_code = -2; },
       "room 0: instance code outside the code table"},
      {"pre-create code",
       [](auto& rooms) { rooms[kFirst]->instances[0].precreate_code = kRowCount; },
       "room 0: instance code outside the code table"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::optional<datafile::RoomRecord>> rooms = Rooms();
    c.change(rooms);
    output.text.clear();
    EXPECT_FALSE(Load(rooms));
    EXPECT_NE(output.text.find(c.fault), std::string::npos) << output.text;
    Room_FreeAll();
    FreeGameData();
    LinkRecord_Load();
  }
}

}  // namespace
