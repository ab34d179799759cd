// Case classes and simple case mappings of Unicode code points, from one
// fixed UTF-8 locale of the C library, so that results never depend on the
// user's environment. Without that locale only ASCII letters have cases.
#pragma once

#include <cstdint>

bool PlatCase_IsUpper(uint32_t c);
bool PlatCase_IsLower(uint32_t c);
uint32_t PlatCase_ToUpper(uint32_t c);
uint32_t PlatCase_ToLower(uint32_t c);
