// The graphic group's families up to the surfaces: the colour twins, the
// builtins' own rules (unmasked colours, float outlines, short calls
// refused, texture values, timing, sizes), and on the headless device what
// they draw, read back (also into sprites) and save. Where the rows stand
// in the group is pinned with the group (tests/app).
#include "runner/views/screen/builtins_graphics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/window/window.h"
#include "platform/window/window_display.h"
#include "runner/base/timing.h"
#include "runner/core/foundation/array.h"
#include "runner/core/script/code_function.h"
#include "runner/graphics/drawing/builtins_draw.h"
#include "runner/graphics/sprites/builtins_resource.h"
#include "runner/graphics/sprites/builtins_sprite_draw.h"
#include "runner/graphics/sprites/builtins_text.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/input/devices/builtins_display.h"
#include "runner/input/window/display_install.h"
#include "runner/input/window/window_control.h"
#include "runner/render/bitmap32.h"
#include "runner/render/frame.h"
#include "runner/render/image_codec.h"
#include "runner/render/texture_table.h"
#include "runner/views/screen/surface.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_table.h"
#include "tests/support/builtin_call.h"
#include "tests/support/graphics_test_support.h"
#include "tests/support/instance_test_support.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/save_area_fixture.h"

namespace {

using test_support::CallReal;
using test_support::CallRow;
using test_support::RaisedMessage;

// A real value.
RValue R(double x) {
  RValue v;
  RValue_SetReal(&v, x);
  return v;
}
// A string value; the caller frees it or passes it to a call.
RValue S(const char* text) {
  RValue v;
  RValue_InitString(&v, text);
  return v;
}
// A pointer value from an integer. The value goes through intptr_t, so -1 becomes an all-ones
// address.
RValue P(int64_t value) {
  RValue v;
  RValue_SetPtr(&v, reinterpret_cast<void*>(intptr_t(value)));
  return v;
}

// The reals of an array result, which is released.
std::vector<double> Reals(RValue value) {
  // When the value is not an array, the expectation fails and an empty vector comes back; the
  // value is freed in both cases.
  std::vector<double> out;
  EXPECT_EQ(RValue_Kind(&value), KIND_ARRAY);
  if (RValue_Kind(&value) == KIND_ARRAY) {
    for (int32_t i = 0; i < value.arr->length; ++i) out.push_back(value.arr->items[i].real);
  }
  RValue_Free(&value);
  return out;
}

// Returns the message the call raised. The result is freed even when the call returns normally.
std::string Raised(const char* name, std::initializer_list<RValue> values) {
  return RaisedMessage([&] {
    RValue result = CallRow(name, values);
    RValue_Free(&result);
  });
}

// Calls a row that sets no result.
void Do(const char* name, std::initializer_list<RValue> values = {}) {
  RValue result = CallRow(name, values);
  RValue_Free(&result);
}

// The uvs the queries return for a value they do not resolve; the tests compare every unknown case
// against it.
const std::vector<double> kWholeTexture = {0, 0, 1, 1, 0, 0, 1, 1};

// The group's families this program links (the skeletons' and the
// cameras' lie above it).
void RegisterGraphicFamilies() {
  // The order of registration fixes the order of rows in g_BuiltinFunctions, and the counts in the
  // first test depend on exactly these families.
  Display_RegisterFunctions();
  Window_RegisterControlFunctions();
  Screen_RegisterFunctions();
  DrawState_RegisterColourFunctions();
  Colour_RegisterFunctions();
  Draw_RegisterShapeFunctions();
  Draw_RegisterCircleFunctions();
  Draw_RegisterPrimitiveFunctions();
  Texture_RegisterQueryFunctions();
  Text_RegisterFontFunctions();
  Text_RegisterSizeFunctions();
  Text_RegisterDrawFunctions();
  Draw_RegisterSpriteFunctions();
  Draw_RegisterCornerIdFunction();
  Surface_RegisterFunctions();
  Draw_RegisterSkeletonFlagFunctions();
  Draw_RegisterVectorFunctions();
}

class GraphicsBuiltinsTest : public test_support::CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    RegisterGraphicFamilies();
  }
  // Freeing the function table before the base teardown lets the next test register the rows again
  // from an empty table.
  void TearDown() override {
    Code_Function_Free();
    CollectedTest::TearDown();
  }
};

