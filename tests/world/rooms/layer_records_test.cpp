// A template room's layers from its ROOM record: the record version that
// brings them, their order, the elements of each kind with their fields
// and ids, the layer id floor, and the refusal of lists, records, texts and
// tilemap grids outside the image.
#include "runner/world/rooms/layer_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "runner/world/rooms/layer_pools.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/room_table.h"
#include "tests/data/data_test_support.h"
#include "tests/world/rooms/layer_fixture.h"

namespace {

using data_test::SetWordAt;
using data_test::WordAt;
using layer_test::ElementOrder;
using layer_test::InstanceIds;
using layer_test::LayerOrder;

// Chunks start after the image's first eight bytes, each a four-byte tag and a four-byte length
// word before its body. A chunk at 8 with length 100 puts the next tag at 116. The walk stops once
// a whole header no longer fits, and it returns 0 when no chunk carries the tag.
uint64_t ChunkBody(const std::vector<uint8_t>& image, const char* tag) {
  for (uint64_t at = 8; at + 8 <= image.size(); at += 8 + WordAt(image, at + 4)) {
    if (std::memcmp(image.data() + at, tag, 4) == 0) return at + 8;
  }
  return 0;
}

uint64_t RoomRecordAt(const std::vector<uint8_t>& image) {
  // The ROOM body opens with a count word, so the word at body + 4 is the offset of the first
  // room's record.
  return WordAt(image, ChunkBody(image, "ROOM") + 4);
}

// Image offset of layer record k of the first room.
uint64_t LayerAt(const std::vector<uint8_t>& image, uint32_t k) {
  // The word at record + 88 is the offset of the layer list: a count word, then one offset per
  // layer. For k = 1 the offset is read at list + 8.
  return WordAt(image, WordAt(image, RoomRecordAt(image) + 88) + 4 + 4 * k);
}

// Only name, id, kind and depth are set, so every other field keeps the record's default. These
// tests use kinds 1 to 4 for background, instances, assets and tilemap, and 5 for a kind with no
// elements.
datafile::RoomLayerRecord Layer(const char* name, int32_t id, int32_t kind, int32_t depth) {
  datafile::RoomLayerRecord l;
  l.name = name;
  l.id = id;
  l.kind = kind;
  l.depth = depth;
  return l;
}

class LayerRecordTest : public data_test::LoaderTest {
 protected:
  // Rooms built by a load are freed before the loader fixture's own teardown runs.
  void TearDown() override {
    Room_FreeAll();
    LoaderTest::TearDown();
  }

