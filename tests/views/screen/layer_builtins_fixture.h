// The fixture of the layer builtin tests: a room of the test's own in the
// layer mode with the layer family's rows registered, and argument and
// result helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/core/foundation/array.h"
#include "runner/core/script/code_function.h"
#include "runner/views/screen/builtins_layer.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_test_support.h"
#include "tests/world/rooms/layer_fixture.h"

namespace layer_builtins_test {

using test_support::CallReal;
using test_support::CallRow;

inline std::vector<double> Reals(RValue v) {
  std::vector<double> out;
  if (RValue_Kind(&v) == KIND_ARRAY && v.arr != nullptr) {
    for (int32_t k = 0; k < v.arr->length; ++k) out.push_back(v.arr->items[k].real);
  }
  RValue_Free(&v);
  return out;
}

inline std::string Text(RValue v) {
  std::string s = test_support::TextOf(v);
  RValue_Free(&v);
  return s;
}

inline RValue Str(const char* text) {
  RValue v;
  RValue_SetUndefined(&v);
  RValue_SetString(&v, text);
  return v;
}

inline RValue Num(double x) {
  RValue v;
  RValue_SetReal(&v, x);
  return v;
}

class LayerBuiltinsTest : public layer_test::LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    Layer_RegisterFunctions();
    LayerBackground_RegisterFunctions();
    LayerSprite_RegisterFunctions();
    LayerTile_RegisterFunctions();
    Tilemap_RegisterFunctions();
    Tileset_RegisterFunctions();
  }
  void TearDown() override {
    Code_Function_Free();
    LayerTest::TearDown();
  }
};

}  // namespace layer_builtins_test
