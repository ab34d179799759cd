// The whole runner on a writer-built game whose sprite carries its own
// sequence: the sprite loader reads it through the sequences' reader,
// outside the sequence table and before the SEQN chunk, takes its origin,
// and keeps it through a collection; the curve its track owns leaves the
// ACRV chunk's curves their slots; and the asset builtins find sequences
// and animation curves by name.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "runner/core/foundation/gc.h"
#include "runner/core/script/compiled_link.h"
#include "runner/data/link_record.h"
#include "runner/graphics/sprites/asset_names.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/sequences/tracks/anim_curve.h"
#include "runner/sequences/tracks/sequence.h"
#include "runner/sequences/tracks/sequence_manager.h"
#include "runner/sequences/tracks/sequence_tracks.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/support/builtin_call.h"
#include "tests/support/small_game.h"
#include "tests/support/whole_runner_test.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/sequence_chunk.h"
#include "tools/datafile/sprite_chunk.h"

namespace {

using namespace test_support;
// What the step saw.
struct Seen {
  std::string own_name;
  std::string own_track;
  int32_t own_track_id = -1;
  int32_t table_track_id = -1;
  bool own_in_table = true;
  int32_t table_count = -1;
  int32_t x_offset = -1;
  int32_t y_offset = -1;
  std::string name_after_collection;
  double curve_index = -9;
  double curve_type = -9;
  double sprite_type = -9;
  std::vector<std::string> curve_slots;  // names of curve table slots 0 and 1
  double real_value = -9;                // a listed key naming curve 1, at head 0.25
  int32_t owned_slot = -1;
  double sequence_index = -9;
  double sequence_type = -9;
  std::string sequence_name;  // by index, as the tag look-ups ask
};
Seen g_seen;

std::string Text(const char* text) { return text != nullptr ? text : "<null>"; }

RValue& OnStep(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  CSprite* sprite = Sprite_Get(0);
  auto* own = sprite != nullptr ? static_cast<CSequence*>(sprite->sequence) : nullptr;
  if (own != nullptr && own->firstTrack != nullptr) {
    g_seen.own_name = Text(own->name);
    g_seen.own_track = Text(own->firstTrack->name);
    g_seen.own_track_id = own->firstTrack->id;
    g_seen.own_in_table = SequenceManager::ContainsSequence(own);
  }
  CSequence* listed = Sequence_Get(0);
  if (listed != nullptr && listed->firstTrack != nullptr) {
    g_seen.table_track_id = listed->firstTrack->id;
  }
  g_seen.table_count = g_SequenceManager.sequences.count;
  g_seen.x_offset = int32_t(test_support::CallReal("sprite_get_xoffset", {R(0)}));
  g_seen.y_offset = int32_t(test_support::CallReal("sprite_get_yoffset", {R(0)}));
  // Rooted by the loader, it outlives a full collection.
  GC_Collect();
  if (own != nullptr) g_seen.name_after_collection = Text(own->name);
  g_seen.curve_index = test_support::CallReal("asset_get_index", {S("drop")});
  g_seen.curve_type = test_support::CallReal("asset_get_type", {S("drop")});
  g_seen.sprite_type = test_support::CallReal("asset_get_type", {S("spr_own")});
  for (int32_t i = 0; i < 2; ++i) g_seen.curve_slots.push_back(Text(AnimCurve_GetName(i)));
  if (own != nullptr && own->firstTrack->ownedCurveCount == 1) {
    g_seen.owned_slot = own->firstTrack->ownedCurves[0]->index;
  }
  if (listed != nullptr) {
    for (CSequenceBaseTrack* t = listed->firstTrack; t != nullptr; t = t->next) {
      if (t->trackType != TRACK_TYPE_REAL) continue;
      float value = -9;
      if (static_cast<CSequenceRealTrack*>(t)->Evaluate(0, 2.5f, listed->length, &value)) {
        g_seen.real_value = value;
      }
    }
  }
  g_seen.sequence_index = test_support::CallReal("asset_get_index", {S("seq_listed")});
  g_seen.sequence_type = test_support::CallReal("asset_get_type", {S("seq_listed")});
  g_seen.sequence_name = Text(Asset_GetName(0, ASSET_SEQUENCE));
  Command_GameEnd();
  return result;
}

const std::array<CompiledCodeRow, 1> kRows = {
    CompiledCodeRow{"vsl_Object_obj_watch_Step_0", OnStep, nullptr}};

class RunnerSpriteSequenceTest : public test_support::WholeRunnerTest {
 protected:
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_seen = Seen{};
    RegisterStepStages();
    LinkRecord_SetLinkFunction(test_support::LinkRows<kRows>);
  }

