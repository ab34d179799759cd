// The matrix builtins through the builtin table: the builders, products
// and transformed points, the back end's matrices, the refusals (also of
// the malformed matrices the builtins once read past), and the matrix
// stack's 50 pushes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runner/core/foundation/game_header_flags.h"
#include "runner/render/builtins_3d.h"
#include "runner/render/transforms.h"
#include "runner/render/view_projection.h"
#include "tests/render/array_values.h"
#include "tests/render/render_test_support.h"
#include "tests/support/runtime_test_support.h"

namespace {

using render_test::Call;
using render_test::CallItems;
using render_test::Numbers;
using test_support::CallReal;
using test_support::RaisedMessage;
using test_support::Real;

// Sixteen items with ones at 0, 5, 10 and 15; the builtins' matrices use the same layout, so
// results can be compared item for item.
std::vector<double> Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// The offsets go into items 12 to 14, the layout's translation slots; Translation(10, 20, 30)
// sends (1, 0, 0) to (11, 20, 30), as the build test's first row expects.
std::vector<double> Translation(double x, double y, double z) {
  std::vector<double> m = Identity();
  m[12] = x;
  m[13] = y;
  m[14] = z;
  return m;
}

// Only the diagonal's first three items change, so item 15 stays 1 and a point's translation part
// is left unscaled.
std::vector<double> Scale(double s) {
  std::vector<double> m = Identity();
  m[0] = m[5] = m[10] = s;
  return m;
}

// The size check stops the function before the loop can index past the end of actual; the 1e-6
// tolerance absorbs float rounding, such as the cosine of 90 degrees not coming out as exactly
// zero.
void ExpectNear(const std::vector<double>& expected, const std::vector<double>& actual,
                const std::string& what) {
  ASSERT_EQ(expected.size(), actual.size()) << what;
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(expected[i], actual[i], 1e-6) << what << " item " << i;
  }
}

class MatrixBuiltinsTest : public render_test::BackEndTest {
 protected:
  // Clears any registered functions and turns newer_runtime on before GPUBuiltins_Register runs,
  // so registration happens with the flag already set.
  void SetUp() override {
    BackEndTest::SetUp();
    Code_Function_Free();
    g_GameHeaderFlags.newer_runtime = true;
    GPUBuiltins_Register();
  }
  // Frees the builtins again and resets the header flags, so no later test inherits newer_runtime.
  void TearDown() override {
    Code_Function_Free();
    GameHeaderFlags_Reset();
    BackEndTest::TearDown();
  }

  // v needs at least nine items: judging by the rows, three translations, three angles in degrees
  // and three scales, each passed as a real.
  static std::vector<double> Build(std::vector<double> v) {
    return CallItems("matrix_build", {Real(v[0]), Real(v[1]), Real(v[2]), Real(v[3]), Real(v[4]),
                                      Real(v[5]), Real(v[6]), Real(v[7]), Real(v[8])});
  }
  // Passes the 16 items as one array argument followed by the point; the returned items are the
  // transformed point, three of them in the rows below.
  static std::vector<double> Transform(const std::vector<double>& m, double x, double y, double z) {
    return CallItems("matrix_transform_vertex", {Numbers(m), Real(x), Real(y), Real(z)});
  }
};

