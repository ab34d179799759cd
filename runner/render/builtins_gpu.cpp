// The GPU state builtins: setters and getters of the wanted render and
// sampler states, the state stack, the state maps, and the batch flushes.
// Every setter only sets wanted values; the cache hands them over before
// the next draw.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "runner/base/console.h"
#include "runner/base/int_hash.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/rvalue_results.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/core/script/debugger_state.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_lock.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "runner/render/builtins_3d.h"
#include "runner/render/render_state.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_batch.h"

namespace {

// Both work on the wanted states in g_RenderState; nothing reaches the device here.
void Set(int32_t state, uint32_t value) { RenderState_Set(&g_RenderState, state, value); }
uint32_t Get(int32_t state) { return RenderState_Get(&g_RenderState, state); }

// When the count differs, the text is reported as a runtime error.
bool CountIs(int32_t argc, int32_t wanted, const char* text) {
  if (argc == wanted) return true;
  VM_ReportError("%s", text);
  return false;
}

// The unsigned compare also rejects negative stages: -1 becomes 0xFFFFFFFF, which is past any
// stage count.
bool ValidStage(int32_t stage) { return uint32_t(stage) < uint32_t(SAMPLER_STAGES); }

// The values of a call that gives them either one by one or as one array:
// the argument list, or the array's items. Null after the matching text.
const RValue* Values(int32_t argc, const RValue* args, int32_t count, int32_t minimum,
                     bool exact, const char* count_text, const char* array_text) {
  // With exactly count arguments, the arguments are used as given.
  if (argc == count) return args;
  if (argc != 1) {
    VM_ReportError("%s", count_text);
    return nullptr;
  }
  // A single argument must be an array. Anything else counts as length 0 and fails, since every
  // caller asks for at least two values.
  const RefDynamicArrayOfRValue* array =
      RValue_Kind(&args[0]) == KIND_ARRAY ? args[0].arr : nullptr;
  const int32_t length = array != nullptr && array->items != nullptr ? array->length : 0;
  // When exact is set, the length must equal minimum. Otherwise longer arrays pass, and only their
  // leading items are read.
  if (exact ? length != minimum : length < minimum) {
    VM_ReportError("%s", array_text);
    return nullptr;
  }
  // array is non-null here, because reaching a length of at least minimum (2 or 4 in every caller)
  // needs an array with items.
  return array->items;
}

// Setters of one render state from one argument.

void SetInt(RValue& result, int32_t argc, const RValue* args, const char* text, int32_t state) {
  // Every setter returns -1, whatever happens.
  RValue_SetReal(&result, -1.0);
  // The integer is stored as given, so gpu_set_blendenable(2) keeps 2; the flag getters still read
  // it back as 1.
  if (CountIs(argc, 1, text)) Set(state, uint32_t(Arg_GetInt32(args, 0)));
}

void SetBool(RValue& result, int32_t argc, const RValue* args, const char* text, int32_t state) {
  RValue_SetReal(&result, -1.0);
  // Booleans are stored as 0 or 1.
  if (CountIs(argc, 1, text)) Set(state, Arg_GetBool(args, 0) ? 1 : 0);
}

// The four "true\false" texts hold a form feed before "alse", as written.
void F_GpuSetBlendEnable(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  SetInt(r, argc, args,
         "gpu_set_blendenable() - wrong number of parameters (takes a single true\false parameter)",
         RS_ALPHABLENDENABLE);
}
void F_GpuSetZTestEnable(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  SetInt(r, argc, args,
         "gpu_set_ztestenable() - wrong number of parameters (takes a single true\false parameter)",
         RS_ZENABLE);
}
void F_GpuSetZWriteEnable(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  SetBool(r, argc, args,
          "gpu_set_zwriteenable() - wrong number of parameters (takes a single true\false parameter)",
          RS_ZWRITEENABLE);
}
void F_GpuSetAlphaTestEnable(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  SetBool(r, argc, args,
          "gpu_set_alphatestenable() - wrong number of parameters (takes a single true\false "
          "parameter)",
          RS_ALPHATESTENABLE);
}
void F_GpuSetAlphaTestRef(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  SetInt(r, argc, args,
         "gpu_set_alphatestref() - wrong number of parameters (takes a single alpha value (0-255) "
         "parameter)",
         RS_ALPHAREF);
}
void F_GpuSetZFunc(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  SetInt(r, argc, args, "gpu_set_zfunc() - should be passed a single parameter", RS_ZFUNC);
}
void F_GpuSetCullMode(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  SetInt(r, argc, args, "gpu_set_cullmode() - should be passed a single parameter", RS_CULLMODE);
}

// Colour and alpha get the same factors and separate alpha blending is switched off, so
// gpu_get_blendmode can match the pair against its presets.
void SetBlend(uint32_t source, uint32_t destination) {
  Set(RS_SRCBLEND, source);
  Set(RS_DESTBLEND, destination);
  Set(RS_SRCBLENDALPHA, source);
  Set(RS_DESTBLENDALPHA, destination);
  Set(RS_SEPARATEALPHABLENDENABLE, 0);
}

void F_GpuSetBlendMode(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(&r, -1.0);
  if (!CountIs(argc, 1, "gpu_set_blendmode() - should be passed a single parameter")) return;
  // Modes 1, 2 and 3 each pick a factor pair; 0 and every other value fall back to the pair (5,
  // 6).
  switch (Arg_GetInt32(args, 0)) {
    case 1: SetBlend(5, 2); break;
    case 2: SetBlend(5, 4); break;
    case 3: SetBlend(1, 4); break;
    default: SetBlend(5, 6); break;
  }
}

// An array of more than two items gives its first two.
void F_GpuSetBlendModeExt(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(&r, -1.0);
  // Either two arguments, or one array of two or more values.
  const RValue* v = Values(argc, args, 2, 2, false,
                           "gpu_set_blendmode_ext() - should be passed two parameters",
                           "gpu_set_blendmode_ext() - invalid array (must be 2 values)");
  if (v == nullptr) return;
  // The source factor comes first, then the destination.
  SetBlend(uint32_t(Arg_GetInt32(v, 0)), uint32_t(Arg_GetInt32(v, 1)));
}

void F_GpuSetBlendModeExtSepAlpha(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(&r, -1.0);
  // Either four arguments, or one array of exactly four values.
  const RValue* v = Values(argc, args, 4, 4, true,
                           "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters",
                           "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)");
  if (v == nullptr) return;
  Set(RS_SRCBLEND, uint32_t(Arg_GetInt32(v, 0)));
  Set(RS_DESTBLEND, uint32_t(Arg_GetInt32(v, 1)));
  Set(RS_SRCBLENDALPHA, uint32_t(Arg_GetInt32(v, 2)));
  Set(RS_DESTBLENDALPHA, uint32_t(Arg_GetInt32(v, 3)));
  // Only this setter switches separate alpha blending on.
  Set(RS_SEPARATEALPHABLENDENABLE, 1);
}

void F_GpuSetColourWriteEnable(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(&r, -1.0);
  const RValue* v = Values(argc, args, 4, 4, true,
                           "gpu_set_colourwriteenable() - should be passed four parameters",
                           "gpu_set_colourwriteenable() - invalid array (must be 4 values)");
  if (v == nullptr) return;
  uint32_t mask = 0;
  // Bit i comes from value i: (true, false, true, true) gives 1 + 4 + 8 = 13.
  for (int32_t i = 0; i < 4; ++i) mask |= Arg_GetBool(v, i) ? 1u << i : 0u;
  Set(RS_COLORWRITEENABLE, mask);
}

// The enable value is stored as given; fog off leaves colour and range.
void F_GpuSetFog(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(&r, -1.0);
  const RValue* v =
      Values(argc, args, 4, 4, true,
             "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))",
             "gpu_set_fog() - invalid array (must be 4 values)");
  if (v == nullptr) return;
  const uint32_t enable = uint32_t(Arg_GetInt32(v, 0));
  const uint32_t colour = uint32_t(Arg_GetInt32(v, 1));
  const float start = Arg_GetFloat(v, 2);
  const float end = Arg_GetFloat(v, 3);
  Set(RS_FOGENABLE, enable);
  if (enable == 0) return;
  // The colour keeps its low 24 bits and gets an alpha byte of 0xFF, so 0x123456 is stored as
  // 0xFF123456.
  Set(RS_FOGCOLOR, (colour & 0xFFFFFF) | 0xFF000000u);
  // Start and end are stored as the bit patterns of their floats, which RenderState_BitsFloat
  // turns back into floats.
  Set(RS_FOGSTART, RenderState_FloatBits(start));
  Set(RS_FOGEND, RenderState_FloatBits(end));
}

// Sampler states: how an argument becomes a value.
enum class Sampler { kInt, kFloat, kLinear, kRepeat };

// Repeat is stored inverted: true gives 0 and false gives 1. Linear gives 1 for true.
uint32_t ReadSampler(const RValue* args, int32_t index, Sampler kind) {
  switch (kind) {
    // Float states hold the bit pattern of the float in their 32-bit slot.
    case Sampler::kFloat: return RenderState_FloatBits(Arg_GetFloat(args, index));
    case Sampler::kLinear: return Arg_GetBool(args, index) ? 1 : 0;
    case Sampler::kRepeat: return Arg_GetBool(args, index) ? 0 : 1;
    case Sampler::kInt: break;
  }
  return uint32_t(Arg_GetInt32(args, index));
}

// Filtering and addressing set two states each (magnification and
// minification; u and v).
void SetSampler(int32_t stage, int32_t state, Sampler kind, uint32_t value) {
  RenderState_SetSampler(&g_RenderState, stage, state, value);
  // The second state of each pair is taken to be the next state number.
  if (kind == Sampler::kLinear || kind == Sampler::kRepeat) {
    RenderState_SetSampler(&g_RenderState, stage, state + 1, value);
  }
}

void SetSamplerAll(RValue& r, int32_t argc, const RValue* args, const char* text, int32_t state,
                   Sampler kind) {
  RValue_SetReal(&r, -1.0);
  if (!CountIs(argc, 1, text)) return;
  // The value is read once and then written to every stage.
  const uint32_t value = ReadSampler(args, 0, kind);
  for (int32_t stage = 0; stage < SAMPLER_STAGES; ++stage) SetSampler(stage, state, kind, value);
}

void SetSamplerStage(RValue& r, int32_t argc, const RValue* args, const char* text, int32_t state,
                     Sampler kind) {
  RValue_SetReal(&r, -1.0);
  if (!CountIs(argc, 2, text)) return;
  const int32_t stage = Arg_GetInt32(args, 0);
  const uint32_t value = ReadSampler(args, 1, kind);
  // A stage out of range is ignored without an error once the count has passed.
  if (ValidStage(stage)) SetSampler(stage, state, kind, value);
}

void F_GpuSetTexFilter(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  SetSamplerAll(r, argc, args, "gpu_set_texfilter() - should be passed a single parameter",
                SS_MAGFILTER, Sampler::kLinear);
}
void F_GpuSetTexFilterExt(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  SetSamplerStage(r, argc, args,
                  "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)",
                  SS_MAGFILTER, Sampler::kLinear);
}
void F_GpuSetTexRepeat(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  SetSamplerAll(r, argc, args, "gpu_set_texrepeat() - should be passed a single parameter",
                SS_ADDRESSU, Sampler::kRepeat);
}
void F_GpuSetTexRepeatExt(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  SetSamplerStage(r, argc, args,
                  "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)",
                  SS_ADDRESSU, Sampler::kRepeat);
}
void F_GpuSetTexMipFilter(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  SetSamplerAll(r, argc, args, "gpu_set_texmipfilter() - should be passed a single parameter",
                SS_MIPFILTER, Sampler::kInt);
}
void F_GpuSetTexMipFilterExt(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  SetSamplerStage(
      r, argc, args,
      "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be (stage,filter)",
      SS_MIPFILTER, Sampler::kInt);
}
void F_GpuSetTexMipBias(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  SetSamplerAll(r, argc, args, "gpu_set_texmipbias() - should be passed a single parameter",
                SS_MIPBIAS, Sampler::kFloat);
}
void F_GpuSetTexMipBiasExt(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  SetSamplerStage(
      r, argc, args,
      "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)",
      SS_MIPBIAS, Sampler::kFloat);
}
void F_GpuSetTexMinMip(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  SetSamplerAll(r, argc, args, "gpu_set_texminmip() - should be passed a single parameter",
                SS_MINMIP, Sampler::kFloat);
}
void F_GpuSetTexMinMipExt(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  SetSamplerStage(
      r, argc, args,
      "gpu_set_texminmip_ext() - incorrect number of parameters, should be (stage,minmip)",
      SS_MINMIP, Sampler::kFloat);
}
void F_GpuSetTexMaxMip(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  SetSamplerAll(r, argc, args, "gpu_set_texmaxmip() - should be passed a single parameter",
                SS_MAXMIP, Sampler::kFloat);
}
void F_GpuSetTexMaxMipExt(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  SetSamplerStage(
      r, argc, args,
      "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be (stage,maxmip)",
      SS_MAXMIP, Sampler::kFloat);
}

// A value out of range prints to the debug console instead of raising an error, and nothing is
// set.
bool AnisotropyInRange(int32_t value) {
  if (value >= 1 && value <= 16) return true;
  DebugOutputConsole->Output("gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
  return false;
}

void F_GpuSetTexMaxAniso(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(&r, -1.0);
  if (!CountIs(argc, 1, "gpu_set_texmaxaniso() - should be passed a single parameter")) return;
  const int32_t value = Arg_GetInt32(args, 0);
  if (!AnisotropyInRange(value)) return;
  for (int32_t stage = 0; stage < SAMPLER_STAGES; ++stage) {
    // Every stage gets the same value.
    RenderState_SetSampler(&g_RenderState, stage, SS_MAXANISO, uint32_t(value));
  }
}

void F_GpuSetTexMaxAnisoExt(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(&r, -1.0);
  if (!CountIs(argc, 2,
               "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be "
               "(stage,maxaniso)")) {
    return;
  }
  const int32_t stage = Arg_GetInt32(args, 0);
  const int32_t value = Arg_GetInt32(args, 1);
  // The value is checked first, so a bad value prints its message even when the stage is also out
  // of range.
  if (!AnisotropyInRange(value) || !ValidStage(stage)) return;
  RenderState_SetSampler(&g_RenderState, stage, SS_MAXANISO, uint32_t(value));
}

void F_GpuSetTexMipEnable(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  SetSamplerAll(r, argc, args, "gpu_set_texmipenable() - should be passed a single parameter",
                SS_MIPENABLE, Sampler::kInt);
}
void F_GpuSetTexMipEnableExt(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  SetSamplerStage(
      r, argc, args,
      "gpu_set_texmipenable_ext() - incorrect number of parameters, should be (stage,mipenable)",
      SS_MIPENABLE, Sampler::kInt);
}

// Getters: the default result stands when the count is wrong.

void GetFlag(RValue& r, int32_t argc, const char* text, int32_t state) {
  // 0 stands when the count is wrong; otherwise any non-zero state reads as 1.
  RValue_SetReal(&r, 0.0);
  if (CountIs(argc, 0, text)) RValue_SetReal(&r, Get(state) != 0 ? 1.0 : 0.0);
}

void GetValue(RValue& r, int32_t argc, const char* text, int32_t state) {
  RValue_SetReal(&r, 0.0);
  // The state's stored number, read as unsigned, returned as a real.
  if (CountIs(argc, 0, text)) RValue_SetReal(&r, double(Get(state)));
}

void F_GpuGetBlendEnable(RValue& r, CInstance*, CInstance*, int32_t argc, RValue*) {
  GetFlag(r, argc, "gpu_get_blendenable() - shouldn't take any arguments", RS_ALPHABLENDENABLE);
}
void F_GpuGetZTestEnable(RValue& r, CInstance*, CInstance*, int32_t argc, RValue*) {
  GetFlag(r, argc, "gpu_get_ztestenable() - shouldn't take any arguments", RS_ZENABLE);
}
void F_GpuGetZWriteEnable(RValue& r, CInstance*, CInstance*, int32_t argc, RValue*) {
  GetFlag(r, argc, "gpu_get_zwriteenable() - shouldn't take any arguments", RS_ZWRITEENABLE);
}
void F_GpuGetAlphaTestEnable(RValue& r, CInstance*, CInstance*, int32_t argc, RValue*) {
  GetFlag(r, argc, "gpu_get_alphatestenable() - shouldn't take any arguments", RS_ALPHATESTENABLE);
}
void F_GpuGetAlphaTestRef(RValue& r, CInstance*, CInstance*, int32_t argc, RValue*) {
  GetValue(r, argc, "gpu_get_alphatestref() - shouldn't take any arguments", RS_ALPHAREF);
}
void F_GpuGetZFunc(RValue& r, CInstance*, CInstance*, int32_t argc, RValue*) {
  GetValue(r, argc, "gpu_get_zfunc() - shouldn't take any arguments", RS_ZFUNC);
}
void F_GpuGetCullMode(RValue& r, CInstance*, CInstance*, int32_t argc, RValue*) {
  GetValue(r, argc, "gpu_get_cullmode() - shouldn't take any arguments", RS_CULLMODE);
}
void F_GpuGetBlendModeSrc(RValue& r, CInstance*, CInstance*, int32_t argc, RValue*) {
  GetValue(r, argc, "gpu_get_blendmode_src() - shouldn't take any arguments", RS_SRCBLEND);
}
void F_GpuGetBlendModeDest(RValue& r, CInstance*, CInstance*, int32_t argc, RValue*) {
  GetValue(r, argc, "gpu_get_blendmode_dest() - shouldn't take any arguments", RS_DESTBLEND);
}
void F_GpuGetBlendModeSrcAlpha(RValue& r, CInstance*, CInstance*, int32_t argc, RValue*) {
  GetValue(r, argc, "gpu_get_blendmode_srcalpha() - shouldn't take any arguments",
           RS_SRCBLENDALPHA);
}
void F_GpuGetBlendModeDestAlpha(RValue& r, CInstance*, CInstance*, int32_t argc, RValue*) {
  GetValue(r, argc, "gpu_get_blendmode_destalpha() - shouldn't take any arguments",
           RS_DESTBLENDALPHA);
}

// The preset whose factors match, with equal colour and alpha factors.
void F_GpuGetBlendMode(RValue& r, CInstance*, CInstance*, int32_t argc, RValue*) {
  RValue_SetReal(&r, -1.0);
  // -1 stands when the count is wrong.
  if (!CountIs(argc, 0, "gpu_get_blendmode() - shouldn't take any arguments")) return;
  const uint32_t s = Get(RS_SRCBLEND), d = Get(RS_DESTBLEND);
  // Colour and alpha factors that differ, as gpu_set_blendmode_ext_sepalpha can leave them, give
  // -1.
  if (s != Get(RS_SRCBLENDALPHA) || d != Get(RS_DESTBLENDALPHA)) return;
  struct Preset {
    uint32_t source, destination;
    int32_t mode;
  };
  // Mode numbers mirror gpu_set_blendmode: (5, 4) reads back as 2, and (5, 6), the pair its
  // default case sets, reads as 0. A pair outside the table leaves -1.
  static constexpr Preset kPresets[] = {{1, 4, 3}, {5, 2, 1}, {5, 4, 2}, {5, 6, 0}};
  for (const Preset& preset : kPresets) {
    if (s == preset.source && d == preset.destination) RValue_SetReal(&r, preset.mode);
  }
}

void GetStates(RValue& r, int32_t argc, const char* text, const int32_t* states, int32_t count) {
  RValue_SetReal(&r, -1.0);
  if (!CountIs(argc, 0, text)) return;
  // Room for four values, the most any caller asks for.
  double values[4];
  for (int32_t i = 0; i < count; ++i) values[i] = double(Get(states[i]));
  RValue_SetRealArray(&r, count, values);
}

void F_GpuGetBlendModeExt(RValue& r, CInstance*, CInstance*, int32_t argc, RValue*) {
  static constexpr int32_t kStates[] = {RS_SRCBLEND, RS_DESTBLEND};
  GetStates(r, argc, "gpu_get_blendmode_ext() - shouldn't take any arguments", kStates, 2);
}
void F_GpuGetBlendModeExtSepAlpha(RValue& r, CInstance*, CInstance*, int32_t argc, RValue*) {
  static constexpr int32_t kStates[] = {RS_SRCBLEND, RS_DESTBLEND, RS_SRCBLENDALPHA,
                                        RS_DESTBLENDALPHA};
  GetStates(r, argc, "gpu_get_blendmode_ext_sepalpha() - shouldn't take any arguments", kStates,
            4);
}

void F_GpuGetColourWriteEnable(RValue& r, CInstance*, CInstance*, int32_t argc, RValue*) {
  // 0 when the count is wrong; otherwise an array of four 0 or 1 values, bit 0 first.
  RValue_SetReal(&r, 0.0);
  if (!CountIs(argc, 0, "gpu_get_colorwriteenable_r() - shouldn't take any arguments")) return;
  const uint32_t mask = Get(RS_COLORWRITEENABLE);
  double values[4];
  for (int32_t i = 0; i < 4; ++i) values[i] = (mask >> i) & 1;
  RValue_SetRealArray(&r, 4, values);
}

void F_GpuGetFog(RValue& r, CInstance*, CInstance*, int32_t, RValue*) {
  // There is no count check. The colour comes back as the stored unsigned word, so 0xFF123456
  // reads as 4279383126; start and end come back as floats.
  const double values[4] = {Get(RS_FOGENABLE) != 0 ? 1.0 : 0.0, double(Get(RS_FOGCOLOR)),
                            RenderState_BitsFloat(Get(RS_FOGSTART)),
                            RenderState_BitsFloat(Get(RS_FOGEND))};
  RValue_SetRealArray(&r, 4, values);
}

double SamplerResult(int32_t stage, int32_t state, Sampler kind) {
  const uint32_t value = RenderState_GetSampler(&g_RenderState, stage, state);
  switch (kind) {
    case Sampler::kFloat: return RenderState_BitsFloat(value);
    // Linear reads 1 only for a stored 1, and repeat only for a stored 0; every other value reads
    // 0.
    case Sampler::kLinear: return value == 1 ? 1.0 : 0.0;
    case Sampler::kRepeat: return value == 0 ? 1.0 : 0.0;
    case Sampler::kInt: break;
  }
  // Integer states are read as signed, so a stored 0xFFFFFFFF comes back as -1.
  return double(int32_t(value));
}

void GetSampler(RValue& r, int32_t argc, const char* text, double fallback, int32_t state,
                Sampler kind) {
  RValue_SetReal(&r, fallback);
  // The getters without a stage read stage 0 only, while the matching setters write every stage.
  if (CountIs(argc, 0, text)) RValue_SetReal(&r, SamplerResult(0, state, kind));
}

void GetSamplerStage(RValue& r, int32_t argc, const RValue* args, const char* text,
                     double fallback, int32_t state, Sampler kind) {
  RValue_SetReal(&r, fallback);
  if (!CountIs(argc, 1, text)) return;
  const int32_t stage = Arg_GetInt32(args, 0);
  // An out-of-range stage leaves the fallback: 0 for filter and repeat, -1 for the rest.
  if (ValidStage(stage)) RValue_SetReal(&r, SamplerResult(stage, state, kind));
}

void F_GpuGetTexFilter(RValue& r, CInstance*, CInstance*, int32_t argc, RValue*) {
  GetSampler(r, argc, "gpu_get_texfilter() - shouldn't take any arguments", 0, SS_MAGFILTER,
             Sampler::kLinear);
}
void F_GpuGetTexFilterExt(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GetSamplerStage(r, argc, args,
                  "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index",
                  0, SS_MAGFILTER, Sampler::kLinear);
}
void F_GpuGetTexRepeat(RValue& r, CInstance*, CInstance*, int32_t argc, RValue*) {
  GetSampler(r, argc, "gpu_get_texrepeat() - shouldn't take any arguments", 0, SS_ADDRESSU,
             Sampler::kRepeat);
}
void F_GpuGetTexRepeatExt(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GetSamplerStage(r, argc, args,
                  "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index",
                  0, SS_ADDRESSU, Sampler::kRepeat);
}
void F_GpuGetTexMipFilter(RValue& r, CInstance*, CInstance*, int32_t argc, RValue*) {
  GetSampler(r, argc, "gpu_get_texmipfilter() - shouldn't take any arguments", -1, SS_MIPFILTER,
             Sampler::kInt);
}
void F_GpuGetTexMipFilterExt(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GetSamplerStage(
      r, argc, args,
      "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index", -1,
      SS_MIPFILTER, Sampler::kInt);
}
void F_GpuGetTexMipBias(RValue& r, CInstance*, CInstance*, int32_t argc, RValue*) {
  GetSampler(r, argc, "gpu_get_texmipbias() - shouldn't take any parameters", -1, SS_MIPBIAS,
             Sampler::kFloat);
}
void F_GpuGetTexMipBiasExt(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GetSamplerStage(
      r, argc, args,
      "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index", -1,
      SS_MIPBIAS, Sampler::kFloat);
}
void F_GpuGetTexMinMip(RValue& r, CInstance*, CInstance*, int32_t argc, RValue*) {
  GetSampler(r, argc, "gpu_get_texminmip() - shouldn't take any parameters", -1, SS_MINMIP,
             Sampler::kFloat);
}
void F_GpuGetTexMinMipExt(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GetSamplerStage(
      r, argc, args,
      "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index", -1,
      SS_MINMIP, Sampler::kFloat);
}
void F_GpuGetTexMaxMip(RValue& r, CInstance*, CInstance*, int32_t argc, RValue*) {
  GetSampler(r, argc, "gpu_get_texmaxmip() - shouldn't take any parameters", -1, SS_MAXMIP,
             Sampler::kFloat);
}
void F_GpuGetTexMaxMipExt(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GetSamplerStage(r, argc, args, "gpu_get_texmaxmip_ext() - should take stage index", -1,
                  SS_MAXMIP, Sampler::kFloat);
}
void F_GpuGetTexMaxAniso(RValue& r, CInstance*, CInstance*, int32_t argc, RValue*) {
  GetSampler(r, argc, "gpu_get_texmaxaniso() - shouldn't take any parameters", -1, SS_MAXANISO,
             Sampler::kInt);
}
void F_GpuGetTexMaxAnisoExt(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GetSamplerStage(r, argc, args, "gpu_get_texmaxaniso_ext() - should take stage index", -1,
                  SS_MAXANISO, Sampler::kInt);
}
void F_GpuGetTexMipEnable(RValue& r, CInstance*, CInstance*, int32_t argc, RValue*) {
  GetSampler(r, argc, "gpu_get_texmipenable() - shouldn't take any parameters", -1, SS_MIPENABLE,
             Sampler::kInt);
}
void F_GpuGetTexMipEnableExt(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GetSamplerStage(r, argc, args, "gpu_get_texmipenable_ext() - should take stage index", -1,
                  SS_MIPENABLE, Sampler::kInt);
}

// The state stack and the state maps.

void F_GpuPushState(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  // Push and pop work on g_RenderState through GPUStateStack; neither checks the count or sets the
  // result.
  GPUStateStack_Push(&g_RenderState);
}

void F_GpuPopState(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  GPUStateStack_Pop(&g_RenderState);
}

// A map key, its state number, and whether the state holds float bits.
struct StateKey {
  const char* key;
  int32_t state;
  bool is_float;
};

// Map keys of the render states, written by gpu_get_state and read back by gpu_set_state.
constexpr StateKey kRenderKeys[] = {
    {"blendenable", RS_ALPHABLENDENABLE, false},
    {"ztestenable", RS_ZENABLE, false},
    {"zfunc", RS_ZFUNC, false},
    {"zwriteenable", RS_ZWRITEENABLE, false},
    {"fogenable", RS_FOGENABLE, false},
    {"fogcolor", RS_FOGCOLOR, false},
    {"fogstart", RS_FOGSTART, true},
    {"fogend", RS_FOGEND, true},
    {"cullmode", RS_CULLMODE, false},
    {"srcblend", RS_SRCBLEND, false},
    {"destblend", RS_DESTBLEND, false},
    {"srcblendalpha", RS_SRCBLENDALPHA, false},
    {"destblendalpha", RS_DESTBLENDALPHA, false},
    {"sepalphaenable", RS_SEPARATEALPHABLENDENABLE, false},
    {"colorwriteenable", RS_COLORWRITEENABLE, false},
    {"alphatestenable", RS_ALPHATESTENABLE, false},
    {"alphatestref", RS_ALPHAREF, false},
    {"alphatestfunc", RS_ALPHAFUNC, false},
};

// Each followed by the stage in a map's keys.
constexpr StateKey kSamplerKeys[] = {
    {"magfilter", SS_MAGFILTER, false}, {"minfilter", SS_MINFILTER, false},
    {"mipfilter", SS_MIPFILTER, false}, {"addressu", SS_ADDRESSU, false},
    {"addressv", SS_ADDRESSV, false},   {"mipmip", SS_MINMIP, true},
    {"maxmip", SS_MAXMIP, true},        {"mipbias", SS_MIPBIAS, true},
    {"maxaniso", SS_MAXANISO, false},   {"mipenable", SS_MIPENABLE, false},
};

// Float states go out as their float values; all others go out as their unsigned numbers.
double MapValue(uint32_t bits, bool is_float) {
  return is_float ? double(RenderState_BitsFloat(bits)) : double(bits);
}

uint32_t ReadMapValue(const RValue* value, bool is_float) {
  return is_float ? RenderState_FloatBits(Arg_GetFloat(value, 0))
                  : uint32_t(Arg_GetInt32(value, 0));
}

void F_GpuGetState(RValue& r, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&r, -1.0);
  // The data-structure lock is held while the map is made and filled.
  const DsLock lock;
  // Each call makes a new map. The render keys appear as they stand, and each sampler key is
  // followed by its stage, such as magfilter0. The result is the map's index, or -1 when no map
  // was made.
  const int32_t index = DsMap_CreateWithPairs(0);
  CDS_Map* map = DsMap_Get(index);
  if (map == nullptr) return;
  for (const StateKey& key : kRenderKeys) {
    map->AddCString(key.key, MapValue(Get(key.state), key.is_float), nullptr);
  }
  for (const StateKey& key : kSamplerKeys) {
    for (int32_t stage = 0; stage < SAMPLER_STAGES; ++stage) {
      char text[24];
      // 24 bytes fit the longest key, nine characters, with any int stage and the terminator.
      std::snprintf(text, sizeof text, "%s%d", key.key, stage);
      const uint32_t bits = RenderState_GetSampler(&g_RenderState, stage, key.state);
      map->AddCString(text, MapValue(bits, key.is_float), nullptr);
    }
  }
  RValue_SetReal(&r, index);
}

// The stage after a sampler key, read as a decimal number the way the
// stage texts are written; three digits at most, so a long run of digits
// cannot overflow (it is out of range anyway). An empty rest is stage 0.
int32_t StageOf(const char* rest) {
  while (*rest == ' ' || (*rest >= '\t' && *rest <= '\r')) ++rest;
  // Worked cases: "3" gives 3, " 12" gives 12, "" gives 0, and "2x" gives 2 with the rest ignored.
  // "-1" and "1234" both give -1, which ValidStage rejects.
  const bool negative = *rest == '-';
  if (*rest == '-' || *rest == '+') ++rest;
  int32_t stage = 0;
  for (int32_t digits = 0; *rest >= '0' && *rest <= '9'; ++rest, ++digits) {
    if (digits == 3) return -1;
    stage = stage * 10 + (*rest - '0');
  }
  return negative ? -stage : stage;
}

void SetFromMapEntry(const char* key, const RValue* value) {
  // Render keys must match in full.
  for (const StateKey& row : kRenderKeys) {
    if (std::strcmp(key, row.key) == 0) {
      Set(row.state, ReadMapValue(value, row.is_float));
      return;
    }
  }
  for (const StateKey& row : kSamplerKeys) {
    const size_t length = std::strlen(row.key);
    // Sampler keys match as a prefix. No key in the table is a prefix of another, so at most one
    // row can match.
    if (std::strncmp(key, row.key, length) != 0) continue;
    const int32_t stage = StageOf(key + length);
    if (ValidStage(stage)) {
      RenderState_SetSampler(&g_RenderState, stage, row.state, ReadMapValue(value, row.is_float));
    }
    // A matched sampler key with a bad stage ends the search without setting anything; keys
    // matching no row are ignored.
    return;
  }
}

// The lock is scoped: a value of the wrong kind raises an error out of the
// loop, and the unwinding must release the lock.
void F_GpuSetState(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(&r, -1.0);
  if (!CountIs(argc, 1, "gpu_set_state() - wrong number of arguments - should take ds_map")) return;
  // The lock is taken after the count check, so a wrong count never locks.
  const DsLock lock;
  // An index with no map raises the error; the lock is released by its scope either way.
  const CDS_Map* map = DsMap_Get(Arg_GetInt32(args, 0));
  if (map == nullptr) {
    VM_ReportError("gpu_set_state() - ds_map index is invalid");
    return;
  }
  // The map's own order, node by node (stepping by key would search for
  // each key again).
  for (const IntHashNode* node = IntHash_First(&map->hash); node != nullptr;
       node = IntHash_Next(&map->hash, node)) {
    const CDS_MapPair* pair = static_cast<const CDS_MapPair*>(node->value);
    const RValue& key = pair->key;
    // Keys that are not strings with text are skipped.
    if (RValue_Kind(&key) != KIND_STRING || key.str == nullptr || key.str->text == nullptr) continue;
    // Each value is read as a float or an integer, as its key's row says.
    SetFromMapEntry(key.str->text, &pair->value);
  }
}

void F_DrawFlush(RValue& r, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&r, 0.0);
  // Sends the batched vertices; the result is 0.
  GR_D3D_FlushVerts();
}

