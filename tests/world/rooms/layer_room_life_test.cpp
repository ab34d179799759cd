// Layers across the room's life, over the writer-built two-room game with
// layer lists: template instances tied to their layers at room start,
// carried persistent instances landing on the layer of their old layer's
// name or on a dynamic layer, room end releasing every element, a kept
// room tying them again with deactivated instances at the tail, sequence
// elements started and stopped, and layers read back from a save stream.
#include "runner/world/rooms/layer_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "room_game_fixture.h"
#include "runner/base/console.h"
#include "runner/world/rooms/layer_draw_depth.h"
#include "runner/world/rooms/layer_index.h"
#include "runner/world/rooms/layer_links.h"
#include "runner/world/rooms/layer_services.h"
#include "runner/world/rooms/room_lifecycle.h"
#include "tests/support/test_buffer.h"
#include "tests/world/rooms/layer_fixture.h"

namespace {

using namespace room_game;
using layer_test::ElementOrder;
using layer_test::InstanceIds;

constexpr int32_t kExtra = 100004;  // a second, plain logger in the first room
// The ids are kept apart so that each room's layers can be told apart by id alone: 10 to 12 in the
// first room, 20 in the second.
constexpr int32_t kInstancesId = 10, kTopId = 11, kAssetsId = 12, kSecondInstancesId = 20;

datafile::RoomLayerRecord LayerRecord(const char* name, int32_t id, int32_t kind, int32_t depth,
                                      std::vector<int32_t> ids = {}) {
  datafile::RoomLayerRecord l;
  l.name = name;
  l.id = id;
  l.kind = kind;
  l.depth = depth;
  l.instance_ids = std::move(ids);
  return l;
}

// The first room's "Instances" layer (depth 100) lies below "Instances_top"
// (depth 0); where the keeper is listed is the test's choice (-1: on none).
std::vector<std::optional<datafile::RoomRecord>> LayeredRooms(int32_t keeper_layer) {
  std::vector<std::optional<datafile::RoomRecord>> rooms = Rooms();
  datafile::RoomRecord& first = *rooms[kFirst];
  // Version 2 is needed for the room's layer records to be read at all.
  first.version = 2;
  datafile::RoomInstanceEntry extra;
  extra.object = kLogger;
  extra.id = kExtra;
  first.instances.push_back(extra);
  std::vector<int32_t> on_instances = {kFirstLogger, kExtra};
  std::vector<int32_t> on_top;
  // A keeper_layer of -1 lists the keeper on neither layer, so at room start it gets a dynamic
  // layer instead.
  if (keeper_layer == kInstancesId) on_instances.push_back(kKeeperId);
  if (keeper_layer == kTopId) on_top.push_back(kKeeperId);
  datafile::RoomLayerRecord assets = LayerRecord("Assets", kAssetsId, 3, 50);
  datafile::RoomLayerSequence sequence;
  sequence.name = "seq";
  // The create stub returns sequence_index + 40, so this element's instance shows up as 43.
  sequence.sequence = 3;
  assets.sequences = {sequence};
  first.layers = {LayerRecord("Instances", kInstancesId, 2, 100, on_instances),
                  LayerRecord("Instances_top", kTopId, 2, 0, on_top), assets};
  datafile::RoomRecord& second = *rooms[kSecond];
  second.version = 2;
  // The lower-case name and depth 60 let a keeper carried from "Instances" match this layer with
  // letter case ignored.
  second.layers = {LayerRecord("instances", kSecondInstancesId, 2, 60, {kSecondLogger})};
  return rooms;
}

// Sequence instances made, and the lifecycle events and removals they got.
std::vector<std::pair<int32_t, int32_t>> g_sequence_events;  // (instance, event); -1: removed

// SetUp clears the recorded events and installs stubs for the three sequence services, so every
// sequence start, event and removal lands in g_sequence_events.
class LayerLifeTest : public RoomGameTest {
 protected:
  void SetUp() override {
    RoomGameTest::SetUp();
    g_sequence_events.clear();
    // Adding 40 to the sequence index shows which element made each sequence instance.
    g_LayerServices.create_sequence_instance = [](const CLayerSequenceElement* e) {
      return e->sequence_index + 40;
    };
    g_LayerServices.sequence_lifecycle_event = [](int32_t instance, int32_t event) {
      g_sequence_events.push_back({instance, event});
    };
    g_LayerServices.remove_sequence_instance = [](int32_t instance) {
      g_sequence_events.push_back({instance, -1});
    };
  }

