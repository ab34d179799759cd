// Background, sprite and tile element builtins: the defaults of made
// elements, ids of another kind, the name look-ups and destroying the last
// element of a dynamic layer.
#include <gtest/gtest.h>

#include <string>

#include "runner/base/console.h"
#include "tests/views/screen/layer_builtins_fixture.h"

namespace {

using namespace layer_builtins_test;

// Every test here starts with a named layer "things" at depth 0, so the element builtins can find
// it by name or by id.
class LayerElementBuiltinsTest : public LayerBuiltinsTest {
 protected:
  void SetUp() override {
    // The base SetUp runs first because the layer is made in its room.
    LayerBuiltinsTest::SetUp();
    layer = LayerManager_CreateLayer(&room, 0, "things");
  }
  // Tests pass its id to the builtins or read its element list directly.
  CLayer* layer = nullptr;
};

// Each create builtin takes its layer by name, in any case ("Things" finds "things"), or by id.
// The tile arguments are layer, x, y, sprite and then the region's left, top, width and height, so
// 1, 2, 4 and 5, 6, 16, 8 come back from the getters below.
TEST_F(LayerElementBuiltinsTest, MadeElementsReadBackTheirDefaults) {
  const double background = CallReal("layer_background_create", {Str("Things"), Num(7)});
  const double sprite = CallReal("layer_sprite_create", {Str("things"), Num(10.5), Num(20), Num(3)});
  const double tile = CallReal("layer_tile_create", {Num(layer->id), Num(1), Num(2), Num(4),
                                                     Num(5), Num(6), Num(16), Num(8)});
  // Blend reads back as -1 for a background but as 4294967295 (2^32 - 1) for sprites and tiles:
  // the same all-ones 32-bit value, shown signed in one case and unsigned in the others.
  const struct {
    const char* getter;
    double id, expected;
  } cases[] = {
      {"layer_background_get_sprite", background, 7},
      {"layer_background_get_visible", background, 1},
      {"layer_background_get_xscale", background, 1},
      {"layer_background_get_blend", background, -1},
      {"layer_background_get_alpha", background, 1},
      {"layer_background_get_speed", background, 1},
      {"layer_background_get_htiled", background, 0},
      {"layer_sprite_get_x", sprite, 10.5},
      {"layer_sprite_get_y", sprite, 20},
      {"layer_sprite_get_sprite", sprite, 3},
      {"layer_sprite_get_index", sprite, 0},
      {"layer_sprite_get_xscale", sprite, 1},
      {"layer_sprite_get_blend", sprite, 4294967295.0},
      {"layer_tile_get_sprite", tile, 4},
      {"layer_tile_get_visible", tile, 1},
      {"layer_tile_get_blend", tile, 4294967295.0},
      {"layer_tile_get_xscale", tile, 1},
      {"layer_tile_get_x", tile, 1},
  };
  // The getter's name is streamed so a failing case can be told apart from the others.
  for (const auto& c : cases) EXPECT_EQ(CallReal(c.getter, {Num(c.id)}), c.expected) << c.getter;
  EXPECT_EQ(Reals(CallRow("layer_tile_get_region", {Num(tile)})),
            (std::vector<double>{5, 6, 16, 8}));
  // layer_tile_region takes left, top, width and height in that order, and the next read shows all
  // four replaced.
  CallRow("layer_tile_region", {Num(tile), Num(1), Num(2), Num(3), Num(4)});
  EXPECT_EQ(Reals(CallRow("layer_tile_get_region", {Num(tile)})),
            (std::vector<double>{1, 2, 3, 4}));
  // Made elements carry no name.
  EXPECT_EQ(CallReal("layer_background_get_id", {Str("things")}), -1);
}

// Id 9999 names no element, and the other ids name an element of the wrong kind. Each getter then
// falls back to its own value: alpha gives 0, index and sprite give -1, xscale gives 1, and
// visible gives 1 for backgrounds but 0 for tiles.
TEST_F(LayerElementBuiltinsTest, GettersOfMissingOrOtherKindsGiveTheirOwnValues) {
  const double sprite = CallReal("layer_sprite_create", {Str("things"), Num(0), Num(0), Num(0)});
  const double background = CallReal("layer_background_create", {Str("things"), Num(0)});
  const struct {
    const char* getter;
    double id, expected;
  } cases[] = {
      {"layer_background_get_visible", 9999, 1},  {"layer_background_get_alpha", 9999, 0},
      {"layer_background_get_index", 9999, -1},   {"layer_background_get_xscale", sprite, 1},
      {"layer_sprite_get_xscale", 9999, 1},       {"layer_sprite_get_x", background, 0},
      {"layer_sprite_get_sprite", 9999, -1},      {"layer_tile_get_visible", sprite, 0},
      {"layer_tile_get_sprite", 9999, -1},        {"layer_tile_get_xscale", 9999, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(CallReal(c.getter, {Num(c.id)}), c.expected) << c.getter;
  // Setters of another kind change nothing and report nothing.
  CallRow("layer_background_alpha", {Num(sprite), Num(0.25)});
  CallRow("layer_sprite_x", {Num(background), Num(99)});
  // Alpha is still the default 1, so layer_background_alpha did not touch the sprite.
  EXPECT_EQ(CallReal("layer_sprite_get_alpha", {Num(sprite)}), 1);
  // On an element of the right kind, layer_sprite_index returns 0 and layer_sprite_speed returns
  // -1.
  EXPECT_EQ(CallReal("layer_sprite_index", {Num(sprite), Num(2)}), 0);
  EXPECT_EQ(CallReal("layer_sprite_speed", {Num(sprite), Num(2)}), -1);
  // Exists walks its layer for the id and asks the kind of what it finds.
  EXPECT_EQ(CallReal("layer_sprite_exists", {Str("things"), Num(sprite)}), 1);
  EXPECT_EQ(CallReal("layer_background_exists", {Str("things"), Num(sprite)}), 0);
  // Given only an id, layer_tile_exists answers 1 even for a sprite. Given a layer as well, it
  // checks the kind and answers 0.
  EXPECT_EQ(CallReal("layer_tile_exists", {Num(sprite)}), 1);
  EXPECT_EQ(CallReal("layer_tile_exists", {Str("things"), Num(sprite)}), 0);
}

// The setters convert their value before storing it. htiled rounds, so 0.4 stores 0 and 0.6 stores
// 1. visible treats any nonzero value as 1, including 0.2 and -1. blend stores -1 as 4294967295,
// and 1e30, which is out of range, reads back as 0.
TEST_F(LayerElementBuiltinsTest, ConversionsOfTheSetters) {
  const double background = CallReal("layer_background_create", {Str("things"), Num(0)});
  const double tile = CallReal("layer_tile_create", {Str("things"), Num(0), Num(0), Num(0), Num(0),
                                                     Num(0), Num(1), Num(1)});
  const struct {
    const char* setter;
    const char* getter;
    double id, value, expected;
  } cases[] = {
      {"layer_background_htiled", "layer_background_get_htiled", background, 0.4, 0},
      {"layer_background_htiled", "layer_background_get_htiled", background, 0.6, 1},
      {"layer_tile_visible", "layer_tile_get_visible", tile, 0, 0},
      {"layer_tile_visible", "layer_tile_get_visible", tile, 0.2, 1},
      {"layer_tile_visible", "layer_tile_get_visible", tile, -1, 1},
      {"layer_tile_blend", "layer_tile_get_blend", tile, 0xFF00FF, 0xFF00FF},
      {"layer_tile_blend", "layer_tile_get_blend", tile, -1, 4294967295.0},
      {"layer_tile_blend", "layer_tile_get_blend", tile, 1e30, 0},
  };
  // Each case sets before it reads, so a case never depends on the value left by the case before
  // it.
  for (const auto& c : cases) {
    CallRow(c.setter, {Num(c.id), Num(c.value)});
    EXPECT_EQ(CallReal(c.getter, {Num(c.id)}), c.expected) << c.setter << " " << c.value;
  }
}

// Only the sprite and background creates raise an error for a missing layer, and only the sprite
// message ends in a newline. The tile create instead prints to the console and returns -1.
TEST_F(LayerElementBuiltinsTest, MessagesOfTheCreateBuiltins) {
  // The console text is recorded so the tile create's message can be compared.
  test_support::RecordingConsole console(DebugOutputConsole);
  EXPECT_EQ(test_support::RaisedMessage([] {
              CallRow("layer_sprite_create", {Str("nowhere"), Num(0), Num(0), Num(0)});
            }),
            "layer_sprite_create() - could not find specified layer in current room\n");
  EXPECT_EQ(test_support::RaisedMessage([] {
              CallRow("layer_background_create", {Str("nowhere"), Num(0)});
            }),
            "layer_background_create() - could not find specified layer in current room");
  EXPECT_EQ(CallReal("layer_tile_create", {Str("nowhere"), Num(0), Num(0), Num(0), Num(0), Num(0),
                                           Num(1), Num(1)}),
            -1);
  EXPECT_EQ(console.text, "layer_tile_create() - could not find specified layer in current room\n");
  EXPECT_EQ(test_support::RaisedMessage([] {
              // Three arguments is the wrong count. The builtin's name then appears in quotes in
              // the message, unlike the count messages in the other test file.
              CallRow("layer_tile_alpha", {Num(0), Num(1), Num(2)});
            }),
            "\"layer_tile_alpha\"() - wrong number of arguments");
}

// Destroying elements of a named layer leaves the layer in place, but destroying the last element
// of a dynamic layer removes the layer too.
TEST_F(LayerElementBuiltinsTest, DestroyingTheLastElementOfADynamicLayerDestroysIt) {
  CLayer* dynamic = LayerManager_CreateDynamicLayer(&room, 5);
  // The id is copied now because the layer itself is destroyed later and the pointer cannot be
  // read after that.
  const int32_t dynamic_id = dynamic->id;
  for (const char* destroy :
       {"layer_background_destroy", "layer_sprite_destroy", "layer_tile_destroy"}) {
    // Any kind goes: the destroy builtins share one operation.
    const int32_t on_named =
        LayerManager_AddElement(&room, layer, LayerManager_NewElement(LAYER_ELEMENT_SPRITE), true);
    CallRow(destroy, {Num(on_named)});
    // The count goes back to 0 each round, so every pass starts with an empty layer.
    EXPECT_EQ(layer->elements.count, 0) << destroy;
    EXPECT_NE(LayerManager_GetLayerById(&room, layer->id), nullptr) << "a named layer stays";
  }
  const int32_t last =
      LayerManager_AddElement(&room, dynamic, LayerManager_NewElement(LAYER_ELEMENT_TILE), true);
  CallRow("layer_tile_destroy", {Num(last)});
  EXPECT_EQ(LayerManager_GetLayerById(&room, dynamic_id), nullptr);
}

}  // namespace