void F_DrawTextureFlush(RValue& r, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&r, 0.0);
  GR_D3D_FlushVerts();
  GR_Texture_FlushAll(false);
  if (g_GameHeaderFlags.newer_runtime && g_GameHeaderFlags.debug_byte == 0) {
    Debug_AddMessage(4, "Flushed all textures");
  }
}

constexpr BuiltinRow kFlushRows[] = {
    {"draw_texture_flush", F_DrawTextureFlush, 0},
    {"draw_flush", F_DrawFlush, 0},
};

// A count of -1 marks the builtins that take either separate values or one array. Both spellings
// of colourwriteenable share one function, as do the texfilter and tex_filter forms and the other
// paired names.
constexpr BuiltinRow kStateRows[] = {
    {"gpu_set_blendenable", F_GpuSetBlendEnable, 1},
    {"gpu_set_ztestenable", F_GpuSetZTestEnable, 1},
    {"gpu_set_zfunc", F_GpuSetZFunc, 1},
    {"gpu_set_zwriteenable", F_GpuSetZWriteEnable, 1},
    {"gpu_set_fog", F_GpuSetFog, -1},
    {"gpu_set_cullmode", F_GpuSetCullMode, 1},
    {"gpu_set_blendmode", F_GpuSetBlendMode, 1},
    {"gpu_set_blendmode_ext", F_GpuSetBlendModeExt, -1},
    {"gpu_set_blendmode_ext_sepalpha", F_GpuSetBlendModeExtSepAlpha, -1},
    {"gpu_set_colorwriteenable", F_GpuSetColourWriteEnable, -1, kRowAsSpelt},
    {"gpu_set_colourwriteenable", F_GpuSetColourWriteEnable, -1, kRowAsSpelt},
    {"gpu_set_alphatestenable", F_GpuSetAlphaTestEnable, 1},
    {"gpu_set_alphatestref", F_GpuSetAlphaTestRef, 1},
    {"gpu_set_texfilter", F_GpuSetTexFilter, 1},
    {"gpu_set_texfilter_ext", F_GpuSetTexFilterExt, 2},
    {"gpu_set_texrepeat", F_GpuSetTexRepeat, 1},
    {"gpu_set_texrepeat_ext", F_GpuSetTexRepeatExt, 2},
    {"gpu_set_tex_filter", F_GpuSetTexFilter, 1},
    {"gpu_set_tex_filter_ext", F_GpuSetTexFilterExt, 2},
    {"gpu_set_tex_repeat", F_GpuSetTexRepeat, 1},
    {"gpu_set_tex_repeat_ext", F_GpuSetTexRepeatExt, 2},
    {"gpu_set_tex_mip_filter", F_GpuSetTexMipFilter, 1},
    {"gpu_set_tex_mip_filter_ext", F_GpuSetTexMipFilterExt, 2},
    {"gpu_set_tex_mip_bias", F_GpuSetTexMipBias, 1},
    {"gpu_set_tex_mip_bias_ext", F_GpuSetTexMipBiasExt, 2},
    {"gpu_set_tex_min_mip", F_GpuSetTexMinMip, 1},
    {"gpu_set_tex_min_mip_ext", F_GpuSetTexMinMipExt, 2},
    {"gpu_set_tex_max_mip", F_GpuSetTexMaxMip, 1},
    {"gpu_set_tex_max_mip_ext", F_GpuSetTexMaxMipExt, 2},
    {"gpu_set_tex_max_aniso", F_GpuSetTexMaxAniso, 1},
    {"gpu_set_tex_max_aniso_ext", F_GpuSetTexMaxAnisoExt, 2},
    {"gpu_set_tex_mip_enable", F_GpuSetTexMipEnable, 1},
    {"gpu_set_tex_mip_enable_ext", F_GpuSetTexMipEnableExt, 2},
    {"gpu_get_blendenable", F_GpuGetBlendEnable, 0},
    {"gpu_get_ztestenable", F_GpuGetZTestEnable, 0},
    {"gpu_get_zfunc", F_GpuGetZFunc, 0},
    {"gpu_get_zwriteenable", F_GpuGetZWriteEnable, 0},
    {"gpu_get_fog", F_GpuGetFog, 0},
    {"gpu_get_cullmode", F_GpuGetCullMode, 0},
    {"gpu_get_blendmode", F_GpuGetBlendMode, 0},
    {"gpu_get_blendmode_ext", F_GpuGetBlendModeExt, 0},
    {"gpu_get_blendmode_ext_sepalpha", F_GpuGetBlendModeExtSepAlpha, 0},
    {"gpu_get_blendmode_src", F_GpuGetBlendModeSrc, 0},
    {"gpu_get_blendmode_dest", F_GpuGetBlendModeDest, 0},
    {"gpu_get_blendmode_srcalpha", F_GpuGetBlendModeSrcAlpha, 0},
    {"gpu_get_blendmode_destalpha", F_GpuGetBlendModeDestAlpha, 0},
    {"gpu_get_colorwriteenable", F_GpuGetColourWriteEnable, 0, kRowAsSpelt},
    {"gpu_get_colourwriteenable", F_GpuGetColourWriteEnable, 0, kRowAsSpelt},
    {"gpu_get_alphatestenable", F_GpuGetAlphaTestEnable, 0},
    {"gpu_get_alphatestref", F_GpuGetAlphaTestRef, 0},
    {"gpu_get_texfilter", F_GpuGetTexFilter, 0},
    {"gpu_get_texfilter_ext", F_GpuGetTexFilterExt, 1},
    {"gpu_get_texrepeat", F_GpuGetTexRepeat, 0},
    {"gpu_get_texrepeat_ext", F_GpuGetTexRepeatExt, 1},
    {"gpu_get_tex_filter", F_GpuGetTexFilter, 0},
    {"gpu_get_tex_filter_ext", F_GpuGetTexFilterExt, 1},
    {"gpu_get_tex_repeat", F_GpuGetTexRepeat, 0},
    {"gpu_get_tex_repeat_ext", F_GpuGetTexRepeatExt, 1},
    {"gpu_get_tex_mip_filter", F_GpuGetTexMipFilter, 0},
    {"gpu_get_tex_mip_filter_ext", F_GpuGetTexMipFilterExt, 1},
    {"gpu_get_tex_mip_bias", F_GpuGetTexMipBias, 0},
    {"gpu_get_tex_mip_bias_ext", F_GpuGetTexMipBiasExt, 1},
    {"gpu_get_tex_min_mip", F_GpuGetTexMinMip, 0},
    {"gpu_get_tex_min_mip_ext", F_GpuGetTexMinMipExt, 1},
    {"gpu_get_tex_max_mip", F_GpuGetTexMaxMip, 0},
    {"gpu_get_tex_max_mip_ext", F_GpuGetTexMaxMipExt, 1},
    {"gpu_get_tex_max_aniso", F_GpuGetTexMaxAniso, 0},
    {"gpu_get_tex_max_aniso_ext", F_GpuGetTexMaxAnisoExt, 1},
    {"gpu_get_tex_mip_enable", F_GpuGetTexMipEnable, 0},
    {"gpu_get_tex_mip_enable_ext", F_GpuGetTexMipEnableExt, 1},
    {"gpu_push_state", F_GpuPushState, 0},
    {"gpu_pop_state", F_GpuPopState, 0},
    {"gpu_get_state", F_GpuGetState, 0},
    {"gpu_set_state", F_GpuSetState, 1},
};

}  // namespace

// Called for every game, whatever its runtime.
void DrawFlushBuiltins_Register() { BuiltinRows_Register(kFlushRows); }

// GPUBuiltins_Register calls this only for a game of the newer runtime.
void GPUStateBuiltins_Register() { BuiltinRows_Register(kStateRows); }