  std::string WriteGame() {
    using namespace datafile;
    DataFileWriter w;
    w.Gen8(SmallHeader(64, 48));

    TrackRecord track;
    track.type_name = "GMGraphicTrack";
    track.name = "frames";
    KeyframeRecord key;
    key.channels = {{0, {Word(0)}}};
    track.keyframes = {key};
    // Read before the ACRV chunk, the curve it owns comes first.
    TrackRecord owning = track;
    owning.resources = {{"BLAnimCurve", {CurveChannelRecord{"", 0, 16, {{0, 50}, {1, 50}}}}}};
    SequenceRecord own;
    own.name = "seq_own";
    own.x_origin = 7;
    own.y_origin = -5;
    own.tracks = {owning};
    SpriteRecord sprite;
    sprite.name = "spr_own";
    sprite.width = sprite.height = 16;
    sprite.layout_version = 2;
    sprite.embedded_sequence = own;
    WriteSprt(w, {sprite});

    auto line = [](float from, float to) {
      return CurveChannelRecord{"", 0, 16, {{0, from}, {1, to}}};
    };
    WriteAcrv(w, {{"ramp", {line(0, 10)}}, {"drop", {line(4, 0)}}});
    SequenceRecord listed;
    listed.name = "seq_listed";
    track.name = "listed";
    // A key of curve 1 ("drop", 4 down to 0) over frames 0 to 10.
    TrackRecord real;
    real.type_name = "GMRealTrack";
    real.name = "value";
    real.interpolation = 1;
    KeyframeRecord curve_key;
    curve_key.length = 10;
    curve_key.channels = {{0, {Word(0), Word(0), Word(1)}}};
    real.keyframes = {curve_key};
    listed.tracks = {track, real};
    WriteSeqn(w, {listed});

    w.Objt({ObjectOf("obj_watch", {{EVENT_STEP, 0, 0}})});
    w.Room({SmallRoom("rm_watch", 64, 48, {Placed(100001)}, 1)});
    return WriteGameFile("sprite_sequence.win", w.Finish());
  }
};

TEST_F(RunnerSpriteSequenceTest, TheSpritesOwnSequenceIsReadRootedAndGivesItsOrigin) {
  ASSERT_EQ(Run(WriteGame()), 0);
  EXPECT_EQ(g_seen.own_name, "seq_own");
  EXPECT_EQ(g_seen.own_track, "frames");
  EXPECT_FALSE(g_seen.own_in_table);
  EXPECT_EQ(g_seen.table_count, 1);
  // Read before the SEQN chunk, its track took the earlier id.
  EXPECT_GE(g_seen.own_track_id, 0);
  EXPECT_LT(g_seen.own_track_id, g_seen.table_track_id);
  EXPECT_EQ(g_seen.x_offset, 7);
  EXPECT_EQ(g_seen.y_offset, -5);
  EXPECT_EQ(g_seen.name_after_collection, "seq_own");
  EXPECT_EQ(g_seen.curve_index, 1.0);
  EXPECT_EQ(g_seen.curve_type, 12.0);
  EXPECT_EQ(g_seen.sprite_type, 1.0);
  EXPECT_EQ(g_seen.curve_slots, (std::vector<std::string>{"ramp", "drop"}));
  EXPECT_GE(g_seen.owned_slot, 2);
  EXPECT_FLOAT_EQ(g_seen.real_value, 3.0f);
  EXPECT_EQ(g_seen.sequence_index, 0.0);
  EXPECT_EQ(g_seen.sequence_type, 11.0);
  EXPECT_EQ(g_seen.sequence_name, "seq_listed");
}

}  // namespace
