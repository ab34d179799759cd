// The fixed 3-3-2 palette and the NeuQuant quantiser of recorded GIF
// frames.
#include "runner/render/gif_quantise.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kNetSize = kGifPaletteSize;
// Black, white and the background colour keep their entries.
constexpr int kSpecials = 3;
// Entry 2 takes the first pixel's colour, while entries 0 and 1 are black and white.
constexpr int kBackground = kSpecials - 1;
// One pixel in 30 is learned from: 90000 pixels give 3000 samples.
constexpr int kSampleFactor = 30;
constexpr int kCycles = 100;
constexpr int kInitAlpha = 1024;
// 30 + 29 / 3 = 39, so each cycle alpha loses a 39th: 1024 becomes 998 after the first cycle.
constexpr int kAlphaDecrease = 30 + (kSampleFactor - 1) / 3;
constexpr int kRadiusBiasShift = 6;
// The radius carries 6 fraction bits: 256 / 8 = 32 entries, stored as 2048.
constexpr int kInitRadius = (kNetSize / 8) << kRadiusBiasShift;
constexpr int kRadiusDecrease = 30;
constexpr double kBeta = 1.0 / 1024.0;
constexpr double kBetaGamma = 1.0;  // beta × gamma, gamma 1024
// Pixel-count steps through the frame; a count that is a multiple of a
// prime would sample one column only.
constexpr int64_t kPrimes[4] = {499, 491, 487, 503};

struct Neuron {
  double b, g, r;
};

// Call Learn, then BuildIndex, then Palette or Search. Palette and Search read colour_ and index_,
// and only BuildIndex fills them. The pixels are borrowed, not owned.
class NeuQuant {
 public:
  // count must be at least 1, since pixels[0] seeds the background entry.
  NeuQuant(const uint32_t* pixels, int64_t count) : pixels_(pixels), count_(count) {
    network_[0] = {0.0, 0.0, 0.0};
    network_[1] = {255.0, 255.0, 255.0};
    const uint32_t first = pixels[0];
    network_[kBackground] = {double((first >> 16) & 0xFF), double((first >> 8) & 0xFF),
                             double(first & 0xFF)};
    for (int j = kSpecials; j < kNetSize; ++j) {
      // j = 3 gives 0 and j = 255 gives 255 × 252 / 253, about 254.
      const double grey = 255.0 * (j - kSpecials) / (kNetSize - kSpecials);
      network_[j] = {grey, grey, grey};
    }
    for (int j = 0; j < kNetSize; ++j) {
      freq_[j] = 1.0 / kNetSize;
      bias_[j] = 0.0;
    }
  }

  void Learn() {
    // With fewer than 30 pixels, samples is 0 and the entries stay as the constructor built them.
    const int64_t samples = count_ / kSampleFactor;
    // Below 3000 pixels a cycle would have no samples at all.
    const int64_t per_cycle = std::max<int64_t>(1, samples / kCycles);
    // The step is the first of these primes that does not divide count, or 503 when 499, 491 and
    // 487 all divide it.
    int64_t step = kPrimes[3];
    for (int k = 0; k < 3; ++k) {
      if (count_ % kPrimes[k] != 0) {
        step = kPrimes[k];
        break;
      }
    }
    int alpha = kInitAlpha;
    int radius = kInitRadius;
    int rad = RadiusOf(radius);
    int64_t pos = 0;
    for (int64_t i = 0; i < samples;) {
      const uint32_t c = pixels_[pos];
      const double b = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, r = c & 0xFF;
      // Pixels equal to a reserved entry move nothing, though they still count as samples.
      if (!IsSpecial(b, g, r)) {
        const int j = Contest(b, g, r);
        // a stays 1.0 through the first cycle, so each winner jumps exactly onto its pixel's
        // colour.
        const double a = double(alpha) / kInitAlpha;
        Move(j, a, b, g, r);
        if (rad > 0) MoveNeighbours(j, rad, a, b, g, r);
      }
      pos = (pos + step) % count_;
      // After the first cycle, radius 2048 becomes 1980, so rad drops from 32 to 30.
      if (++i % per_cycle == 0) {
        alpha -= alpha / kAlphaDecrease;
        radius -= radius / kRadiusDecrease;
        rad = RadiusOf(radius);
      }
    }
  }