TEST_F(GraphicsBuiltinsTest, ColourRowsHaveTheirTwinsAndTheTablesCounts) {
  // Every colour row is followed by its color twin: same function, same
  // count. Without the skeleton and camera rows: 187 functions, 28 twins.
  int32_t twins = 0;
  for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i) {
    const BuiltinFunctionEntry& row = g_BuiltinFunctions[i];
    std::string name = row.name;
    // Only rows that contain "colour" are checked; their twins, spelled "color", are skipped as
    // rows of their own.
    const size_t at = name.find("colour");
    if (at == std::string::npos) continue;
    // A colour row at the very end of the table would have no twin.
    ASSERT_LT(i + 1, g_BuiltinFunctionCount);
    const BuiltinFunctionEntry& twin = g_BuiltinFunctions[i + 1];
    // erase(at+4, 1) removes the 'u': "make_colour_rgb" becomes "make_color_rgb".
    EXPECT_EQ(std::string(twin.name), name.erase(at + 4, 1));
    EXPECT_EQ(twin.function, row.function);
    EXPECT_EQ(twin.argument_count, row.argument_count);
    ++twins;
  }
  EXPECT_EQ(twins, 28);
  EXPECT_EQ(g_BuiltinFunctionCount, 187 + 28);

  // Rows record what the table gives, also where the builtin reads more.
  struct Count {
    const char* name;
    int32_t count;
  };
  // Counts as the table records them, even for a builtin that reads more arguments than this.
  const Count kCounts[] = {{"draw_roundrect_ext", 5}, {"draw_roundrect_colour_ext", 7},
                           {"display_reset", 1},      {"font_get_uvs", 2},
                           {"draw_self", 0},          {"draw_sprite_general", 16}};
  for (const Count& c : kCounts) {
    EXPECT_EQ(g_BuiltinFunctions[test_support::RowOf(c.name)].argument_count, c.count) << c.name;
  }
}

TEST_F(GraphicsBuiltinsTest, ColoursAreNotMasked) {
  struct Case {
    const char* name;
    std::vector<double> args;
    double expected;
  };
  // Traced: red 300 stays 300 because make_colour_rgb does not mask it, while colour_get_red takes
  // 300 & 255 = 44. Green sits in bits 8 to 15 (0x34 of 0x123456) and blue in bits 16 to 23
  // (0x12). Merging 0x000000 and 0x0000FF at 0.5 gives red 127.5, which comes out as 128.
  const Case kCases[] = {
      {"make_colour_rgb", {300, 0, 0}, 300},
      {"make_colour_rgb", {1, 2, 3}, 1 + 2 * 256 + 3 * 65536},
      {"colour_get_red", {300}, 44},
      {"colour_get_green", {0x123456}, 0x34},
      {"color_get_blue", {0x123456}, 0x12},
      {"colour_get_value", {0x0000FF}, 255},
      {"merge_colour", {0x000000, 0x0000FF, 0.5}, 128},
  };
  for (const Case& c : kCases) {
    std::vector<RValue> values;
    RValue result;
    RValue_SetUndefined(&result);
    std::vector<RValue*> pointers;
    for (double x : c.args) values.push_back(R(x));
    for (RValue& v : values) pointers.push_back(&v);
    // Calls the row directly, with no self or other instance.
    VM_CallBuiltin(nullptr, nullptr, result, int32_t(values.size()), test_support::RowOf(c.name),
                   pointers.data());
    EXPECT_EQ(result.real, c.expected) << c.name;
  }
}