// Each row checks both the built matrix and where it sends (1, 0, 0). In the 90-degree row, item 1
// is -1 and item 4 is 1, so the x axis lands on (0, -1, 0) rather than (0, 1, 0).
TEST_F(MatrixBuiltinsTest, BuildGivesTranslationNegatedRotationAndScales) {
  struct Row {
    const char* what;
    std::vector<double> args;
    std::vector<double> matrix;
    std::vector<double> point;  // where (1, 0, 0) goes
  };
  const Row rows[] = {
      {"translation", {10, 20, 30, 0, 0, 0, 1, 1, 1}, Translation(10, 20, 30), {11, 20, 30}},
      {"90 about z",
       {0, 0, 0, 0, 0, 90, 1, 1, 1},
       {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
       {0, -1, 0}},
      {"scales", {0, 0, 0, 0, 0, 0, 2, 3, 4},
       {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}, {2, 0, 0}},
  };
  for (const Row& row : rows) {
    const std::vector<double> m = Build(row.args);
    ExpectNear(row.matrix, m, row.what);
    ExpectNear(row.point, Transform(m, 1, 0, 0), row.what);
  }
  EXPECT_EQ(Identity(), CallItems("matrix_build_identity"));
}

// Take the origin: translating by 1 and then doubling gives (2, 0, 0), while doubling and then
// translating gives (1, 0, 0). So the left operand of matrix_multiply applies first.
TEST_F(MatrixBuiltinsTest, MultiplyAppliesTheFirstMatrixFirst) {
  const std::vector<double> translate_then_scale =
      CallItems("matrix_multiply", {Numbers(Translation(1, 0, 0)), Numbers(Scale(2))});
  const std::vector<double> scale_then_translate =
      CallItems("matrix_multiply", {Numbers(Scale(2)), Numbers(Translation(1, 0, 0))});
  ExpectNear({2, 0, 0}, Transform(translate_then_scale, 0, 0, 0), "translate, then scale");
  ExpectNear({1, 0, 0}, Transform(scale_then_translate, 0, 0, 0), "scale, then translate");
}

// Ortho answers a zero width with the identity instead of raising. A 640-wide ortho puts 2 / 640
// in item 0, which maps the 640 units onto a clip span of 2.
TEST_F(MatrixBuiltinsTest, ProjectionsRefuseZeroSizesButOrthoGivesTheIdentity) {
  EXPECT_EQ(Identity(), CallItems("matrix_build_projection_ortho",
                                  {Real(0), Real(480), Real(1), Real(100)}));
  const std::vector<double> ortho =
      CallItems("matrix_build_projection_ortho", {Real(640), Real(480), Real(1), Real(100)});
  EXPECT_NEAR(2.0 / 640, ortho[0], 1e-9);
  EXPECT_EQ(16u, CallItems("matrix_build_projection_perspective_fov",
                           {Real(60), Real(1.5), Real(1), Real(100)})
                     .size());
}

// RaisedMessage runs each call and returns the text it raised, which must match exactly.
// short_matrix gives a three-item array, enough to reach each builtin's length check.
TEST_F(MatrixBuiltinsTest, RefusalsReportTheirTexts) {
  const auto short_matrix = [] { return Numbers({1, 2, 3}); };
  struct Row {
    std::string message;
    std::function<void()> call;
  };
  const Row rows[] = {
      {"Illegal matrix type", [] { Call("matrix_get", {Real(3)}); }},
      {"Illegal matrix type", [] { Call("matrix_set", {Real(-1), Numbers(Identity())}); }},
      {"matrix_build_projection_perspective() - can't have width or height of zero",
       [] { Call("matrix_build_projection_perspective", {Real(0), Real(480), Real(1), Real(100)}); }},
      {"matrix_build_projection_perspective_fov() - can't have fov or aspect of zero",
       [] { Call("matrix_build_projection_perspective_fov", {Real(60), Real(0), Real(1), Real(9)}); }},
      {"Illegal argument count expected 2 got 3",
       [] {
         // Three arrays trip the count check before any type or length check is reached.
         Call("matrix_multiply", {Numbers(Identity()), Numbers(Identity()), Numbers(Identity())});
       }},
      {"Illegal argument type expected array",
       [] { Call("matrix_multiply", {Numbers(Identity()), Real(1)}); }},
      {"Illegal matrix expected array with 16 elements",
       [&] { Call("matrix_multiply", {short_matrix(), Numbers(Identity())}); }},
      {"Illegal argument count or type",
       [] { Call("matrix_build", {Real(0), Real(0), Real(0), Real(0), Real(0), Real(0), Real(1), Real(1)}); }},
      // Mended: these once read a number, or a short array, as 16 items.
      {"Illegal matrix", [] { Call("matrix_set", {Real(0), Real(5)}); }},
      {"Illegal matrix", [&] { Call("matrix_set", {Real(0), short_matrix()}); }},
      {"Illegal matrix", [&] { Call("matrix_set", {Real(0), short_matrix(), Real(1)}); }},
      {"Illegal argument type", [] { Call("matrix_transform_vertex", {Real(1), Real(0), Real(0), Real(0)}); }},
      {"Illegal argument type",
       [&] { Call("matrix_transform_vertex", {short_matrix(), Real(0), Real(0), Real(0)}); }},
      {"matrix_stack_push() - argument must be matrix",
       [] { Call("matrix_stack_push", {Real(5), Numbers(Identity())}); }},
      {"matrix_stack_push() - matrix not valid", [&] { Call("matrix_stack_push", {short_matrix()}); }},
      {"matrix_stack_set() - expects matrix", [] { Call("matrix_stack_set", {Real(1)}); }},
      {"matrix_stack_set() - Illegal matrix", [&] { Call("matrix_stack_set", {short_matrix()}); }},
  };
  for (const Row& row : rows) EXPECT_EQ(row.message, RaisedMessage(row.call));
  // After all of these refusals, including the malformed matrix_set calls, the world matrix still
  // reads as the identity, so no refused set stored anything.
  EXPECT_EQ(Identity(), CallItems("matrix_get", {Real(MATRIX_WORLD)}));
}

// The round trip compares exactly. Item 12 of the stored transform reading 5.0f shows that
// matrix_set writes straight into g_Transforms.
TEST_F(MatrixBuiltinsTest, SetStoresTheMatrixAndGetReadsItBack) {
  const std::vector<double> world = Translation(5, 6, 7);
  Call("matrix_set", {Real(MATRIX_WORLD), Numbers(world)});
  EXPECT_EQ(world, CallItems("matrix_get", {Real(MATRIX_WORLD)}));
  EXPECT_EQ(5.0f, g_Transforms[MATRIX_WORLD].m[12]);
}

// The stack starts empty. Pushing the translation and then the scale gives a top that doubles
// first and then moves: (1, 0, 0) becomes (2, 0, 0) and then (3, 0, 0).
TEST_F(MatrixBuiltinsTest, StackHoldsFiftyPushesAndPopsBackToTheIdentity) {
  EXPECT_EQ(1.0, CallReal("matrix_stack_is_empty"));
  Call("matrix_stack_push", {Numbers(Translation(1, 0, 0))});
  Call("matrix_stack_push", {Numbers(Scale(2))});
  // The pushed transform applies before those below it.
  ExpectNear({3, 0, 0}, Transform(CallItems("matrix_stack_top"), 1, 0, 0), "scale, then translate");
  // Clears the stack before the capacity run, so exactly 50 pushes without arguments fill it.
  Call("matrix_stack_clear");
  for (int32_t i = 0; i < 50; ++i) Call("matrix_stack_push");
  EXPECT_EQ(0.0, CallReal("matrix_stack_is_empty"));
  // The 51st push raises the full-stack message, and the depth check below shows the depth stays
  // at 50.
  EXPECT_EQ("matrix_stack_push() - stack is full", RaisedMessage([] { Call("matrix_stack_push"); }));
  EXPECT_EQ(50, g_MatrixStack.depth);
  for (int32_t i = 0; i < 50; ++i) Call("matrix_stack_pop");
  EXPECT_EQ(1.0, CallReal("matrix_stack_is_empty"));
  // matrix_stack_set replaces the top while the stack is empty. The pop that follows still leaves
  // depth 0 and the identity on top, so the set matrix is not kept.
  Call("matrix_stack_set", {Numbers(Scale(3))});
  Call("matrix_stack_pop");
  EXPECT_EQ(0, g_MatrixStack.depth);
  EXPECT_EQ(Identity(), CallItems("matrix_stack_top"));
}

// Set puts Translation(1, 2, 3) on top without changing the depth. A push without arguments then
// copies that top, so depth 1 still shows the same matrix.
TEST_F(MatrixBuiltinsTest, PushWithoutArgumentCopiesTheTopAndARefusedPushStillClimbs) {
  Call("matrix_stack_set", {Numbers(Translation(1, 2, 3))});
  Call("matrix_stack_push");
  EXPECT_EQ(Translation(1, 2, 3), CallItems("matrix_stack_top"));
  EXPECT_EQ(1, g_MatrixStack.depth);
  // The push with a number raises, but the depth still goes from 1 to 2, unlike the full-stack
  // refusal, which left it at 50.
  RaisedMessage([] { Call("matrix_stack_push", {Real(1)}); });
  EXPECT_EQ(2, g_MatrixStack.depth);
}

}  // namespace