  // The lookup runs on the current room, the live copy, not the template.
  static CLayer* Named(const char* name) { return LayerManager_GetLayerByName(Current(), name); }
};

TEST_F(LayerLifeTest, RoomStartTiesTheTemplateInstancesToTheirLayers) {
  ASSERT_TRUE(Load(LayeredRooms(kInstancesId))) << output.text;
  StartGame();
  CLayer* instances = Named("Instances");
  ASSERT_NE(instances, nullptr);
  EXPECT_EQ(InstanceIds(instances), (std::vector<int32_t>{kFirstLogger, kExtra, kKeeperId}))
      << "the live copy lists them in record order";
  for (int32_t id : {kFirstLogger, kExtra, kKeeperId}) {
    SCOPED_TRACE(id);
    CInstance* i = Instance_FindByID(id);
    ASSERT_NE(i, nullptr);
    EXPECT_NE(i->instance_flags & INSTANCE_FLAG_ON_LAYER, 0u);
    EXPECT_EQ(i->layer, kInstancesId);
    // An instance takes its depth from its layer, 100 here.
    EXPECT_EQ(i->depth, 100.0f);
    EXPECT_EQ(layer_test::ElementOf(Current(), i)->instance, i);
  }
  for (const CLayerElement* e : ElementOrder(instances)) EXPECT_TRUE(e->resolved);
  // Room_Get(kFirst) is the template, a separate object from the live copy, so its elements stay
  // unresolved and hold no instance.
  const CLayer* template_layer = LayerManager_GetLayerById(Room_Get(kFirst), kInstancesId);
  for (const CLayerElement* e : ElementOrder(template_layer)) {
    EXPECT_FALSE(e->resolved) << "templates are never resolved";
    EXPECT_EQ(static_cast<const CLayerInstanceElement*>(e)->instance, nullptr);
  }

  const CLayerElement* sequence = Named("Assets")->elements.head;
  ASSERT_EQ(sequence->kind, LAYER_ELEMENT_SEQUENCE);
  EXPECT_TRUE(sequence->resolved);
  // 3 + 40 from the create stub.
  EXPECT_EQ(static_cast<const CLayerSequenceElement*>(sequence)->instance_index, 43);
  EXPECT_EQ(g_sequence_events, (std::vector<std::pair<int32_t, int32_t>>{{43, 0}}));
  // A started sequence is recorded in the room's list of sequence element ids.
  ASSERT_EQ(Current()->sequence_element_count, 1);
  EXPECT_EQ(Current()->sequence_element_ids[0], sequence->id);

  SwitchRoom(kSecond);
  // Leaving the room sends instance 43 event 12 and then removes it; the stub marks removal as -1.
  EXPECT_EQ(g_sequence_events, (std::vector<std::pair<int32_t, int32_t>>{{43, 0}, {43, 12}, {43, -1}}))
      << "clean-up, then removal";
}

TEST_F(LayerLifeTest, ASequenceThatCannotStartStaysUnresolved) {
  // After this reset the stubs from SetUp are gone, and starting the sequence fails.
  LayerServices_Reset();
  // Captures what is written to the debug console for the length of the test.
  test_support::RecordingConsole console(DebugOutputConsole);
  ASSERT_TRUE(Load(LayeredRooms(kInstancesId))) << output.text;
  StartGame();
  EXPECT_FALSE(Named("Assets")->elements.head->resolved);
  EXPECT_NE(console.text.find("Couldn't create new sequence instance for layer element\n"),
            std::string::npos);
  // A sequence that failed to start is not added to the room's sequence list.
  EXPECT_EQ(Current()->sequence_element_count, 0);
}

// The keeper leaves the first room from "Instances", from "Instances_top"
// or from a dynamic layer at its object's depth.
struct CarryCase {
  const char* what;
  // The id of the layer whose record lists the keeper in the first room, or -1 for none.
  int32_t keeper_layer;
  const char* lands_on;  // null: a dynamic layer
  // The depth expected for both the layer it lands on and the keeper itself.
  int32_t depth;
};

class LayerCarryTest : public LayerLifeTest, public testing::WithParamInterface<CarryCase> {};

TEST_P(LayerCarryTest, ACarriedInstanceLandsOnItsLayersNameOrADynamicLayer) {
  const CarryCase& c = GetParam();
  ASSERT_TRUE(Load(LayeredRooms(c.keeper_layer))) << output.text;
  StartGame();
  CInstance* keeper = Instance_FindByID(kKeeperId);
  // Listed on no layer, the keeper sits on a dynamic layer from room start.
  if (c.keeper_layer == -1) {
    const CLayer* own = LayerManager_GetLayerById(Current(), keeper->layer);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->dynamic);
  }
  SwitchRoom(kSecond);
  // The keeper is carried over as the same instance object, not a new one.
  EXPECT_EQ(Instance_FindByID(kKeeperId), keeper);
  CLayer* layer = LayerManager_GetLayerById(Current(), keeper->layer);
  ASSERT_NE(layer, nullptr);
  EXPECT_NE(keeper->instance_flags & INSTANCE_FLAG_ON_LAYER, 0u);
  EXPECT_EQ(layer->depth, c.depth);
  EXPECT_EQ(keeper->depth, float(c.depth));
  if (c.lands_on != nullptr) {
    EXPECT_EQ(layer, Named(c.lands_on));
    EXPECT_FALSE(layer->dynamic);
  } else {
    EXPECT_TRUE(layer->dynamic);
  }
  EXPECT_EQ(layer_test::ElementOf(Current(), keeper)->layer, layer);
  // The second room's own logger is still tied to the layer its record names.
  EXPECT_EQ(layer_test::ElementOf(Current(), Instance_FindByID(kSecondLogger))->layer,
            LayerManager_GetLayerById(Current(), kSecondInstancesId));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayerCarryTest,
    testing::Values(CarryCase{"same name, letter case ignored", kInstancesId, "instances", 60},
                    CarryCase{"that name, made at its depth", kTopId, "Instances_top", 0},
                    CarryCase{"dynamic at its depth", -1, nullptr, 0}),
    [](const testing::TestParamInfo<CarryCase>& info) {
      // Test names are built from keeper_layer alone, since the three cases use three different
      // values.
      return std::string(info.param.keeper_layer == kInstancesId ? "SameName"
                         : info.param.keeper_layer == kTopId     ? "NewNamed"
                                                                 : "Dynamic");
    });

