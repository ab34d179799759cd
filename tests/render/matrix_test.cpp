// Matrix arithmetic, the transform set and the view projection's bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "runner/render/matrix.h"
#include "runner/render/transforms.h"
#include "runner/render/view_projection.h"
#include "tests/render/render_test_support.h"

namespace {

void Transform(const Matrix& m, const float in[4], float out[4]) {
  for (int c = 0; c < 4; ++c) {
    out[c] = in[0] * m.m[c] + in[1] * m.m[4 + c] + in[2] * m.m[8 + c] + in[3] * m.m[12 + c];
  }
}

bool IsIdentity(const Matrix& m) {
  for (int i = 0; i < 16; ++i) {
    if (m.m[i] != (i % 5 == 0 ? 1.0f : 0.0f)) return false;
  }
  return true;
}

TEST(MatrixTest, BuildersGiveIdentityForDegenerateSizes) {
  Matrix m;
  struct Row {
    const char* name;
    void (*build)(Matrix*);
  };
  const Row rows[] = {
      {"ortho width 0", [](Matrix* out) { Matrix_BuildOrtho(out, 0, 480, 1, 32000); }},
      {"ortho near = far", [](Matrix* out) { Matrix_BuildOrtho(out, 640, 480, 5, 5); }},
      {"perspective height 0", [](Matrix* out) { Matrix_BuildPerspective(out, 1, 0, 1, 100); }},
      {"fov 0", [](Matrix* out) { Matrix_BuildPerspectiveFov(out, 0, 1, 1, 100); }},
      {"aspect 0", [](Matrix* out) { Matrix_BuildPerspectiveFov(out, 1, 0, 1, 100); }},
  };
  for (const Row& row : rows) {
    std::fill(m.m, m.m + 16, 7.0f);
    row.build(&m);
    EXPECT_TRUE(IsIdentity(m)) << row.name;
  }
}

TEST(MatrixTest, RotationLookAtOrthoAndProducts) {
  Matrix rotation;
  Matrix_BuildRotationZ(&rotation, 90.0f);
  const float x_axis[4] = {1, 0, 0, 1};
  float out[4];
  Transform(rotation, x_axis, out);
  EXPECT_NEAR(0.0f, out[0], 1e-6f);
  EXPECT_NEAR(-1.0f, out[1], 1e-6f);
  EXPECT_EQ(1.0f, out[3]);

  Matrix look;
  const float eye[3] = {0, 0, -16000};
  const float at[3] = {0, 0, 0};
  const float up[3] = {0, 1, 0};
  Matrix_BuildLookAt(&look, eye, at, up);
  const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 16000, 1};
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(expected[i], look.m[i]) << i;

  // A x B applies A first: rotate, then move right by 10.
  Matrix move;
  Matrix_SetIdentity(&move);
  move.m[12] = 10.0f;
  Matrix product;
  Matrix_Multiply(&product, &rotation, &move);
  Transform(product, x_axis, out);
  EXPECT_NEAR(10.0f, out[0], 1e-5f);
  EXPECT_NEAR(-1.0f, out[1], 1e-5f);
  // In place on the left operand gives the same.
  Matrix_Product(&rotation, &rotation, &move);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(product.m[i], rotation.m[i]);
}

