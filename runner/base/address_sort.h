// Sorting records by their addresses, for pools and free lists that hand
// out what they were given back lowest address first.
#pragma once

#include <cstdint>

// Addresses highest first: a radix sort over 11-bit digits of the address
// above its 8-byte alignment, skipping digits all share (the high ones,
// usually), so that sorting many records costs a few passes over them;
// short lists take a comparison sort.
void Address_SortHighestFirst(void** cells, int32_t count);