TEST_F(LayerLifeTest, RoomEndReleasesTheElementsAndAKeptRoomTiesThemAgain) {
  std::vector<std::optional<datafile::RoomRecord>> rooms = LayeredRooms(kTopId);
  // A persistent room stays in LiveRooms after it is left, with its layers kept.
  rooms[kFirst]->persistent = true;
  ASSERT_TRUE(Load(rooms)) << output.text;
  StartGame();
  CRoom* kept = Current();
  CInstance* logger = Instance_FindByID(kFirstLogger);
  CInstance* extra = Instance_FindByID(kExtra);
  // Deactivated before leaving, so its element is the one kept at room end.
  extra->SetDeactivated(true);
  CLayer* instances = Named("Instances");

  SwitchRoom(kSecond);
  EXPECT_EQ(LiveRooms.items[kFirst], kept);
  for (const CLayer* l = kept->layers.head; l != nullptr; l = l->next) {
    for (const CLayerElement* e : ElementOrder(l)) {
      EXPECT_FALSE(e->resolved);
      if (e->kind == LAYER_ELEMENT_INSTANCE) {
        EXPECT_EQ(static_cast<const CLayerInstanceElement*>(e)->instance, nullptr);
      }
    }
  }
  EXPECT_EQ(logger->instance_flags & INSTANCE_FLAG_ON_LAYER, 0u);
  // Only INSTANCE_FLAG_ON_LAYER is cleared; the layer id is kept so the instance can be tied to it
  // again.
  EXPECT_EQ(logger->layer, kInstancesId) << "it keeps the layer it goes back to";
  EXPECT_EQ(extra->instance_flags & INSTANCE_FLAG_ON_LAYER, 0u);
  EXPECT_EQ(InstanceIds(instances), std::vector<int32_t>{kExtra})
      << "only the deactivated instance's element stays";
  EXPECT_EQ(kept->sequence_element_count, 0);

  // Returning ties the active logger again first, so the kept element of the deactivated instance
  // ends up at the tail.
  SwitchRoom(kFirst);
  EXPECT_EQ(Current(), kept);
  EXPECT_EQ(InstanceIds(instances), (std::vector<int32_t>{kFirstLogger, kExtra}))
      << "the deactivated instance's element at the tail";
  for (CInstance* i : {logger, extra}) {
    EXPECT_NE(i->instance_flags & INSTANCE_FLAG_ON_LAYER, 0u);
    EXPECT_EQ(i->layer, kInstancesId);
    EXPECT_EQ(layer_test::ElementOf(kept, i)->instance, i);
  }
  // The keeper was listed on "Instances_top" and goes back to that layer by its name.
  EXPECT_EQ(Instance_FindByID(kKeeperId)->layer, kTopId) << "back on the layer of its name";
  EXPECT_EQ(kept->sequence_element_count, 1) << "the sequence starts again";
}