TEST_F(GraphicsBuiltinsTest, CallsShortOfWhatTheBuiltinReadsAreRefused) {
  EXPECT_EQ(Raised("draw_roundrect_ext", {R(0), R(0), R(9), R(9), R(2)}),
            "draw_roundrect_ext() - wrong number of arguments");
  // The twin shares the colour row's function, so the message uses the colour spelling.
  EXPECT_EQ(Raised("draw_roundrect_color_ext", {R(0), R(0), R(9), R(9), R(2), R(2), R(0)}),
            "draw_roundrect_colour_ext() - wrong number of arguments");
  // The table gives display_reset one argument, but a call with one argument is still refused.
  EXPECT_EQ(Raised("display_reset", {R(0)}), "display_reset() - wrong number of arguments");
}

TEST_F(GraphicsBuiltinsTest, TimingSleepMarginAndWindowStyles) {
  EXPECT_EQ(CallReal("display_get_timing_method"), 1);
  // An unknown method (5) is ignored; 0 is taken and records that sleep timing was chosen.
  Do("display_set_timing_method", {R(5)});
  EXPECT_EQ(CallReal("display_get_timing_method"), 1);
  Do("display_set_timing_method", {R(0)});
  EXPECT_EQ(CallReal("display_get_timing_method"), 0);
  EXPECT_TRUE(g_DisplayTiming.sleep_timing_chosen);
  Do("display_set_timing_method", {R(1)});
  EXPECT_EQ(CallReal("display_get_timing_method"), 1);

  EXPECT_EQ(CallReal("display_get_sleep_margin"), 10);
  // A negative margin is kept, and the timing module sees the same value.
  Do("display_set_sleep_margin", {R(-5)});
  EXPECT_EQ(CallReal("display_get_sleep_margin"), -5);
  EXPECT_EQ(Timing_GetSleepMargin(), -5);

  Do("window_set_showborder", {R(1)});
  // The border setting does not read back as set here.
  EXPECT_EQ(CallReal("window_get_showborder"), 0);
  EXPECT_EQ(CallReal("display_set_size", {R(800), R(600)}), 0);  // no display to change
}

TEST_F(GraphicsBuiltinsTest, TextureValuesAndTheGlobalScale) {
  // -1 as a real and as a pointer both give the whole texture.
  EXPECT_EQ(Reals(CallRow("texture_get_uvs", {R(-1)})), kWholeTexture);
  EXPECT_EQ(Reals(CallRow("texture_get_uvs", {P(-1)})), kWholeTexture);
  // Negative values and addresses the table does not know are never read.
  EXPECT_EQ(Reals(CallRow("texture_get_uvs", {P(-12345)})), kWholeTexture);
  EXPECT_EQ(Reals(CallRow("texture_get_uvs", {P(0x7FFF0000)})), kWholeTexture);

  const std::string kScale =
      "texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)";
  // 3, 0 and -2 are each refused, and the scale stays 1; 4 is accepted.
  EXPECT_EQ(Raised("texture_global_scale", {R(3)}), kScale);
  EXPECT_EQ(Raised("texture_global_scale", {R(0)}), kScale);
  EXPECT_EQ(Raised("texture_global_scale", {R(-2)}), kScale);
  EXPECT_EQ(g_TextureGlobalScale, 1);
  Do("texture_global_scale", {R(4)});
  EXPECT_EQ(g_TextureGlobalScale, 4);
}

TEST_F(GraphicsBuiltinsTest, SurfaceRefusalsWithoutADevice) {
  EXPECT_EQ(Raised("surface_create", {R(0), R(10)}),
            "Can't create a surface with either a width or height of 0");
  // Freeing -1 raises nothing, while id 3 names no surface for the reading and drawing rows.
  CallRow("surface_free", {R(-1)});  // ignored
  EXPECT_EQ(Raised("surface_getpixel", {R(3), R(0), R(0)}), "Trying to use non-existing surface.");
  EXPECT_EQ(Raised("draw_surface", {R(3), R(0), R(0)}), "Trying to use non-existing surface.");
  EXPECT_EQ(Raised("surface_create_ext", {R(8), R(8), R(0)}), "surface_create_ext() not supported");
}

