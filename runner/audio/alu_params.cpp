// The mixer's per-source step: listener-space geometry, distance
// attenuation, cone, gain limits, Doppler ratio and panning gains.
#include <cmath>

#include "runner/audio/alc_device.h"
#include "runner/audio/alu_mix.h"
#include "runner/audio/kkopenal.h"
#include "runner/audio/kkopenal_records.h"

namespace {

struct Vec {
  float x, y, z;
};

Vec Of(const float* v) { return {v[0], v[1], v[2]}; }
float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Length(Vec v) { return static_cast<float>(std::sqrt(static_cast<double>(Dot(v, v)))); }

// A zero vector is returned unchanged rather than divided by zero.
Vec Normalise(Vec v) {
  const float length = Length(v);
  if (length == 0.0f) return v;
  return {v.x / length, v.y / length, v.z / length};
}

// Clamped models hold d within [reference, max] and give 1 when reference exceeds max. Examples:
// inverse with r=1, f=1, d=4 gives 1/4 = 0.25; linear with r=1, m=11, f=1, d=6 gives 1-5/10 = 0.5;
// exponent gives (d/r)^-f.
float Attenuation(const KKOpenALSource* s, float d) {
  const float r = s->reference_distance;
  const float m = s->max_distance;
  const float f = s->rolloff_factor;
  switch (s->distance_model) {
    case AL_INVERSE_DISTANCE_CLAMPED:
    case AL_LINEAR_DISTANCE_CLAMPED:
    case AL_EXPONENT_DISTANCE_CLAMPED:
      if (r > m) return 1.0f;
      d = std::fmin(std::fmax(d, r), m);
      break;
    default:
      break;
  }
  switch (s->distance_model) {
    case AL_INVERSE_DISTANCE:
    case AL_INVERSE_DISTANCE_CLAMPED: {
      const float q = (d - r) * f + r;
      return r > 0.0f && q > 0.0f ? r / q : 1.0f;
    }
    case AL_LINEAR_DISTANCE:
    case AL_LINEAR_DISTANCE_CLAMPED:
      return m != r ? 1.0f - (std::fmin(d, m) - r) * f / (m - r) : 1.0f;
    case AL_EXPONENT_DISTANCE:
    case AL_EXPONENT_DISTANCE_CLAMPED:
      return d > 0.0f && r > 0.0f
                 ? static_cast<float>(std::pow(static_cast<double>(d / r), -static_cast<double>(f)))
                 : 1.0f;
    default:
      return 1.0f;
  }
}

// A velocity towards the listener at the speed of sound or beyond is held
// just under it.
float LimitSpeed(float v, float limit) {
  if (v >= limit) return limit - 1.0f;
  if (v <= -limit) return 1.0f - limit;
  return v;
}

}  // namespace

// Pan positions run 0..511 around the listener. Examples: (1,0) gives 0; (0,1) gives 128; (-1,0)
// gives 256; (0,-1) gives 512-128 = 384. The modulo turns 512 back into 0.
int32_t ALu_DirectionToPanPos(float re, float im) {
  const float s = std::fabs(re) + std::fabs(im);
  int32_t pos = 0;
  if (s > 0.0f) pos = static_cast<int32_t>(static_cast<double>(128.0f * std::fabs(im) / s) + 0.5);
  if (re < 0.0f) pos = 256 - pos;
  if (im < 0.0f) pos = 512 - pos;
  return pos % 512;
}

