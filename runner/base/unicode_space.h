// The generated table of white-space code-point ranges above U+00A0.
#pragma once

#include <cstdint>

// Inclusive range; the table is sorted and its ranges neither touch nor overlap.
struct UnicodeRange {
  uint32_t first;
  uint32_t last;
};

extern const UnicodeRange kUnicodeSpaceRanges[];
extern const int kUnicodeSpaceRangeCount;
