// The GPU state builtins through the builtin table: each setter with its
// getter, the blend presets both ways, the array forms, the wrong-count
// texts byte for byte, the state maps (98 keys, sampler keys with their
// stage, an unchanged map marking nothing dirty, the lock released by a
// refused value), the state stack and the lighting switch.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "runner/base/console.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_lock.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "runner/render/builtins_3d.h"
#include "runner/render/render_state.h"
#include "tests/render/array_values.h"
#include "tests/render/render_test_support.h"
#include "tests/support/runtime_test_support.h"

namespace {

using render_test::Call;
using render_test::CallItems;
using render_test::CallNumbers;
using render_test::Numbers;
using test_support::CallReal;
using test_support::RaisedMessage;
using test_support::Real;

// Fixture over the render back end with the GPU builtins registered afresh for every test.
class GpuBuiltinsTest : public render_test::BackEndTest {
 protected:
  void SetUp() override {
    BackEndTest::SetUp();
    // Empties the builtin table before registering, so the registration does not meet names left
    // by an earlier test.
    Code_Function_Free();
    // The newer_runtime header flag is set before the builtins register and reset in TearDown, so
    // it does not carry into other tests.
    g_GameHeaderFlags.newer_runtime = true;
    GPUBuiltins_Register();
  }
  void TearDown() override {
    // Frees the builtins, the header flags, every ds structure (including the maps gpu_get_state
    // makes) and the ds tables before the back end itself goes down.
    Code_Function_Free();
    GameHeaderFlags_Reset();
    DS_FreeAll();
    DsTables_Free();
    BackEndTest::TearDown();
  }
};

TEST_F(GpuBuiltinsTest, EachSetterIsReadBackByItsGetter) {
  // Each row calls a setter, then a getter with its own arguments (a stage index for the _ext
  // getters), and compares the getter's whole result list.
  struct Row {
    const char* setter;
    std::vector<double> args;
    const char* getter;
    std::vector<double> getter_args;
    std::vector<double> expected;
  };
  // Rows run in order on one shared state. After preset 1, the sepalpha getter gives {5, 2, 5, 2},
  // the alpha factors mirroring the colour ones. Preset 7 reads back as ext {5, 6} but as preset
  // 0, {1, 4} is recognised as preset 3, and a pair matching no preset reads -1. Fog colour 255
  // reads 4278190335, which is 0xFF0000FF with alpha added. Stage 9 is refused: the filter and
  // repeat getters give 0 for it, the others -1.
  const Row rows[] = {
      {"gpu_set_blendenable", {1}, "gpu_get_blendenable", {}, {1}},
      {"gpu_set_ztestenable", {1}, "gpu_get_ztestenable", {}, {1}},
      {"gpu_set_zwriteenable", {0}, "gpu_get_zwriteenable", {}, {0}},
      {"gpu_set_alphatestenable", {1}, "gpu_get_alphatestenable", {}, {1}},
      {"gpu_set_alphatestref", {128}, "gpu_get_alphatestref", {}, {128}},
      {"gpu_set_zfunc", {8}, "gpu_get_zfunc", {}, {8}},
      {"gpu_set_cullmode", {2}, "gpu_get_cullmode", {}, {2}},
      {"gpu_set_blendmode", {1}, "gpu_get_blendmode", {}, {1}},
      {"gpu_set_blendmode", {1}, "gpu_get_blendmode_ext_sepalpha", {}, {5, 2, 5, 2}},
      {"gpu_set_blendmode", {2}, "gpu_get_blendmode", {}, {2}},
      {"gpu_set_blendmode", {3}, "gpu_get_blendmode", {}, {3}},
      {"gpu_set_blendmode", {7}, "gpu_get_blendmode_ext", {}, {5, 6}},
      {"gpu_set_blendmode", {7}, "gpu_get_blendmode", {}, {0}},
      {"gpu_set_blendmode_ext", {1, 4}, "gpu_get_blendmode", {}, {3}},
      {"gpu_set_blendmode_ext", {2, 1}, "gpu_get_blendmode", {}, {-1}},
      {"gpu_set_blendmode_ext_sepalpha", {5, 6, 2, 1}, "gpu_get_blendmode", {}, {-1}},
      {"gpu_set_blendmode_ext_sepalpha", {5, 6, 2, 1}, "gpu_get_blendmode_src", {}, {5}},
      {"gpu_set_blendmode_ext_sepalpha", {5, 6, 2, 1}, "gpu_get_blendmode_dest", {}, {6}},
      {"gpu_set_blendmode_ext_sepalpha", {5, 6, 2, 1}, "gpu_get_blendmode_srcalpha", {}, {2}},
      {"gpu_set_blendmode_ext_sepalpha", {5, 6, 2, 1}, "gpu_get_blendmode_destalpha", {}, {1}},
      {"gpu_set_colourwriteenable", {1, 0, 1, 0}, "gpu_get_colourwriteenable", {}, {1, 0, 1, 0}},
      {"gpu_set_colorwriteenable", {0, 1, 0, 1}, "gpu_get_colorwriteenable", {}, {0, 1, 0, 1}},
      {"gpu_set_fog", {1, 255, 10, 20}, "gpu_get_fog", {}, {1, 4278190335.0, 10, 20}},
      {"gpu_set_texfilter", {1}, "gpu_get_texfilter", {}, {1}},
      {"gpu_set_tex_filter", {0}, "gpu_get_tex_filter", {}, {0}},
      {"gpu_set_texfilter_ext", {3, 1}, "gpu_get_texfilter_ext", {3}, {1}},
      {"gpu_set_tex_filter_ext", {9, 1}, "gpu_get_tex_filter_ext", {9}, {0}},
      {"gpu_set_texrepeat", {1}, "gpu_get_texrepeat", {}, {1}},
      {"gpu_set_tex_repeat", {0}, "gpu_get_tex_repeat", {}, {0}},
      {"gpu_set_texrepeat_ext", {2, 1}, "gpu_get_texrepeat_ext", {2}, {1}},
      {"gpu_set_tex_repeat_ext", {9, 1}, "gpu_get_tex_repeat_ext", {9}, {0}},
      {"gpu_set_tex_mip_filter", {2}, "gpu_get_tex_mip_filter", {}, {2}},
      {"gpu_set_tex_mip_filter_ext", {4, 1}, "gpu_get_tex_mip_filter_ext", {4}, {1}},
      {"gpu_set_tex_mip_filter_ext", {9, 1}, "gpu_get_tex_mip_filter_ext", {9}, {-1}},
      {"gpu_set_tex_mip_bias", {0.5}, "gpu_get_tex_mip_bias", {}, {0.5}},
      {"gpu_set_tex_mip_bias_ext", {1, -1.5}, "gpu_get_tex_mip_bias_ext", {1}, {-1.5}},
      {"gpu_set_tex_mip_bias_ext", {9, 2}, "gpu_get_tex_mip_bias_ext", {9}, {-1}},
      {"gpu_set_tex_min_mip", {1.5}, "gpu_get_tex_min_mip", {}, {1.5}},
      {"gpu_set_tex_min_mip_ext", {6, 2}, "gpu_get_tex_min_mip_ext", {6}, {2}},
      {"gpu_set_tex_min_mip_ext", {9, 2}, "gpu_get_tex_min_mip_ext", {9}, {-1}},
      {"gpu_set_tex_max_mip", {3}, "gpu_get_tex_max_mip", {}, {3}},
      {"gpu_set_tex_max_mip_ext", {7, 4}, "gpu_get_tex_max_mip_ext", {7}, {4}},
      {"gpu_set_tex_max_mip_ext", {9, 4}, "gpu_get_tex_max_mip_ext", {9}, {-1}},
      {"gpu_set_tex_max_aniso", {16}, "gpu_get_tex_max_aniso", {}, {16}},
      {"gpu_set_tex_max_aniso_ext", {5, 8}, "gpu_get_tex_max_aniso_ext", {5}, {8}},
      {"gpu_set_tex_max_aniso_ext", {9, 8}, "gpu_get_tex_max_aniso_ext", {9}, {-1}},
      {"gpu_set_tex_mip_enable", {2}, "gpu_get_tex_mip_enable", {}, {2}},
      {"gpu_set_tex_mip_enable_ext", {7, 1}, "gpu_get_tex_mip_enable_ext", {7}, {1}},
      {"gpu_set_tex_mip_enable_ext", {9, 1}, "gpu_get_tex_mip_enable_ext", {9}, {-1}},
  };
  // Every setter returns -1 whatever it stored.
  for (const Row& row : rows) {
    EXPECT_EQ(std::vector<double>{-1}, CallNumbers(row.setter, row.args)) << row.setter;
    EXPECT_EQ(row.expected, CallNumbers(row.getter, row.getter_args))
        << row.setter << " then " << row.getter;
  }
  // The all-stage forms reach every stage; the others stay.
  EXPECT_EQ(2u, RenderState_GetSampler(&g_RenderState, 7, SS_MIPFILTER));
  // Stage 4 holds the 1 its _ext row wrote after the all-stage 2, while stage 7, never given a mip
  // filter of its own, keeps 2.
  EXPECT_EQ(1u, RenderState_GetSampler(&g_RenderState, 4, SS_MIPFILTER));
  // The separate-alpha rows left separate alpha blending on, and preset 0 switches it off again.
  EXPECT_EQ(1u, RenderState_Get(&g_RenderState, RS_SEPARATEALPHABLENDENABLE));
  Call("gpu_set_blendmode", {Real(0)});
  EXPECT_EQ(0u, RenderState_Get(&g_RenderState, RS_SEPARATEALPHABLENDENABLE));
}

TEST_F(GpuBuiltinsTest, FogOffKeepsColourAndRangeAndTheEnableValueIsStoredAsGiven) {
  Call("gpu_set_fog", {Real(1), Real(0x00FF00), Real(5), Real(6)});
  // Disabling stores only the enable flag: the green colour and the 5..6 range stay, and the
  // colour reads back as 0x00FF00 with alpha added, 0xFF00FF00 or 4278255360.
  Call("gpu_set_fog", {Real(0), Real(255), Real(10), Real(20)});
  EXPECT_EQ((std::vector<double>{0, 4278255360.0, 5, 6}), CallItems("gpu_get_fog"));
  // The array form with enable 3 stores the 3 as given in RS_FOGENABLE, while gpu_get_fog reports
  // it as 1; this time the colour and range are taken too.
  Call("gpu_set_fog", {Numbers({3, 255, 10, 20})});
  EXPECT_EQ(3u, RenderState_Get(&g_RenderState, RS_FOGENABLE));
  EXPECT_EQ((std::vector<double>{1, 4278190335.0, 10, 20}), CallItems("gpu_get_fog"));
}

TEST_F(GpuBuiltinsTest, ArrayFormsTakeTheirItems) {
  // A third item is accepted and ignored; the pair {2, 1} is mirrored into the alpha factors.
  Call("gpu_set_blendmode_ext", {Numbers({2, 1, 7})});
  EXPECT_EQ((std::vector<double>{2, 1, 2, 1}), CallItems("gpu_get_blendmode_ext_sepalpha"));
  Call("gpu_set_colourwriteenable", {Numbers({1, 0, 1, 0})});
  // The flags r=1, g=0, b=1, a=0 pack as bits 1 and 4 of the mask, giving 5.
  EXPECT_EQ(5u, RenderState_Get(&g_RenderState, RS_COLORWRITEENABLE));
  Call("gpu_set_blendmode_ext_sepalpha", {Numbers({5, 6, 1, 2})});
  EXPECT_EQ((std::vector<double>{5, 6, 1, 2}), CallItems("gpu_get_blendmode_ext_sepalpha"));
}

TEST_F(GpuBuiltinsTest, AnisotropyOutsideOneToSixteenOnlyPrintsALine) {
  test_support::RecordingConsole console(DebugOutputConsole);
  // 4 is accepted, while 0 and 17 each print a line and leave 4 in place; both lines name
  // gpu_set_tex_max_aniso, the _ext call included.
  Call("gpu_set_tex_max_aniso", {Real(4)});
  Call("gpu_set_tex_max_aniso", {Real(0)});
  Call("gpu_set_tex_max_aniso_ext", {Real(9), Real(17)});
  EXPECT_EQ(4.0, CallReal("gpu_get_tex_max_aniso"));
  EXPECT_EQ(
      "gpu_set_tex_max_aniso() - value must be between 1 and 16\n"
      "gpu_set_tex_max_aniso() - value must be between 1 and 16\n",
      console.text);
}

TEST_F(GpuBuiltinsTest, WrongCountsAndMalformedArraysReportTheirTexts) {
  // "\x0c" "alse": the form feed the four true\false texts hold.
  struct Row {
    const char* builtin;
    std::function<void()> call;
    std::string message;
  };
  // Two arguments, the wrong count for every single-argument setter.
  const auto two = [] { return std::vector<double>{1, 2}; };
  // Some texts name another builtin than the one called (colorwriteenable reports
  // gpu_set_colourwriteenable, tex_max_mip reports gpu_set_texmaxmip), so each row keeps its
  // expected text literally.
  const Row rows[] = {
      {"blendenable", [&] { CallNumbers("gpu_set_blendenable", two()); },
       "gpu_set_blendenable() - wrong number of parameters (takes a single true\x0c"
       "alse parameter)"},
      {"ztestenable", [&] { CallNumbers("gpu_set_ztestenable", two()); },
       "gpu_set_ztestenable() - wrong number of parameters (takes a single true\x0c"
       "alse parameter)"},
      {"zwriteenable", [&] { CallNumbers("gpu_set_zwriteenable", two()); },
       "gpu_set_zwriteenable() - wrong number of parameters (takes a single true\x0c"
       "alse parameter)"},
      {"alphatestenable", [&] { CallNumbers("gpu_set_alphatestenable", two()); },
       "gpu_set_alphatestenable() - wrong number of parameters (takes a single true\x0c"
       "alse parameter)"},
      {"alphatestref", [&] { CallNumbers("gpu_set_alphatestref", two()); },
       "gpu_set_alphatestref() - wrong number of parameters (takes a single alpha value (0-255) "
       "parameter)"},
      {"zfunc", [&] { CallNumbers("gpu_set_zfunc", two()); },
       "gpu_set_zfunc() - should be passed a single parameter"},
      {"blendmode_ext", [] { CallNumbers("gpu_set_blendmode_ext", {1, 2, 3}); },
       "gpu_set_blendmode_ext() - should be passed two parameters"},
      {"blendmode_ext array", [] { Call("gpu_set_blendmode_ext", {Numbers({1})}); },
       "gpu_set_blendmode_ext() - invalid array (must be 2 values)"},
      {"sepalpha array", [] { Call("gpu_set_blendmode_ext_sepalpha", {Numbers({1, 2, 3})}); },
       "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)"},
      {"colorwriteenable", [] { CallNumbers("gpu_set_colorwriteenable", {1, 1}); },
       "gpu_set_colourwriteenable() - should be passed four parameters"},
      {"fog", [] { CallNumbers("gpu_set_fog", {1, 1}); },
       "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))"},
      {"fog array", [] { Call("gpu_set_fog", {Real(1)}); },
       "gpu_set_fog() - invalid array (must be 4 values)"},
      {"texfilter_ext", [] { CallNumbers("gpu_set_tex_filter_ext", {1}); },
       "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)"},
      {"tex_max_mip", [&] { CallNumbers("gpu_set_tex_max_mip", two()); },
       "gpu_set_texmaxmip() - should be passed a single parameter"},
      {"get_blendmode", [] { CallNumbers("gpu_get_blendmode", {1}); },
       "gpu_get_blendmode() - shouldn't take any arguments"},
      {"get_colourwriteenable", [] { CallNumbers("gpu_get_colourwriteenable", {1}); },
       "gpu_get_colorwriteenable_r() - shouldn't take any arguments"},
      {"get_texfilter_ext", [] { CallNumbers("gpu_get_texfilter_ext", {}); },
       "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index"},
      {"get_tex_max_mip_ext", [] { CallNumbers("gpu_get_tex_max_mip_ext", {}); },
       "gpu_get_texmaxmip_ext() - should take stage index"},
      {"get_tex_mip_bias", [] { CallNumbers("gpu_get_tex_mip_bias", {1}); },
       "gpu_get_texmipbias() - shouldn't take any parameters"},
      {"set_state", [] { CallNumbers("gpu_set_state", {}); },
       "gpu_set_state() - wrong number of arguments - should take ds_map"},
      {"set_state map", [] { CallNumbers("gpu_set_state", {42}); },
       "gpu_set_state() - ds_map index is invalid"},
  };
  // Each call's raised text is compared whole, and a failure names the row's label.
  for (const Row& row : rows) EXPECT_EQ(row.message, RaisedMessage(row.call)) << row.builtin;
  // The literal is split after \x0c because a hex escape would take the following a as another
  // digit; this reads the byte just after "true" to confirm it is 0x0C.
  EXPECT_EQ(0x0Cu, uint8_t(rows[0].message[std::strlen(
                       "gpu_set_blendenable() - wrong number of parameters (takes a single true")]));
}

TEST_F(GpuBuiltinsTest, StateMapHoldsEveryStateAndAnUnchangedMapMarksNothingDirty) {
  Call("gpu_set_fog", {Real(1), Real(255), Real(10), Real(20)});
  Call("gpu_set_tex_max_aniso_ext", {Real(7), Real(6)});
  // Pending state is applied first so render_dirty starts at 0, and any dirtiness afterwards comes
  // from the map.
  RenderState_ApplyDirty(&g_RenderState);
  ASSERT_EQ(0u, g_RenderState.render_dirty);
  // gpu_get_state returns the ds_map index of a snapshot of every state.
  const int32_t index = int32_t(CallReal("gpu_get_state"));
  CDS_Map* map = DsMap_Get(index);
  ASSERT_NE(nullptr, map);
  // Sampler keys end in their stage number, like maxaniso7, which holds the 6 set above.
  EXPECT_EQ(98, map->Size());
  struct Key {
    const char* key;
    double value;
  };
  // fogcolor holds the colour with alpha, 0xFF0000FF; zfunc is compared with whatever the state
  // holds now, not a fixed value.
  const Key keys[] = {{"fogstart", 10}, {"fogcolor", 4278190335.0}, {"mipmip0", 0},
                      {"maxaniso7", 6}, {"zfunc", double(RenderState_Get(&g_RenderState, RS_ZFUNC))}};
  for (const Key& key : keys) {
    RValue name = test_support::String(key.key);
    const CDS_MapPair* pair = map->Find(&name);
    RValue_Free(&name);
    ASSERT_NE(nullptr, pair) << key.key;
    EXPECT_EQ(key.value, RValue_ToReal(&pair->value)) << key.key;
  }
  // Writing back exactly the values just read changes nothing, so neither the render dirty bits
  // nor stage 0's or 1's sampler bits rise.
  Call("gpu_set_state", {Real(index)});
  EXPECT_EQ(0u, g_RenderState.render_dirty);
  EXPECT_EQ(0u, g_RenderState.sampler_dirty[0]);
  EXPECT_EQ(0u, g_RenderState.sampler_dirty[1]);
}

TEST_F(GpuBuiltinsTest, StateMapKeysNameStatesAndStages) {
  // The first argument is the pair count, 7; each pair is given as key, number, nullptr. Stages 12
  // and 99999999999999 do not exist, and "unknown" names no state.
  const int32_t map = DsMap_CreateWithPairs(
      7, "magfilter3", 0.0, nullptr, "zfunc", 8.0, nullptr, "magfilter12", 0.0, nullptr,
      "maxaniso", 5.0, nullptr, "mipbias2", 1.5, nullptr, "minfilter99999999999999", 0.0, nullptr,
      "unknown", 1.0, nullptr);
  // Every stage gets filter 1 first, so a stage the map leaves alone visibly keeps 1.
  Call("gpu_set_texfilter", {Real(1)});
  Call("gpu_set_state", {Real(map)});
  const RenderStateRecord& r = g_RenderState;
  // magfilter3 reaches only stage 3's mag filter, and its min filter stays 1.
  EXPECT_EQ(0u, RenderState_GetSampler(&r, 3, SS_MAGFILTER));
  EXPECT_EQ(1u, RenderState_GetSampler(&r, 3, SS_MINFILTER));
  EXPECT_EQ(8u, RenderState_Get(&r, RS_ZFUNC));
  // No stage 12: stage 1 keeps its filter.
  for (int32_t stage : {0, 1, 2, 4, 7}) EXPECT_EQ(1u, RenderState_GetSampler(&r, stage, SS_MAGFILTER));
  // The oversized stage in minfilter99999999999999 lands on no stage: stage 0's min filter stays
  // 1.
  EXPECT_EQ(1u, RenderState_GetSampler(&r, 0, SS_MINFILTER));
  // maxaniso without a stage suffix reaches stage 0.
  EXPECT_EQ(5u, RenderState_GetSampler(&r, 0, SS_MAXANISO));
  // The mip bias is stored as float bits and read back through RenderState_BitsFloat.
  EXPECT_EQ(1.5f, RenderState_BitsFloat(RenderState_GetSampler(&r, 2, SS_MIPBIAS)));
}

TEST_F(GpuBuiltinsTest, AValueOfTheWrongKindLeavesTheMapLockFree) {
  // Here the third item is a string rather than nullptr, so zfunc gets a string value, which
  // gpu_set_state refuses with an error.
  const int32_t map = DsMap_CreateWithPairs(1, "zfunc", 0.0, "never");
  EXPECT_NE("", RaisedMessage([&] { Call("gpu_set_state", {Real(map)}); }));
  // Another thread gets the lock: the refused call did not keep it.
  std::thread other([] {
    // If the refused call had kept the ds mutex, this lock on another thread would block and the
    // join would never return.
    DsMutex_Lock();
    DsMutex_Unlock();
  });
  other.join();
}

TEST_F(GpuBuiltinsTest, PushAndPopRestoreStatesAndLightingIsSwitchedHere) {
  // zfunc 3 is pushed, 7 is set over it, and the pop brings 3 back.
  Call("gpu_set_zfunc", {Real(3)});
  Call("gpu_push_state");
  Call("gpu_set_zfunc", {Real(7)});
  Call("gpu_pop_state");
  EXPECT_EQ(3.0, CallReal("gpu_get_zfunc"));
  // Lighting starts off, and draw_set_lighting stores its value in RS_LIGHTING as well.
  EXPECT_EQ(0.0, CallReal("draw_get_lighting"));
  Call("draw_set_lighting", {Real(1)});
  EXPECT_EQ(1.0, CallReal("draw_get_lighting"));
  EXPECT_EQ(1u, RenderState_Get(&g_RenderState, RS_LIGHTING));
  // Both flush builtins return 0.
  EXPECT_EQ(0.0, CallReal("draw_flush"));
  EXPECT_EQ(0.0, CallReal("draw_texture_flush"));
}

}  // namespace
