// Drawing particle systems on the recording device: the six vertices of a
// shape particle, turned corners, the draw depth and colour, the blend mode
// switched only between additive and normal particles, the draw order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "runner/particles/particle_draw.h"
#include "runner/particles/particle_system.h"
#include "runner/particles/particle_types.h"
#include "runner/particles/particles_install.h"
#include "runner/render/builtin_images.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/draw_states.h"
#include "tests/support/graphics_test_support.h"
#include "tools/datafile/texture_group_chunk.h"

namespace {

class ParticleDrawTest : public graphics_test::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    GR_D3D_SetBuiltinTextureTable(g_BuiltinImageTable, g_BuiltinImageTableSize);
    Particles_Reset();
    Particle_CreateShapeTextures();
    system = ParticleSystem_Create(-1, true);
    type = ParticleType_Create();
    ParticleType_SetShape(type, 1);
    ParticleType_SetSize(type, 0.5f, 0.5f, 0, 0);
    ParticleType_SetScale(type, 1.0f, 2.0f);
    ParticleType_SetColour1(type, 0x123456);
    ParticleType_SetAlpha1(type, 0.5f);
  }
  void TearDown() override {
    Particles_Reset();
    GR_D3D_SetBuiltinTextureTable(nullptr, 0);
    GraphicsTest::TearDown();
  }

  int32_t system = -1;
  int32_t type = -1;
};

TEST_F(ParticleDrawTest, AShapeParticleIsSixVerticesOverItsTexture) {
  ASSERT_NE(Particle_ShapeTexture(1), nullptr);
  ASSERT_NE(Particle_ShapeTexture(14), nullptr);
  ParticleSystem_CreateParticles(system, 10.7f, 20.2f, type, 1);
  g_DrawStates.draw_depth = 0.25f;
  ParticleSystem_Draw(system);
  int32_t kind = 0;
  const std::vector<Vertex24> v = Batched<Vertex24>(&kind);
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(kind, PRIMITIVE_TRIANGLE_LIST);
  // Centre truncated to (10, 20); half extents 32 * 0.5 * (1, 2).
  const float corners[6][4] = {{-16, -32, 0, 0}, {16, -32, 1, 0}, {16, 32, 1, 1},
                               {16, 32, 1, 1},   {-16, 32, 0, 1}, {-16, -32, 0, 0}};
  for (int32_t k = 0; k < 6; ++k) {
    EXPECT_FLOAT_EQ(v[k].x, 10 + corners[k][0]) << k;
    EXPECT_FLOAT_EQ(v[k].y, 20 + corners[k][1]) << k;
    EXPECT_FLOAT_EQ(v[k].u, corners[k][2]) << k;
    EXPECT_FLOAT_EQ(v[k].v, corners[k][3]) << k;
    EXPECT_FLOAT_EQ(v[k].z, 0.25f) << k;
    EXPECT_EQ(v[k].colour, 127u << 24 | 0x123456u) << k;
  }
}

TEST_F(ParticleDrawTest, ATurnedParticleTurnsItsCorners) {
  ParticleType_SetOrientation(type, 90, 90, 0, 0, false);
  ParticleSystem_CreateParticles(system, 30, 30, type, 1);
  ParticleSystem_Draw(system);
  const std::vector<Vertex24> v = Batched<Vertex24>();
  ASSERT_EQ(v.size(), 6u);
  // (dx, dy) becomes (dy, -dx) at 90 degrees.
  const float corners[6][2] = {{-16, -32}, {16, -32}, {16, 32}, {16, 32}, {-16, 32}, {-16, -32}};
  for (int32_t k = 0; k < 6; ++k) {
    EXPECT_NEAR(v[k].x, 30 + corners[k][1], 1e-4) << k;
    EXPECT_NEAR(v[k].y, 30 - corners[k][0], 1e-4) << k;
  }
}

