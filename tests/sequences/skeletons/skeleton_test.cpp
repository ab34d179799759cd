// Skeletal sprites over the scripted runtime: the frame rate, the frames
// counted over the runtime's seconds, posing and its step direction,
// mixes, event frames, copies, attachments, slot colours, bone maps,
// bounds, drawing into the vertex batch and the precise tests; and the
// absent runtime's neutral answers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runner/base/frame_timer.h"
#include "runner/base/skeleton_scramble.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_list.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_skeleton.h"
#include "runner/io/load_save.h"
#include "runner/io/save_area.h"
#include "runner/render/render_state.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_batch.h"
#include "runner/sequences/skeletons/skeleton_sprite.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/rooms/room.h"
#include "tests/support/graphics_test_support.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/skeleton_fake.h"

namespace {

// A w x h opaque white PNG.
std::vector<uint8_t> Png(int32_t w, int32_t h) {
  // Each row gets w * 4 bytes of 0xFF, one RGBA quad per pixel, so every pixel is white with full
  // alpha; a 2 x 2 image is 16 bytes of pixels before MakePng encodes it.
  test_support::PngImage layout{w, h, test_support::kPngRgba, 8, {}, {}, {}};
  for (int32_t row = 0; row < h; ++row) {
    layout.rows.insert(layout.rows.end(), size_t(w) * 4, 0xFF);
  }
  return test_support::MakePng(layout);
}

// The bytes are scrambled in place on a copy of the text; the first test expects the runtime to
// receive the text unchanged, so the game-data loader must undo this scramble.
std::vector<uint8_t> Scrambled(const std::string& text) {
  std::vector<uint8_t> bytes(text.begin(), text.end());
  Skeleton_Scramble(bytes.data(), bytes.size());
  return bytes;
}

// Each test starts from a fake runtime built from the standard table and installed as the skeleton
// runtime, with the older-runtime flag and no current room.
class SkeletonTest : public graphics_test::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    // fake_ owns the runtime while only its raw pointer is installed, so a test that replaces
    // fake_ must call Skeleton_SetRuntime again, as the atlas and drawing tests do.
    fake_ = std::make_unique<FakeSkeletonRuntime>(FakeSkeleton_StandardTable());
    Skeleton_SetRuntime(fake_.get());
    // With the older flag and no room, Skeleton_FrameRate answers 30, the rate the frame and step
    // tests below count with.
    g_GameHeaderFlags.newer_runtime = false;
    g_CurrentRoom = nullptr;
  }
  void TearDown() override {
    // The instance is freed before the sprite whose skeleton_data it was built from, and both
    // before the runtime is uninstalled.
    instance_.reset();
    sprite_.reset();
    Skeleton_SetRuntime(nullptr);
    // The frame rate and the blend-mode switch are globals some tests change, so they go back to 0
    // and false here.
    FrameTimer_SetFPS(&g_FrameTimer, 0.0);
    g_DrawState.skeleton_blend_modes = false;
    GraphicsTest::TearDown();
  }

  // Both texts are scrambled before loading, and no page textures are given (nullptr, 0); the
  // returned pointer stays owned by sprite_.
  CSkeletonSprite* Load(const std::string& json = "{\"skeleton\":1}",
                        const std::string& atlas = "page0.png\nsize: 4,4\n") {
    const std::vector<uint8_t> j = Scrambled(json);
    const std::vector<uint8_t> a = Scrambled(atlas);
    sprite_ = std::make_unique<CSkeletonSprite>();
    sprite_->LoadFromGameData(j.data(), uint32_t(j.size()), a.data(), uint32_t(a.size()), nullptr,
                              0);
    return sprite_.get();
  }

  // A posed instance of the loaded sprite at (100, 50).
  CSkeletonInstance* Instance() {
    // A test that only wants an instance gets the default sprite loaded here; each call replaces
    // the previous instance and poses it at frame 0 with unit scale and no owner.
    if (sprite_ == nullptr) Load();
    instance_ = std::make_unique<CSkeletonInstance>();
    instance_->Init(sprite_->skeleton_data);
    instance_->Pose(0.0f, 100.0f, 50.0f, 1.0f, 1.0f, 0.0f, nullptr, nullptr);
    return instance_.get();
  }

  std::unique_ptr<FakeSkeletonRuntime> fake_;
  std::unique_ptr<CSkeletonSprite> sprite_;
  std::unique_ptr<CSkeletonInstance> instance_;
};

// The non-ASCII bytes at the end of the JSON must also come back unchanged; a load from game data
// reports an empty atlas directory.
TEST_F(SkeletonTest, TheScrambledTextsReachTheRuntimeAsTheWriterWroteThem) {
  const std::string json = "{\"bones\":[{\"name\":\"root\"}], \"\xC3\xA9\"}";
  const std::string atlas = "page0.png\nsize: 64,64\nformat: RGBA8888\n";
  CSkeletonSprite* sprite = Load(json, atlas);
  ASSERT_TRUE(sprite->IsLoaded());
  ASSERT_EQ(1u, fake_->json_texts.size());
  EXPECT_EQ(json, fake_->json_texts[0]);
  EXPECT_EQ(atlas, fake_->atlas_texts[0]);
  EXPECT_EQ("", fake_->atlas_directories[0]);
}

