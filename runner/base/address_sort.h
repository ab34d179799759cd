// Sorting records by their addresses, for pools and free lists that hand
// out what they were given back lowest address first.
#pragma once

#include <cstdint>

// Addresses highest first: a radix sort over digits of at most 11 bits of
// the bits in which the addresses differ (skipping any digit all share), so
// that sorting many records costs a few passes over them; short lists take
// a comparison sort.
void Address_SortHighestFirst(void** cells, int32_t count);
