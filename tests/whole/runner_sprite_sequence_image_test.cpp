// The whole runner on a writer-built game whose instance's sprite carries a
// sequence of its own: the frame's image advance moves the instance's head
// through the sequence and takes the image from its frames track, wraps it
// with the loop mode and ends the animation there, sends the sprite's
// message events the head crossed as "sprite event" broadcasts, and follows
// an image index that script code set, through the variable or directly.
// A sprite element of the sprite on an asset layer moves its playhead the
// same way, before the Begin Step, and layer_sprite_index places it.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/script/compiled_link.h"
#include "runner/data/link_record.h"
#include "runner/ds/ds_entry.h"
#include "runner/io/async_event.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/rooms/layer.h"
#include "runner/world/rooms/layer_index.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/small_game.h"
#include "tests/support/whole_runner_test.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/sequence_chunk.h"
#include "tools/datafile/sprite_chunk.h"

namespace {

using namespace test_support;

struct Broadcast {
  int32_t frame;
  std::string event_type;
  std::string message;
  double element_id;
};

struct Seen {
  int32_t frame = 0;
  std::vector<float> images;  // at each Step, from frame 1
  std::vector<float> heads;
  std::vector<int32_t> animation_ends;
  std::vector<Broadcast> broadcasts;
  int32_t element = -1;
  float head_after_set = -1;
  float plain_image_at_2 = -1;
  // The asset layer's sprite element, when the game has one.
  int32_t sprite_element = -1;
  std::vector<float> element_images;
  std::vector<float> element_heads;
  float element_image_after_set = -1;
  float element_head_after_set = -1;
};
Seen g_seen;

CLayerSpriteElement* SpriteElement() {
  for (CLayer* layer = g_CurrentRoom->layers.head; layer != nullptr; layer = layer->next) {
    for (CLayerElement* e = layer->elements.head; e != nullptr; e = e->next) {
      if (e->kind == LAYER_ELEMENT_SPRITE) return static_cast<CLayerSpriteElement*>(e);
    }
  }
  return nullptr;
}

void WatchSpriteElement(int32_t frame) {
  CLayerSpriteElement* e = SpriteElement();
  if (e == nullptr) return;
  g_seen.sprite_element = e->id;
  g_seen.element_images.push_back(e->image_index);
  g_seen.element_heads.push_back(e->playhead);
  if (frame == 5) {
    RValue ignored = CallRow("layer_sprite_index", {R(e->id), R(5.25)});
    RValue_Free(&ignored);
    g_seen.element_image_after_set = e->image_index;
    g_seen.element_head_after_set = e->playhead;
  }
}

RValue& OnStep(CInstance* self, CInstance*, RValue& result, int32_t, RValue**) {
  const int32_t frame = ++g_seen.frame;
  WatchSpriteElement(frame);
  g_seen.images.push_back(self->image_index);
  g_seen.heads.push_back(self->sequence_head);
  if (frame == 1) {
    CLayerInstanceElement* e = LayerIndex_InstanceElement(g_CurrentRoom, self->id);
    if (e != nullptr) g_seen.element = e->id;
  }
  if (frame == 5) {
    // Through the variable: the head follows at once.
    RValue two = R(2);
    const int32_t row = Variable_BuiltIn_Find("image_index");
    if (row >= 0) g_BuiltinVariables[row].setter(self, -1, &two);
    g_seen.head_after_set = self->sequence_head;
  }
  // Written past the setter (as an instance track does): the next advance
  // moves the head to it.
  if (frame == 7) self->image_index = 1.0f;
  if (frame == 8) Command_GameEnd();
  return result;
}

// A sprite without a sequence animates at its own speed as before.
RValue& OnPlainStep(CInstance* self, CInstance*, RValue& result, int32_t, RValue**) {
  if (g_seen.frame == 2) g_seen.plain_image_at_2 = self->image_index;
  return result;
}

RValue& OnAnimationEnd(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  g_seen.animation_ends.push_back(g_seen.frame + 1);  // before the frame's Step
  return result;
}

RValue& OnBroadcast(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  RValue type = CallRow("ds_map_find_value", {R(g_AsyncLoad), S("event_type")});
  RValue message = CallRow("ds_map_find_value", {R(g_AsyncLoad), S("message")});
  RValue element = CallRow("ds_map_find_value", {R(g_AsyncLoad), S("element_id")});
  g_seen.broadcasts.push_back({g_seen.frame, test_support::TextOf(type),
                               test_support::TextOf(message), element.real});
  RValue_Free(&type);
  RValue_Free(&message);
  RValue_Free(&element);
  return result;
}

const std::array<CompiledCodeRow, 4> kRows = {
    CompiledCodeRow{"vsl_Object_obj_anim_Step_0", OnStep, nullptr},
    CompiledCodeRow{"vsl_Object_obj_anim_Other_7", OnAnimationEnd, nullptr},
    CompiledCodeRow{"vsl_Object_obj_anim_Other_76", OnBroadcast, nullptr},
    CompiledCodeRow{"vsl_Object_obj_plain_Step_0", OnPlainStep, nullptr}};

class RunnerSpriteSequenceImageTest : public test_support::WholeRunnerTest {
 protected:
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_seen = Seen{};
    RegisterStepStages();
    LinkRecord_SetLinkFunction(test_support::LinkRows<kRows>);
  }

