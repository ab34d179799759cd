// Small helpers the skeletal sprites share: list and map entries by
// handle (a handle naming nothing does nothing).
#pragma once

#include <cstdint>

void SkeletonDs_ListAddString(int32_t list, const char* text);
void SkeletonDs_MapSetReal(int32_t map, const char* key, double value);
void SkeletonDs_MapSetString(int32_t map, const char* key, const char* text);
// The map's number under the key; false when the key is missing.
bool SkeletonDs_MapReadReal(int32_t map, const char* key, float* out);
