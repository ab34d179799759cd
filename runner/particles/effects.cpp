// The built-in effects.
#include "runner/particles/effects.h"

#include <cmath>

#include "runner/base/frame_timer.h"
#include "runner/base/random.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/particles/particle_system.h"
#include "runner/particles/particle_types.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/run_state.h"

namespace {

// Handles of the two effect systems. They are -1 until Effect_CreateSystems runs, and Effect_Reset
// sets them back to -1.
int32_t g_below = -1;
int32_t g_above = -1;
// The 35 type handles; they mean something only while g_types_made is true.
int32_t g_types[EFFECT_TYPE_COUNT];
bool g_types_made = false;

// Where each effect's types start in the table of 35.
constexpr int32_t kExplosion = 0;  // main and centre per size
// Explosion takes 0 to 5 (two per size), rain and snow one slot each, and every other effect
// three. In all that adds up to 35.
constexpr int32_t kRing = 6;
constexpr int32_t kEllipse = 9;
constexpr int32_t kFirework = 12;
constexpr int32_t kSmoke = 15;
constexpr int32_t kSmokeUp = 18;
constexpr int32_t kStar = 21;
constexpr int32_t kSpark = 24;
constexpr int32_t kFlare = 27;
constexpr int32_t kCloud = 30;
constexpr int32_t kRain = 33;
constexpr int32_t kSnow = 34;

// Rounded to the nearest integer, halves to the even one.
int32_t L(double v) { return int32_t(std::nearbyint(v)); }

// Creates 35 new types and overwrites the old handles without destroying them. Effect_ForgetTypes
// is for when the old ones are already gone.
void MakeTypes() {
  for (int32_t& type : g_types) type = ParticleType_Create();
  g_types_made = true;
}

// The target system, the point and the colour of one effect. Add puts `count` particles of `type`
// there in that colour.
struct Added {
  int32_t system;
  float x, y;
  int32_t colour;
  void Add(int32_t type, int32_t count) const {
    ParticleSystem_CreateParticlesColour(system, x, y, type, colour, count);
  }
};

// Size 1 at f = 1 gives 20 main particles of size 0.3, speed 4 and life 12 to 17. At f = 0.5 the
// speed becomes 2 and the life 24 to 34.
void Explosion(const Added& at, int32_t size, double f) {
  static const struct {
    float size, grow, speed, slow;
    double life_min, life_max;
    float centre_grow;
    double centre_life;
  } kRows[3] = {{0.1f, 0.05f, 2.0f, -0.1f, 10, 15, 0.1f, 15},
                {0.3f, 0.1f, 4.0f, -0.18f, 12, 17, 0.2f, 17},
                {0.4f, 0.2f, 7.0f, -0.2f, 15, 20, 0.4f, 20}};
  // size is 0 to 2 here; Effect_Create maps every size to one of these before the call.
  const auto& r = kRows[size];
  const float ff = float(f);
  const int32_t main = g_types[kExplosion + 2 * size];
  ParticleType_SetShape(main, 10);
  ParticleType_SetSize(main, r.size, r.size, r.grow * ff, 0.0f);
  ParticleType_SetSpeed(main, r.speed * ff, r.speed * ff, r.slow * ff, 0.0f);
  ParticleType_SetLife(main, L(r.life_min / f), L(r.life_max / f));
  ParticleType_SetOrientation(main, 0.0f, 360.0f, 0.0f, 0.0f, false);
  ParticleType_SetDirection(main, 0.0f, 360.0f, 0.0f, 0.0f);
  ParticleType_SetAlpha2(main, 0.6f, 0.0f);
  at.Add(main, 20);
  const int32_t centre = g_types[kExplosion + 2 * size + 1];
  ParticleType_SetShape(centre, 10);
  ParticleType_SetSize(centre, r.size, r.size, r.centre_grow * ff, 0.0f);
  ParticleType_SetLife(centre, L(r.centre_life / f), L(r.centre_life / f));
  ParticleType_SetOrientation(centre, 0.0f, 360.0f, 0.0f, 0.0f, false);
  ParticleType_SetAlpha2(centre, 0.8f, 0.0f);
  // A copy with colour 0, so the single centre particle ignores the caller's colour while the main
  // particles keep it.
  Added black = at;
  black.colour = 0;
  black.Add(centre, 1);
}

void Ring(const Added& at, int32_t size, double f, bool ellipse) {
  static const float kRingGrowth[3] = {0.15f, 0.25f, 0.4f};
  static const float kEllipseGrowth[3] = {0.2f, 0.35f, 0.6f};
  static const double kLife[3][2] = {{10, 12}, {13, 15}, {18, 20}};
  const int32_t t = g_types[(ellipse ? kEllipse : kRing) + size];
  const float g = ellipse ? kEllipseGrowth[size] : kRingGrowth[size];
  ParticleType_SetShape(t, 6);
  ParticleType_SetAlpha2(t, 1.0f, 0.0f);
  ParticleType_SetSize(t, 0.0f, 0.0f, g * float(f), 0.0f);
  if (ellipse) ParticleType_SetScale(t, 1.0f, 0.5f);
  // Lifetimes are divided by f and rounded: size 2 at f = 0.5 gives 36 to 40 steps.
  ParticleType_SetLife(t, L(kLife[size][0] / f), L(kLife[size][1] / f));
  at.Add(t, 1);
}

void Firework(const Added& at, int32_t size, double f) {
  static const struct {
    float speed;
    double life_min, life_max;
    float gravity;
    int32_t count;
  } kRows[3] = {{3.0f, 15, 25, 0.1f, 75}, {6.0f, 20, 30, 0.15f, 150}, {8.0f, 30, 40, 0.17f, 250}};
  const auto& r = kRows[size];
  const float ff = float(f);
  // Every size uses the one type at kFirework + 1 and sets it up afresh first. The slots at
  // kFirework and kFirework + 2 stay untouched.
  const int32_t t = g_types[kFirework + 1];
  ParticleType_SetShape(t, 8);
  ParticleType_SetSize(t, 0.1f, 0.2f, 0.0f, 0.0f);
  ParticleType_SetSpeed(t, 0.5f * ff, r.speed * ff, 0.0f, 0.0f);
  ParticleType_SetDirection(t, 0.0f, 360.0f, 0.0f, 0.0f);
  ParticleType_SetAlpha2(t, 1.0f, 0.4f);
  ParticleType_SetLife(t, L(r.life_min / f), L(r.life_max / f));
  ParticleType_SetGravity(t, r.gravity * ff, 270.0f);
  // Size 2 adds 250 particles with gravity 0.17 * f.
  at.Add(t, r.count);
}

void Smoke(const Added& at, int32_t size, double f, bool up) {
  static const struct {
    float smin, smax;
    double life;
    int32_t count, r;
    float up_min, up_max;
  } kRows[3] = {{0.2f, 0.4f, 25, 6, 5, 3.0f, 4.0f},
                {0.4f, 0.7f, 30, 11, 15, 5.0f, 6.0f},
                {0.4f, 1.0f, 50, 16, 30, 6.0f, 7.0f}};
  const auto& r = kRows[size];
  const float ff = float(f);
  // Each size has its own type, and the rising smoke has separate types from the still smoke.
  const int32_t t = g_types[(up ? kSmokeUp : kSmoke) + size];
  ParticleType_SetShape(t, 10);
  ParticleType_SetSize(t, r.smin, r.smax, -0.01f * ff, 0.0f);
  ParticleType_SetAlpha2(t, 0.4f, 0.0f);
  ParticleType_SetLife(t, L(r.life / f), L(r.life / f));
  // Only the rising smoke gets a speed and the direction 90; the still smoke's type is given
  // neither here.
  if (up) {
    ParticleType_SetSpeed(t, r.up_min * ff, r.up_max * ff, 0.0f, 0.0f);
    ParticleType_SetDirection(t, 90.0f, 90.0f, 0.0f, 0.0f);
  }
  // Size 1 adds 11 particles, each offset on both axes by Random_Int(30) minus 15 from the point.
  for (int32_t k = 0; k < r.count; ++k) {
    // dy is drawn before dx; swapping them changes which random value lands on which axis.
    const float dy = float(Random_Int(2 * r.r));
    const float dx = float(Random_Int(2 * r.r));
    Added one = at;
    one.x = at.x - float(r.r) + dx;
    one.y = at.y - float(r.r) + dy;
    one.Add(t, 1);
  }
}

// Star (shape 4), spark (9) and flare (8) share this code; `first` picks each effect's three
// types.
void Shrinking(const Added& at, int32_t size, double f, int32_t first, int32_t shape) {
  static const float kSize[3] = {0.4f, 0.75f, 1.2f};
  static const float kShrink[3] = {-0.02f, -0.03f, -0.04f};
  static const double kLife[3] = {20, 25, 30};
  const int32_t t = g_types[first + size];
  // The small star's maximum lies below its minimum: always 0.4.
  const float max = shape == 4 && size == 0 ? 0.3f : kSize[size];
  ParticleType_SetShape(t, shape);
  ParticleType_SetOrientation(t, 0.0f, 360.0f, 0.0f, 0.0f, false);
  // The size shrinks by kShrink * f each step: size 2 at f = 1 goes from 1.2 by -0.04.
  ParticleType_SetSize(t, kSize[size], max, kShrink[size] * float(f), 0.0f);
  ParticleType_SetLife(t, L(kLife[size] / f), L(kLife[size] / f));
  at.Add(t, 1);
}

void Cloud(const Added& at, int32_t size, double f) {
  static const float kSize[3] = {2.0f, 4.0f, 8.0f};
  const int32_t t = g_types[kCloud + size];
  ParticleType_SetShape(t, 10);
  ParticleType_SetSize(t, kSize[size], kSize[size], 0.0f, 0.0f);
  ParticleType_SetScale(t, 1.0f, 0.5f);
  ParticleType_SetAlpha3(t, 0.0f, 0.3f, 0.0f);
  // Every size lives 100 / f steps; only the size differs.
  ParticleType_SetLife(t, L(100.0 / f), L(100.0 / f));
  at.Add(t, 1);
}

void Weather(const Added& at, int32_t size, double f, bool snow) {
  const CRoom* room = g_CurrentRoom;
  // With no current room there is no width or height to spread over, so nothing is added.
  if (room == nullptr) return;
  const double w = room->width;
  const double h = room->height;
  const float ff = float(f);
  int32_t t = 0;
  int32_t count = 0;
  if (snow) {
    static const int32_t kCount[3] = {1, 3, 7};
    t = g_types[kSnow];
    ParticleType_SetShape(t, 13);
    ParticleType_SetSize(t, 0.1f, 0.25f, 0.0f, 0.0f);
    ParticleType_SetAlpha1(t, 0.6f);
    ParticleType_SetOrientation(t, 0.0f, 360.0f, 0.0f, 0.0f, false);
    ParticleType_SetSpeed(t, 2.5f * ff, 3.0f * ff, 0.0f, 0.0f);
    ParticleType_SetDirection(t, 240.0f, 300.0f, 0.0f, 20.0f);
    // The lifetime follows the room height: at h = 480 and f = 1, snow lives 240 steps and rain
    // 96.
    ParticleType_SetLife(t, L(0.5 * h / f), L(0.5 * h / f));
    count = kCount[size];
  } else {
    static const int32_t kCount[3] = {2, 5, 9};
    t = g_types[kRain];
    ParticleType_SetShape(t, 3);
    ParticleType_SetSize(t, 0.2f, 0.3f, 0.0f, 0.0f);
    ParticleType_SetOrientation(t, 0.0f, 0.0f, 0.0f, 0.0f, true);
    ParticleType_SetSpeed(t, 7.0f * ff, 7.0f * ff, 0.0f, 0.0f);
    ParticleType_SetDirection(t, 260.0f, 260.0f, 0.0f, 0.0f);
    ParticleType_SetAlpha1(t, 0.4f);
    ParticleType_SetLife(t, L(0.2 * h / f), L(0.2 * h / f));
    count = kCount[size];
  }
  for (int32_t k = 0; k < count; ++k) {
    Added one = at;
    // Each particle starts between 30 and 10 above the top edge. x is spread over 1.2 times the
    // width, shifted 60 left for snow.
    one.y = float(Random_Real(20.0) - 30.0);
    one.x = float(Random_Real(1.0) * 1.2 * w - (snow ? 60.0 : 0.0));
    one.Add(t, 1);
  }
}

}  // namespace