// One layer of a save stream, as the room's serialiser writes it.
void WriteLayer(test_support::TestBuffer& b, int32_t cells_width) {
  // Both helpers write the value's raw bytes into the buffer: int32 for s32 and float for f32.
  const auto s32 = [&b](int32_t v) { b.Put(v); };
  const auto f32 = [&b](float v) { b.Put(v); };
  // Layer id 77, name, depth 5, then four floats.
  s32(77);
  b.WriteCString("Saved");
  s32(5);
  for (float v : {1.0f, 2.0f, 3.0f, 4.0f}) f32(v);
  s32(1);   // visible
  s32(0);   // dynamic
  s32(-1);  // begin script
  s32(2);   // end script
  s32(-1);  // shader
  s32(1);   // one background
  for (int32_t v : {1, 0, 6, 1, 0}) s32(v);
  f32(2.0f);
  f32(3.0f);
  s32(0);
  s32(0xFF);
  for (float v : {0.5f, 1.0f, 0.25f}) f32(v);
  s32(0);
  // Tilemap: id, name, two floats, width, height 1, a float, then width × height cells and a mask.
  s32(1);  // one tilemap
  s32(4);
  b.WriteCString("Ground");
  f32(0);
  f32(0);
  // A width of 2 with height 1 means exactly the two cells written below. A width of 0x40000000
  // asks for far more cells than the stream holds.
  s32(cells_width);
  s32(1);
  f32(0);
  for (uint32_t cell : {0x10000005u, 7u}) b.Put(cell);
  b.Put(uint32_t(0x7FFFFu));
  s32(1);  // one sprite
  s32(2);
  for (float v : {1.0f}) f32(v);
  s32(0);
  for (float v : {1.0f, 1.0f, 0.0f}) f32(v);
  s32(-1);
  for (float v : {1.0f, 8.0f, 9.0f}) f32(v);
  // Two identical tiles apart from x, which is 0 for the first and 1 for the second.
  s32(2);  // two tiles
  for (int32_t k = 0; k < 2; ++k) {
    s32(1);
    s32(3);
    f32(float(k));
    f32(0);
    s32(16);
    s32(16);
    for (float v : {1.0f, 1.0f, 0.0f}) f32(v);
    b.Put(uint32_t(0xFFFFFF));
    f32(1.0f);
    s32(0);
    s32(0);
  }
}