// Under SDL's dummy video driver (or the display of the session).
TEST_F(GraphicsBuiltinsTest, DisplayAndWindowOverTheWindowLayer) {
  ASSERT_TRUE(Window_StartVideo(true));
  ASSERT_TRUE(Window_Create(320, 240, 0));
  struct WindowGone {
    // Destroys the window and clears the saved display size when the test returns, also on an
    // early ASSERT return.
    ~WindowGone() {
      Window_Destroy();
      g_D3DDisplay.saved_width = g_D3DDisplay.saved_height = -1;
    }
  } window_gone;
  // The display services are installed only once the window exists.
  StartUp_InstallDisplayServices();
  // No device knows the outputs here: the desktop mode answers.
  WindowDisplayMode desktop;
  ASSERT_TRUE(Window_GetDesktopMode(&desktop));
  EXPECT_EQ(CallReal("display_get_width"), desktop.width);
  EXPECT_EQ(CallReal("display_get_height"), desktop.height);
  EXPECT_GT(desktop.width, 0);

  Do("window_set_size", {R(400), R(300)});
  // The resize waits a number of frames, with the new width held as pending.
  EXPECT_EQ(g_MainWindow.resize_countdown, WINDOW_MODE_CHANGE_FRAMES);
  EXPECT_EQ(g_MainWindow.pending_width, 400);
  Do("window_set_caption", {S("Hex Bees")});
  RValue caption = CallRow("window_get_caption");
  EXPECT_EQ(test_support::TextOf(caption), "Hex Bees");
  RValue_Free(&caption);
}

// On the headless device with a game of one two-frame sprite.
class GraphicsDrawTest : public graphics_test::GraphicsTest {
 protected:
  // Pixel words in the form 0xAABBGGRR: kRed is opaque red and kBlue is opaque blue.
  static constexpr uint32_t kRed = 0xFF0000FF;
  static constexpr uint32_t kBlue = 0xFFFF0000;

  void SetUp() override {
    GraphicsTest::SetUp();
    // Sprite 0, 4 x 4, frame 0 solid red and frame 1 solid blue.
    datafile::SpriteRecord pair;
    pair.name = "spr_pair";
    pair.width = pair.height = 4;
    ASSERT_TRUE(LoadSprites({graphics_test::Solid(4, 4, kRed), graphics_test::Solid(4, 4, kBlue)},
                            {graphics_test::SpriteEntry{pair, {0, 1}}}))
        << output.text;
    RegisterGraphicFamilies();
  }
  void TearDown() override {
    Code_Function_Free();
    // Instances and surfaces go before the base teardown releases the device.
    test_support::FreeInstancesAndRoom();
    Surface_Reset();
    GraphicsTest::TearDown();
  }
  // The same instance is passed as self and as other.
  RValue Call(const char* name, std::initializer_list<RValue> values, CInstance* self = nullptr) {
    test_support::BuiltinArgs args(values);
    return test_support::CallRowWith(self, self, name, args);
  }
};

TEST_F(GraphicsDrawTest, TextDrawsTheValuesTextForm) {
  // The real 1.5 draws the same vertices as the string "1.50", so reals are drawn with two
  // decimals. The shorter string "1.5" gives fewer vertices.
  RValue r = Call("draw_text", {R(0), R(0), R(1.5)});
  const auto number = Vertices<Vertex24>();
  r = Call("draw_text", {R(0), R(0), S("1.50")});
  const auto text = Vertices<Vertex24>();
  r = Call("draw_text", {R(0), R(0), S("1.5")});
  const auto shorter = Vertices<Vertex24>();
  ASSERT_FALSE(number.empty());
  ASSERT_EQ(number.size(), text.size());
  EXPECT_EQ(0, std::memcmp(number.data(), text.data(), number.size() * sizeof(Vertex24)));
  EXPECT_LT(shorter.size(), number.size());
}

