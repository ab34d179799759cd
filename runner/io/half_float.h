// IEEE 754 half precision, the stored form of buffer_f16.
#pragma once

#include <cstdint>

// Ties round away from zero; 65520 and up become infinity; NaN is 0x7e00.
uint16_t Half_FromFloat(float value);
// Exact: subnormals normalised, infinities and NaN payloads kept.
float Half_ToFloat(uint16_t half);
