// The 14 particle shapes (pixel, disk, square, line, star, circle, ring,
// sphere, flare, spark, explosion, cloud, smoke, snow) and the particle
// system's glow: 64 x 64 white images whose alpha draws the shape. Noise
// comes from a fixed integer hash, so every build draws the same pixels.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tools/builtin_images/builtin_images.h"

namespace builtin_images {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kCentre = 32.0f;

// Coverage of a pixel whose centre lies d pixels outside an edge (negative
// inside).
float Edge(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

float Radius(float x, float y) { return std::hypot(x - kCentre, y - kCentre); }

float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
  const float vx = bx - ax, vy = by - ay;
  const float t = std::clamp(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
  return std::hypot(px - ax - t * vx, py - ay - t * vy);
}

float Hash(int x, int y, int seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return float(h & 0xFFFF) / 65535.0f;
}

float ValueNoise(float x, float y, int seed) {
  const int ix = int(std::floor(x)), iy = int(std::floor(y));
  float fx = x - float(ix), fy = y - float(iy);
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  const float top = Hash(ix, iy, seed) + (Hash(ix + 1, iy, seed) - Hash(ix, iy, seed)) * fx;
  const float bottom =
      Hash(ix, iy + 1, seed) + (Hash(ix + 1, iy + 1, seed) - Hash(ix, iy + 1, seed)) * fx;
  return top + (bottom - top) * fy;
}

// Sum of octaves, in [0, 1].
float Fractal(float x, float y, float scale, int seed) {
  float sum = 0, weight = 0, amplitude = 1;
  for (int octave = 0; octave < 4; ++octave) {
    sum += amplitude * ValueNoise(x / scale, y / scale, seed + octave);
    weight += amplitude;
    amplitude *= 0.5f;
    scale *= 0.5f;
  }
  return sum / weight;
}

bool InStar(float x, float y) {
  // Five points: outer radius 30, inner 12, the first point straight up.
  float corners[10][2];
  for (int i = 0; i < 10; ++i) {
    const float a = -kPi / 2 + float(i) * kPi / 5;
    const float r = i % 2 == 0 ? 30.0f : 12.0f;
    corners[i][0] = kCentre + r * std::cos(a);
    corners[i][1] = kCentre + r * std::sin(a);
  }
  bool inside = false;
  for (int i = 0, j = 9; i < 10; j = i++) {
    const float* a = corners[i];
    const float* b = corners[j];
    if ((a[1] > y) != (b[1] > y) && x < (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]) + a[0]) {
      inside = !inside;
    }
  }
  return inside;
}

float Star(float x, float y) {
  int hits = 0;
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) hits += InStar(x - 0.5f + (i + 0.5f) / 4, y - 0.5f + (j + 0.5f) / 4);
  }
  return float(hits) / 16;
}

float Flare(float x, float y) {
  const float dx = std::abs(x - kCentre), dy = std::abs(y - kCentre);
  const float glow = std::exp(-Radius(x, y) / 7.0f);
  const float rays = std::max(std::exp(-dy / 1.2f) * (1 - dx / 32), std::exp(-dx / 1.2f) * (1 - dy / 32));
  return glow + 0.8f * rays;
}

float Spark(float x, float y) {
  // Four narrow diamonds meeting at the centre, and a small core.
  const float dx = std::abs(x - kCentre), dy = std::abs(y - kCentre);
  const float horizontal = Edge(dy - 3.0f * (1 - dx / 30));
  const float vertical = Edge(dx - 3.0f * (1 - dy / 30));
  return std::max({horizontal, vertical, Edge(Radius(x, y) - 4)});
}

float Snow(float x, float y) {
  float d = 1e9f;
  for (int arm = 0; arm < 6; ++arm) {
    const float a = float(arm) * kPi / 3;
    const float ux = std::cos(a), uy = std::sin(a);
    d = std::min(d, SegmentDistance(x, y, kCentre, kCentre, kCentre + 28 * ux, kCentre + 28 * uy));
    // Two twigs on each arm, 17 pixels out.
    const float bx = kCentre + 17 * ux, by = kCentre + 17 * uy;
    for (float side : {-1.0f, 1.0f}) {
      const float b = a + side * kPi / 4;
      d = std::min(d, SegmentDistance(x, y, bx, by, bx + 9 * std::cos(b), by + 9 * std::sin(b)));
    }
  }
  return Edge(d - 1.2f);
}

float Fade(float r, float radius) { return std::clamp(1 - r / radius, 0.0f, 1.0f); }

}  // namespace

std::vector<Canvas> ParticleShapes() {
  std::vector<Canvas> shapes;
  // pixel: a 4 x 4 dot in the middle
  shapes.push_back(AlphaImage([](float x, float y) {
    return std::abs(x - kCentre) < 2 && std::abs(y - kCentre) < 2 ? 1.0f : 0.0f;
  }));
  // disk
  shapes.push_back(AlphaImage([](float x, float y) { return Edge(Radius(x, y) - 30); }));
  // square
  shapes.push_back(AlphaImage([](float x, float y) {
    return Edge(std::max(std::abs(x - kCentre), std::abs(y - kCentre)) - 28);
  }));
  // line: a horizontal bar
  shapes.push_back(AlphaImage([](float x, float y) {
    return Edge(SegmentDistance(x, y, 4, kCentre, 60, kCentre) - 3);
  }));
  shapes.push_back(AlphaImage(Star));
  // circle: an outline
  shapes.push_back(AlphaImage([](float x, float y) { return Edge(std::abs(Radius(x, y) - 28) - 1.5f); }));
  // ring: a soft band
  shapes.push_back(AlphaImage([](float x, float y) {
    const float d = (Radius(x, y) - 24) / 4;
    return std::exp(-d * d);
  }));
  // sphere
  shapes.push_back(AlphaImage([](float x, float y) {
    const float r = Radius(x, y) / 30;
    return r < 1 ? std::sqrt(1 - r * r) : 0.0f;
  }));
  shapes.push_back(AlphaImage(Flare));
  shapes.push_back(AlphaImage(Spark));
  // explosion: ragged fire ball
  shapes.push_back(AlphaImage([](float x, float y) {
    const float n = Fractal(x, y, 12, 10);
    return (1.6f * n + 0.3f) * Fade(Radius(x, y), 31) * 1.5f - 0.2f;
  }));
  // cloud: soft puffs
  shapes.push_back(AlphaImage([](float x, float y) {
    const float n = Fractal(x, y, 20, 20);
    return (0.6f + 0.8f * n) * std::pow(Fade(Radius(x, y), 31), 0.7f);
  }));
  // smoke: thin wisps
  shapes.push_back(AlphaImage([](float x, float y) {
    const float n = Fractal(x, y, 10, 30);
    return 0.7f * std::pow(n, 2.0f) * 2 * Fade(Radius(x, y), 31);
  }));
  shapes.push_back(AlphaImage(Snow));
  return shapes;
}

Canvas Glow() {
  return AlphaImage([](float x, float y) {
    const float r = std::clamp(1 - std::hypot(x - 32, y - 32) / 32, 0.0f, 1.0f);
    return r * r;
  });
}

}  // namespace builtin_images