// The straightforward drawing of one shape particle: its six vertices as
// the drawing rules give them, corner by corner.
std::vector<Vertex24> ReferenceQuad(const CParticle& p, const CParticleType& t, float z) {
  const auto fold = [](double w) { return (w > 2.0 ? 4.0 - w : w) - 1.0; };
  double angle = p.orientation;
  if (t.orientation_relative) angle += p.direction;
  angle += fold(double((p.age + 2 * p.seed) % 16) / 4.0) * t.orientation_wiggle;
  const double size = fold(double((p.age + p.seed) % 16) / 4.0) * t.size_wiggle + p.size;
  const float hx = 32.0f * float(size * t.xscale);
  const float hy = 32.0f * float(size * t.yscale);
  const float cx = std::trunc(p.x);
  const float cy = std::trunc(p.y);
  double a = std::trunc(double(p.alpha) * 255.0);
  if (!(a > 0.0)) a = 0.0;
  if (a > 255.0) a = 255.0;
  const uint32_t colour = uint32_t(a) << 24 | (uint32_t(p.colour) & 0xFFFFFFu);
  const float corner[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {1, 1}, {-1, 1}, {-1, -1}};
  std::vector<Vertex24> out(6);
  for (int32_t k = 0; k < 6; ++k) {
    const double dx = corner[k][0] * hx;
    const double dy = corner[k][1] * hy;
    if (std::fabs(angle) < 0.0001) {
      out[size_t(k)].x = float(cx + dx);
      out[size_t(k)].y = float(cy + dy);
    } else {
      const double r = angle * (3.14159265358979323846 / 180.0);
      out[size_t(k)].x = float(cx + (std::cos(r) * dx + std::sin(r) * dy));
      out[size_t(k)].y = float(cy + (-std::sin(r) * dx + std::cos(r) * dy));
    }
    out[size_t(k)].z = z;
    out[size_t(k)].u = corner[k][0] > 0 ? 1.0f : 0.0f;
    out[size_t(k)].v = corner[k][1] > 0 ? 1.0f : 0.0f;
    out[size_t(k)].colour = colour;
  }
  return out;
}

// Particles of many settings (sizes and their wiggle, scales, turned or
// not, angles just under and over the turning threshold, alphas out of
// range, odd positions) after some steps of motion: every vertex drawn is
// the reference's to the bit.
TEST_F(ParticleDrawTest, ShapeQuadsAreTheReferencesToTheBit) {
  const struct {
    float size_min, size_max, size_wiggle, xscale, yscale;
    float orientation, orientation_wiggle;
    bool relative;
    float alpha_start, alpha_end;
  } rows[] = {
      {0.2f, 0.4f, 0.05f, 1.0f, 1.0f, 0.0f, 0.0f, false, 1.0f, 0.0f},
      {0.5f, 0.5f, 0.0f, 1.0f, 2.0f, 0.0f, 0.0f, false, 0.5f, 0.5f},
      {0.1f, 3.0f, 0.7f, 0.3f, 1.7f, 0.0f, 0.0f, false, 1.5f, -0.5f},
      {1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.00005f, 0.00004f, false, 1.0f, 1.0f},
      {1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0002f, false, 1.0f, 0.2f},
      {0.3f, 0.9f, 0.1f, 1.1f, 0.9f, 30.0f, 12.0f, false, 1.0f, 0.0f},
      {0.3f, 0.9f, 0.0f, 2.0f, 2.0f, 0.0f, 0.0f, true, 0.8f, 0.1f},
      {-0.5f, -0.1f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, false, 1.0f, 1.0f},
  };
  g_DrawStates.draw_depth = -7.5f;
  for (const auto& row : rows) {
    ParticleSystem_ClearParticles(system);
    ParticleType_SetSize(type, row.size_min, row.size_max, 0, row.size_wiggle);
    ParticleType_SetScale(type, row.xscale, row.yscale);
    ParticleType_SetOrientation(type, row.orientation, row.orientation, 0,
                                row.orientation_wiggle, row.relative);
    ParticleType_SetAlpha2(type, row.alpha_start, row.alpha_end);
    ParticleType_SetLife(type, 20, 40);
    ParticleType_SetSpeed(type, 0.3f, 2.7f, 0, 0);
    ParticleType_SetDirection(type, 0, 360, 1.5f, 0);
    for (float x : {10.7f, -3.3f, 100.5f}) {
      ParticleSystem_CreateParticles(system, x, 20.2f - x, type, 7);
    }
    for (int32_t step = 0; step < 5; ++step) ParticleSystem_Update(system);
    ParticleSystem_Draw(system);
    GR_D3D_FlushVerts();
    const std::vector<Vertex24> v = Vertices<Vertex24>();
    const CParticleSystem* s = ParticleSystem_Get(system);
    ASSERT_EQ(v.size(), size_t(6 * s->particle_count));
    for (int32_t i = 0; i < s->particle_count; ++i) {
      const std::vector<Vertex24> want =
          ReferenceQuad(*s->particles[i], *ParticleType_Get(type), -7.5f);
      ASSERT_EQ(std::memcmp(&v[size_t(6 * i)], want.data(), 6 * sizeof(Vertex24)), 0)
          << "row size " << row.size_min << " orientation " << row.orientation << " particle "
          << i << ": x " << v[size_t(6 * i)].x << " want " << want[0].x;
    }
  }
}