TEST_F(LayerLifeTest, ALayerReadFromASaveStreamGetsFreshIds) {
  ASSERT_TRUE(Load(LayeredRooms(kInstancesId))) << output.text;
  StartGame();
  test_support::TestBuffer stream;
  WriteLayer(stream, 2);
  // Moves the read position back to the start so that the read begins with the layer id.
  stream.Rewind();
  const int32_t next = g_LayerSystem.next_element_id;
  // Read into the current room, so every element is resolved as it is added.
  ASSERT_TRUE(LayerManager_ReadLayer(Current(), &stream));
  // The whole stream is consumed, with nothing left unread.
  EXPECT_EQ(stream.position, stream.size);
  CLayer* layer = LayerManager_GetLayerById(Current(), 77);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->name, std::string("Saved"));
  EXPECT_EQ(layer->end_script.real, 2.0);
  // A layer with a script needs a self instance to run it, and reading this layer creates one.
  EXPECT_NE(LayerScript_Instance(), nullptr) << "a layer with a script makes its self";
  std::vector<int32_t> kinds, ids;
  for (const CLayerElement* e : ElementOrder(layer)) {
    kinds.push_back(e->kind);
    ids.push_back(e->id);
    EXPECT_TRUE(e->resolved) << "read into the current room";
  }
  EXPECT_EQ(kinds, (std::vector<int32_t>{LAYER_ELEMENT_TILE, LAYER_ELEMENT_TILE, LAYER_ELEMENT_SPRITE,
                                         LAYER_ELEMENT_TILEMAP, LAYER_ELEMENT_BACKGROUND}));
  // Ids are handed out in stream order: background next, tilemap next + 1, sprite next + 2, tiles
  // next + 3 and next + 4. The list is head first, so they come back reversed.
  EXPECT_EQ(ids, (std::vector<int32_t>{next + 4, next + 3, next + 2, next + 1, next}));
  const auto* map = static_cast<const CLayerTilemapElement*>(ElementOrder(layer)[3]);
  EXPECT_EQ(map->mask, 0x7FFFFu);
  EXPECT_EQ(map->cells[0], 0x10000005u);
  EXPECT_EQ(map->cells[1], 7u);

  // A stream cut anywhere, or a grid larger than what follows, is refused
  // without holding on to what it read.
  test_support::TestBuffer forged;
  WriteLayer(forged, 0x40000000);
  forged.Rewind();
  // With width 0x40000000 and height 1 the grid is larger than the rest of the stream, so the read
  // fails. A null room is enough for these refusals.
  EXPECT_FALSE(LayerManager_ReadLayer(nullptr, &forged));
  const std::vector<uint8_t> bytes = stream.Bytes();
  // The cuts include one byte short of the end, so even the last tile's final word is missing.
  for (int32_t cut : {3, 30, 70, 150, int32_t(bytes.size()) - 1}) {
    SCOPED_TRACE(cut);
    test_support::TestBuffer part;
    part.WriteBytes(1, bytes.data(), cut);
    part.Rewind();
    EXPECT_FALSE(LayerManager_ReadLayer(nullptr, &part));
  }
}

// A layer too large for the caches, released at room end while a
// sequence's clean-up takes away elements after its own, then emptied; the
// room's maps then name only what comes after.
class LargeLayerTest : public layer_test::LayerTest {
 protected:
  // The services are reset so the stubs set in the test do not reach later tests.
  void TearDown() override {
    LayerServices_Reset();
    LayerTest::TearDown();
  }

  // The service stubs are lambdas without captures, so these statics are how they reach the room,
  // the layer and the sequence.
  static CRoom* s_room;
  static CLayer* s_layer;
  static const CLayerElement* s_sequence;
};

CRoom* LargeLayerTest::s_room = nullptr;
CLayer* LargeLayerTest::s_layer = nullptr;
const CLayerElement* LargeLayerTest::s_sequence = nullptr;

