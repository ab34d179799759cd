// The wiggles' triangle wave, and tables of it at the phases the motion
// and the drawing use: a table look-up where random phases would
// mispredict the wave's branch.
#pragma once

#include <cstdint>

// A triangle wave between -1 and 1 over w in [0, 4).
inline double Fold(double w) { return (w > 2.0 ? 4.0 - w : w) - 1.0; }

// Fold(k / kPerUnit) for k in [0, kSteps), the same values; a negative k
// (a phase whose sum overflowed) is worked out.
template <int32_t kSteps, int32_t kPerUnit>
struct FoldTable {
  double values[kSteps];
  constexpr FoldTable() : values() {
    for (int32_t k = 0; k < kSteps; ++k) {
      const double w = double(k) / double(kPerUnit);
      values[k] = (w > 2.0 ? 4.0 - w : w) - 1.0;
    }
  }
  double At(int32_t k) const {
    return k >= 0 ? values[k] : Fold(double(k) / double(kPerUnit));
  }
};
