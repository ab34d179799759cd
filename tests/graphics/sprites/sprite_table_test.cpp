// The sprite table: "SPRT" records in both layouts with their checks, empty
// slots, names, and the run-time operations (add from files, empty, assign,
// duplicate, replace, delete).
#include "runner/graphics/sprites/sprite_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "runner/base/data_image.h"
#include "runner/data/sequence_services.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "runner/graphics/sprites/nine_slice.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/io/http_client.h"
#include "runner/io/load_save.h"
#include "runner/io/request_pump.h"
#include "runner/render/bitmap32.h"
#include "tests/support/graphics_test_support.h"
#include "tests/support/local_http_server.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch_folder.h"

namespace {

using graphics_test::GraphicsTest;
using graphics_test::Solid;
using graphics_test::SpriteEntry;

// A record with only name, square size and layout version set; everything else keeps its default,
// so each test adds just the fields it checks.
datafile::SpriteRecord Record(const char* name, int32_t size, int32_t version = 0) {
  datafile::SpriteRecord record;
  record.name = name;
  record.width = record.height = size;
  record.layout_version = version;
  return record;
}

class SpriteTableTest : public GraphicsTest {
 protected:
  // The image offset of sprite record i.
  uint64_t RecordAt(int32_t i) {
    const std::string all(image.begin(), image.end());
    const uint64_t chunk = all.find("SPRT");
    // The record offsets start 12 bytes past the SPRT tag, one 4-byte word each, so record 1's
    // offset is read at tag + 16.
    return data_test::WordAt(image, chunk + 12 + 4 * uint64_t(i));
  }

  void TearDown() override {
    // Downloads still running or undelivered go with the test.
    HttpRequests_FreeAll();
    GraphicsTest::TearDown();
  }