// Normal, additive, additive, normal: three batches, the blend switched
// at each change only, and normal again at the end.
TEST_F(ParticleDrawTest, AdditiveAndNormalTypesSwitchTheBlendOncePerChange) {
  const int32_t additive = ParticleType_Create();
  ParticleType_SetShape(additive, 1);
  ParticleType_SetBlend(additive, true);
  for (int32_t t : {type, additive, additive, type}) {
    ParticleSystem_CreateParticles(system, 5, 5, t, 1);
  }
  ParticleSystem_Draw(system);
  const int32_t after = ParticleSystem_Create(-1, true);
  ParticleSystem_CreateParticles(after, 5, 5, type, 1);
  ParticleSystem_Draw(after);
  const std::vector<GpuDrawRecord> draws = Draws();
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(draws[0].vertexCount, 6);
  EXPECT_NE(draws[0].blend.destColor, GPU_BLEND_ONE);
  EXPECT_EQ(draws[1].vertexCount, 12);
  EXPECT_EQ(draws[1].blend.destColor, GPU_BLEND_ONE);
  // The last particle of the first system and the one of the next.
  EXPECT_EQ(draws[2].vertexCount, 12);
  EXPECT_NE(draws[2].blend.destColor, GPU_BLEND_ONE);
}

TEST_F(ParticleDrawTest, NewToOldDrawsTheNewestFirst) {
  ParticleSystem_CreateParticles(system, 10, 10, type, 1);
  ParticleSystem_CreateParticles(system, 40, 10, type, 1);
  ParticleSystem_SetDrawOrder(system, false);
  ParticleSystem_Draw(system);
  std::vector<Vertex24> v = Vertices<Vertex24>();
  ASSERT_EQ(v.size(), 12u);
  EXPECT_FLOAT_EQ(v[0].x, 40 - 16);
  EXPECT_FLOAT_EQ(v[6].x, 10 - 16);
  ParticleSystem_SetDrawOrder(system, true);
  ParticleSystem_Draw(system);
  v = Vertices<Vertex24>();
  EXPECT_FLOAT_EQ(v[0].x, 10 - 16);
}

// The element renderer and the depth walk draw only with automatic draw;
// the walk finds systems by depth.
TEST_F(ParticleDrawTest, AutomaticDrawAndTheDepthWalk) {
  ParticleSystem_CreateParticles(system, 10, 10, type, 1);
  ParticleSystem_SetDepth(system, 20);
  const int32_t deeper = ParticleSystem_Create(-1, true);
  ParticleSystem_SetDepth(deeper, 100);
  EXPECT_EQ(ParticleSystem_MaxDepth(), 100.0f);
  EXPECT_EQ(ParticleSystem_NextDepthBelow(100.0f), 20.0f);
  EXPECT_EQ(ParticleSystem_NextDepthBelow(20.0f), -1e9f);
  ParticleSystem_DrawAtDepth(20.005f);
  EXPECT_EQ(Vertices<Vertex24>().size(), 6u);
  ParticleSystem_SetAutoDraw(system, false);
  ParticleSystem_DrawElement(system);
  ParticleSystem_DrawAtDepth(20.0f);
  EXPECT_EQ(Vertices<Vertex24>().size(), 0u);
  EXPECT_EQ(ParticleSystem_MaxDepth(), 100.0f);
  ParticleSystem_Draw(system);
  EXPECT_EQ(Vertices<Vertex24>().size(), 6u);
}