TEST_F(SkeletonTest, ARefusedSkeletonLeavesTheSpriteUnloadedWithTheRuntimesError) {
  // The fake refuses the text "refuse", and its error is what the runtime's LastError reports.
  CSkeletonSprite* sprite = Load("refuse");
  EXPECT_FALSE(sprite->IsLoaded());
  EXPECT_STREQ("fake runtime: refused skeleton", Skeleton_Runtime()->LastError());
  // After Free the fake counts 0 live objects, so a refused load keeps nothing the runtime
  // created.
  sprite->Free();
  EXPECT_EQ(0, fake_->live_objects);
}

TEST_F(SkeletonTest, AtlasPagesTakeTheQueuedTexturesInOrderAndStayOnTheLast) {
  FakeSkeletonTable table = FakeSkeleton_StandardTable();
  // Three pages but only two queued textures, so the third page has to reuse one of them; the fake
  // is rebuilt and reinstalled before loading.
  table.pages = 3;
  fake_ = std::make_unique<FakeSkeletonRuntime>(table);
  Skeleton_SetRuntime(fake_.get());
  const std::vector<uint8_t> png = Png(2, 2);
  const SkeletonTexture textures[2] = {{16, 8, uint32_t(png.size()), png.data()},
                                       {32, 4, uint32_t(png.size()), png.data()}};
  const std::vector<uint8_t> j = Scrambled("{}");
  const std::vector<uint8_t> a = Scrambled("atlas");
  sprite_ = std::make_unique<CSkeletonSprite>();
  // The lengths 2 and 5 are the sizes of "{}" and "atlas".
  sprite_->LoadFromGameData(j.data(), 2, a.data(), 5, textures, 2);
  ASSERT_EQ(3, sprite_->GetAtlasPageCount());
  // Page widths come from the queued textures' width fields (16 and 32), not from the 2 x 2 PNG;
  // page 2 repeats the last texture.
  EXPECT_EQ(16, sprite_->atlas->pages[0]->width);
  EXPECT_EQ(32, sprite_->atlas->pages[1]->width);
  EXPECT_EQ(32, sprite_->atlas->pages[2]->width);
  EXPECT_TRUE(GR_Texture_Exists(sprite_->GetAtlasPageTexture(1)));
  // Past the last page: page 0's texture.
  EXPECT_EQ(sprite_->GetAtlasPageTexture(0), sprite_->GetAtlasPageTexture(7));
  const int32_t page_texture = sprite_->GetAtlasPageTexture(0);
  // Free deletes the page textures, and afterwards every page index answers -1.
  sprite_->Free();
  EXPECT_FALSE(GR_Texture_Exists(page_texture));
  EXPECT_EQ(-1, sprite_->GetAtlasPageTexture(0));
}

TEST_F(SkeletonTest, AJsonFileLoadsWithTheAtlasBesideItAndTheirPagesFromFiles) {
  test_support::ScratchFolder scratch;
  // The save area is pointed under the scratch folder for this test only, so the written files go
  // nowhere else.
  test_support::ScopedEnv data_home{"XDG_DATA_HOME", (scratch.path() / "data").c_str()};
  SaveArea_SetProject("hexbees", false);
  const std::string atlas = "page0.png\nsize: 2,2\n";
  const std::string json = "{\"skeleton\":{}}";
  const std::vector<uint8_t> png = Png(2, 2);
  ASSERT_TRUE(LoadSave_WriteSaveFile("art/hero.atlas", atlas.data(), int32_t(atlas.size())));
  ASSERT_TRUE(LoadSave_WriteSaveFile("art/hero.json", json.data(), int32_t(json.size())));
  ASSERT_TRUE(LoadSave_WriteSaveFile("art/page0.png", png.data(), int32_t(png.size())));
  // The debug text is cleared so the finds below only see what this load printed.
  debug_output.text.clear();
  sprite_ = std::make_unique<CSkeletonSprite>();
  // Loading by file reads art/hero.atlas beside the JSON and reports its folder "art/" as the
  // atlas directory; the page's width of 2 comes from the PNG file.
  sprite_->Load("art/hero.json");
  ASSERT_TRUE(sprite_->IsLoaded());
  EXPECT_EQ(atlas, fake_->atlas_texts.back());
  EXPECT_EQ(json, fake_->json_texts.back());
  EXPECT_EQ("art/", fake_->atlas_directories.back());
  EXPECT_EQ(2, sprite_->atlas->pages[0]->width);
  EXPECT_TRUE(GR_Texture_Exists(sprite_->GetAtlasPageTexture(0)));
  // The region, page and skin names in these lines are answers from the fake's standard table.
  EXPECT_NE(std::string::npos, debug_output.text.find("First region name: region0, x: 0, y: 0\n"));
  EXPECT_NE(std::string::npos, debug_output.text.find("First page name: page0.png, size: 2, 2\n"));
  EXPECT_NE(std::string::npos, debug_output.text.find("Default skin name: default\n"));
  // Without the atlas beside it nothing loads.
  sprite_ = std::make_unique<CSkeletonSprite>();
  sprite_->Load("art/villain.json");
  EXPECT_FALSE(sprite_->IsLoaded());
  sprite_.reset();
  // The save area is reset after the sprite is freed, leaving the project setting to later tests.
  SaveArea_Reset();
}

