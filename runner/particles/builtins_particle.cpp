// The particle and effect builtins: each reads its arguments, calls one
// operation of the particle system or the effects and sets its result. A
// bad handle is ignored by the operation; only a call with fewer arguments
// than the row's count is refused, since those arguments do not exist.
#include "runner/particles/builtins_particle.h"

#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/core/script/code_function.h"
#include "runner/particles/effects.h"
#include "runner/particles/particle_draw.h"
#include "runner/particles/particle_layers.h"
#include "runner/particles/particle_system.h"
#include "runner/particles/particle_types.h"
#include "runner/world/rooms/layer_manager.h"

namespace {

// Every builtin that returns a value goes through here, so RValue_Free is called on whatever
// result held before it becomes a real.
void Real(RValue& result, double x) {
  RValue_Free(&result);
  RValue_SetReal(&result, x);
}

// A row reads the arguments it needs whatever the count: a shorter call is
// refused before it reads past the argument array.
bool Has(int32_t argc, int32_t needed) {
  // For example, part_type_size called with 4 arguments gives Has(4, 5) == false: the error is
  // reported and the row reads none of args[0..4].
  if (argc >= needed) return true;
  // The message names the builtin now running, or "part" when Code_Function_CurrentName has no
  // name to give.
  VM_ReportError("%s() - wrong number of arguments", Code_Function_CurrentName() != nullptr
                                                         ? Code_Function_CurrentName()
                                                         : "part");
  return false;
}

// Short readers for argument k; how a string or other kind converts to an int, float or bool is
// left to the Arg_ getters.
int32_t I(const RValue* args, int32_t k) { return Arg_GetInt32(args, k); }
float F(const RValue* args, int32_t k) { return Arg_GetFloat(args, k); }
bool B(const RValue* args, int32_t k) { return Arg_GetBool(args, k); }

// Every builtin gets the signature the rows expect: the result, two instance pointers this file
// never reads, the argument count and the array.
#define BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
// Marks the builtins that never set a result, so the caller's result value stays as it was.
#define UNUSED_RESULT (void)result

// --- Types ----------------------------------------------------------------

BUILTIN(F_PartTypeCreate) {
  (void)argc;
  (void)args;
  // No arguments are read; the new type's handle is returned as a real.
  Real(result, ParticleType_Create());
}
BUILTIN(F_PartTypeDestroy) {
  UNUSED_RESULT;
  if (Has(argc, 1)) ParticleType_Destroy(I(args, 0));
}
BUILTIN(F_PartTypeExists) {
  // Yields 1.0 or 0.0; when the call is refused, result is left untouched rather than set to 0.
  if (Has(argc, 1)) Real(result, ParticleType_Exists(I(args, 0)) ? 1.0 : 0.0);
}
BUILTIN(F_PartTypeClear) {
  UNUSED_RESULT;
  if (Has(argc, 1)) ParticleType_Clear(I(args, 0));
}
BUILTIN(F_PartTypeShape) {
  UNUSED_RESULT;
  if (Has(argc, 2)) ParticleType_SetShape(I(args, 0), I(args, 1));
}
BUILTIN(F_PartTypeSprite) {
  UNUSED_RESULT;
  if (Has(argc, 5)) {
    // The type, then the sprite as an int, then three flags read as bools in order.
    ParticleType_SetSprite(I(args, 0), I(args, 1), B(args, 2), B(args, 3), B(args, 4));
  }
}
BUILTIN(F_PartTypeSize) {
  UNUSED_RESULT;
  if (Has(argc, 5)) {
    // The type, then four floats passed in argument order; no range is checked here.
    ParticleType_SetSize(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
  }
}
BUILTIN(F_PartTypeScale) {
  UNUSED_RESULT;
  if (Has(argc, 3)) ParticleType_SetScale(I(args, 0), F(args, 1), F(args, 2));
}
BUILTIN(F_PartTypeLife) {
  UNUSED_RESULT;
  if (Has(argc, 3)) ParticleType_SetLife(I(args, 0), I(args, 1), I(args, 2));
}
BUILTIN(F_PartTypeStep) {
  UNUSED_RESULT;
  if (Has(argc, 3)) ParticleType_SetStep(I(args, 0), I(args, 1), I(args, 2));
}
BUILTIN(F_PartTypeDeath) {
  UNUSED_RESULT;
  if (Has(argc, 3)) ParticleType_SetDeath(I(args, 0), I(args, 1), I(args, 2));
}
BUILTIN(F_PartTypeSpeed) {
  UNUSED_RESULT;
  if (Has(argc, 5)) {
    ParticleType_SetSpeed(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
  }
}
BUILTIN(F_PartTypeDirection) {
  UNUSED_RESULT;
  if (Has(argc, 5)) {
    ParticleType_SetDirection(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
  }
}
BUILTIN(F_PartTypeOrientation) {
  UNUSED_RESULT;
  // The type, four floats and a bool as the sixth argument, so six are needed.
  if (Has(argc, 6)) {
    ParticleType_SetOrientation(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4),
                                B(args, 5));
  }
}
BUILTIN(F_PartTypeGravity) {
  UNUSED_RESULT;
  if (Has(argc, 3)) ParticleType_SetGravity(I(args, 0), F(args, 1), F(args, 2));
}
BUILTIN(F_PartTypeColourMix) {
  UNUSED_RESULT;
  if (Has(argc, 3)) ParticleType_SetColourMix(I(args, 0), I(args, 1), I(args, 2));
}
BUILTIN(F_PartTypeColourRGB) {
  UNUSED_RESULT;
  // The type and six integers, all read as int32.
  if (Has(argc, 7)) {
    ParticleType_SetColourRGB(I(args, 0), I(args, 1), I(args, 2), I(args, 3), I(args, 4),
                              I(args, 5), I(args, 6));
  }
}
BUILTIN(F_PartTypeColourHSV) {
  UNUSED_RESULT;
  if (Has(argc, 7)) {
    ParticleType_SetColourHSV(I(args, 0), I(args, 1), I(args, 2), I(args, 3), I(args, 4),
                              I(args, 5), I(args, 6));
  }
}
BUILTIN(F_PartTypeColour1) {
  UNUSED_RESULT;
  if (Has(argc, 2)) ParticleType_SetColour1(I(args, 0), I(args, 1));
}
BUILTIN(F_PartTypeColour2) {
  UNUSED_RESULT;
  if (Has(argc, 3)) ParticleType_SetColour2(I(args, 0), I(args, 1), I(args, 2));
}
BUILTIN(F_PartTypeColour3) {
  UNUSED_RESULT;
  if (Has(argc, 4)) ParticleType_SetColour3(I(args, 0), I(args, 1), I(args, 2), I(args, 3));
}
BUILTIN(F_PartTypeAlpha1) {
  UNUSED_RESULT;
  if (Has(argc, 2)) ParticleType_SetAlpha1(I(args, 0), F(args, 1));
}
BUILTIN(F_PartTypeAlpha2) {
  UNUSED_RESULT;
  if (Has(argc, 3)) ParticleType_SetAlpha2(I(args, 0), F(args, 1), F(args, 2));
}
BUILTIN(F_PartTypeAlpha3) {
  UNUSED_RESULT;
  if (Has(argc, 4)) ParticleType_SetAlpha3(I(args, 0), F(args, 1), F(args, 2), F(args, 3));
}
BUILTIN(F_PartTypeBlend) {
  UNUSED_RESULT;
  if (Has(argc, 2)) ParticleType_SetBlend(I(args, 0), B(args, 1));
}

// --- Systems ----------------------------------------------------------------

// A string names the layer (first match, case ignored) in the room the
// layer builtins work on; anything else is a layer id. -1: no such layer.
int32_t LayerArg(const RValue* args, int32_t k) {
  // Both lookups go through the room LayerManager_GetTargetRoom picks, so the same id or name can
  // resolve differently when that target room changes.
  CRoom* room = LayerManager_GetTargetRoom();
  CLayer* layer = RValue_Kind(&args[k]) == KIND_STRING
                      ? LayerManager_GetLayerByName(room, Arg_GetString(args, k))
                      : LayerManager_GetLayerById(room, Arg_GetInt32(args, k));
  // -1 stands for a missing layer; the callers test for it before creating or moving a system.
  return layer != nullptr ? layer->id : -1;
}

BUILTIN(F_PartSystemCreate) {
  (void)argc;
  (void)args;
  // Not tied to a layer (-1). The `true` matches the call Effect_CreateSystems makes for its own
  // systems.
  Real(result, ParticleSystem_Create(-1, true));
}
BUILTIN(F_PartSystemDestroy) {
  UNUSED_RESULT;
  if (Has(argc, 1)) ParticleSystem_Destroy(I(args, 0));
}
BUILTIN(F_PartSystemExists) {
  if (Has(argc, 1)) Real(result, ParticleSystem_Exists(I(args, 0)) ? 1.0 : 0.0);
}
BUILTIN(F_PartSystemClear) {
  UNUSED_RESULT;
  // Clearing is a reset with true, not ParticleSystem_ClearParticles; part_particles_clear is the
  // row that only clears the particles.
  if (Has(argc, 1)) ParticleSystem_Reset(I(args, 0), true);
}
BUILTIN(F_PartSystemDrawOrder) {
  UNUSED_RESULT;
  if (Has(argc, 2)) ParticleSystem_SetDrawOrder(I(args, 0), B(args, 1));
}
BUILTIN(F_PartSystemDepth) {
  UNUSED_RESULT;
  if (Has(argc, 2)) ParticleSystem_SetDepth(I(args, 0), F(args, 1));
}
BUILTIN(F_PartSystemPosition) {
  UNUSED_RESULT;
  if (Has(argc, 3)) ParticleSystem_SetPosition(I(args, 0), F(args, 1), F(args, 2));
}
BUILTIN(F_PartSystemAutomaticUpdate) {
  UNUSED_RESULT;
  if (Has(argc, 2)) ParticleSystem_SetAutoUpdate(I(args, 0), B(args, 1));
}
BUILTIN(F_PartSystemAutomaticDraw) {
  UNUSED_RESULT;
  if (Has(argc, 2)) ParticleSystem_SetAutoDraw(I(args, 0), B(args, 1));
}
BUILTIN(F_PartSystemUpdate) {
  UNUSED_RESULT;
  if (Has(argc, 1)) ParticleSystem_Update(I(args, 0));
}
BUILTIN(F_PartSystemDrawit) {
  UNUSED_RESULT;
  if (Has(argc, 1)) ParticleSystem_Draw(I(args, 0));
}
BUILTIN(F_PartSystemCreateLayer) {
  // -1 is set first, so a short call or an unknown layer returns -1 instead of leaving the
  // caller's old result.
  Real(result, -1.0);
  if (!Has(argc, 1)) return;
  const int32_t layer = LayerArg(args, 0);
  if (layer == -1) return;
  // Only a call with two or more arguments reads args[1]; a one-argument call passes false. The
  // result is the new system's handle.
  Real(result, ParticleSystem_Create(layer, argc >= 2 && B(args, 1)));
}
BUILTIN(F_PartSystemGetLayer) {
  Real(result, -1.0);
  // A short call returns -1; otherwise it returns whatever ParticleSystem_GetLayer gives for the
  // handle, with no check here.
  if (Has(argc, 1)) Real(result, ParticleSystem_GetLayer(I(args, 0)));
}
BUILTIN(F_PartSystemLayer) {
  // The result is -1 in every case. An unknown layer leaves the system where it was, and no error
  // is reported for it.
  Real(result, -1.0);
  if (!Has(argc, 2)) return;
  const int32_t layer = LayerArg(args, 1);
  if (layer != -1) ParticleSystem_SetLayer(I(args, 0), layer);
}

// --- Particles --------------------------------------------------------------

BUILTIN(F_PartParticlesCreate) {
  UNUSED_RESULT;
  if (Has(argc, 5)) {
    // The system, an x and y position as floats, then the type and the count as ints.
    ParticleSystem_CreateParticles(I(args, 0), F(args, 1), F(args, 2), I(args, 3), I(args, 4));
  }
}
BUILTIN(F_PartParticlesCreateColour) {
  UNUSED_RESULT;
  if (Has(argc, 6)) {
    // As part_particles_create, with a colour as an int before the count.
    ParticleSystem_CreateParticlesColour(I(args, 0), F(args, 1), F(args, 2), I(args, 3),
                                         I(args, 4), I(args, 5));
  }
}
BUILTIN(F_PartParticlesClear) {
  UNUSED_RESULT;
  if (Has(argc, 1)) ParticleSystem_ClearParticles(I(args, 0));
}
BUILTIN(F_PartParticlesCount) {
  // The count comes back as a real. A refused call leaves result untouched.
  if (Has(argc, 1)) Real(result, ParticleSystem_ParticleCount(I(args, 0)));
}

// --- Emitters ---------------------------------------------------------------

BUILTIN(F_PartEmitterCreate) {
  // Takes the system handle and returns the new emitter's handle. Emitters are always addressed as
  // a system-emitter pair.
  if (Has(argc, 1)) Real(result, ParticleEmitter_Create(I(args, 0)));
}
BUILTIN(F_PartEmitterDestroy) {
  UNUSED_RESULT;
  // The system comes first, then the emitter, the same order every emitter row uses.
  if (Has(argc, 2)) ParticleEmitter_Destroy(I(args, 0), I(args, 1));
}
BUILTIN(F_PartEmitterDestroyAll) {
  UNUSED_RESULT;
  if (Has(argc, 1)) ParticleEmitter_DestroyAll(I(args, 0));
}
BUILTIN(F_PartEmitterExists) {
  if (Has(argc, 2)) Real(result, ParticleEmitter_Exists(I(args, 0), I(args, 1)) ? 1.0 : 0.0);
}
BUILTIN(F_PartEmitterClear) {
  UNUSED_RESULT;
  if (Has(argc, 2)) ParticleEmitter_Clear(I(args, 0), I(args, 1));
}
BUILTIN(F_PartEmitterRegion) {
  UNUSED_RESULT;
  if (Has(argc, 8)) {
    // The system and emitter, four floats for the region, then two ints. Eight arguments are
    // needed.
    ParticleEmitter_SetRegion(I(args, 0), I(args, 1), F(args, 2), F(args, 3), F(args, 4),
                              F(args, 5), I(args, 6), I(args, 7));
  }
}
BUILTIN(F_PartEmitterBurst) {
  UNUSED_RESULT;
  // The system, emitter, type and count, all read as ints.
  if (Has(argc, 4)) ParticleEmitter_Burst(I(args, 0), I(args, 1), I(args, 2), I(args, 3));
}
BUILTIN(F_PartEmitterStream) {
  UNUSED_RESULT;
  // Same argument layout as a burst; the stream setting is stored by the emitter rather than acted
  // on at once.
  if (Has(argc, 4)) ParticleEmitter_SetStream(I(args, 0), I(args, 1), I(args, 2), I(args, 3));
}

// --- Effects ----------------------------------------------------------------

BUILTIN(F_EffectCreateBelow) {
  UNUSED_RESULT;
  // Kind, x, y, size and colour, in that order. Effect_Create treats an unknown kind or size as
  // described in effects.h.
  if (Has(argc, 5)) Effect_Create(true, I(args, 0), F(args, 1), F(args, 2), I(args, 3), I(args, 4));
}
BUILTIN(F_EffectCreateAbove) {
  UNUSED_RESULT;
  if (Has(argc, 5)) {
    Effect_Create(false, I(args, 0), F(args, 1), F(args, 2), I(args, 3), I(args, 4));
  }
}
BUILTIN(F_EffectClear) {
  UNUSED_RESULT;
  (void)argc;
  (void)args;
  // Clears the particles of both effect systems. Any arguments are ignored.
  Effect_Clear();
}

#undef BUILTIN
#undef UNUSED_RESULT

// The rows before and after the layer rows; the layer rows are the newer
// runtime's only.
constexpr BuiltinRow kRows[] = {
    {"part_type_create", F_PartTypeCreate, 0},
    {"part_type_destroy", F_PartTypeDestroy, 1},
    {"part_type_exists", F_PartTypeExists, 1},
    {"part_type_clear", F_PartTypeClear, 1},
    {"part_type_shape", F_PartTypeShape, 2},
    {"part_type_sprite", F_PartTypeSprite, 5},
    {"part_type_size", F_PartTypeSize, 5},
    {"part_type_scale", F_PartTypeScale, 3},
    {"part_type_life", F_PartTypeLife, 3},
    {"part_type_step", F_PartTypeStep, 3},
    {"part_type_death", F_PartTypeDeath, 3},
    {"part_type_speed", F_PartTypeSpeed, 5},
    {"part_type_direction", F_PartTypeDirection, 5},
    {"part_type_orientation", F_PartTypeOrientation, 6},
    {"part_type_gravity", F_PartTypeGravity, 3},
    {"part_type_color_mix", F_PartTypeColourMix, 3, kRowAsSpelt},
    {"part_type_colour_mix", F_PartTypeColourMix, 3, kRowAsSpelt},
    {"part_type_color_rgb", F_PartTypeColourRGB, 7, kRowAsSpelt},
    {"part_type_colour_rgb", F_PartTypeColourRGB, 7, kRowAsSpelt},
    {"part_type_color_hsv", F_PartTypeColourHSV, 7, kRowAsSpelt},
    {"part_type_colour_hsv", F_PartTypeColourHSV, 7, kRowAsSpelt},
    {"part_type_color1", F_PartTypeColour1, 2, kRowAsSpelt},
    {"part_type_colour1", F_PartTypeColour1, 2, kRowAsSpelt},
    {"part_type_color2", F_PartTypeColour2, 3, kRowAsSpelt},
    {"part_type_colour2", F_PartTypeColour2, 3, kRowAsSpelt},
    {"part_type_color3", F_PartTypeColour3, 4, kRowAsSpelt},
    {"part_type_colour3", F_PartTypeColour3, 4, kRowAsSpelt},
    {"part_type_alpha1", F_PartTypeAlpha1, 2},
    {"part_type_alpha2", F_PartTypeAlpha2, 3},
    {"part_type_alpha3", F_PartTypeAlpha3, 4},
    {"part_type_blend", F_PartTypeBlend, 2},
    {"part_system_create", F_PartSystemCreate, 0},
    {"part_system_destroy", F_PartSystemDestroy, 1},
    {"part_system_exists", F_PartSystemExists, 1},
    {"part_system_clear", F_PartSystemClear, 1},
    {"part_system_draw_order", F_PartSystemDrawOrder, 2},
    {"part_system_depth", F_PartSystemDepth, 2},
    {"part_system_position", F_PartSystemPosition, 3},
    {"part_system_automatic_update", F_PartSystemAutomaticUpdate, 2},
    {"part_system_automatic_draw", F_PartSystemAutomaticDraw, 2},
    {"part_system_update", F_PartSystemUpdate, 1},
    {"part_system_drawit", F_PartSystemDrawit, 1},
};

// Registered only with newer_runtime set. part_system_create_layer's row count is 2, but its
// handler reads the second argument only when it is there.
constexpr BuiltinRow kLayerRows[] = {
    {"part_system_create_layer", F_PartSystemCreateLayer, 2},
    {"part_system_get_layer", F_PartSystemGetLayer, 1},
    {"part_system_layer", F_PartSystemLayer, 2},
};

// Each pair of color and colour names maps to one handler, and both rows of the pair carry
// kRowAsSpelt.
constexpr BuiltinRow kRowsAfterLayers[] = {
    {"part_particles_create", F_PartParticlesCreate, 5},
    {"part_particles_create_color", F_PartParticlesCreateColour, 6, kRowAsSpelt},
    {"part_particles_create_colour", F_PartParticlesCreateColour, 6, kRowAsSpelt},
    {"part_particles_clear", F_PartParticlesClear, 1},
    {"part_particles_count", F_PartParticlesCount, 1},
    {"part_emitter_create", F_PartEmitterCreate, 1},
    {"part_emitter_destroy", F_PartEmitterDestroy, 2},
    {"part_emitter_destroy_all", F_PartEmitterDestroyAll, 1},
    {"part_emitter_exists", F_PartEmitterExists, 2},
    {"part_emitter_clear", F_PartEmitterClear, 2},
    {"part_emitter_region", F_PartEmitterRegion, 8},
    {"part_emitter_burst", F_PartEmitterBurst, 4},
    {"part_emitter_stream", F_PartEmitterStream, 4},
    {"effect_create_below", F_EffectCreateBelow, 5},
    {"effect_create_above", F_EffectCreateAbove, 5},
    {"effect_clear", F_EffectClear, 0},
};

}  // namespace

// Tables are registered in order: kRows, then the layer rows when the flag is set, then
// kRowsAfterLayers. With the flag off the layer rows are simply absent.
void Function_Particle_Register() {
  BuiltinRows_Register(kRows);
  // The flag is read when this runs, so g_GameHeaderFlags must already hold its value at
  // registration.
  if (g_GameHeaderFlags.newer_runtime) BuiltinRows_Register(kLayerRows);
  BuiltinRows_Register(kRowsAfterLayers);
}
