// The reader of vertex-shader input locations, which input layouts are
// checked against.
#include <gtest/gtest.h>

#include "platform/gpu/gl/gl_glsl.h"

namespace {

TEST(GpuGlslTest, InputLocationsOfDeclarations) {
  struct Case {
    const char* source;
    uint32_t mask;
  };
  // Each location sets one bit, and a declaration takes as many locations as it needs: mat3 at 2
  // takes 2 to 4 (0x1C), vec4[2] at 4 takes 4 and 5 (0x30). Comments, outputs, inputs without a
  // location, block members and function parameters add nothing.
  const Case cases[] = {
      {"layout(location = 0) in vec3 p;\nlayout(location=3) in vec2 t;", 0x9},
      {"layout(location = 2) in mat3 m;", 0x1C},
      {"layout(location = 4) in vec4 v[2];", 0x30},
      {"layout(location = 1) in highp vec4 c;", 0x2},
      {"// layout(location = 5) in vec4 gone;\n/* layout(location = 6) in vec4 gone; */", 0},
      {"layout(location = 0) out vec4 o;\nin vec4 unplaced;", 0},
      {"layout(std140, binding = 0) uniform B { vec4 in_block; };\n"
       "void f(in vec4 a) { vec4 b = a; }\nlayout(location = 1) in vec4 c;",
       0x2},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(test.mask, GlGlsl_InputLocations(test.source)) << test.source;
  }
}

}  // namespace