  // Builds a one-room image whose room_order lists room 0, with a Gen8, a Strg and a Room chunk in
  // that order. The room record version defaults to 2, the version that brings layers. BothPasses
  // then loads the stored image.
  void Write(const std::vector<datafile::RoomLayerRecord>& layers, int16_t version = 2) {
    datafile::RoomRecord room;
    room.name = "rm_layers";
    room.version = version;
    room.layers = layers;
    datafile::DataFileWriter w;
    datafile::Header header;
    header.room_order = {0};
    w.Gen8(header);
    w.Strg();
    w.Room({room});
    image = w.Finish();
  }
};

TEST_F(LayerRecordTest, RecordVersionTwoBringsTheLayersAndThePools) {
  // At version 1 the layer list is not read, so the one record given yields no layers.
  Write({Layer("Ignored", 1, 2, 0)}, 1);
  ASSERT_TRUE(BothPasses()) << output.text;
  EXPECT_EQ(Room_Get(0)->layers.count, 0);
  EXPECT_FALSE(g_LayerSystem.pools_initialised) << "a room without layers makes no pools";
  // Rooms and game data are freed so the second load starts from nothing.
  Room_FreeAll();
  FreeGameData();

  Write({});
  ASSERT_TRUE(BothPasses()) << output.text;
  EXPECT_EQ(Room_Get(0)->layers.count, 0);
  EXPECT_TRUE(g_LayerSystem.pools_initialised) << "even an empty list makes them";
}

TEST_F(LayerRecordTest, EveryKindBecomesItsElements) {
  datafile::RoomLayerRecord background = Layer("Backdrop", 5, 1, 300);
  background.x_offset = 4;
  background.vspeed = -2;
  background.visible = false;
  background.background.sprite = 6;
  background.background.htiled = true;
  // The top byte becomes alpha and the low 24 bits the blend: 0x80 gives 128/255 and 0xFF0000
  // stays the blend.
  background.background.colour = 0x80FF0000u;
  background.background.image_speed = 0.25f;
  datafile::RoomLayerRecord instances = Layer("Instances", 12, 2, 100);
  instances.instance_ids = {7, 8, 9};
  datafile::RoomLayerRecord assets = Layer("Assets", 9, 3, 100);
  datafile::RoomTileEntry tile;
  tile.x = 32;
  tile.background = 3;
  tile.width = 16;
  // Split the same way: alpha 0x40, so 64/255, and blend 0x123456.
  tile.colour = 0x40123456u;
  assets.tiles = {tile};
  datafile::RoomLayerSprite sprite;
  sprite.name = "spr_flag";
  sprite.sprite = 2;
  sprite.x = -8;
  sprite.colour = 0x80FF0000u;
  sprite.image_index = 1.5f;
  sprite.angle = 45;
  assets.sprites = {sprite};
  datafile::RoomLayerSequence sequence;
  sequence.name = "seq_bees";
  sequence.sequence = 4;
  sequence.head_position = 12;
  sequence.speed_scale = 2;
  assets.sequences = {sequence};
  datafile::RoomLayerRecord tilemap = Layer("Ground", 3, 4, -50);
  tilemap.tileset = 1;
  tilemap.tilemap_width = 3;
  tilemap.tilemap_height = 2;
  // Three by two means six cells, read in row order and kept bit for bit, high bits included.
  tilemap.cells = {1, 2, 0x10000005u, 4, 5, 0x0FF80006u};
  datafile::RoomLayerRecord empty_assets = Layer("Nothing", 2, 3, 0);
  // Kind 5 is none of the four element kinds, so the layer comes out with no elements.
  datafile::RoomLayerRecord odd = Layer("Odd", 1, 5, 50);
  Write({background, instances, assets, tilemap, empty_assets, odd});
  // Element ids come from this counter in the order the records are read, so the backdrop's
  // element takes first_id and the three instances take first_id + 1 to first_id + 3.
  const int32_t first_id = g_LayerSystem.next_element_id;
  ASSERT_TRUE(BothPasses()) << output.text;
  CRoom* room = Room_Get(0);
  // Layers sort by ascending depth: Ground -50, Nothing 0, Odd 50, Instances 100, Assets 100,
  // Backdrop 300.
  const layer_test::Layers layers = LayerOrder(*room);
  ASSERT_EQ(layers.size(), 6u);
  const CLayer* ground = layers[0];
  const CLayer* nothing = layers[1];
  EXPECT_EQ(layers[2]->name, std::string("Odd")) << "a kind of its own: an empty layer";
  EXPECT_EQ(ElementOrder(layers[2]).size(), 0u);
  EXPECT_EQ(ElementOrder(nothing).size(), 0u);
  const CLayer* instance_layer = layers[3];
  const CLayer* asset_layer = layers[4];
  EXPECT_EQ(instance_layer->name, std::string("Instances")) << "equal depths keep record order";
  EXPECT_EQ(asset_layer->name, std::string("Assets"));
  const CLayer* backdrop = layers[5];
  for (const CLayer* l : layers) {
    EXPECT_FALSE(l->dynamic);
    EXPECT_FALSE(l->HasBeginScript());
    EXPECT_EQ(l->shader, -1);
    EXPECT_EQ(LayerManager_GetLayerById(room, l->id), l);
  }

  EXPECT_EQ(backdrop->id, 5);
  EXPECT_EQ(backdrop->depth, 300);
  EXPECT_EQ(backdrop->x_offset, 4.0f);
  EXPECT_EQ(backdrop->vspeed, -2.0f);
  EXPECT_FALSE(backdrop->visible);
  ASSERT_EQ(backdrop->elements.count, 1);
  const auto* b = static_cast<const CLayerBackgroundElement*>(backdrop->elements.head);
  ASSERT_EQ(b->kind, LAYER_ELEMENT_BACKGROUND);
  EXPECT_EQ(b->id, first_id);
  EXPECT_EQ(b->name, backdrop->name);
  EXPECT_EQ(b->data->sprite_index, 6);
  EXPECT_TRUE(b->data->htiled);
  EXPECT_FALSE(b->data->vtiled);
  // The record sets no scale, and the element's xscale comes out as 1.
  EXPECT_EQ(b->data->xscale, 1.0f);
  EXPECT_EQ(b->data->blend, 0xFF0000);
  EXPECT_FLOAT_EQ(b->data->alpha, 128.0f / 255.0f);
  EXPECT_EQ(b->data->image_speed, 0.25f);

  // Elements are listed head first, and the head is the last one read, so record ids 7, 8, 9 come
  // back as 9, 8, 7.
  EXPECT_EQ(InstanceIds(instance_layer), (std::vector<int32_t>{9, 8, 7}));
  const layer_test::Elements in = ElementOrder(instance_layer);
  EXPECT_EQ(in[2]->id, first_id + 1) << "ids rise in record order";
  EXPECT_EQ(in[0]->id, first_id + 3);
  // The room's lookup maps instance 8 to the id of the layer whose record listed it.
  EXPECT_EQ(LayerManager_GetInstanceLayerId(room, 8), 12);

  const layer_test::Elements assets_in = ElementOrder(asset_layer);
  ASSERT_EQ(assets_in.size(), 3u);
  // Head first, the order is sequence, sprite, tile, the reverse of the order in which they were
  // made and given ids.
  const auto* seq = static_cast<const CLayerSequenceElement*>(assets_in[0]);
  const auto* spr = static_cast<const CLayerSpriteElement*>(assets_in[1]);
  const auto* til = static_cast<const CLayerTileElement*>(assets_in[2]);
  ASSERT_EQ(seq->kind, LAYER_ELEMENT_SEQUENCE);
  ASSERT_EQ(spr->kind, LAYER_ELEMENT_SPRITE);
  ASSERT_EQ(til->kind, LAYER_ELEMENT_TILE);
  EXPECT_LT(til->id, spr->id) << "tiles, then sprites, then sequences";
  EXPECT_LT(spr->id, seq->id);
  EXPECT_TRUE(til->visible);
  EXPECT_EQ(til->x, 32.0f);
  EXPECT_EQ(til->sprite_index, 3);
  EXPECT_EQ(til->width, 16);
  EXPECT_EQ(til->blend, 0x123456);
  EXPECT_FLOAT_EQ(til->alpha, 64.0f / 255.0f);
  // Tiles take no name, while sprites and sequences keep the names in their records.
  EXPECT_EQ(til->name, nullptr);
  EXPECT_EQ(spr->name, std::string("spr_flag"));
  EXPECT_EQ(spr->sprite_index, 2);
  EXPECT_EQ(spr->x, -8.0f);
  EXPECT_EQ(spr->blend, 0xFF0000);
  EXPECT_FLOAT_EQ(spr->alpha, 128.0f / 255.0f);
  EXPECT_EQ(spr->image_index, 1.5f);
  // A sprite's playhead starts at its record's image_index.
  EXPECT_EQ(spr->playhead, 1.5f);
  EXPECT_EQ(spr->angle, 45.0f);
  EXPECT_EQ(seq->name, std::string("seq_bees"));
  EXPECT_EQ(seq->sequence_index, 4);
  EXPECT_EQ(seq->head_position, 12.0f);
  EXPECT_EQ(seq->speed_scale, 2.0f);
  // A template sequence is not started, so it holds no sequence instance.
  EXPECT_EQ(seq->instance_index, -1);

  ASSERT_EQ(ground->elements.count, 1);
  const auto* map = static_cast<const CLayerTilemapElement*>(ground->elements.head);
  ASSERT_EQ(map->kind, LAYER_ELEMENT_TILEMAP);
  EXPECT_EQ(map->name, ground->name);
  EXPECT_EQ(map->tileset_index, 1);
  EXPECT_EQ(map->width, 3);
  EXPECT_EQ(map->height, 2);
  EXPECT_EQ(map->mask, 0x7FFFFFFFu);
  EXPECT_EQ(std::vector<uint32_t>(map->cells, map->cells + 6), tilemap.cells);

  for (const CLayer* l : layers) {
    for (const CLayerElement* e : ElementOrder(l)) EXPECT_FALSE(e->resolved) << "a template";
  }
  // The highest layer id read is 12 (Instances), so a layer made afterwards gets at least 13.
  EXPECT_GE(LayerManager_CreateLayer(room, 0, "later")->id, 13) << "above the highest id read";
}

TEST_F(LayerRecordTest, ListsRecordsTextsAndGridsOutsideTheImageAreRefused) {
  datafile::RoomLayerRecord instances = Layer("Instances", 1, 2, 0);
  instances.instance_ids = {7, 8};
  datafile::RoomLayerRecord assets = Layer("Assets", 2, 3, 0);
  datafile::RoomLayerSprite sprite;
  sprite.name = "spr";
  assets.sprites = {sprite};
  datafile::RoomLayerRecord tilemap = Layer("Ground", 3, 4, 0);
  tilemap.tilemap_width = 2;
  tilemap.tilemap_height = 2;
  tilemap.cells = {1, 2, 3, 4};
  using Patch = std::function<void(std::vector<uint8_t>&)>;
  struct Case {
    const char* what;
    Patch patch;
    const char* fault;
  };
  // Each case changes one word of a fresh image. The list offset at size - 2 leaves no room for
  // its count word. A count of 0x10000000 needs 4 bytes per entry. Offsets past the end are given
  // for the layer name and the sprite name, through the sprite list's first entry. The instance
  // count and sprite list are pushed out of range. A height of 0x40000000 with width 2 asks for
  // 2^31 cells, far more bytes than the image holds.
  const Case cases[] = {
      {"layer list", [](auto& i) { SetWordAt(i, RoomRecordAt(i) + 88, uint32_t(i.size() - 2)); },
       "layer list outside the data file"},
      {"layer count",
       [](auto& i) { SetWordAt(i, WordAt(i, RoomRecordAt(i) + 88), 0x10000000u); },
       "list outside the data file"},
      {"layer record", [](auto& i) {
         // The record's fields are read at offsets up to +44, so a record starting 20 bytes before
         // the end runs past it.
         SetWordAt(i, WordAt(i, RoomRecordAt(i) + 88) + 4, uint32_t(i.size() - 20));
       }, "record outside the data file"},
      {"layer name", [](auto& i) { SetWordAt(i, LayerAt(i, 0), uint32_t(i.size() + 4)); },
       "layer name outside the data file"},
      {"instance count", [](auto& i) { SetWordAt(i, LayerAt(i, 0) + 36, 0x7FFFFFF0u); },
       "instance list outside the data file"},
      {"sprite list", [](auto& i) { SetWordAt(i, LayerAt(i, 1) + 40, 0xFFFFFFF0u); },
       "list outside the data file"},
      {"sprite name",
       [](auto& i) { SetWordAt(i, WordAt(i, WordAt(i, LayerAt(i, 1) + 40) + 4), 0xFFFFFF00u); },
       "sprite name outside the data file"},
      {"tilemap height", [](auto& i) { SetWordAt(i, LayerAt(i, 2) + 44, 0x40000000u); },
       "tilemap cells outside the data file"},
      {"tilemap width negative", [](auto& i) { SetWordAt(i, LayerAt(i, 2) + 40, 0xFFFFFFFEu); },
       "tilemap size negative"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Layer record k in LayerAt matches this list: 0 for Instances, 1 for Assets, 2 for Ground.
    Write({instances, assets, tilemap});
    c.patch(image);
    // Clearing the text keeps the searches below to this case's messages only.
    output.text.clear();
    EXPECT_FALSE(BothPasses());
    EXPECT_NE(output.text.find("ROOM"), std::string::npos) << output.text;
    EXPECT_NE(output.text.find(c.fault), std::string::npos) << output.text;
    // Freeing everything lets the next case load into a clean state.
    Room_FreeAll();
    FreeGameData();
  }
}

}  // namespace