// `sprite_add`'s road: a name ending ".json" in any letter case is a
// skeleton; one whose atlas is missing is tried as an image, which fails.
TEST_F(SkeletonTest, ASpriteFileEndingInJsonInAnyCaseLoadsAsASkeleton) {
  // Installing the services lets CSprite::LoadFromFile hand JSON names to the skeleton loader; the
  // saved copy is put back at the end.
  const SkeletonSpriteServices saved = g_SkeletonSpriteServices;
  Skeleton_InstallServices();
  test_support::ScratchFolder scratch;
  test_support::ScopedEnv data_home{"XDG_DATA_HOME", (scratch.path() / "data").c_str()};
  SaveArea_SetProject("hexbees", false);
  const std::string atlas = "page0.png\nsize: 2,2\n";
  const std::string json = "{\"skeleton\":{}}";
  ASSERT_TRUE(LoadSave_WriteSaveFile("hero.atlas", atlas.data(), int32_t(atlas.size())));
  ASSERT_TRUE(LoadSave_WriteSaveFile("hero.json", json.data(), int32_t(json.size())));
  // lone.JSON has no lone.atlas, so its load must fail.
  ASSERT_TRUE(LoadSave_WriteSaveFile("lone.JSON", json.data(), int32_t(json.size())));
  // The three names differ only in the letter case of the extension, and each must load as a
  // skeleton sprite with SKELETON_FRAME_COUNT frames.
  for (const char* name : {"hero.json", "hero.JSON", "hero.JsOn"}) {
    SCOPED_TRACE(name);
    CSprite sprite;
    ASSERT_TRUE(sprite.LoadFromFile(name, SpriteLoadOptions{}));
    EXPECT_EQ(SPRITE_KIND_SKELETON, sprite.kind);
    EXPECT_EQ(SKELETON_FRAME_COUNT, sprite.frame_count);
    ASSERT_NE(nullptr, sprite.skeleton);
    EXPECT_TRUE(sprite.skeleton->IsLoaded());
  }
  CSprite lone;
  EXPECT_FALSE(lone.LoadFromFile("lone.JSON", SpriteLoadOptions{}));
  // A failed load keeps no skeleton on the sprite.
  EXPECT_EQ(nullptr, lone.skeleton);
  SaveArea_Reset();
  g_SkeletonSpriteServices = saved;
}

// One frame-rate case: the runtime flag, the sprite's playback speed and speed kind, whether a
// sprite is passed, and the rate expected.
struct RateCase {
  bool newer;
  float speed;
  int32_t speed_kind;
  bool with_sprite;
  double expected;
};

TEST_F(SkeletonTest, TheFrameRateFollowsTheRoomOrTheSpriteOrTheFrameTimer) {
  // The timer's 50 fps is what the newer runtime falls back on; the sprite's speed is 12, so each
  // case shows which source won.
  FrameTimer_SetFPS(&g_FrameTimer, 50.0);
  const RateCase cases[] = {
      {false, 12.0f, 0, true, 30.0},  // no room: 30
      {true, 12.0f, 0, true, 12.0},   // the sprite's own speed
      {true, 12.0f, 1, true, 50.0},   // per game frame: the timer
      {true, 12.0f, 0, false, 50.0},  // no sprite: the timer
  };
  for (const RateCase& c : cases) {
    g_GameHeaderFlags.newer_runtime = c.newer;
    CSprite sprite;
    sprite.playback_speed = c.speed;
    sprite.playback_speed_kind = c.speed_kind;
    EXPECT_EQ(c.expected, Skeleton_FrameRate(c.with_sprite ? &sprite : nullptr))
        << c.newer << " " << c.speed_kind << " " << c.with_sprite;
  }
  // With the older flag a current room's speed wins: 24, where the same call with no room gave 30.
  CRoom room;
  room.speed = 24;
  g_GameHeaderFlags.newer_runtime = false;
  g_CurrentRoom = &room;
  EXPECT_EQ(24.0, Skeleton_FrameRate(nullptr));
  // The room is a local, so the global pointer is cleared before it goes out of scope.
  g_CurrentRoom = nullptr;
}

TEST_F(SkeletonTest, FramesAreCountedAtTheRateOverTheAnimationsSeconds) {
  CSkeletonInstance* state = Instance();
  // At rate 30 the 1.5-second "walk" animation counts 1.5 * 30 = 45 frames.
  EXPECT_EQ(45, state->GetAnimationFrames("walk"));
  EXPECT_FLOAT_EQ(45.0f, state->GetAnimationFrameCount(nullptr, 0));
  EXPECT_FLOAT_EQ(1.5f, state->GetAnimationDuration("walk"));
  // Frame 50 is past the 45 frames and lands on frame 5 (50 - 45), stored as a track time of 5 /
  // 30 seconds.
  state->SetAnimationFrame(0, 50.0f);
  EXPECT_FLOAT_EQ(5.0f / 30.0f, state->animation_state->tracks[0]->track_time);
  EXPECT_TRUE(state->dirty);
  EXPECT_FLOAT_EQ(5.0f, state->GetAnimationFrame(0));
  // Missing animations and bad tracks answer 0 and change nothing.
  EXPECT_EQ(0, state->GetAnimationFrames("fly"));
  EXPECT_EQ(0.0f, state->GetAnimationDuration("fly"));
  // Only track 0 holds an animation; -1, the empty track 1 and the out-of-range 9 read 0, and
  // setting them leaves track 0 alone.
  for (int32_t track : {-1, 1, 9}) {
    EXPECT_EQ(0.0f, state->GetAnimationFrame(track));
    EXPECT_EQ(0.0f, state->GetAnimationFrameCount(nullptr, track));
    state->SetAnimationFrame(track, 3.0f);
  }
  // A rate below 1 (the timer's 0.5 truncated) sets nothing and reads 0.
  g_GameHeaderFlags.newer_runtime = true;
  FrameTimer_SetFPS(&g_FrameTimer, 0.5);
  state->SetAnimationFrame(0, 20.0f);
  // The track time is still the 5 / 30 set at rate 30, while reading at a rate below 1 gives 0.
  EXPECT_FLOAT_EQ(5.0f / 30.0f, state->animation_state->tracks[0]->track_time);
  EXPECT_EQ(0.0f, state->GetAnimationFrame(0));
}