// A lifetime of 0 ends the drawing of the system; a type gone skips only
// its particle; a shape outside the table ends the drawing.
TEST_F(ParticleDrawTest, WhatEndsOrSkipsTheDrawing) {
  const int32_t gone = ParticleType_Create();
  ParticleSystem_CreateParticles(system, 0, 0, gone, 1);
  ParticleSystem_CreateParticles(system, 0, 0, type, 1);
  ParticleType_Destroy(gone);
  ParticleSystem_Draw(system);
  EXPECT_EQ(Vertices<Vertex24>().size(), 6u);
  ParticleSystem_Get(system)->particles[0]->lifetime = 0;
  ParticleSystem_Draw(system);
  EXPECT_EQ(Vertices<Vertex24>().size(), 0u);
  ParticleSystem_ClearParticles(system);
  ParticleType_SetShape(type, 14);
  ParticleSystem_CreateParticles(system, 0, 0, type, 1);
  ParticleSystem_Draw(system);
  EXPECT_EQ(Vertices<Vertex24>().size(), 0u);
}

// A sprite type draws the frame its animation asks for: stretched over the
// life, stepped by the age, or the start frame.
TEST_F(ParticleDrawTest, SpriteTypesDrawTheFrameOfTheirAnimation) {
  datafile::SpriteRecord record;
  record.name = "spr_four";
  record.width = record.height = 8;
  ASSERT_TRUE(LoadSprites({graphics_test::Solid(8, 8, 0xFF0000FF),
                           graphics_test::Solid(8, 8, 0xFF00FF00),
                           graphics_test::Solid(8, 8, 0xFFFF0000),
                           graphics_test::Solid(8, 8, 0xFFFFFFFF)},
                          {graphics_test::SpriteEntry{record, {0, 1, 2, 3}}}))
      << output.text;
  ParticleType_SetLife(type, 8, 8);
  ParticleType_SetSize(type, 1, 1, 0, 0);
  ParticleType_SetScale(type, 1, 1);
  const struct {
    bool animate, stretch;
    int32_t frame;
  } rows[] = {{true, true, 1}, {true, false, 2}, {false, false, 0}};
  for (const auto& row : rows) {
    ParticleSystem_ClearParticles(system);
    ParticleType_SetSprite(type, 0, row.animate, row.stretch, false);
    ParticleSystem_CreateParticles(system, 20, 20, type, 1);
    // Age 2 of 8: stretched 4 * 2 / 8 = 1, stepped 2.
    ParticleSystem_Update(system);
    ParticleSystem_Update(system);
    ParticleSystem_Draw(system);
    const std::vector<Vertex24> v = Vertices<Vertex24>();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].u * float(page.width), float(page.entries[size_t(row.frame)].x))
        << row.animate << row.stretch;
    EXPECT_EQ(v[0].colour, 127u << 24 | 0x123456u);
  }
}

// A game's embedded image whose name contains a shape's name replaces that
// shape: its page entry is drawn, 16 x 16 about its (32, 32) origin.
TEST_F(ParticleDrawTest, AnEmbeddedImageReplacesItsShape) {
  datafile::DataFileWriter writer;
  writer.Gen8(datafile::Header{});
  page = datafile::PackTexturePage({graphics_test::Solid(64, 64, 0xFF0000FF)}, 0);
  const std::vector<datafile::Label> entries = writer.Tpag(page.entries);
  datafile::WriteEmbi(writer, {{"my_pt_shape_disk_image", entries[0]}});
  writer.Txtr({{0, 0, page.png}});
  ASSERT_TRUE(Load(writer)) << output.text;
  Particle_FindShapeImages();
  ParticleType_SetScale(type, 1, 1);
  ParticleSystem_CreateParticles(system, 40, 30, type, 1);
  ParticleSystem_Draw(system);
  EXPECT_NE(g_VertexBatch.texture, Particle_ShapeTexture(1));
  const std::vector<Vertex24> v = Vertices<Vertex24>();
  ASSERT_EQ(v.size(), 6u);
  float left = 1e9f, right = -1e9f;
  for (const Vertex24& corner : v) {
    left = std::min(left, corner.x);
    right = std::max(right, corner.x);
  }
  // The page entry's 64 pixels at size 0.5, from x - 16.
  EXPECT_FLOAT_EQ(left, 40 - 16);
  EXPECT_FLOAT_EQ(right, 40 + 16);
  // Another shape keeps its texture.
  ParticleType_SetShape(type, 2);
  ParticleSystem_Draw(system);
  EXPECT_EQ(g_VertexBatch.texture, Particle_ShapeTexture(2));
  EXPECT_EQ(Vertices<Vertex24>().size(), 6u);
}

}  // namespace
