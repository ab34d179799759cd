/*
 * A fixed table holds one counter per line; setting ignores out-of-range lines, and reading calls
 * the counter or yields 0.
 */
#include "runner/core/script/resource_counts.h"

namespace {

ResourceCounter g_counters[RESOURCE_LINE_COUNT] = {};

}  // namespace

void ResourceCounts_SetCounter(ResourceCountLine line, ResourceCounter count) {
  if (line >= 0 && line < RESOURCE_LINE_COUNT) g_counters[line] = count;
}

int32_t ResourceCounts_Get(ResourceCountLine line) {
  if (line < 0 || line >= RESOURCE_LINE_COUNT || g_counters[line] == nullptr) return 0;
  return g_counters[line]();
}