// Every element is the sum of its four products taken left to right, bit
// for bit, for values of any size, signed zeros, tiny and infinite ones.
TEST(MatrixTest, ProductKeepsTheBitsOfTheSumsInOrder) {
  std::mt19937 random(92);
  std::uniform_real_distribution<float> mantissa(-2.0f, 2.0f);
  std::uniform_int_distribution<int> exponent(-140, 100);
  const float special[] = {0.0f, -0.0f, 1e-45f, -3e-39f, INFINITY, 3.4e38f};
  for (int round = 0; round < 200; ++round) {
    Matrix a, b;
    for (int i = 0; i < 16; ++i) {
      a.m[i] = std::ldexp(mantissa(random), exponent(random));
      const float any = std::ldexp(mantissa(random), exponent(random));
      b.m[i] = round % 4 == 0 ? special[(i + round) % 6] : any;
    }
    Matrix product;
    Matrix_Multiply(&product, &a, &b);
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) {
        float sum = a.m[4 * r] * b.m[c];
        sum += a.m[4 * r + 1] * b.m[4 + c];
        sum += a.m[4 * r + 2] * b.m[8 + c];
        sum += a.m[4 * r + 3] * b.m[12 + c];
        ASSERT_EQ(0, std::memcmp(&sum, &product.m[4 * r + c], sizeof sum))
            << "round " << round << " element " << 4 * r + c << ": " << sum << " against "
            << product.m[4 * r + c];
      }
    }
  }
}

TEST(MatrixTest, InverseUndoesAndRefusesSingular) {
  Matrix m;
  Matrix_BuildRotationZ(&m, 30.0f);
  m.m[12] = 5.0f;
  m.m[13] = -3.0f;
  m.m[0] *= 2.0f;
  Matrix inverse = m;
  ASSERT_TRUE(Matrix_Inverse(&inverse));
  Matrix product;
  Matrix_Multiply(&product, &m, &inverse);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(i % 5 == 0 ? 1.0f : 0.0f, product.m[i], 1e-5f) << i;

  Matrix singular = m;
  singular.m[4] = singular.m[5] = singular.m[6] = singular.m[7] = 0.0f;
  const Matrix before = singular;
  EXPECT_FALSE(Matrix_Inverse(&singular));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(before.m[i], singular.m[i]);
}

TEST(MatrixTest, VisibleBoundsOfRegions) {
  struct Row {
    float x, y, width, height, angle;
    int32_t left, top, right, bottom;
  };
  const Row rows[] = {
      {0, 0, 640, 480, 0, 0, 0, 640, 480},
      {10.5f, 20, 100, 50, 0, 9, 19, 111, 70},
      {0, 0, 640, 480, 0.0005f, 0, 0, 640, 480},
      {0, 0, 640, 480, 90, 80, -80, 560, 560},
  };
  for (const Row& row : rows) {
    GR_D3D_ComputeViewBounds(row.x, row.y, row.width, row.height, row.angle);
    const ViewState& view = g_ViewState;
    // Float rounding of sin and cos may put a bound a hair below a whole
    // number, which truncation takes one lower.
    EXPECT_NEAR(row.left, view.visible_left, 1) << row.angle;
    EXPECT_NEAR(row.top, view.visible_top, 1) << row.angle;
    EXPECT_NEAR(row.right, view.visible_right, 1) << row.angle;
    EXPECT_NEAR(row.bottom, view.visible_bottom, 1) << row.angle;
  }
  ViewState_Reset();
}

TEST(MatrixTest, LocalBoundsFollowTheInverseWorld) {
  GR_D3D_ComputeViewBounds(0, 0, 100, 50, 0);
  Matrix world;
  Matrix_SetIdentity(&world);
  world.m[12] = 30.0f;  // the world moves right: the view sees 30 less
  world.m[0] = 2.0f;  // and doubled: half as much
  g_Transforms[MATRIX_WORLD] = world;
  GR_D3D_InvalidateViewBounds();
  GR_D3D_UpdateViewBounds();
  EXPECT_FALSE(g_ViewState.bounds_stale);
  EXPECT_EQ(-15, g_ViewState.local_left);  // (-0.999 - 30) / 2, truncated
  EXPECT_EQ(35, g_ViewState.local_right);
  EXPECT_EQ(0, g_ViewState.local_top);
  EXPECT_EQ(50, g_ViewState.local_bottom);
  // A singular world is used as it is.
  world.m[0] = 0.0f;
  g_Transforms[MATRIX_WORLD] = world;
  GR_D3D_InvalidateViewBounds();
  GR_D3D_UpdateViewBounds();
  EXPECT_EQ(30, g_ViewState.local_left);
  Transforms_Reset();
  ViewState_Reset();
}

