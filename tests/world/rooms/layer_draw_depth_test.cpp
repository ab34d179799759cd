// The current draw depth and its clamp, the depth-forcing switch, layer
// scripts with the collector proxy that keeps method values alive, and the
// layer-script instance a copied layer with a script makes.
#include "runner/world/rooms/layer_draw_depth.h"

#include <gtest/gtest.h>

#include "runner/core/foundation/gc.h"
#include "runner/core/structs/js_function.h"
#include "runner/render/draw_states.h"
#include "runner/render/vertex_batch.h"
#include "runner/world/rooms/layer_gc_proxy.h"
#include "tests/world/rooms/layer_fixture.h"

namespace {

using namespace layer_test;
using test_support::ObjectValue;

TEST_F(LayerTest, TheDrawDepthIsClampedInTheLayerModeOrWhileForced) {
  struct Case {
    bool layer_mode;
    bool forcing;
    float depth;
    float expected;
  };
  // In the layer mode the depth is clamped to -16000..16000, so 20000 becomes 16000. Outside it,
  // without forcing, any depth becomes 0. Forcing in the old mode clamps in the same way, so -250
  // is kept.
  const Case cases[] = {
      {true, false, 20000, 16000},   {true, false, -99999, -16000}, {true, false, 15.5f, 15.5f},
      {false, false, 20000, 0},      {false, false, -3, 0},         {false, true, 20000, 16000},
      {false, true, -250, -250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.layer_mode << c.forcing << " " << c.depth);
    g_GameHeaderFlags.newer_runtime = c.layer_mode;
    g_DrawStates.force_draw_depth = c.forcing;
    // Starting from 123 makes a case that left the depth untouched show up as a mismatch.
    g_LayerDrawDepth.current = 123;
    Layer_SetCurrentDrawDepth(c.depth);
    EXPECT_EQ(g_LayerDrawDepth.current, c.expected);
  }
}

// A batch of a kind waiting to be drawn; a flush empties it, even without
// a device.
void FillBatch() { g_VertexBatch.type = PRIMITIVE_TRIANGLE_LIST; }

TEST_F(LayerTest, ForcingTheDepthFlushesOncePerChange) {
  FillBatch();
  // The switch to true flushes the waiting batch first; setting it to true again changes nothing
  // and leaves the batch alone, and switching back to false flushes again.
  EXPECT_TRUE(Layer_SetForceDrawDepth(true));
  EXPECT_EQ(g_VertexBatch.type, -1) << "flushed before the switch changes";
  EXPECT_TRUE(g_DrawStates.force_draw_depth);
  FillBatch();
  EXPECT_TRUE(Layer_SetForceDrawDepth(true));
  EXPECT_EQ(g_VertexBatch.type, PRIMITIVE_TRIANGLE_LIST) << "no change, no flush";
  Layer_SetForceDrawDepth(false);
  EXPECT_EQ(g_VertexBatch.type, -1);
  EXPECT_FALSE(g_DrawStates.force_draw_depth);
}

void Nothing(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

// A native function object whose body does nothing, used only as a method value.
KKObjectBase* NewFunction() { return JS_NewNativeFunction(Nothing, 0, false); }

TEST_F(LayerTest, AMethodScriptGetsOneProxyThatKeepsItAlive) {
  // As the global object holds it at run time, the root container is a root.
  g_GCGenerations[GC_GENERATION_COUNT - 1].AddToSet(g_pObjectContainer);
  CLayer* layer = LayerManager_CreateLayer(&room, 0, "scripted");
  RValue three = test_support::Real(3);
  // A real is taken as a script index and is stored without a proxy.
  layer->SetBeginScript(&three);
  EXPECT_EQ(layer->proxy, nullptr) << "a script index needs no proxy";
  EXPECT_TRUE(layer->HasBeginScript());
  EXPECT_FALSE(layer->HasEndScript()) << "-1 is none";

  KKObjectBase* first = NewFunction();
  RValue method = ObjectValue(first);
  // A method value is an object, so the layer gets a container proxy to hold it for the collector;
  // the end script's method below goes into the same proxy.
  layer->SetBeginScript(&method);
  Layer_GCProxy* proxy = layer->proxy;
  ASSERT_NE(proxy, nullptr);
  EXPECT_EQ(proxy->object_kind, OBJECT_KIND_CONTAINER);
  EXPECT_TRUE(layer->HasBeginScript());
  KKObjectBase* second = NewFunction();
  RValue other = ObjectValue(second);
  layer->SetEndScript(&other);
  EXPECT_EQ(layer->proxy, proxy) << "reused";
  EXPECT_TRUE(layer->HasEndScript());

  // After collection both functions and the proxy are still listed while the layer exists.
  test_support::FreeUnreachable();
  EXPECT_TRUE(test_support::Listed(first)) << "the layer keeps its scripts";
  EXPECT_TRUE(test_support::Listed(second));
  EXPECT_TRUE(test_support::Listed(proxy));

  // Destroying the layer drops its proxy, so the next collection frees the proxy and the first
  // function.
  LayerManager_DestroyLayer(&room, layer->id);
  test_support::FreeUnreachable();
  EXPECT_FALSE(test_support::Listed(first)) << "the layer gone, the proxy lets go";
  EXPECT_FALSE(test_support::Listed(proxy));
}

TEST_F(LayerTest, AValueThatIsNoScriptIsAnErrorAndKeepsTheOld) {
  CLayer* layer = LayerManager_CreateLayer(&room, 0, "scripted");
  RValue two = test_support::Real(2);
  // The end script is index 2 and the begin script is still none (-1) before the bad values
  // arrive.
  layer->SetEndScript(&two);
  RValue plain = ObjectValue(test_support::NewStruct());
  // Each setter names itself in its error and stores nothing, so no proxy is made for the struct.
  EXPECT_EQ(test_support::RaisedMessage([&] { layer->SetBeginScript(&plain); }),
            "layer_script_begin :: invalid script reference");
  EXPECT_EQ(test_support::RaisedMessage([&] { layer->SetEndScript(&plain); }),
            "layer_script_end :: invalid script reference");
  EXPECT_EQ(layer->end_script.real, 2.0);
  EXPECT_EQ(layer->begin_script.real, -1.0);
  EXPECT_EQ(layer->proxy, nullptr);
  EXPECT_FALSE(layer->HasBeginScript()) << "a struct is no script";
}

TEST_F(LayerTest, CopyingALayerWithAScriptMakesTheScriptInstance) {
  CRoom source;
  CLayer* layer = LayerManager_CreateLayer(&source, 4, "scripted");
  RValue zero = test_support::Real(0);
  // Index 0 is a real script, since only -1 means none.
  layer->SetEndScript(&zero);
  layer->shader = 3;
  ASSERT_EQ(LayerScript_Instance(), nullptr);
  // Copying a layer that has a script makes the shared layer-script instance: id 0, at x = 0.
  LayerManager_CopyRoomLayers(&room, &source);
  CLayer* copy = LayerManager_GetLayerById(&room, layer->id);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->end_script.real, 0.0);
  EXPECT_EQ(copy->shader, 3);
  // The copy owns its own name, so the two name pointers differ.
  EXPECT_NE(copy->name, layer->name) << "an owned name is copied";
  CInstance* self = LayerScript_Instance();
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(self->id, 0);
  EXPECT_EQ(self->x, 0.0f);
  // Ending the room's layers forgets that instance.
  LayerManager_EndRoomLayers(&room);
  EXPECT_EQ(LayerScript_Instance(), nullptr) << "room end forgets it";
  // The source room is local to the test, so its layers are removed here by hand.
  LayerManager_RemoveAllLayers(&source);
}

}  // namespace