TEST_F(LargeLayerTest, RoomEndReleasesEveryElementAndEmptyingForgetsThem) {
  // 2 × 3000 = 6000 instance elements make up the large layer, and 5 of them are taken away during
  // the sequence's clean-up.
  constexpr int32_t kHalf = 3000, kTaken = 5;
  s_room = &room;
  s_layer = LayerManager_CreateLayer(&room, 0, "many");
  g_LayerServices.create_sequence_instance = [](const CLayerSequenceElement*) { return 7; };
  g_LayerServices.sequence_lifecycle_event = [](int32_t, int32_t event) {
    // Only event 12, sent as the sequence goes at room end, removes anything.
    if (event != 12) return;
    for (int32_t k = 0; k < kTaken; ++k) {
      // next is read again on every pass, since each removal relinks the list after the sequence.
      LayerManager_RemoveElement(s_room, s_layer, s_sequence->next, false);
    }
  };
  std::vector<CInstance*> instances;
  for (int32_t k = 0; k < 2 * kHalf; ++k) {
    instances.push_back(room.AddInstanceOnLayer(0, 0, s_layer, 1));
  }
  CLayerSequenceElement* sequence = LayerManager_NewSequenceElement();
  s_sequence = sequence;
  ASSERT_GE(LayerManager_AddElement(&room, s_layer, sequence, true), 0);
  ASSERT_TRUE(sequence->resolved);
  // Halfway along the layer, with instance elements after it.
  ElementList_Unlink(&s_layer->elements, sequence);
  CLayerElement* anchor = s_layer->elements.head;
  for (int32_t k = 0; k < kHalf; ++k) anchor = anchor->next;
  ElementList_InsertAfter(&s_layer->elements, anchor, sequence);
  std::vector<int32_t> taken;
  // Keeps the instance ids of the five elements that the clean-up will remove.
  for (const CLayerElement* e = sequence->next; int32_t(taken.size()) < kTaken; e = e->next) {
    taken.push_back(static_cast<const CLayerInstanceElement*>(e)->instance_id);
  }

  LayerManager_EndRoomLayers(&room);
  const layer_test::Elements left = ElementOrder(s_layer);
  // 6000 + 1 − 5 = 5996 elements remain.
  EXPECT_EQ(left.size(), size_t(2 * kHalf + 1 - kTaken));
  for (const CLayerElement* e : left) {
    ASSERT_FALSE(e->resolved);
    if (e->kind == LAYER_ELEMENT_INSTANCE) {
      ASSERT_EQ(static_cast<const CLayerInstanceElement*>(e)->instance, nullptr);
    }
  }
  for (const CInstance* i : instances) {
    ASSERT_EQ(i->instance_flags & INSTANCE_FLAG_ON_LAYER, 0u) << i->id;
    ASSERT_EQ(i->layer, -1) << i->id;
  }
  // The elements removed during the clean-up are gone from the instance map as well.
  for (int32_t id : taken) EXPECT_EQ(room.instance_element_map.Find(id), nullptr) << id;

  LayerManager_RemoveAllLayers(&room);
  EXPECT_EQ(room.layers.head, nullptr);
  for (const CInstance* i : instances) ASSERT_EQ(room.instance_element_map.Find(i->id), nullptr);

  // After emptying, the maps hold only what is added next, so each count is 1.
  CLayer* again = LayerManager_CreateLayer(&room, 0, "again");
  CInstance* fresh = room.AddInstanceOnLayer(0, 0, again, 1);
  EXPECT_EQ(InstanceIds(again), std::vector<int32_t>{fresh->id});
  EXPECT_EQ(room.instance_element_map.Count(), 1);
  EXPECT_EQ(room.element_map.Count(), 1);
  for (const CInstance* i : instances) ASSERT_EQ(room.instance_element_map.Find(i->id), nullptr);
}

// A room emptied of its layers while a sequence is still started: its
// clean-up, called as its element goes, looks every element and instance
// up; those that went before it are no longer found, those still to go
// are, wherever the sequence sits.
class EmptyingTest : public layer_test::LayerTest {
 protected:
  void TearDown() override {
    LayerServices_Reset();
    LayerTest::TearDown();
  }

  // A snapshot of every element and instance lookup, taken inside the sequence's clean-up.
  struct Looked {
    std::vector<const CLayerElement*> elements;
    std::vector<const CLayerInstanceElement*> instances;
  };

  static CRoom* s_room;
  static std::vector<int32_t> s_element_ids;
  static std::vector<int32_t> s_instance_ids;
  static std::vector<Looked> s_looked;
};

CRoom* EmptyingTest::s_room = nullptr;
std::vector<int32_t> EmptyingTest::s_element_ids;
std::vector<int32_t> EmptyingTest::s_instance_ids;
std::vector<EmptyingTest::Looked> EmptyingTest::s_looked;