// Each step changes one input (or resets the view state) and checks the
// bounds against a fresh working-out; bounds kept from an earlier step
// with other inputs show up as a wrong edge.
TEST(MatrixTest, LocalBoundsAreWorkedOutAgainWhenAnInputChanged) {
  enum Change { kNone, kWorld, kRect, kReset };
  struct Step {
    Change change;
    float shift;  // the world's x translation
    float width;  // of the region, from 0, 0
    int32_t left, right;
  };
  const Step steps[] = {
      {kNone, 0.0f, 100.0f, 0, 100},    {kWorld, 30.0f, 100.0f, -30, 70},
      {kNone, 30.0f, 100.0f, -30, 70},  {kRect, 30.0f, 200.0f, -30, 170},
      {kWorld, 0.0f, 200.0f, 0, 200},   {kWorld, -0.0f, 200.0f, 0, 200},
      {kRect, -0.0f, 100.0f, 0, 100},   {kReset, 0.0f, 100.0f, 0, 100},
      {kWorld, 30.0f, 100.0f, -30, 70}, {kReset, 30.0f, 100.0f, -30, 70},
  };
  for (const Step& step : steps) {
    if (step.change == kReset) ViewState_Reset();
    GR_D3D_ComputeViewBounds(0, 0, step.width, 50, 0);
    Matrix world;
    Matrix_SetIdentity(&world);
    world.m[12] = step.shift;
    g_Transforms[MATRIX_WORLD] = world;
    GR_D3D_InvalidateViewBounds();
    GR_D3D_UpdateViewBounds();
    EXPECT_FALSE(g_ViewState.bounds_stale);
    EXPECT_EQ(step.left, g_ViewState.local_left) << step.shift << " " << step.width;
    EXPECT_EQ(step.right, g_ViewState.local_right) << step.shift << " " << step.width;
    EXPECT_EQ(0, g_ViewState.local_top);
    EXPECT_EQ(50, g_ViewState.local_bottom);
  }
  Transforms_Reset();
  ViewState_Reset();
}

}  // namespace

namespace {

class ViewProjectionTest : public render_test::BackEndTest {};

TEST_F(ViewProjectionTest, RoomCornersReachTheViewportCorners) {
  struct Row {
    bool forced;
    float top;  // clip y of the room's top edge
  };
  // Forced draw depth without perspective keeps the height positive.
  const Row rows[] = {{false, 1.0f}, {true, -1.0f}};
  for (const Row& row : rows) {
    g_DrawStates.force_draw_depth = row.forced;
    g_DrawStates.perspective_allowed = false;
    GR_D3D_SetViewProjection(0, 0, 640, 480, 0);
    const float corners[2][4] = {{0, 0, 0, 1}, {640, 480, 0, 1}};
    float out[4];
    Transform(g_Transforms[MATRIX_WORLD_VIEW_PROJECTION], corners[0], out);
    EXPECT_NEAR(-1.0f, out[0] / out[3], 1e-5f) << row.forced;
    EXPECT_NEAR(row.top, out[1] / out[3], 1e-5f) << row.forced;
    EXPECT_GE(out[2] / out[3], 0.0f);
    EXPECT_LE(out[2] / out[3], 1.0f);
    Transform(g_Transforms[MATRIX_WORLD_VIEW_PROJECTION], corners[1], out);
    EXPECT_NEAR(1.0f, out[0] / out[3], 1e-5f);
    EXPECT_NEAR(-row.top, out[1] / out[3], 1e-5f);
  }
  EXPECT_EQ(640.0f, g_ViewState.region_width);
  EXPECT_EQ(640, g_ViewState.visible_right);
}

}  // namespace
