// What the device reads from GLSL source itself: the attribute locations a
// vertex shader declares. Linking cannot tell, since a vertex shader linked
// alone loses the inputs that only feed its outputs.
#pragma once

#include <cstdint>
#include <string>

// Bit n set for each location n that a top-level `layout(location = n) in`
// declaration occupies (matrices and arrays take one location per column
// and element).
uint32_t GlGlsl_InputLocations(const std::string& source);