// One step case: the frame posed first, the frame posed next, the direction forced in between, the
// frames the update should advance, and the direction left after it.
struct StepCase {
  float from, to;
  int32_t direction_before;
  float expected_frames;  // of the 45-frame animation
  int32_t direction_after;
};

TEST_F(SkeletonTest, AFrameBelowThePreviousOneCountsForwardOnlyAfterAForwardStep) {
  // A drop from 44 to 1 counts forward as 2 frames (45 - 44 + 1) only after a forward step; with
  // no direction it counts back 43. The drop from 44.5 to 0.5 counts forward 1 frame after either
  // direction. Only the one-frame steps 3 to 4 and 4 to 3 leave a direction of 1 or -1.
  const StepCase cases[] = {
      {44.0f, 1.0f, 1, 2.0f, 0},
      {44.0f, 1.0f, 0, -43.0f, 0},
      {44.5f, 0.5f, 0, 1.0f, 0},
      {44.5f, 0.5f, 1, 1.0f, 0},
      {1.0f, 44.0f, 0, 43.0f, 0},
      {3.0f, 4.0f, 0, 1.0f, 1},
      {4.0f, 3.0f, 0, -1.0f, -1},
  };
  for (const StepCase& c : cases) {
    CSkeletonInstance* state = Instance();
    // The first pose sets the starting frame; the direction is then forced and the updates
    // cleared, so exactly one update is from the second pose.
    state->Pose(c.from, 100.0f, 50.0f, 1.0f, 1.0f, 0.0f, nullptr, nullptr);
    state->step_direction = c.direction_before;
    fake_->updates.clear();
    state->Pose(c.to, 100.0f, 50.0f, 1.0f, 1.0f, 0.0f, nullptr, nullptr);
    ASSERT_EQ(1u, fake_->updates.size());
    // The runtime is updated in seconds: 2 frames of the 45-frame, 1.5-second animation are 2 / 45
    // * 1.5 = 0.0667 seconds.
    EXPECT_NEAR(c.expected_frames / 45.0f * 1.5f, fake_->updates[0], 1e-5)
        << c.from << " -> " << c.to << " after " << c.direction_before;
    EXPECT_EQ(c.direction_after, state->step_direction);
  }
}

TEST_F(SkeletonTest, PosingIsSkippedWhileNothingChangedAndNoOwnerIsGiven) {
  CSkeletonInstance* state = Instance();
  const int32_t applies = fake_->applies;
  // The same frame, place and scale with the instance clean and no owner applies nothing, so the
  // fake's apply count stays.
  state->Pose(0.0f, 100.0f, 50.0f, 1.0f, 1.0f, 0.0f, nullptr, nullptr);
  EXPECT_EQ(applies, fake_->applies);
  // Marking the instance dirty forces the next pose to apply even with nothing changed.
  state->dirty = true;
  state->Pose(0.0f, 100.0f, 50.0f, 1.0f, 1.0f, 0.0f, nullptr, nullptr);
  EXPECT_EQ(applies + 1, fake_->applies);
  // A mirrored instance: the skeleton flips, the root keeps a positive
  // scale.
  state->Pose(0.0f, 100.0f, 50.0f, -1.0f, 1.0f, 0.0f, nullptr, nullptr);
  EXPECT_EQ(-1.0f, state->skeleton->scale_x);
  EXPECT_EQ(1.0f, state->skeleton->scale_y);
  EXPECT_EQ(1.0f, state->skeleton->bones[0]->scale_x);
}

TEST_F(SkeletonTest, AnAnimationWithoutAMixResetsTheFrameAndOneWithAMixKeepsIt) {
  CSkeletonInstance* state = Instance();
  state->Pose(7.0f, 100.0f, 50.0f, 1.0f, 1.0f, 0.0f, nullptr, nullptr);
  // Changing from the current animation to "run" with no mix defined answers false and resets the
  // frame to 0.
  EXPECT_FALSE(state->SelectAnimation("run"));
  EXPECT_EQ(0.0f, state->frame);
  EXPECT_STREQ("run", state->GetAnimationName(0));
  state->SetMix("run", "walk", 0.25f);
  // A mix naming a missing animation is not added, so only the run-to-walk mix exists.
  state->SetMix("run", "fly", 0.25f);  // no such animation: no mix
  EXPECT_EQ(1u, state->animation_state_data->mixes.size());
  state->Pose(7.0f, 100.0f, 50.0f, 1.0f, 1.0f, 0.0f, nullptr, nullptr);
  // With the run-to-walk mix defined the change answers true and frame 7 is kept.
  EXPECT_TRUE(state->SelectAnimation("walk"));
  EXPECT_EQ(7.0f, state->frame);
  EXPECT_FALSE(state->SelectAnimation("fly"));
  // Another track: set, never a mix, the frame untouched.
  EXPECT_FALSE(state->SetAnimationOnTrack("run", 2));
  EXPECT_STREQ("run", state->GetAnimationName(2));
  EXPECT_EQ(7.0f, state->frame);
  EXPECT_FALSE(state->SetAnimationOnTrack(nullptr, 1));
  state->ClearTrack(2);
  // Clearing track 40, past the tracks in use, is harmless; the cleared track 2 reads an empty
  // name.
  state->ClearTrack(40);
  EXPECT_STREQ("", state->GetAnimationName(2));
}