TEST_F(GraphicsDrawTest, TriangleOutlineIsAFloatOnlyInThePlainRow) {
  int32_t kind = -1;
  // A nonzero outline such as 0.3 draws this row as a line strip.
  RValue r = Call("draw_triangle", {R(0), R(0), R(9), R(0), R(0), R(9), R(0.3)});
  Batched<Vertex24>(&kind);
  EXPECT_EQ(kind, PRIMITIVE_LINE_STRIP);
  // The same 0.3 in the colour row gives a filled triangle list.
  r = Call("draw_triangle_colour",
           {R(0), R(0), R(9), R(0), R(0), R(9), R(255), R(255), R(255), R(0.3)});
  Batched<Vertex24>(&kind);
  EXPECT_EQ(kind, PRIMITIVE_TRIANGLE_LIST);
}

TEST_F(GraphicsDrawTest, NegativeSubImageTakesTheInstancesImageIndexRoundedDown) {
  CInstance* self = new CInstance(0, 0, 100001, -1, false);
  InstanceTable_Insert(self);
  // 1.9 rounds down to frame 1.
  self->image_index = 1.9f;  // frame 1, the blue one
  RValue r = Call("draw_sprite", {R(0), R(-1), R(4), R(4)}, self);
  const auto from_self = Batched<Vertex24>();
  r = Call("draw_sprite", {R(0), R(1), R(4), R(4)});
  const auto frame_one = Batched<Vertex24>();
  ASSERT_EQ(from_self.size(), frame_one.size());
  EXPECT_EQ(0, std::memcmp(from_self.data(), frame_one.data(), from_self.size() * sizeof(Vertex24)));

  // The uvs take the same frame, and a sub-image past the end wraps.
  RValue texture = Call("sprite_get_texture", {R(0), R(-1)}, self);
  EXPECT_EQ(RValue_Kind(&texture), KIND_PTR);
  const std::vector<double> uvs = Reals(Call("sprite_get_uvs", {R(0), R(-1)}, self));
  EXPECT_EQ(Reals(Call("texture_get_uvs", {texture})), uvs);
  // Sub-image 3 of a two-frame sprite wraps to 3 mod 2 = 1.
  EXPECT_EQ(Reals(Call("sprite_get_uvs", {R(0), R(3)})), uvs);
  EXPECT_NE(uvs, kWholeTexture);
  EXPECT_EQ(uvs[6], 1.0);

  EXPECT_EQ(RaisedMessage([&] {
              // No sprite 7 exists in this game.
              RValue x = Call("draw_sprite", {R(7), R(0), R(0), R(0)});
              RValue_Free(&x);
            }),
            "Trying to draw non-existing sprite.");
}

TEST_F(GraphicsDrawTest, SpriteWithoutFramesGivesTheWholeTexture) {
  const int32_t empty = Sprite_AddEmpty();
  ASSERT_GE(empty, 0);
  // With no frames, any sub-image gives the whole texture.
  Sprite_Get(empty)->frame_count = 0;
  EXPECT_EQ(Reals(Call("sprite_get_uvs", {R(empty), R(2)})), kWholeTexture);
}