// The newer runtime takes the whole frame rate from the frame timer; otherwise it takes the room
// speed. Speed 60 at 60 fps gives 30/60 = 0.5, and speed 60 at 40 fps (ratio 1.5) gives 30/40 =
// 0.75. Anything at 30 or below gives 1.
double Effect_GetSpeedFactor() {
  double speed = 0.0;
  if (g_GameHeaderFlags.newer_runtime) {
    speed = double(FrameTimer_GetWholeFPS(&g_FrameTimer));
  } else if (g_CurrentRoom != nullptr) {
    speed = g_CurrentRoom->speed;
  }
  const double fps = g_FramesPerSecond;
  if (speed > 30.0 && fps > 30.0) return speed / fps < 1.2 ? 30.0 / speed : 30.0 / fps;
  return 1.0;
}

// A system is made again whenever its handle no longer exists, so destroying one from a script
// only lasts until the next effect. The depths differ between the two modes.
void Effect_CreateSystems() {
  const bool layers = g_GameHeaderFlags.newer_runtime;
  if (!ParticleSystem_Exists(g_below)) {
    g_below = ParticleSystem_Create(-1, true);
    ParticleSystem_SetDepth(g_below, layers ? 50.0f : 100000.0f);
  }
  if (!ParticleSystem_Exists(g_above)) {
    g_above = ParticleSystem_Create(-1, true);
    ParticleSystem_SetDepth(g_above, layers ? -15000.0f : -100000.0f);
  }
  // The types are made once and stay until Effect_ForgetTypes or Effect_Reset clears the flag.
  if (!g_types_made) MakeTypes();
}