TEST_F(SkeletonTest, EventFramesComeFromTheFirstEventTimelineOnly) {
  CSkeletonInstance* state = Instance();
  // "step" falls at frames 15 and 30 of "walk"; "run" has no such event and "fly" is not an
  // animation, so both give an empty list.
  EXPECT_EQ((std::vector<float>{15.0f, 30.0f}), state->GetEventFrames("walk", "step"));
  // "late" lives in the second event timeline.
  EXPECT_TRUE(state->GetEventFrames("walk", "late").empty());
  EXPECT_TRUE(state->GetEventFrames("run", "step").empty());
  EXPECT_TRUE(state->GetEventFrames("fly", "step").empty());
}

TEST_F(SkeletonTest, ACopyTakesSkinCustomAttachmentsMixesAndTheMirroredRoot) {
  CSkeletonInstance* source = Instance();
  source->SetSkin("alt");
  // The attachment is built from the sprite name "spr_badge", frame 0, the two size pairs and
  // these UVs.
  const float uv[4] = {0.0f, 0.0f, 0.5f, 0.5f};
  sk::RegionAttachment* custom =
      source->CreateRegionAttachment("badge", "spr_badge", 0, 64, 64, 8, 8, uv);
  ASSERT_NE(nullptr, custom);
  custom->x = 3.0f;
  source->SetAttachment("body", "badge", true);
  source->SetMix("walk", "run", 0.5f);
  source->draw_collision = true;
  source->Pose(12.0f, 30.0f, 40.0f, 2.0f, 1.0f, 90.0f, nullptr, nullptr);

  CSkeletonInstance copy;
  // The copy clones the custom attachment instead of sharing it (a new pointer, the same x of 3),
  // and keeps the slot choices, the mix and draw_collision.
  copy.CopyFrom(source);
  EXPECT_STREQ("alt", copy.GetSkinName());
  ASSERT_EQ(1u, copy.custom_attachments.size());
  EXPECT_NE(custom, copy.custom_attachments[0].attachment);
  EXPECT_EQ(3.0f, copy.custom_attachments[0].attachment->x);
  EXPECT_STREQ("badge", copy.GetSlotAttachment("body"));
  EXPECT_STREQ("arm_mesh", copy.GetSlotAttachment("arm"));
  ASSERT_EQ(1u, copy.animation_state_data->mixes.size());
  EXPECT_EQ(0.5f, copy.animation_state_data->mixes[0].duration);
  EXPECT_TRUE(copy.draw_collision);
  EXPECT_EQ(12.0f, copy.frame);
  EXPECT_EQ(30.0f, copy.skeleton->x);
  EXPECT_EQ(40.0f, copy.skeleton->y);
  // The root bone takes the pose's scale of 2, and its rotation is the pose angle negated: 90
  // becomes -90.
  EXPECT_EQ(2.0f, copy.skeleton->bones[0]->scale_x);
  EXPECT_EQ(-90.0f, copy.skeleton->bones[0]->rotation);
  // The step direction and the dirty flag are not carried over: a copy starts at 0 and clean.
  EXPECT_EQ(0, copy.step_direction);
  EXPECT_FALSE(copy.dirty);
}

TEST_F(SkeletonTest, AttachmentsAreFoundInTheCurrentSkinThenOtherSkinsThenCustomOnes) {
  CSkeletonInstance* state = Instance();
  const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  state->CreateRegionAttachment("body_quad", "spr", 0, 4, 4, 4, 4, uv);
  state->CreateRegionAttachment("sticker", "spr", 0, 4, 4, 4, 4, uv);
  // "body_alt" is not in the current skin, so it is found in another skin.
  state->SetAttachment("body", "body_alt", false);  // another skin's
  EXPECT_STREQ("body_alt", state->GetSlotAttachment("body"));
  // "body_quad" exists both in the skin and as a custom attachment; with the flag false the skin's
  // wins.
  state->SetAttachment("body", "body_quad", false);  // the skin's before the custom one
  EXPECT_EQ(fake_->SkinGetAttachment(state->skeleton_data->skins[0].get(), 0, "body_quad"),
            state->skeleton->slots[0]->attachment);
  // With the flag true only custom attachments are searched.
  state->SetAttachment("body", "body_quad", true);  // custom only
  EXPECT_EQ(state->custom_attachments[0].attachment, state->skeleton->slots[0]->attachment);
  // "sticker" exists only as a custom one, so the search falls through to it.
  state->SetAttachment("body", "sticker", false);
  EXPECT_STREQ("sticker", state->GetSlotAttachment("body"));
  state->SetAttachment("body", "nothing", false);  // no match: left as it was
  EXPECT_STREQ("sticker", state->GetSlotAttachment("body"));
  state->SetAttachment("body", nullptr, false);
  EXPECT_STREQ("", state->GetSlotAttachment("body"));
  // FindAttachment searches the same way; the "arm" slot has no "body_alt" and "tail" is not a
  // slot, so both give null.
  EXPECT_STREQ("body_alt", state->FindAttachment("body", "body_alt"));
  EXPECT_STREQ("sticker", state->FindAttachment("body", "sticker"));
  EXPECT_EQ(nullptr, state->FindAttachment("arm", "body_alt"));
  EXPECT_EQ(nullptr, state->FindAttachment("tail", "body_alt"));
  // After Free and the sprite's release the fake has no live objects, so the custom attachments
  // are freed with the instance.
  state->Free();
  instance_.reset();
  sprite_.reset();
  EXPECT_EQ(0, fake_->live_objects);
}