TEST_F(GraphicsDrawTest, SurfacePixelsWithAndWithoutAlpha) {
  const double id = CallReal("surface_create", {R(8), R(8)});
  ASSERT_GE(id, 0);
  EXPECT_EQ(CallReal("surface_set_target", {R(id)}), 1);
  // Clears to 0xFF0000 at alpha 0.5.
  RValue r = Call("draw_clear_alpha", {R(0xFF0000), R(0.5)});
  EXPECT_EQ(CallReal("surface_reset_target"), 1);
  // surface_getpixel returns the colour without alpha, 0xFF0000 = 16711680.
  EXPECT_EQ(CallReal("surface_getpixel", {R(id), R(2), R(3)}), 16711680);
  const double ext = CallReal("surface_getpixel_ext", {R(id), R(2), R(3)});
  EXPECT_EQ(uint32_t(ext) & 0xFFFFFF, 16711680u);
  // surface_getpixel_ext puts the alpha in the top byte: 0.5 * 255 is about 128, give or take 1.
  EXPECT_NEAR(double(uint32_t(ext) >> 24), 128, 1);
  EXPECT_EQ(CallReal("surface_getpixel_ext", {R(id), R(20), R(3)}), 0);  // outside

  // 8192 is accepted as a width; 8193 and 0 are refused.
  EXPECT_EQ(CallReal("surface_resize", {R(id), R(8192), R(16)}), 1);
  EXPECT_EQ(Surface_GetWidth(int32_t(id)), 8192);
  EXPECT_EQ(Raised("surface_resize", {R(id), R(8193), R(10)}), "Invalid surface dimensions");
  EXPECT_EQ(Raised("surface_resize", {R(id), R(0), R(10)}), "Invalid surface dimensions");

  EXPECT_EQ(CallReal("surface_set_target", {R(id)}), 1);
  // A surface that is the current target cannot be freed; after the target is reset, the same free
  // succeeds.
  EXPECT_EQ(Raised("surface_free", {R(id)}),
            "Surface in use via surface_set_target(). It can not be freed until it has been "
            "removed from the surface stack.");
  CallReal("surface_reset_target");
  r = Call("surface_free", {R(id)});
  EXPECT_FALSE(Surface_Exists(int32_t(id)));
}

// Decodes a saved PNG; its pixels (0xAABBGGRR) and size.
std::vector<uint32_t> DecodeSaved(const std::string& bytes, int32_t* width, int32_t* height) {
  // The reader is freed in both cases, including when decoding returned null.
  uint8_t* pixels = PNG_DecodeToBuffer(bytes.data(), int32_t(bytes.size()), width, height, false);
  std::vector<uint32_t> out;
  if (pixels != nullptr) {
    out.resize(size_t(*width) * size_t(*height));
    std::memcpy(out.data(), pixels, out.size() * 4);
  }
  PNG_FreeReader(pixels);
  return out;
}

TEST_F(GraphicsDrawTest, SurfaceSaveRoundTrips) {
  test_support::SaveAreaFixture files;
  const double id = CallReal("surface_create", {R(6), R(4)});
  CallReal("surface_set_target", {R(id)});
  // The surface is cleared green and frame 0 is drawn at (1,1). The red frame covers x 1 to 4 and
  // y 1 to 3, because the surface is 4 rows high. So (4,3) is red and (5,3) stays green.
  RValue r = Call("draw_clear", {R(0x00FF00)});
  r = Call("draw_sprite", {R(0), R(0), R(1), R(1)});
  CallReal("surface_reset_target");
  r = Call("surface_save", {R(id), S("surface.png")});
  const auto bytes = files.ReadSave("surface.png");
  ASSERT_TRUE(bytes.has_value());
  int32_t w = 0, h = 0;
  const std::vector<uint32_t> saved = DecodeSaved(*bytes, &w, &h);
  ASSERT_EQ(w, 6);
  ASSERT_EQ(h, 4);
  EXPECT_EQ(saved[0], 0xFF00FF00u);
  EXPECT_EQ(saved[size_t(1) * 6 + 1], kRed);
  EXPECT_EQ(saved[size_t(3) * 6 + 4], kRed);
  EXPECT_EQ(saved[size_t(3) * 6 + 5], 0xFF00FF00u);

  // A path outside the save area is never written.
  r = Call("surface_save", {R(id), S("/tmp/../etc/escaped.png")});
  EXPECT_FALSE(files.ReadSave("escaped.png").has_value());
}

