// Test programs of the graphics layer start with the world's services, the
// loader's texture and sprite entries installed as start-up installs them,
// and end each test with the graphics part of the reset (sprites, the draw
// state, the user primitive, the back end) before the world's.
#include <gtest/gtest.h>

#include "runner/graphics/drawing/draw_primitive.h"
#include "runner/graphics/drawing/draw_state.h"
#include "runner/graphics/sprites/background_table.h"
#include "runner/graphics/sprites/builtins_resource.h"
#include "runner/graphics/sprites/embedded_image.h"
#include "runner/graphics/sprites/font_table.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_surface.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/graphics/sprites/text.h"
#include "runner/graphics/sprites/texture_group.h"
#include "runner/render/data_textures.h"
#include "tests/render/render_test_support.h"
#include "tests/support/runtime_reset.h"

namespace {

void (*g_world_reset)() = nullptr;

void ResetGraphics() {
  Sprite_Free();
  SpriteSurface_Reset();
  GR_Text_Shutdown();
  Font_Free();
  Background_Free();
  TextureGroup_Free();
  EmbeddedImage_Free();
  UserPrimitive_Free();
  DrawState_Reset();
  render_test::ResetBackEnd();
  if (g_world_reset != nullptr) g_world_reset();
  // The world's reset took the instances' sprite services and the
  // constants' asset look-up back, the back end's the texture groups' names.
  SpriteCollision_InstallServices();
  Resource_InstallServices();
  TextureGroups_InstallServices();
}

// The world's services install their reset while the program starts, in an
// order between files that nothing fixes: the graphics reset takes its place
// (and calls it) once every file has started.
class GraphicsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_world_reset = g_UpperLayersResetForTests;
    g_UpperLayersResetForTests = ResetGraphics;
  }
};

const bool g_installed = [] {
  Render_InstallServices();
  Sprites_InstallServices();
  Fonts_InstallServices();
  Backgrounds_InstallServices();
  Resource_InstallServices();
  TextureGroups_InstallServices();
  ::testing::AddGlobalTestEnvironment(new GraphicsEnvironment);
  return true;
}();

}  // namespace