TEST_F(SkeletonTest, SlotColoursArePackedRedLowAndAMissingSlotIsWhite) {
  CSkeletonInstance* state = Instance();
  // A missing slot answers opaque white, 0xFFFFFFFF, with alpha 1.
  EXPECT_EQ(4294967295u, state->GetSlotColour("tail"));
  EXPECT_EQ(1.0f, state->GetSlotAlpha("tail"));
  // The colour's top byte is ignored; its low byte is red, so 0x99 is red, 0x66 green and 0x33
  // blue.
  state->SetSlotColour("body", 0x00336699u);
  state->SetSlotAlpha("body", 2.0f);  // clamped
  EXPECT_EQ(0xFF336699u, state->GetSlotColour("body"));
  EXPECT_EQ(1.0f, state->GetSlotAlpha("body"));
  // The colour still reads 0xFF in its top byte after alpha 0.25: GetSlotColour does not carry the
  // slot's alpha.
  state->SetSlotAlpha("body", 0.25f);
  EXPECT_EQ(0.25f, state->GetSlotAlpha("body"));
  EXPECT_EQ(0xFF336699u, state->GetSlotColour("body"));
}

// A missing key gives -12345, so a missing entry fails the equality checks instead of reading as
// 0; the key string is freed after the lookup.
double MapReal(int32_t map, const char* key) {
  RValue k;
  RValue_InitString(&k, key);
  const CDS_MapPair* pair = DsMap_Get(map)->Find(&k);
  RValue_Free(&k);
  return pair != nullptr ? RValue_ToReal(&pair->value) : -12345.0;
}

bool MapHas(int32_t map, const char* key) {
  RValue k;
  RValue_InitString(&k, key);
  const bool has = DsMap_Get(map)->Find(&k) != nullptr;
  RValue_Free(&k);
  return has;
}

TEST_F(SkeletonTest, BoneDataAndStateTravelThroughMaps) {
  CSkeletonInstance* state = Instance();
  const int32_t map = DsMap_Create();
  // An unknown bone and an id that is not a map both answer false.
  EXPECT_FALSE(state->GetBoneData("tail", map));
  EXPECT_FALSE(state->GetBoneData("body", map + 100));
  ASSERT_TRUE(state->GetBoneData("body", map));
  EXPECT_EQ(12.0, MapReal(map, "length"));
  EXPECT_EQ(30.0, MapReal(map, "angle"));
  EXPECT_EQ(1.5, MapReal(map, "xscale"));
  // GetBoneData writes 7 entries for the bone's data.
  EXPECT_EQ(7u, uint32_t(DsMap_Get(map)->Size()));
  // "length" from the data call is gone afterwards, so GetBoneState empties the map before filling
  // it.
  ASSERT_TRUE(state->GetBoneState("body", map));
  EXPECT_EQ(105.0, MapReal(map, "worldX"));
  EXPECT_EQ(56.0, MapReal(map, "worldY"));
  EXPECT_EQ(120.0, MapReal(map, "worldAngleY"));
  EXPECT_TRUE(MapHas(map, "parent"));
  EXPECT_FALSE(MapHas(map, "length"));
  // The root bone has no parent, so no "parent" key is written.
  ASSERT_TRUE(state->GetBoneState("root", map));
  EXPECT_FALSE(MapHas(map, "parent"));

  DsMap_Clear(map);
  DsMap_AddReal(map, "x", 40.0);
  DsMap_AddReal(map, "length", 3.0);
  // Only keys present in the map change the bone: x becomes 40 while y keeps 2.
  ASSERT_TRUE(state->SetBoneState("arm", map));
  EXPECT_EQ(40.0f, sk::FindBone(state->skeleton, "arm")->x);
  EXPECT_EQ(2.0f, sk::FindBone(state->skeleton, "arm")->y);  // absent keys stay
  // The same map sets the bone data, so "length" 3 reaches data->length.
  ASSERT_TRUE(state->SetBoneData("arm", map));
  EXPECT_EQ(3.0f, sk::FindBone(state->skeleton, "arm")->data->length);
}