void ALu_ComputeMixParams(const KKOpenALSource* s, const KKOpenALContext* c,
                          const ALCdevice_struct* device, float gain, KKOpenALMixParams* out) {
  const float doppler = s->doppler_factor * c->doppler_factor;

  Vec p = Of(s->position);
  Vec d = Of(s->direction);
  Vec sv = Of(s->velocity);
  Vec lv = {0.0f, 0.0f, 0.0f};
  // Builds the listener basis: u is right (at × up), v is up, and ahead maps to -z.
  // Source-relative sources skip this, and their listener velocity stays zero.
  if (s->source_relative == 0) {
    const Vec n = Normalise(Of(c->listener_at));
    const Vec v = Normalise(Of(c->listener_up));
    const Vec u = Normalise(Cross(n, v));
    auto to_listener = [&](Vec w) { return Vec{Dot(u, w), Dot(v, w), -Dot(n, w)}; };
    const Vec lp = Of(c->listener_position);
    p = to_listener({p.x - lp.x, p.y - lp.y, p.z - lp.z});
    d = to_listener(d);
    sv = to_listener(sv);
    lv = to_listener(Of(c->listener_velocity));
  }
  // Unit vector from the source toward the listener.
  const Vec toward = Normalise({-p.x, -p.y, -p.z});
  d = Normalise(d);
  const float distance = Length(p);

  const float attenuation = Attenuation(s, distance);

  // Angles are compared whole, not halved.
  const float angle = static_cast<float>(std::acos(static_cast<double>(Dot(toward, d)))) *
                      180.0f / 3.1415927f;
  const float inner = s->cone_inner_angle;
  const float outer = s->cone_outer_angle;
  float cone = 1.0f;
  // Example: inner 30, outer 90, outer gain 0.2 and angle 60 give 1 - 0.8·30/60 = 0.6.
  if (inner <= angle && angle <= outer) {
    // Equal angles make the share 0/0; the edge takes the inner gain.
    if (outer > inner) cone = 1.0f + (s->cone_outer_gain - 1.0f) * (angle - inner) / (outer - inner);
  } else if (angle > outer) {
    cone = s->cone_outer_gain;
  }

  // The source's min and max limits apply before the listener gain.
  float g = cone * (attenuation * gain);
  g = std::fmin(g, s->max_gain);
  g = std::fmax(g, s->min_gain);
  g *= c->listener_gain;

  for (float& channel : out->gains) channel = 0.0f;
  const int32_t channels = device->channel_count;
  // Unpanned sources get the same gain on every channel and no Doppler shift.
  if (s->unpanned != 0) {
    out->pitch_factor = 1.0f;
    for (int32_t i = 0; i < channels; ++i) out->gains[i] = g;
    return;
  }

  if (doppler == 0.0f) {
    out->pitch_factor = 1.0f;
  } else {
    const float sound = c->speed_of_sound * c->doppler_velocity;
    const float limit = sound / doppler;
    const float vs = LimitSpeed(Dot(toward, sv), limit);
    const float vl = LimitSpeed(Dot(toward, lv), limit);
    // Motion toward the listener raises the pitch. Example: sound 343, factor 1, source
    // approaching at 34.3 gives 343/308.7 ≈ 1.11.
    out->pitch_factor = (sound - vl * doppler) / (sound - vs * doppler);
  }

  // Inside the reference distance, dividing by it shrinks dir, so more of the gain goes to the
  // ambient share. Example: stereo, source at x=0.5 with reference 1 gives dir 0.5 and ambient
  // 0.5/√2.
  const float h = std::fmax(distance, s->reference_distance);
  float x = p.x;
  float z = p.z;
  if (h > 0.0f) {
    x /= h;
    z /= h;
  }
  // -z is ahead and x is right, matching the pan position's re and im.
  const int32_t pos = ALu_DirectionToPanPos(-z, x);
  const float dir = static_cast<float>(std::sqrt(static_cast<double>(x * x + z * z)));
  const float ambient = (1.0f - dir) / static_cast<float>(std::sqrt(static_cast<double>(channels)));
  for (int32_t i = 0; i < channels; ++i) {
    const int32_t speaker = device->speaker_map[i];
    // The LFE channel takes the full gain, without panning.
    out->gains[i] = speaker == kSpeakerLFE ? g : (dir * device->panning[pos][speaker] + ambient) * g;
  }
}