TEST_F(GraphicsDrawTest, SpritesFromSurfacesTakeTheReadBackPixels) {
  Function_Sprite_Register();
  const double id = CallReal("surface_create", {R(6), R(4)});
  CallReal("surface_set_target", {R(id)});
  RValue r = Call("draw_clear", {R(0x00FF00)});
  r = Call("draw_sprite", {R(0), R(0), R(1), R(1)});
  CallReal("surface_reset_target");
  const double made = CallReal("sprite_create_from_surface",
                               {R(id), R(0), R(0), R(6), R(4), R(0), R(0), R(0), R(0)});
  const CSprite* sprite = Sprite_Get(int32_t(made));
  ASSERT_NE(sprite, nullptr);
  ASSERT_EQ(sprite->frame_bitmap_count, 1);
  EXPECT_EQ(sprite->width, 6);
  const uint32_t* pixels = sprite->frame_bitmaps[0]->Pixels();
  EXPECT_EQ(pixels[0], 0xFF00FF00u);
  EXPECT_EQ(pixels[1 * 6 + 1], kRed);
  EXPECT_EQ(pixels[3 * 6 + 4], kRed);
  // A smaller rectangle is stretched to the sprite's size.
  r = Call("sprite_add_from_surface", {R(made), R(id), R(0), R(0), R(3), R(2), R(0), R(0)});
  ASSERT_EQ(sprite->frame_bitmap_count, 2);
  const uint32_t* added = sprite->frame_bitmaps[1]->Pixels();
  EXPECT_EQ(added[0], 0xFF00FF00u);
  EXPECT_EQ(added[2 * 6 + 2], kRed);
  // Hanging over the edge: the rest reads as transparent black.
  const double over = CallReal("sprite_create_from_surface",
                               {R(id), R(4), R(1), R(4), R(1), R(0), R(0), R(0), R(0)});
  const uint32_t* edge = Sprite_Get(int32_t(over))->frame_bitmaps[0]->Pixels();
  EXPECT_EQ(edge[0], kRed);
  EXPECT_EQ(edge[1], 0xFF00FF00u);
  EXPECT_EQ(edge[2], 0u);
}

TEST_F(GraphicsDrawTest, ScreenSaveWritesWhatWasDrawn) {
  test_support::SaveAreaFixture files;
  // A window of the back buffer's size (SDL's dummy driver) bounds the
  // part.
  ASSERT_TRUE(Window_StartVideo(true));
  // kWidth and kHeight are the back buffer's size from GraphicsTest.
  ASSERT_TRUE(Window_Create(kWidth, kHeight, 0));
  struct WindowGone {
    ~WindowGone() { Window_Destroy(); }
  } window_gone;
  // The drawing and both saves happen inside one begun frame, which is presented afterwards.
  ASSERT_TRUE(GR_D3D_BeginFrame());
  RValue r = Call("draw_clear", {R(0x0000FF)});
  // The clear 0x0000FF is red; frame 1 (blue) at (10,5) covers x 10 to 13 and y 5 to 8, so (13,8)
  // is blue and (14,9) is red.
  r = Call("draw_sprite", {R(0), R(1), R(10), R(5)});
  r = Call("screen_save", {S("shot.png")});
  r = Call("screen_save_part", {S("part.png"), R(-10), R(0), R(20), R(8)});
  GR_D3D_PresentFrame(true);

  int32_t w = 0, h = 0;
  const auto shot = files.ReadSave("shot.png");
  ASSERT_TRUE(shot.has_value());
  const std::vector<uint32_t> pixels = DecodeSaved(*shot, &w, &h);
  ASSERT_EQ(w, kWidth);
  ASSERT_EQ(h, kHeight);
  EXPECT_EQ(pixels[0], kRed);
  EXPECT_EQ(pixels[size_t(5) * kWidth + 10], kBlue);
  EXPECT_EQ(pixels[size_t(8) * kWidth + 13], kBlue);
  EXPECT_EQ(pixels[size_t(9) * kWidth + 14], kRed);

  const auto part = files.ReadSave("part.png");
  ASSERT_TRUE(part.has_value());
  const std::vector<uint32_t> columns = DecodeSaved(*part, &w, &h);
  // The part starts at x -10, so 10 of its 20 columns fall off screen and are cut.
  EXPECT_EQ(w, 10);  // x -10 takes 10 off the width
  EXPECT_EQ(h, 8);
  ASSERT_EQ(columns.size(), 80u);
  EXPECT_EQ(columns[0], kRed);
}

}  // namespace