TEST_F(EmptyingTest, ASequencesCleanUpFindsOnlyTheElementsStillToGo) {
  // Where the sequence goes in the walk order: first, between, last.
  for (int32_t at : {0, 3, 6}) {
    SCOPED_TRACE(at);
    s_room = &room;
    s_looked.clear();
    g_LayerServices.create_sequence_instance = [](const CLayerSequenceElement*) { return 5; };
    g_LayerServices.sequence_lifecycle_event = [](int32_t, int32_t event) {
      // On the clean-up event, every element id and instance id is looked up again and the results
      // are stored.
      if (event != 12) return;
      Looked looked;
      for (int32_t id : s_element_ids) {
        CLayer* layer = nullptr;
        looked.elements.push_back(LayerManager_GetElementById(s_room, id, &layer));
      }
      for (int32_t id : s_instance_ids) {
        looked.instances.push_back(LayerIndex_InstanceElement(s_room, id));
      }
      s_looked.push_back(std::move(looked));
    };
    // Two layers of an instance and two resolved sprites each.
    std::vector<CLayerElement*> order;
    // Each of the two layers gets one instance element and two resolved sprites, 3 elements each
    // and 6 in all.
    for (int32_t depth : {0, 10}) {
      CLayer* layer = LayerManager_CreateLayer(&room, depth, depth == 0 ? "front" : "back");
      room.AddInstanceOnLayer(0, 0, layer, 1);
      for (int32_t k = 0; k < 2; ++k) {
        ASSERT_GE(LayerManager_AddElement(&room, layer, LayerManager_NewElement(LAYER_ELEMENT_SPRITE),
                                          true),
                  0);
      }
      for (CLayerElement* e = layer->elements.head; e != nullptr; e = e->next) order.push_back(e);
    }
    ASSERT_EQ(order.size(), 6u);
    // The sequence goes after order[at − 1]; with none before it, a null anchor is used in the
    // first layer.
    CLayerElement* before = at > 0 ? order[size_t(at - 1)] : nullptr;
    CLayer* layer = before != nullptr ? before->layer : order[0]->layer;
    CLayerSequenceElement* sequence = LayerManager_NewSequenceElement();
    ASSERT_GE(LayerManager_AddElement(&room, layer, sequence, true), 0);
    ASSERT_TRUE(sequence->resolved);
    ElementList_Unlink(&layer->elements, sequence);
    ElementList_InsertAfter(&layer->elements, before, sequence);
    // order mirrors the walk order with the sequence in its new place.
    order.insert(order.begin() + at, sequence);
    s_element_ids.clear();
    s_instance_ids.clear();
    for (const CLayerElement* e : order) {
      s_element_ids.push_back(e->id);
      if (e->kind == LAYER_ELEMENT_INSTANCE) {
        s_instance_ids.push_back(static_cast<const CLayerInstanceElement*>(e)->instance_id);
      }
    }

    // Elements before the sequence are already gone, and the sequence itself is not found either.
    // For at = 3, the front layer's three and the sequence give null, while the back layer's three
    // are still found.
    Looked expected;
    bool gone = true;
    for (const CLayerElement* e : order) {
      if (e == sequence) gone = false;
      const CLayerElement* found = gone || e == sequence ? nullptr : e;
      expected.elements.push_back(found);
      if (e->kind == LAYER_ELEMENT_INSTANCE) {
        expected.instances.push_back(static_cast<const CLayerInstanceElement*>(found));
      }
    }
    LayerManager_RemoveAllLayers(&room);
    ASSERT_EQ(s_looked.size(), 1u);
    EXPECT_EQ(s_looked[0].elements, expected.elements);
    EXPECT_EQ(s_looked[0].instances, expected.instances);
    // Once the sequence's element is gone, the room counts no started sequences.
    EXPECT_EQ(room.sequence_element_count, 0);
    for (int32_t id : s_element_ids) {
      CLayer* none = nullptr;
      EXPECT_EQ(LayerManager_GetElementById(&room, id, &none), nullptr);
    }
    for (int32_t id : s_instance_ids) EXPECT_EQ(LayerIndex_InstanceElement(&room, id), nullptr);
    // Layers are gone but instances remain, so they are destroyed before the next position
    // rebuilds the room.
    room.DestroyAllInstances();
  }
}

}  // namespace
