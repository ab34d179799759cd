// The sprite rows that change a sprite's box tell the running room: every
// instance showing the sprite, deactivated ones too, is marked and queued
// for a box update; instances that use it only as their mask are not.
#include <gtest/gtest.h>

#include <vector>

#include "runner/graphics/sprites/builtins_resource.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/world/instances/collision_tree.h"
#include "runner/world/instances/instance.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_test_support.h"
#include "tests/world/instances/object_file_fixture.h"
#include "tools/datafile/sprite_chunk.h"

namespace {

using namespace object_file;
using test_support::CallRow;

datafile::SpriteRecord Sprite(const char* name, int32_t box_mode) {
  datafile::SpriteRecord r;
  r.name = name;
  r.width = r.height = 8;
  r.box_left = r.box_top = 1;
  r.box_right = r.box_bottom = 6;
  r.box_mode = box_mode;
  r.frames.assign(1, datafile::Label{});
  return r;
}

class SpriteBBoxRowsTest : public ObjectFileTest {
 protected:
  void SetUp() override {
    ObjectFileTest::SetUp();
    datafile::DataFileWriter w;
    w.Gen8(datafile::Header{});
    w.Strg();
    datafile::WriteSprt(w, {Sprite("spr_manual", 2), Sprite("spr_auto", 0)});
    // Solid: only instances the collisions look at keep boxes up to date.
    datafile::Object solid = Named("obj_solid");
    solid.solid = true;
    w.Objt({solid});
    image = w.Finish();
    ASSERT_TRUE(BothPasses()) << output.text;
    g_CurrentRoom = &room;
    Room_SetLastInstanceId(100000);
    Code_Function_Free();
    Function_Sprite_Register();
  }

  CInstance* Add(int32_t sprite) {
    CInstance* i = room.AddInstanceAtDepth(0, 0, 0, 0);
    i->SetSpriteIndex(sprite);
    return i;
  }

  static void SetBBox(int32_t sprite) {
    using test_support::Real;
    RValue r = CallRow("sprite_set_bbox", {Real(sprite), Real(2), Real(3), Real(4), Real(5)});
    RValue_Free(&r);
  }

  CRoom room;
};

TEST_F(SpriteBBoxRowsTest, SetBBoxMarksEveryInstanceOfTheSprite) {
  CInstance* shown[] = {Add(0), Add(0), Add(0)};
  shown[2]->SetDeactivated(true);
  room.ApplyActivationChanges();
  ASSERT_EQ(room.deactivated.head, shown[2]);
  CInstance* other = Add(1);
  CInstance* masked = Add(1);
  masked->SetMaskIndex(0);
  CollisionTree_UpdateQueued();
  for (CInstance* i : {shown[0], shown[1], shown[2], other, masked}) {
    i->instance_flags &= ~INSTANCE_FLAG_BBOX_DIRTY;
    ASSERT_FALSE(BBoxUpdateQueue_Holds(i));
  }

  SetBBox(0);
  for (CInstance* i : shown) {
    EXPECT_TRUE(BBoxUpdateQueue_Holds(i)) << i->id;
    EXPECT_NE(i->instance_flags & INSTANCE_FLAG_BBOX_DIRTY, 0u) << i->id;
  }
  EXPECT_FALSE(BBoxUpdateQueue_Holds(other));
  EXPECT_FALSE(BBoxUpdateQueue_Holds(masked)) << "a mask user is not marked";
  // A sprite whose mode is not manual keeps its box; its instances are
  // marked all the same.
  SetBBox(1);
  EXPECT_TRUE(BBoxUpdateQueue_Holds(other));

  // Only the manual sprite takes the box.
  const CSprite* manual = Sprite_Get(0);
  EXPECT_EQ((std::vector<int32_t>{manual->bbox_left, manual->bbox_top, manual->bbox_right,
                                  manual->bbox_bottom}),
            (std::vector<int32_t>{2, 3, 4, 5}));
  const CSprite* automatic = Sprite_Get(1);
  EXPECT_EQ(automatic->bbox_left, 1);
  EXPECT_EQ(automatic->bbox_bottom, 6);
}

}  // namespace