  // Rounds the entries, sorts them by green and builds the search index.
  void BuildIndex() {
    for (int i = 0; i < kNetSize; ++i) {
      colour_[i][0] = Round(network_[i].b);
      colour_[i][1] = Round(network_[i].g);
      colour_[i][2] = Round(network_[i].r);
    }
    int previous = 0;
    int start = 0;
    for (int i = 0; i < kNetSize; ++i) {
      int smallest = i;
      int value = colour_[i][1];
      for (int j = i + 1; j < kNetSize; ++j) {
        if (colour_[j][1] < value) {
          smallest = j;
          value = colour_[j][1];
        }
      }
      if (smallest != i) std::swap(colour_[i], colour_[smallest]);
      // A new green closes the previous run: that run's green maps to the run's middle, and the
      // greens skipped in between map to i. For greens 3, 3, 7: index_[3] = (0 + 2) >> 1 = 1 and
      // index_[4..6] = 2.
      if (value != previous) {
        index_[previous] = (start + i) >> 1;
        for (int j = previous + 1; j < value; ++j) index_[j] = i;
        previous = value;
        start = i;
      }
    }
    index_[previous] = (start + kNetSize - 1) >> 1;
    for (int j = previous + 1; j < 256; ++j) index_[j] = kNetSize - 1;
  }

  // Writes red, green, blue in green-sorted order, so a palette position is exactly what Search
  // returns.
  void Palette(uint8_t rgb[kNetSize * 3]) const {
    for (int i = 0; i < kNetSize; ++i) {
      rgb[i * 3] = uint8_t(colour_[i][2]);
      rgb[i * 3 + 1] = uint8_t(colour_[i][1]);
      rgb[i * 3 + 2] = uint8_t(colour_[i][0]);
    }
  }

  // The position of the nearest entry, walking out from the green index.
  int Search(int b, int g, int r) const {
    int best_distance = 1000;  // above any Manhattan distance of colours
    int best = 0;
    int i = index_[g];
    int j = i - 1;
    // Walks up and down from index_[g] at once. Entries are sorted by green, so a direction stops
    // when the green gap alone reaches the best distance, since every entry beyond it is at least
    // as far.
    while (i < kNetSize || j >= 0) {
      if (i < kNetSize) {
        const int* p = colour_[i];
        int d = p[1] - g;
        if (d >= best_distance) {
          i = kNetSize;
        } else {
          // Red is added only if green plus blue still beat the best, and ties keep the entry
          // found first.
          d = std::abs(d) + std::abs(p[0] - b);
          if (d < best_distance) {
            d += std::abs(p[2] - r);
            if (d < best_distance) {
              best_distance = d;
              best = i;
            }
          }
          ++i;
        }
      }
      if (j >= 0) {
        const int* p = colour_[j];
        int d = g - p[1];
        if (d >= best_distance) {
          j = -1;
        } else {
          d = std::abs(d) + std::abs(p[0] - b);
          if (d < best_distance) {
            d += std::abs(p[2] - r);
            if (d < best_distance) {
              best_distance = d;
              best = j;
            }
          }
          --j;
        }
      }
    }
    return best;
  }

 private:
  static int RadiusOf(int radius) {
    const int rad = radius >> kRadiusBiasShift;
    return rad <= 1 ? 0 : rad;
  }

  static int Round(double v) { return std::clamp(int(v + 0.5), 0, 255); }

  bool IsSpecial(double b, double g, double r) const {
    for (int j = 0; j < kSpecials; ++j) {
      const Neuron& n = network_[j];
      if (n.b == b && n.g == g && n.r == r) return true;
    }
    return false;
  }