  std::string WriteGame(bool sprite_element = false) {
    using namespace datafile;
    DataFileWriter w;
    w.Gen8(SmallHeader(64, 48, 100002));

    // Four frames, one a sequence frame, looping at 60 frames a second (one
    // a game frame); a message half-way through frame 2.
    SequenceRecord own;
    own.name = "seq_frames";
    own.loop_mode = 1;
    own.length = 4;
    own.playback_speed = 60;
    TrackRecord frames;
    frames.type_name = "GMSpriteFramesTrack";
    frames.name = "frames";
    for (int32_t f = 0; f < 4; ++f) {
      KeyframeRecord key;
      key.frame = float(f);
      key.length = 1;
      key.channels = {{0, {Word(f)}}};
      frames.keyframes.push_back(key);
    }
    own.tracks = {frames};
    KeyframeRecord message;
    message.frame = 2.5f;
    message.channels = {{0, {Word(1), Text("half")}}};
    own.message_keyframes = {message};
    SpriteRecord animated;
    animated.name = "spr_frames";
    animated.width = animated.height = 8;
    animated.layout_version = 2;
    animated.frames.resize(4);
    animated.embedded_sequence = own;
    animated.speed = 60;  // a sprite element's playhead moves at the sprite's own speed
    SpriteRecord plain;
    plain.name = "spr_plain";
    plain.width = plain.height = 8;
    plain.layout_version = 2;
    plain.speed = 15;  // a quarter image a game frame
    plain.frames.resize(4);
    WriteSprt(w, {animated, plain});

    Object anim =
        ObjectOf("obj_anim", {{EVENT_STEP, 0, 0}, {EVENT_OTHER, 7, 1}, {EVENT_OTHER, 76, 2}});
    anim.sprite = 0;
    anim.visible = false;  // the frames have no pictures
    Object still = ObjectOf("obj_plain", {{EVENT_STEP, 0, 3}});
    still.sprite = 1;
    still.visible = false;
    w.Objt({anim, still});

    RoomRecord room = SmallRoom("rm_frames", 64, 48, {Placed(100001), Placed(100002, 1)});
    if (sprite_element) {
      room.layers.push_back(AssetLayer("Assets", 2, 100));
      RoomLayerSprite element;
      element.sprite = 0;
      room.layers[1].sprites = {element};
    }
    w.Room({room});
    return WriteGameFile("sprite_sequence_image.win", w.Finish());
  }
};

TEST_F(RunnerSpriteSequenceImageTest, TheImageFollowsTheSpritesSequence) {
  ASSERT_EQ(Run(WriteGame()), 0);
  ASSERT_NE(g_seen.element, -1);
  // The advance runs before the Step: one frame a game frame, the head
  // wrapping from 4 to 0 in frames 4 and 7; in frame 5 the variable put the
  // head at 2 (image 2), and in frame 8 the image written in frame 7 (1)
  // moved the head to 1 before it advanced to 2.
  EXPECT_EQ(g_seen.images, (std::vector<float>{1, 2, 3, 0, 1, 3, 0, 2}));
  EXPECT_EQ(g_seen.heads, (std::vector<float>{1, 2, 3, 0, 1, 3, 0, 2}));
  EXPECT_FLOAT_EQ(g_seen.head_after_set, 2.0f);
  EXPECT_EQ(g_seen.animation_ends, (std::vector<int32_t>{4, 7}));
  // Crossing 2.5 in frames 3 and 6, delivered after the Step.
  ASSERT_EQ(g_seen.broadcasts.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(g_seen.broadcasts[i].event_type, "sprite event");
    EXPECT_EQ(g_seen.broadcasts[i].message, "half");
    EXPECT_EQ(g_seen.broadcasts[i].element_id, double(g_seen.element));
  }
  EXPECT_EQ(g_seen.broadcasts[0].frame, 3);
  EXPECT_EQ(g_seen.broadcasts[1].frame, 6);
  EXPECT_FLOAT_EQ(g_seen.plain_image_at_2, 0.5f);
}

TEST_F(RunnerSpriteSequenceImageTest, ASpriteElementPlaysItsSpritesSequence) {
  ASSERT_EQ(Run(WriteGame(true)), 0);
  ASSERT_NE(g_seen.sprite_element, -1);
  // One frame a game frame from 0, before the Begin Step; in frame 5
  // layer_sprite_index 5.25 over the 4 keys gives image 1.25 with the
  // playhead a quarter into key 1; the advance then takes the image from
  // the key under the playhead, wrapping 4.25 to 0.25 in frame 8.
  EXPECT_EQ(g_seen.element_heads, (std::vector<float>{1, 2, 3, 0, 1, 2.25f, 3.25f, 0.25f}));
  EXPECT_EQ(g_seen.element_images, (std::vector<float>{1, 2, 3, 0, 1, 2, 3, 0}));
  EXPECT_FLOAT_EQ(g_seen.element_image_after_set, 1.25f);
  EXPECT_FLOAT_EQ(g_seen.element_head_after_set, 1.25f);
  // The message at 2.5, crossed in frames 3 and 7, names the element.
  std::vector<int32_t> frames;
  for (const Broadcast& b : g_seen.broadcasts) {
    if (b.element_id != double(g_seen.sprite_element)) continue;
    EXPECT_EQ(b.event_type, "sprite event");
    EXPECT_EQ(b.message, "half");
    frames.push_back(b.frame);
  }
  EXPECT_EQ(frames, (std::vector<int32_t>{3, 7}));
}

}  // namespace
