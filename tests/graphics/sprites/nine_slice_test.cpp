// Nine-slice sprites: the stretched grid of 54 vertices, the minimum size,
// tiled, mirrored, blank and hidden slices from the geometry cache, insets
// past the frame, and the struct's properties with their messages.
#include "runner/graphics/sprites/nine_slice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/property.h"
#include "runner/core/structs/js_object.h"
#include "runner/graphics/sprites/sprite.h"
#include "tests/support/graphics_test_support.h"

namespace {

using graphics_test::GraphicsTest;
using graphics_test::Solid;
using test_support::RaisedMessage;

class NineSliceTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    datafile::SpriteRecord record;
    record.name = "spr_panel";
    record.width = record.height = 32;
    record.layout_version = 3;
    record.nine_slice = datafile::NineSliceRecord{8, 8, 8, 8, true, {}};
    ASSERT_TRUE(LoadSprites({Solid(32, 32, 0xFF808080)},
                            {graphics_test::SpriteEntry{record, {0}}}))
        << output.text;
    sprite = Sprite_Get(0);
    ASSERT_NE(sprite, nullptr);
    data = sprite->nine_slice;
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->enabled);
  }

  std::vector<Vertex24> DrawAt(float width, float height) {
    data->Draw(0, 0, width, height, 0, 0xFFFFFF, 1, 0, sprite);
    return Batched<Vertex24>();
  }

  // Page pixels of a texture coordinate.
  float Px(float u) const { return u * float(page.width); }

  CSprite* sprite = nullptr;
  CNineSliceData* data = nullptr;
};

TEST_F(NineSliceTest, StretchedCornersKeepTheirSizeAndTheCentreFillsTheRest) {
  const std::vector<Vertex24> v = DrawAt(100, 50);
  ASSERT_EQ(v.size(), 54u);
  // The centre is the fifth slice: top-left, top-right, bottom-left,
  // bottom-left, top-right, bottom-right.
  const Vertex24* centre = &v[24];
  EXPECT_FLOAT_EQ(centre[0].x, 8.0f);
  EXPECT_FLOAT_EQ(centre[0].y, 8.0f);
  EXPECT_FLOAT_EQ(centre[5].x, 92.0f);
  EXPECT_FLOAT_EQ(centre[5].y, 42.0f);
  EXPECT_FLOAT_EQ(Px(centre[0].u), 8.0f);
  EXPECT_FLOAT_EQ(Px(centre[5].u), 24.0f);
  // The top-left corner stays 8 x 8.
  EXPECT_FLOAT_EQ(v[5].x, 8.0f);
  EXPECT_FLOAT_EQ(v[5].y, 8.0f);
  // Below the insets' sum the size is their sum.
  const std::vector<Vertex24> small = DrawAt(10, 10);
  ASSERT_EQ(small.size(), 54u);
  EXPECT_FLOAT_EQ(small[53].x, 16.0f);
  EXPECT_FLOAT_EQ(small[53].y, 16.0f);
}

TEST_F(NineSliceTest, InsetsAtOrPastTheFrameSizeAreClampedNotDividedBy) {
  for (int32_t inset : {16, 20, 1000}) {
    data->left = data->right = data->top = data->bottom = inset;
    for (const Vertex24& vertex : DrawAt(100, 50)) {
      ASSERT_TRUE(std::isfinite(vertex.x) && std::isfinite(vertex.y)) << inset;
      ASSERT_TRUE(std::isfinite(vertex.u) && std::isfinite(vertex.v)) << inset;
    }
  }
}

TEST_F(NineSliceTest, TiledSlicesComeFromTheCache) {
  // Corners and edges stretched: eight quads. The centre's 16 x 16 source
  // over 84 x 34 in tiles: six columns by three rows, the last cut.
  data->tile_modes[4] = NINESLICE_REPEAT;
  data->changed = true;
  std::vector<Vertex24> v = DrawAt(100, 50);
  ASSERT_EQ(v.size(), (8u + 18u) * 6u);
  // The last centre tile comes before the right edge and the bottom row.
  const Vertex24* last = &v[v.size() - 5 * 6];
  EXPECT_FLOAT_EQ(last[0].x, 88.0f);
  EXPECT_FLOAT_EQ(last[5].x, 92.0f);
  EXPECT_FLOAT_EQ(last[5].y, 42.0f);
  EXPECT_FLOAT_EQ(Px(last[0].u), 8.0f);
  EXPECT_FLOAT_EQ(Px(last[5].u), 12.0f);

  // Mirror: every second column reads its source right to left.
  data->tile_modes[4] = NINESLICE_MIRROR;
  data->changed = true;
  v = DrawAt(100, 50);
  const Vertex24* first = &v[6 * 4];  // after the top row's corner, edge, corner and the left edge
  const Vertex24* second = first + 6;
  EXPECT_FLOAT_EQ(Px(first[0].u), 8.0f);
  EXPECT_FLOAT_EQ(Px(second[0].u), 24.0f);
  EXPECT_FLOAT_EQ(Px(second[5].u), 8.0f);
  EXPECT_FLOAT_EQ(second[0].x, 24.0f);

  // Hide: a hole in the middle.
  data->tile_modes[4] = NINESLICE_HIDE;
  data->changed = true;
  EXPECT_EQ(DrawAt(100, 50).size(), 8u * 6u);

  // Any stored mode but 0, 1, 2 and 4 draws one unstretched copy: the right
  // edge's 16-pixel source once down its 34 pixels.
  data->tile_modes[4] = NINESLICE_STRETCH;
  data->tile_modes[2] = 9;
  data->changed = true;
  v = DrawAt(100, 50);
  ASSERT_EQ(v.size(), 9u * 6u);
  const Vertex24* right = &v[5 * 6];
  EXPECT_FLOAT_EQ(right[0].x, 92.0f);
  EXPECT_FLOAT_EQ(right[0].y, 8.0f);
  EXPECT_FLOAT_EQ(right[5].y, 24.0f);
}