TEST_F(SkeletonTest, BoundsRoundHalfUpTowardZeroAndANoPolygonSkeletonHasNone) {
  CSkeletonInstance* state = Instance();
  int32_t box[4] = {};
  // At (100.4, 50.6) the polygon spans 105.4 .. 115.4 by 57.2 .. 77.2 is not it: it spans 105.4 ..
  // 115.4 by 56.6 .. 76.6, giving 105, 57, 115 and 77.
  ASSERT_TRUE(state->GetBoundingBox(box, 0.0f, 100.4f, 50.6f, 1.0f, 1.0f, 0.0f));
  // The polygon spans x + 5 .. x + 15, y + 6 .. y + 26.
  EXPECT_EQ(105, box[0]);
  EXPECT_EQ(57, box[1]);
  EXPECT_EQ(115, box[2]);
  EXPECT_EQ(77, box[3]);
  EXPECT_EQ(1, state->GetBoundsCount());
  const char* name = nullptr;
  int32_t points = 0;
  std::vector<float> coordinates;
  ASSERT_TRUE(state->GetBoundsPolygon(0, &name, &points, &coordinates));
  EXPECT_STREQ("hit_box", name);
  EXPECT_EQ(4, points);
  // There is only one polygon, so index 1 answers false.
  EXPECT_FALSE(state->GetBoundsPolygon(1, &name, &points, &coordinates));
  // With the "hit" slot emptied no polygon is left, and both box queries answer false.
  state->SetAttachment("hit", nullptr, false);
  state->GetBoundsCount();
  EXPECT_FALSE(state->GetBoundingBox(box, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f));
  float minmax[4];
  EXPECT_FALSE(state->GetMinMax(minmax));
}

// An instance never drawn (nothing posed it yet) still answers its
// skeleton's box: the set-up pose's bounds count as the last update.
TEST_F(SkeletonTest, AnInstanceNeverPosedHasItsSkeletonsBox) {
  if (sprite_ == nullptr) Load();
  CSkeletonInstance fresh;
  fresh.Init(sprite_->skeleton_data);
  int32_t box[4] = {};
  // Before any pose the set-up pose's bounds are used, so at (100, 50) the box is 105, 56, 115,
  // 76.
  ASSERT_TRUE(fresh.GetBoundingBox(box, 0.0f, 100.0f, 50.0f, 1.0f, 1.0f, 0.0f));
  EXPECT_EQ(105, box[0]);
  EXPECT_EQ(56, box[1]);
  EXPECT_EQ(115, box[2]);
  EXPECT_EQ(76, box[3]);
}

TEST_F(SkeletonTest, CollisionsTestTheBoundingBoxPolygons) {
  CSkeletonInstance* state = Instance();
  // The polygon: 105..115 x 56..76.
  EXPECT_TRUE(state->CollidePoint(0, 100, 50, 1, 1, 0, 110, 60));
  EXPECT_FALSE(state->CollidePoint(0, 100, 50, 1, 1, 0, 120, 60));
  EXPECT_TRUE(state->CollideLine(0, 100, 50, 1, 1, 0, 90, 60, 130, 60));
  // The rectangle 100..108 by 70..90 overlaps the polygon on 105..108 by 70..76.
  EXPECT_TRUE(state->CollideRectangle(0, 100, 50, 1, 1, 0, 100, 70, 108, 90));
  EXPECT_FALSE(state->CollideRectangle(0, 100, 50, 1, 1, 0, 0, 0, 10, 10));
  EXPECT_TRUE(state->CollideEllipse(0, 100, 50, 1, 1, 0, 100, 55, 112, 65));
  EXPECT_FALSE(state->CollideEllipse(0, 100, 50, 1, 1, 0, 116, 55, 130, 65));
  // Narrower than two pixels: no radius, no hit (never a division by 0).
  EXPECT_FALSE(state->CollideEllipse(0, 100, 50, 1, 1, 0, 110, 55, 111, 80));
  CSkeletonInstance other;
  other.Init(sprite_->skeleton_data);
  // The other instance is never posed and uses its set-up bounds; at (108, 60) its polygon spans
  // 113..123 by 66..86 and overlaps; at x 300 it is far away.
  EXPECT_TRUE(state->CollideSkeleton(0, 100, 50, 1, 1, 0, &other, 0, 108, 60, 1, 1, 0));
  EXPECT_FALSE(state->CollideSkeleton(0, 100, 50, 1, 1, 0, &other, 0, 300, 60, 1, 1, 0));
}

TEST_F(SkeletonTest, AMaskHitNeedsASolidMaskPixelInsideAPolygon) {
  CSkeletonInstance* state = Instance();
  CSprite sprite;
  sprite.width = 4;
  sprite.height = 4;
  sprite.frame_count = 1;
  uint8_t solid[16] = {};
  // Index 1 + 4 * 1 = 5 is row 1, column 1 of the 4-wide mask.
  solid[1 + 4 * 1] = 1;  // one pixel at (1, 1)
  SpriteMask mask{16, solid};
  sprite.masks = &mask;
  sprite.mask_count = 1;
  sprite.masks_built = true;
  // The sprite at (109, 59), origin 0: its pixel (1, 1) is the room's
  // (110, 60), inside the polygon.
  const int32_t box[4] = {109, 59, 112, 62};
  EXPECT_TRUE(state->CollideMask(0, 100, 50, 1, 1, 0, box, 0, 109, 59, 1, 1, 0, &sprite));
  // Clearing index 5 leaves the mask with no solid pixel, so nothing can hit.
  solid[5] = 0;
  EXPECT_FALSE(state->CollideMask(0, 100, 50, 1, 1, 0, box, 0, 109, 59, 1, 1, 0, &sprite));
  // The local mask array is unhooked before the sprite goes out of scope.
  sprite.masks = nullptr;
  sprite.mask_count = 0;
}