void Effect_Create(bool below, int32_t kind, float x, float y, int32_t size, int32_t colour) {
  Effect_CreateSystems();
  const Added at{below ? g_below : g_above, x, y, colour};
  // 0 means small and 2 large; any other value, negative included, means medium.
  const int32_t s = size == 0 ? 0 : size == 2 ? 2 : 1;
  // The factor is worked out afresh for every effect, so a change in frame rate shows from the
  // next effect on.
  const double f = Effect_GetSpeedFactor();
  switch (kind) {
    case EFFECT_EXPLOSION: Explosion(at, s, f); break;
    case EFFECT_RING: Ring(at, s, f, false); break;
    case EFFECT_ELLIPSE: Ring(at, s, f, true); break;
    case EFFECT_FIREWORK: Firework(at, s, f); break;
    case EFFECT_SMOKE: Smoke(at, s, f, false); break;
    case EFFECT_SMOKEUP: Smoke(at, s, f, true); break;
    case EFFECT_STAR: Shrinking(at, s, f, kStar, 4); break;
    case EFFECT_SPARK: Shrinking(at, s, f, kSpark, 9); break;
    case EFFECT_FLARE: Shrinking(at, s, f, kFlare, 8); break;
    case EFFECT_CLOUD: Cloud(at, s, f); break;
    case EFFECT_RAIN: Weather(at, s, f, false); break;
    case EFFECT_SNOW: Weather(at, s, f, true); break;
    // An unknown kind adds nothing, but the systems and types have already been made by then.
    default: break;
  }
}

// Before the first effect, both handles are still -1 when they are passed here.
void Effect_Clear() {
  ParticleSystem_ClearParticles(g_below);
  ParticleSystem_ClearParticles(g_above);
}

int32_t Effect_BelowSystem() { return g_below; }
int32_t Effect_AboveSystem() { return g_above; }
// Returns -1 for an index outside 0 to 34, or while the types are not made.
int32_t Effect_Type(int32_t index) {
  return g_types_made && index >= 0 && index < EFFECT_TYPE_COUNT ? g_types[index] : -1;
}

// The old handles stay in g_types, but the next effect overwrites them with 35 new types.
void Effect_ForgetTypes() { g_types_made = false; }

// The handles are forgotten, not destroyed. The next effect sees -1 fail ParticleSystem_Exists and
// creates new systems.
void Effect_Reset() {
  g_below = -1;
  g_above = -1;
  g_types_made = false;
}
