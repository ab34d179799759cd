// The table counts debug_event("ResourceCounts") prints. The tables belong
// to subsystems above this one, so each count is a counter the application
// layer names at start-up; a count nobody names (a table not built on this
// platform) prints 0.
#pragma once

#include <cstdint>

enum ResourceCountLine : int32_t {
  RESOURCE_DS_LISTS,
  RESOURCE_DS_MAPS,
  RESOURCE_DS_QUEUES,
  RESOURCE_DS_GRIDS,
  RESOURCE_DS_PRIORITY,
  RESOURCE_DS_STACKS,
  RESOURCE_MP_GRIDS,
  RESOURCE_SPRITES,
  RESOURCE_SURFACES,
  RESOURCE_PATHS,
  RESOURCE_BUFFERS,
  RESOURCE_FONTS,
  RESOURCE_ROOMS,
  RESOURCE_TIMELINES,
  RESOURCE_AUDIO_EMITTERS,
  RESOURCE_PARTICLE_SYSTEMS,
  RESOURCE_PARTICLE_TYPES,
  RESOURCE_PARTICLE_EMITTERS,
  RESOURCE_LINE_COUNT
};

using ResourceCounter = int32_t (*)();

void ResourceCounts_SetCounter(ResourceCountLine line, ResourceCounter count);
// The line's count now; 0 without a counter.
int32_t ResourceCounts_Get(ResourceCountLine line);