TEST_F(SkeletonTest, SlotsUnderAPointAreListedTopmostFirstAndEdgesAreOutside) {
  Load();
  const int32_t list = DsList_Create();
  // body quad: 105..115 x 56..76; arm mesh: 106..114 x 58..66; hit box as
  // the quad.
  sprite_->FindSlotsAtPoint(nullptr, nullptr, nullptr, 0, 100, 50, 1, 1, 0, 110, 60, list);
  CDS_List* names = DsList_Get(list);
  ASSERT_EQ(3, names->Size());
  // Slots come topmost first: "hit", then "arm", then "body".
  const char* expected[] = {"hit", "arm", "body"};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_STREQ(expected[i], names->At(i)->str->text);
  }
  // On the quad's left edge: outside the region and the mesh.
  sprite_->FindSlotsAtPoint(nullptr, nullptr, nullptr, 0, 100, 50, 1, 1, 0, 105, 60, list);
  EXPECT_EQ(0, names->Size());
}

TEST_F(SkeletonTest, DrawingWritesColouredVerticesWithPerSlotBlendStates) {
  // A page texture for the region and mesh to draw on.
  const std::vector<uint8_t> png = Png(4, 4);
  const SkeletonTexture texture{4, 4, uint32_t(png.size()), png.data()};
  const std::vector<uint8_t> j = Scrambled("{}");
  const std::vector<uint8_t> a = Scrambled("atlas");
  FakeSkeletonTable table = FakeSkeleton_StandardTable();
  // Slot 1 (the arm) is additive and slot 0 has green 0.5; a texture is given so the region and
  // mesh can draw.
  table.slots[1].blend_mode = 1;  // additive arm
  table.slots[0].color = {1.0f, 0.5f, 1.0f, 1.0f};
  fake_ = std::make_unique<FakeSkeletonRuntime>(table);
  Skeleton_SetRuntime(fake_.get());
  sprite_ = std::make_unique<CSkeletonSprite>();
  sprite_->LoadFromGameData(j.data(), 2, a.data(), 5, &texture, 1);
  ASSERT_TRUE(sprite_->IsLoaded());
  CSkeletonInstance state;
  state.Init(sprite_->skeleton_data);
  state.Pose(0, 100, 50, 1, 1, 0, nullptr, nullptr);
  Draws();

  // Per-slot blend modes are switched on, and the blend factors 7 and 8 are set so the test can
  // check they come back afterwards.
  g_DrawState.skeleton_blend_modes = true;
  RenderState_SetBlendFactors(7, 8);
  // The draw colour has red low, so 0x0000FF is pure red, drawn at alpha 0.5.
  Skeleton_Draw(sprite_.get(), state.skeleton, 0x0000FFu, 0.5f);  // red at half alpha
  // Flushing turns the batched vertices into draw records.
  GR_D3D_FlushVerts();
  const std::vector<GpuDrawRecord> draws = Draws();
  // The additive arm changes the blend state, so its vertices go to a second record.
  ASSERT_EQ(2u, draws.size());  // the blend change splits the batch
  // Each vertex is 24 bytes, so the quad's 6 vertices take 144 bytes.
  std::vector<Vertex24> quad(6);
  ASSERT_EQ(6u * 24u, draws[0].vertices.size());
  std::memcpy(quad.data(), draws[0].vertices.data(), 6 * 24);
  // Indices 0, 1, 2, 2, 3, 0 of the corners (105, 56) (115, 56) (115, 76)
  // (105, 76); red 255, green 0 (the colour has none), alpha 127.
  EXPECT_EQ(105.0f, quad[0].x);
  EXPECT_EQ(76.0f, quad[4].y);
  EXPECT_EQ(quad[0].x, quad[5].x);
  EXPECT_EQ(1.0f, quad[2].u);
  // Red 255 * 1 * 1 = 255; the slot's green 0.5 times the colour's 0 gives 0; alpha 0.5 * 255 =
  // 127.5 is written as 127, so the word is 0x7F0000FF.
  EXPECT_EQ(0x7F0000FFu, quad[0].colour);
  EXPECT_EQ(int32_t(6 * 24), int32_t(draws[1].vertices.size()));
  // The states in force before the draw come back.
  EXPECT_EQ(7u, RenderState_Get(&g_RenderState, RS_SRCBLEND));
  EXPECT_EQ(8u, RenderState_Get(&g_RenderState, RS_DESTBLENDALPHA));
}

TEST_F(SkeletonTest, TheAbsentRuntimeRefusesEveryLoadAndLeavesNothingToAnswer) {
  // Skeleton_Runtime() still answers after a null install, with the absent runtime's error.
  Skeleton_SetRuntime(nullptr);
  CSkeletonSprite* sprite = Load();
  EXPECT_FALSE(sprite->IsLoaded());
  EXPECT_STREQ("no skeletal animation runtime on this platform", Skeleton_Runtime()->LastError());
  EXPECT_EQ(0, sprite->GetAtlasPageCount());
  EXPECT_EQ(-1, sprite->GetAtlasPageTexture(0));
  CSkeletonInstance state;
  state.Init(sprite->skeleton_data);
  EXPECT_FALSE(state.SelectAnimation("walk"));
  EXPECT_STREQ("", state.GetAnimationName(0));
  EXPECT_EQ(0.0f, state.GetAnimationFrame(0));
  EXPECT_EQ(0xFFFFFFFFu, state.GetSlotColour("body"));
  EXPECT_FALSE(state.CollidePoint(0, 0, 0, 1, 1, 0, 0, 0));
  int32_t box[4];
  EXPECT_FALSE(state.GetBoundingBox(box, 0, 0, 0, 1, 1, 0));
  // Posing an instance with no skeleton returns with nothing to check.
  state.Pose(1, 2, 3, 1, 1, 0, nullptr, nullptr);
}

}  // namespace
