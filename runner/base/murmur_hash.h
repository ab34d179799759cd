// MurmurHash3, x86 32-bit variant: the hash of the engine's text-keyed maps.
#pragma once

#include <cstdint>

uint32_t Hash_Murmur3(const void* bytes, int32_t length, uint32_t seed);