  // Declared before data_home so it is built first, giving the path XDG_DATA_HOME points into, and
  // is destroyed after it.
  test_support::ScratchFolder scratch;
  test_support::ScopedEnv data_home{"XDG_DATA_HOME", (scratch.path() / "data").c_str()};
};

TEST_F(SpriteTableTest, RecordsOfEveryLayoutFillTheirSlotsAndEmptySlotsStayEmpty) {
  datafile::SpriteRecord plain = Record("spr_plain", 8);
  plain.box_left = 1;
  plain.box_right = 6;
  plain.box_bottom = 7;
  plain.box_top = 2;
  plain.collision = 1;
  plain.x_origin = 3;
  // One 8-byte mask of all set bits; it is kept packed, so packed_mask_count is 1 and its first
  // byte reads 0xFF.
  plain.masks = {std::vector<uint8_t>(8, 0xFF)};
  datafile::SpriteRecord counted = Record("spr_counted", 8);
  counted.count_after_zero = true;
  datafile::SpriteRecord v2 = Record("spr_v2", 8, 2);
  v2.speed = 12.5f;
  v2.speed_kind = 1;
  datafile::SpriteRecord skeleton = Record("spr_bones", 8, 3);
  skeleton.kind = SPRITE_KIND_SKELETON;
  // A skeleton record with one body word and no frames still takes its slot with
  // SKELETON_FRAME_COUNT frames, and the loader's notice names it in the debug output.
  skeleton.body_words = {3};
  // Frames are indices into the images passed first; the empty entry leaves slot 1 empty, so five
  // slots hold four sprites.
  ASSERT_TRUE(LoadSprites({Solid(8, 8, 0xFF0000FF), Solid(8, 8, 0xFF00FF00)},
                          {SpriteEntry{plain, {0}}, std::nullopt, SpriteEntry{counted, {0, 1}},
                           SpriteEntry{v2, {1}}, SpriteEntry{skeleton, {}}}))
      << output.text;
  EXPECT_EQ(Sprite_Count(), 5);
  EXPECT_EQ(Sprite_CountLoaded(), 4);
  EXPECT_FALSE(Sprite_Exists(1));
  EXPECT_STREQ(Sprite_GetName(1), "<undefined>");
  EXPECT_STREQ(Sprite_GetName(5), "<undefined>");
  EXPECT_EQ(Sprite_Find("spr_counted"), 2);
  EXPECT_EQ(Sprite_Find("spr_none"), -1);

  const CSprite* s = Sprite_Get(0);
  EXPECT_STREQ(s->name, "spr_plain");
  EXPECT_EQ(s->sprite_index, 0);
  EXPECT_EQ(s->bbox_left, 1);
  EXPECT_EQ(s->bbox_top, 2);
  EXPECT_EQ(s->bbox_right, 6);
  EXPECT_EQ(s->bbox_bottom, 7);
  EXPECT_TRUE(s->precise);
  EXPECT_EQ(s->x_origin, 3);
  EXPECT_EQ(s->packed_mask_count, 1);
  EXPECT_TRUE(s->separate_masks);
  ASSERT_NE(s->packed_masks, nullptr);
  EXPECT_EQ(s->packed_masks[0], 0xFF);

  EXPECT_EQ(Sprite_Get(2)->frame_count, 2);
  EXPECT_EQ(Sprite_Get(3)->frame_count, 1);
  EXPECT_FLOAT_EQ(Sprite_Get(3)->playback_speed, 12.5f);
  EXPECT_EQ(Sprite_Get(3)->playback_speed_kind, 1);
  EXPECT_EQ(Sprite_Get(4)->kind, SPRITE_KIND_SKELETON);
  EXPECT_EQ(Sprite_Get(4)->frame_count, SKELETON_FRAME_COUNT);
  EXPECT_NE(debug_output.text.find("spr_bones"), std::string::npos);
}

TEST_F(SpriteTableTest, RecordsReachingPastTheFileAreRefusedNamingTheChunk) {
  datafile::SpriteRecord plain = Record("spr_plain", 8);
  datafile::SpriteRecord sliced = Record("spr_sliced", 8, 3);
  sliced.nine_slice = datafile::NineSliceRecord{2, 2, 2, 2, true, {}};
  // Each case names the sprite to patch, the byte offset of a word in its record and a value that
  // makes that field reach past the file; offsets 56 to 64 lie in the layout-0 record, 76 to 84 in
  // the layout-3 one with a nine-slice.
  const struct {
    const char* what;
    int32_t sprite;
    uint64_t field;
    uint32_t value;
  } cases[] = {
      {"frame count", 0, 56, 0x7FFFFFFF},
      {"page entry", 0, 60, 0xFFFFFFF0},
      {"mask count", 0, 64, 5000},
      {"nine-slice", 1, 80, 0xFFFFFFF0},
      {"sequence", 1, 76, 0xFFFFFFF0},
      {"frame count, extended", 1, 84, 0x40000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The file is rebuilt on every pass because the previous pass patched it, and the frames are
    // pointed at this writer's page entries before the records are written.
    datafile::DataFileWriter writer;
    writer.Gen8(datafile::Header{});
    const datafile::PackedPage packed = datafile::PackTexturePage({Solid(8, 8, 0xFF0000FF)}, 0);
    const std::vector<datafile::Label> entries = writer.Tpag(packed.entries);
    writer.Txtr({{0, 0, packed.png}});
    plain.frames = {entries[0]};
    sliced.frames = {entries[0]};
    datafile::WriteSprt(writer, {plain, sliced});
    image = writer.Finish();
    data_test::SetWordAt(image, RecordAt(c.sprite) + c.field, c.value);
    output.text.clear();
    EXPECT_FALSE(LoadImage());
    EXPECT_NE(output.text.find("SPRT"), std::string::npos) << output.text;
    FreeGame();
  }
}

TEST_F(SpriteTableTest, RunTimeSpritesComeFromFilesAndFailuresLeaveTheTableAsItWas) {
  ASSERT_TRUE(LoadSprites({Solid(8, 8, 0xFF0000FF)}, {SpriteEntry{Record("spr_a", 8), {0}}}));
  // With the project set, files written by LoadSave_WriteSaveFile under plain names are found by
  // Sprite_Add and Sprite_Replace under the same names.
  SaveArea_SetProject("hexbees", false);
  // A 30 x 10 opaque strip; cut into 3 frames it gives frames 10 wide.
  const std::vector<uint8_t> png =
      datafile::EncodePng(30, 10, std::vector<uint8_t>(30 * 10 * 4, 0xFF));
  ASSERT_TRUE(LoadSave_WriteSaveFile("strip.png", png.data(), int32_t(png.size())));
  const std::vector<uint8_t> junk = {1, 2, 3};
  ASSERT_TRUE(LoadSave_WriteSaveFile("junk.png", junk.data(), int32_t(junk.size())));

  SpriteLoadOptions options;
  options.frame_count = 3;
  options.x_origin = 2;
  // A missing file, bytes that are no image and a null name each return -1 and take no slot, as
  // the count of 1 below shows.
  EXPECT_EQ(Sprite_Add("missing.png", options), -1);
  EXPECT_EQ(Sprite_Add("junk.png", options), -1);
  EXPECT_EQ(Sprite_Add(nullptr, options), -1);
  // A JPEG the decoder refuses raises its error and leaves no slot.
  const std::vector<uint8_t> bad_jpeg = {0xFF, 0xD8, 0xFF, 0x89, 'P', 'N', 'G', 0, 0, 0};
  ASSERT_TRUE(LoadSave_WriteSaveFile("bad.jpg", bad_jpeg.data(), int32_t(bad_jpeg.size())));
  EXPECT_EQ(test_support::RaisedMessage([&] { Sprite_Add("bad.jpg", options); }),
            "Unsupported marker type 0x89");
  EXPECT_EQ(Sprite_Count(), 1);
  // The add takes the next slot, 1, named "__newsprite" plus its slot number.
  ASSERT_EQ(Sprite_Add("strip.png", options), 1);
  const CSprite* added = Sprite_Get(1);
  EXPECT_STREQ(Sprite_GetName(1), "__newsprite1");
  EXPECT_EQ(Sprite_Find("__newsprite1"), 1);
  EXPECT_EQ(added->frame_count, 3);
  EXPECT_EQ(added->width, 10);
  EXPECT_EQ(added->x_origin, 2);

  // A web address takes its slot at once and waits, empty.
  test_support::LocalHttpServer server;
  // No answer is set for this path and nothing waits for it; the still pending request is freed in
  // TearDown.
  const int32_t web = Sprite_Add(server.Url("/bee.png").c_str(), options);
  EXPECT_EQ(web, 2);
  EXPECT_TRUE(Sprite_Exists(web));
  EXPECT_EQ(Sprite_Get(web)->frame_count, 0);

  EXPECT_EQ(Sprite_AddEmpty(), 3);
  EXPECT_STREQ(Sprite_GetName(3), "__newsprite3");

  // Replace needs an existing slot and a readable file; the strip again becomes 3 frames.
  EXPECT_TRUE(Sprite_Replace(3, "strip.png", options));
  EXPECT_EQ(Sprite_Get(3)->frame_count, 3);
  EXPECT_FALSE(Sprite_Replace(3, "missing.png", options));
  EXPECT_FALSE(Sprite_Replace(9, "strip.png", options));

  // Assign copies the second sprite into the first and refuses either index out of range; slot 3
  // takes sprite 0's 8-pixel width but keeps its own name.
  EXPECT_FALSE(Sprite_Assign(9, 0));
  EXPECT_FALSE(Sprite_Assign(0, 9));
  ASSERT_TRUE(Sprite_Assign(3, 0));
  EXPECT_EQ(Sprite_Get(3)->width, 8);
  EXPECT_STREQ(Sprite_Get(3)->name, "__newsprite3");

  // Deleting empties the slot without shrinking the table: a second delete fails, the name is no
  // longer found, the count stays 4 and sprite 2 keeps index 2.
  EXPECT_TRUE(Sprite_Delete(1));
  EXPECT_FALSE(Sprite_Delete(1));
  EXPECT_FALSE(Sprite_Exists(1));
  EXPECT_EQ(Sprite_Find("__newsprite1"), -1);
  EXPECT_EQ(Sprite_Count(), 4);
  EXPECT_EQ(Sprite_Get(2)->sprite_index, 2);
}

TEST_F(SpriteTableTest, CopiesOfDataFileSpritesShareTheEntriesDuplicatesGetFramesOfTheirOwn) {
  datafile::SpriteRecord record = Record("spr_big", 64, 3);
  record.nine_slice = datafile::NineSliceRecord{4, 4, 4, 4, true, {}};
  ASSERT_TRUE(LoadSprites({Solid(32, 32, 0xFF0000FF)}, {SpriteEntry{record, {0}}}));
  // The page holds the frame at half size: 32 stored pixels for 64.
  TexturePageEntry* entry = Sprite_Get(0)->entries[0];
  // Setting target and frame sizes to 64 after loading makes the stored and shown sizes differ.
  entry->target_width = entry->target_height = 64;
  entry->frame_width = entry->frame_height = 64;

  CSprite copy;
  // CopyFrom shares the page entries without owning them and copies no frame textures, but gives
  // the copy a nine-slice of its own with the same values.
  copy.CopyFrom(Sprite_Get(0));
  EXPECT_EQ(copy.entries[0], entry);
  EXPECT_FALSE(copy.entries_owned);
  EXPECT_EQ(copy.frame_texture_count, 0);
  ASSERT_NE(copy.nine_slice, nullptr);
  EXPECT_NE(copy.nine_slice, Sprite_Get(0)->nine_slice);
  EXPECT_EQ(copy.nine_slice->left, 4);

  // Sprite_Duplicate instead builds owned entries and a frame bitmap from the stored pixels, so
  // bitmap and source width are 32 while target and frame sizes stay 64; an index with no sprite
  // returns -1.
  const int32_t duplicate = Sprite_Duplicate(0);
  ASSERT_EQ(duplicate, 1);
  const CSprite* d = Sprite_Get(duplicate);
  ASSERT_TRUE(d->entries_owned);
  ASSERT_EQ(d->frame_bitmap_count, 1);
  EXPECT_EQ(d->frame_bitmaps[0]->GetWidth(), 32);
  const TexturePageEntry* own = d->entries[0];
  EXPECT_NE(own, entry);
  EXPECT_EQ(own->source_width, 32);
  EXPECT_EQ(own->target_width, 64);
  EXPECT_EQ(own->target_height, 64);
  EXPECT_EQ(own->frame_width, 64);
  // The source's entry is left as it was.
  EXPECT_EQ(entry->target_width, 64);
  EXPECT_EQ(Sprite_Duplicate(7), -1);
}

// A map's "filename id http_status status", numbers as whole numbers.
std::string ImageEventLine(int32_t id) {
  CDS_Map* map = DsMap_Get(id);
  if (map == nullptr) return "no map";
  std::string line;
  // A key missing from the map reads "?"; numbers are truncated to int32, so a status of -1 prints
  // as "-1".
  for (const char* name : {"filename", "id", "http_status", "status"}) {
    RValue key;
    RValue_InitString(&key, name);
    const CDS_MapPair* pair = map->Find(&key);
    RValue_Free(&key);
    if (!line.empty()) line += ' ';
    line += pair == nullptr ? std::string("?")
            : pair->value.kind == KIND_STRING ? test_support::TextOf(pair->value)
                                              : std::to_string(int32_t(pair->value.real));
  }
  return line;
}

// The image-load events the delivery pass performed.
std::vector<std::string> g_image_events;
void RecordImageEvent(int32_t number) {
  // Only the sprite image event is recorded, read from the map numbered g_AsyncLoad.
  if (number == SPRITE_HTTP_EVENT) g_image_events.push_back(ImageEventLine(g_AsyncLoad));
}

// Sprite_Add and Sprite_Replace of web addresses download through the HTTP
// client: the delivery pass decodes what arrived into the slot and performs
// the image-load event; a failed download leaves its slot as it was.
TEST_F(SpriteTableTest, WebAddressesDownloadIntoTheirSlotsWithTheImageLoadEvent) {
  ASSERT_TRUE(LoadSprites({Solid(8, 8, 0xFF0000FF)}, {SpriteEntry{Record("spr_a", 8), {0}}}));
  const std::vector<uint8_t> png =
      datafile::EncodePng(12, 4, std::vector<uint8_t>(12 * 4 * 4, 0xFF));
  test_support::LocalHttpServer server;
  // Only /bee.png is answered, 200 with the PNG bytes; /b.gif has no answer and comes back as 404.
  server.Answer("/bee.png", test_support::LocalHttpServer::Response(
                                200, std::string(png.begin(), png.end())));
  const std::string bee = server.Url("/bee.png");
  const std::string missing = server.Url("/b.gif");
  SpriteLoadOptions options;
  options.frame_count = 2;
  options.x_origin = 3;
  // The add takes slot 1 and leaves it empty until delivery; replacing slot 0 with a web address
  // returns false, yet its download still runs and reports.
  const int32_t web = Sprite_Add(bee.c_str(), options);
  ASSERT_EQ(web, 1);
  EXPECT_EQ(Sprite_Get(web)->frame_count, 0);
  EXPECT_FALSE(Sprite_Replace(0, missing.c_str(), options));

  g_image_events.clear();
  g_AsyncEventServices.perform_event = RecordImageEvent;
  // Requests are processed every 5 ms until both events arrive or 20 seconds pass; the hook then
  // becomes a no-op so later deliveries touch no test state.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (g_image_events.size() < 2 && std::chrono::steady_clock::now() < end) {
    HttpRequests_Process();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  g_AsyncEventServices.perform_event = [](int32_t) {};
  // Sorted because the two downloads may finish in either order; each line gives filename, slot
  // id, HTTP status and status.
  std::sort(g_image_events.begin(), g_image_events.end());
  std::vector<std::string> expected = {bee + " 1 200 0", missing + " 0 404 -1"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(g_image_events, expected);
  const CSprite* loaded = Sprite_Get(web);
  EXPECT_EQ(loaded->frame_count, 2);
  // 12 x 4 pixels cut into 2 frames gives frames 6 wide; slot 0 keeps its sprite after the failed
  // download.
  EXPECT_EQ(loaded->width, 6);
  EXPECT_EQ(loaded->x_origin, 3);
  EXPECT_EQ(Sprite_Get(0)->width, 8) << "the slot keeps its sprite";
}

// What the delivery pass hands the completion for a finished download: the
// event's map line; the map is freed.
std::string Deliver(const SpriteHttpRequest& request, int32_t http_status,
                    const std::vector<uint8_t>& bytes, int32_t count) {
  const char* url = "https://example.invalid/bee.png";
  auto* context = new HTTP_REQ_CONTEXT(url, int32_t(bytes.size()), Sprite_HttpLoaded,
                                       nullptr, nullptr, false);
  // The context holds all the bytes, but received is set on its own, so a count of 0 stands for a
  // download that delivered nothing.
  if (!bytes.empty()) std::memcpy(context->data, bytes.data(), bytes.size());
  context->received = count;
  context->http_status = http_status;
  SpriteHttpRequest copy = request;
  int32_t map = -1;
  // Drop frees the context, and the map when the completion made one, as Deliver returns, after
  // the returned line has been built.
  struct Drop {
    HTTP_REQ_CONTEXT* context;
    int32_t* map;
    ~Drop() {
      LoadSave_DeleteHttpRequest(context);
      if (*map >= 0) DsMap_Destroy(*map);
    }
  } drop{context, &map};
  // The completion must answer with the sprite image event and store the new map's id in map.
  EXPECT_EQ(Sprite_HttpLoaded(context, &copy, &map), SPRITE_HTTP_EVENT);
  return ImageEventLine(map);
}

TEST_F(SpriteTableTest, FinishedDownloadsAreDecodedByTheirSignatureIntoTheSlot) {
  ASSERT_TRUE(LoadSprites({Solid(8, 8, 0xFF0000FF)}, {SpriteEntry{Record("spr_a", 8), {0}}}));
  const std::vector<uint8_t> png =
      datafile::EncodePng(12, 4, std::vector<uint8_t>(12 * 4 * 4, 0xFF));
  const int32_t slot = Sprite_AddEmpty();
  // The slot, then settings that the checks below show as 2 frames, x origin 1 and precise
  // collision.
  const SpriteHttpRequest request = {slot, 2, 1, 1, SPRITE_LOAD_PRECISE};
  const std::string url = "https://example.invalid/bee.png";
  debug_output.text.clear();
  // Not 200, or no bytes: nothing is decoded; the map says what arrived.
  EXPECT_EQ(Deliver(request, 404, png, int32_t(png.size())), url + " 1 404 0");
  EXPECT_EQ(Deliver(request, 200, png, 0), url + " 1 200 -1");
  EXPECT_EQ(Sprite_Get(slot)->frame_count, 0);
  EXPECT_TRUE(debug_output.text.empty()) << debug_output.text;

  // With status 200 and all bytes received, the 12 x 4 PNG becomes 2 frames 6 wide in the slot,
  // which keeps its generated name.
  EXPECT_EQ(Deliver(request, 200, png, int32_t(png.size())), url + " 1 200 0");
  const CSprite* s = Sprite_Get(slot);
  EXPECT_EQ(s->frame_count, 2);
  EXPECT_EQ(s->width, 6);
  EXPECT_EQ(s->x_origin, 1);
  EXPECT_TRUE(s->precise);
  EXPECT_STREQ(s->name, "__newsprite1");

  // Bytes of no known signature leave the line; a JPEG signature is tried
  // as JPEG only (the decoder reports what it cannot read).
  debug_output.text.clear();
  const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
  // Five bytes of text match no signature, so the failure goes to the debug output with the URL.
  Deliver(request, 200, text, int32_t(text.size()));
  EXPECT_EQ(debug_output.text, "Failed to decode data in Sprite_Add " + url + "\n");
  // The JPEG signature before a whole PNG still sends the bytes to the JPEG decoder, which raises;
  // the slot keeps its 2 frames.
  std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF};
  jpeg.insert(jpeg.end(), png.begin(), png.end());
  EXPECT_NE(test_support::RaisedMessage(
                [&] { Deliver(request, 200, jpeg, int32_t(jpeg.size())); }),
            "");
  EXPECT_EQ(Sprite_Get(slot)->frame_count, 2);
  // A slot emptied meanwhile stays empty.
  EXPECT_TRUE(Sprite_Delete(slot));
  // Delivery to a deleted slot still reports status 0 but does not refill the slot.
  EXPECT_EQ(Deliver(request, 200, png, int32_t(png.size())), url + " 1 200 0");
  EXPECT_FALSE(Sprite_Exists(slot));
}

// What the sequences above would answer for a sprite's own sequence.
struct EmbeddedSequence {
  // Static so the plain function Load can report what it read and be steered;
  // SpriteSequenceTest::SetUp resets them for each test.
  inline static std::string name;
  inline static uint32_t word_before = 0;
  inline static const char* fault = nullptr;
  inline static KKObjectBase* made = nullptr;

  static KKObjectBase* Load(const DataImage& image, uint64_t record, float* x, float* y,
                            const char** out_fault) {
    uint32_t text = 0;
    // Keeps the word just before the sequence record; the test expects 1 there.
    DataImage_ReadU32(image, record - 4, &word_before);
    if (DataImage_ReadU32(image, record, &text) && DataImage_Text(image, text) != nullptr) {
      name = DataImage_Text(image, text);
    }
    *out_fault = fault;
    // With fault set, it is handed back and nothing is made; the loader then refuses the chunk.
    if (fault != nullptr) return nullptr;
    *x = 12.75f;
    *y = -3.5f;
    // Listed like every collected object, so the collector frees it once
    // the sprite lets it go.
    made = new KKObjectBase(0, KIND_UNSET);
    made->EnterObjectList();
    return made;
  }
};

// SetUp clears the static answers; TearDown resets the sequence services after the base teardown
// so no test leaves Load installed.
class SpriteSequenceTest : public SpriteTableTest {
 protected:
  void SetUp() override {
    SpriteTableTest::SetUp();
    EmbeddedSequence::name.clear();
    EmbeddedSequence::word_before = 0;
    EmbeddedSequence::fault = nullptr;
    EmbeddedSequence::made = nullptr;
  }
  void TearDown() override {
    SpriteTableTest::TearDown();
    SequenceServices_Reset();
  }

  // A version 3 sprite with its own sequence (origin 40, 50) and a
  // nine-slice after its body, and a plain one after it.
  bool LoadWithSequence() {
    datafile::SpriteRecord own = Record("spr_own", 8, 3);
    own.x_origin = 1;
    own.y_origin = 2;
    own.masks = {std::vector<uint8_t>(7, 0xFF)};  // leaves the body unaligned
    own.nine_slice = datafile::NineSliceRecord{2, 2, 2, 2, true, {}};
    datafile::SequenceRecord sequence;
    sequence.name = "seq_own";
    sequence.x_origin = 40;
    sequence.y_origin = 50;
    own.embedded_sequence = sequence;
    // A plain sprite follows, so the next record must still be read correctly after the sequence
    // and nine-slice.
    return LoadSprites({Solid(8, 8, 0xFF0000FF)},
                       {SpriteEntry{own, {0}}, SpriteEntry{Record("spr_after", 8), {0}}});
  }
};

TEST_F(SpriteSequenceTest, TheSpriteKeepsItsOwnSequenceAndTakesItsOriginTruncated) {
  g_SequenceServices.load_embedded = EmbeddedSequence::Load;
  ASSERT_TRUE(LoadWithSequence()) << output.text;
  EXPECT_EQ(EmbeddedSequence::name, "seq_own");
  EXPECT_EQ(EmbeddedSequence::word_before, 1u);
  const CSprite* own = Sprite_Get(0);
  EXPECT_EQ(own->sequence, EmbeddedSequence::made);
  // The origin comes from the hook's answer, 12.75 and -3.5, not from the record's 1, 2 or the
  // sequence record's 40, 50, and is truncated toward zero to 12 and -3.
  EXPECT_EQ(own->x_origin, 12);
  EXPECT_EQ(own->y_origin, -3);
  ASSERT_NE(own->nine_slice, nullptr);
  EXPECT_EQ(own->nine_slice->left, 2);
  EXPECT_EQ(Sprite_Get(1)->sequence, nullptr);
}

TEST_F(SpriteSequenceTest, WithoutTheSequencesTheSpriteLoadsWithoutOne) {
  // With load_embedded as reset, the sequence is passed over: no sequence, the record's origin and
  // a successful load.
  ASSERT_TRUE(LoadWithSequence()) << output.text;
  EXPECT_EQ(Sprite_Get(0)->sequence, nullptr);
  EXPECT_EQ(Sprite_Get(0)->x_origin, 1);
  EXPECT_EQ(Sprite_Get(0)->y_origin, 2);
}

TEST_F(SpriteSequenceTest, ARefusedSequenceRefusesTheChunkNamingTheSprite) {
  g_SequenceServices.load_embedded = EmbeddedSequence::Load;
  // A fault text from the hook fails the load; the error names the chunk, the sprite and that
  // text.
  EmbeddedSequence::fault = "key block past the chunk";
  EXPECT_FALSE(LoadWithSequence());
  EXPECT_NE(output.text.find("SPRT"), std::string::npos) << output.text;
  EXPECT_NE(output.text.find("spr_own"), std::string::npos) << output.text;
  EXPECT_NE(output.text.find("key block past the chunk"), std::string::npos) << output.text;
}

}  // namespace
