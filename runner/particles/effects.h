// The built-in effects: twelve ready-made particle effects on two internal
// systems (one drawn below everything, one above) and 35 internal types,
// all made on first use and configured afresh, scaled to the frame rate, by
// every effect.
#pragma once

#include <cstdint>

enum EffectKind : int32_t {
  EFFECT_EXPLOSION = 0,
  EFFECT_RING,
  EFFECT_ELLIPSE,
  EFFECT_FIREWORK,
  EFFECT_SMOKE,
  EFFECT_SMOKEUP,
  EFFECT_STAR,
  EFFECT_SPARK,
  EFFECT_FLARE,
  EFFECT_CLOUD,
  EFFECT_RAIN,
  EFFECT_SNOW,
};

constexpr int32_t EFFECT_TYPE_COUNT = 35;

// Size 0 small, 2 large, any other medium; an unknown kind adds nothing.
void Effect_Create(bool below, int32_t kind, float x, float y, int32_t size, int32_t colour);
void Effect_Clear();
void Effect_CreateSystems();
// Speeds and per-step changes are multiplied by it, lifetimes divided.
double Effect_GetSpeedFactor();
// The system handles (-1 before the first effect) and the type handles.
int32_t Effect_BelowSystem();
int32_t Effect_AboveSystem();
int32_t Effect_Type(int32_t index);
// The types count as not made (every type was destroyed).
void Effect_ForgetTypes();
// Both systems forgotten, the types too; for tests and restarts.
void Effect_Reset();