  // The biased winner; every entry's frequency and bias move on.
  int Contest(double b, double g, double r) {
    double best = 1e30, best_biased = 1e30;
    int best_at = kSpecials, best_biased_at = kSpecials;
    // Only entries 3 and up compete, so the reserved entries never win or move.
    for (int i = kSpecials; i < kNetSize; ++i) {
      const Neuron& n = network_[i];
      const double d = std::fabs(n.b - b) + std::fabs(n.g - g) + std::fabs(n.r - r);
      if (d < best) {
        best = d;
        best_at = i;
      }
      // Entries that seldom win the unbiased race build up bias, so they can take the biased win
      // and be pulled into use.
      const double biased = d - bias_[i];
      if (biased < best_biased) {
        best_biased = biased;
        best_biased_at = i;
      }
      // At freq 1/256, a beta of 1/1024 takes about 3.8e-6 off freq, and bias gains about 0.0039.
      freq_[i] -= kBeta * freq_[i];
      bias_[i] += kBetaGamma * freq_[i];
    }
    freq_[best_at] += kBeta;
    bias_[best_at] -= kBetaGamma;
    return best_biased_at;
  }

  void Move(int i, double a, double b, double g, double r) {
    Neuron& n = network_[i];
    n.b -= a * (n.b - b);
    n.g -= a * (n.g - g);
    n.r -= a * (n.r - r);
  }

  // Neighbours within the radius move less the further they are; the
  // reserved entries never move.
  void MoveNeighbours(int i, int rad, double a, double b, double g, double r) {
    // lo is at least 2 and down must stay above lo, so entries 0 to 2 never move.
    const int lo = std::max(i - rad, kSpecials - 1);
    const int hi = std::min(i + rad, kNetSize);
    const double rad2 = double(rad) * rad;
    int up = i + 1;
    int down = i - 1;
    int d = 0;
    while (up < hi || down > lo) {
      ++d;
      // With rad 32, d = 1 moves the entry by 1023 / 1024 of a, and the factor falls towards 0
      // near the radius.
      const double f = a * (rad2 - double(d) * d) / rad2;
      if (up < hi) Move(up++, f, b, g, r);
      if (down > lo) Move(down--, f, b, g, r);
    }
  }

  const uint32_t* pixels_;
  int64_t count_;
  Neuron network_[kNetSize];
  double freq_[kNetSize];
  double bias_[kNetSize];
  int colour_[kNetSize][3];  // b, g, r after learning, sorted by green
  int index_[256];
};

}  // namespace

void Gif_FixedPalette(uint8_t rgb[kGifPaletteSize * 3]) {
  // i is 3 bits of red, j 3 of green and k 2 of blue, giving 8 × 8 × 4 = 256 entries in the order
  // Gif_FixedPaletteIndex computes.
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) {
      for (int k = 0; k < 4; ++k) {
        uint8_t* entry = rgb + (i * 32 + j * 4 + k) * 3;
        // Each level sits in the middle of its band: red level 0 is 15 and level 7 is 239.
        entry[0] = uint8_t((i + 0.5) * 255 / 8);
        entry[1] = uint8_t((j + 0.5) * 255 / 8);
        entry[2] = uint8_t((k + 0.5) * 255 / 4);
      }
    }
  }
}

uint8_t Gif_FixedPaletteIndex(uint32_t colour) {
  const uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  // Each channel keeps its top bits: red 200 gives 200 × 8 / 256 = 6, which lands at 6 × 32 = 192.
  return uint8_t((r * 8 / 256) * 32 + (g * 8 / 256) * 4 + b * 4 / 256);
}

void Gif_Quantise(const uint32_t* pixels, int64_t count, uint8_t rgb[kGifPaletteSize * 3],
                  uint8_t* indexes) {
  // Over 12 KB of state: kept off the stack of a script call.
  auto* quant = new NeuQuant(pixels, count);
  quant->Learn();
  quant->BuildIndex();
  quant->Palette(rgb);
  // Search takes blue, green and red from bits 16, 8 and 0, and indexes must hold count bytes.
  for (int64_t p = 0; p < count; ++p) {
    const uint32_t c = pixels[p];
    indexes[p] = uint8_t(quant->Search(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)));
  }
  delete quant;
}