TEST_F(NineSliceTest, TheCacheIsRebuiltOnlyWhenAKeyChanges) {
  data->tile_modes[0] = NINESLICE_REPEAT;
  data->changed = true;
  DrawAt(100, 50);
  const int32_t built = data->geometry.count;
  data->geometry.positions[0] = -7.0f;  // marks the cached copy
  EXPECT_FLOAT_EQ(DrawAt(100, 50)[0].x, -7.0f);
  data->enabled = true;  // does not invalidate
  EXPECT_FLOAT_EQ(DrawAt(100, 50)[0].x, -7.0f);
  EXPECT_FLOAT_EQ(DrawAt(100, 51)[0].x, 0.0f);
  EXPECT_EQ(data->geometry.count, built);
}

class NineSlicePropertiesTest : public NineSliceTest {
 protected:
  static RValue Modes(std::initializer_list<double> modes) {
    RefDynamicArrayOfRValue* array = Array_New();
    array->items = static_cast<RValue*>(MM_Alloc(modes.size() * sizeof(RValue)));
    array->length = int32_t(modes.size());
    int32_t i = 0;
    for (double mode : modes) RValue_SetReal(&array->items[i++], mode);
    return test_support::ArrayValue(array);
  }
  RValue* Slot(const char* name) {
    return data->GetMemberSlot(Code_Variable_FindId(name));
  }
  RValue Get(const char* name, int32_t index = WHOLE_VALUE_INDEX) {
    RValue out = test_support::Undefined();
    Property_Get(&out, Slot(name), JS_AsSelf(data), index);
    return out;
  }
  void Set(const char* name, const RValue& value, int32_t index = WHOLE_VALUE_INDEX) {
    Property_Set(Slot(name), &value, JS_AsSelf(data), index);
  }
};

TEST_F(NineSlicePropertiesTest, TileModesAreCheckedWhenSetWholeAndStoredAsGivenByIndex) {
  RValue array = Modes({0, 1, 2, 3, 7});
  data->changed = false;
  Set("tilemode", array);
  RValue_Free(&array);
  EXPECT_EQ(data->tile_modes[3], 3);
  EXPECT_EQ(data->tile_modes[4], 0);
  EXPECT_TRUE(data->changed);
  const std::string line =
      "Invalid mode (7) passed to tilemode property in nineslice, defaulting to stretch mode\n";
  EXPECT_NE(debug_output.text.find(line), std::string::npos) << debug_output.text;
  EXPECT_EQ(debug_output.text.find(line), debug_output.text.rfind(line));

  Set("tilemode", test_support::Real(9), 2);
  EXPECT_EQ(data->tile_modes[2], 9);
  EXPECT_EQ(Get("tilemode", 2).real, 9.0);
  RValue whole = Get("tilemode");
  ASSERT_EQ(RValue_Kind(&whole), KIND_ARRAY);
  EXPECT_EQ(whole.arr->length, 5);
  RValue_Free(&whole);

  RValue too_short = Modes({1});
  EXPECT_EQ(RaisedMessage([&] { Set("tilemode", too_short); }),
            "Array passed to tilemode property is too small - should have 5 elements");
  RValue_Free(&too_short);
  EXPECT_EQ(RaisedMessage([&] { Get("tilemode", 5); }),
            "trying to access index 5 from an array with 5 elements");
  EXPECT_EQ(RaisedMessage([&] { Get("left", 0); }),
            "trying to index a property which is not an array");
}

TEST_F(NineSlicePropertiesTest, InsetsMarkTheCacheAndEnabledDoesNot) {
  data->changed = false;
  Set("enabled", test_support::Real(0));
  EXPECT_FALSE(data->enabled);
  EXPECT_FALSE(data->changed);
  Set("right", test_support::Real(5.7));
  EXPECT_EQ(data->right, 5);
  EXPECT_TRUE(data->changed);
  EXPECT_EQ(Get("top").real, 8.0);
}

}  // namespace
