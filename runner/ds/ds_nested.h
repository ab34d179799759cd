// Nested structures: a list or map value that carries a mark owns the
// structure its handle names, and clearing or destroying the container
// destroys it. Visit stamps (one running counter, a current stamp per
// kind) are shared with every recursive walk over nested lists and maps.
#pragma once

#include <cstdint>

struct RValue;

struct DsVisitStamps {
  int32_t counter = 0;
  int32_t maps = 1;
  int32_t lists = 1;
};
extern DsVisitStamps g_DsVisitStamps;

// Destroys the map or list a marked value names, once: an index out of
// range, an empty slot, a stamp not below its kind's current stamp, or a
// structure whose clearing or destruction is under way is passed over.
void DsNested_DestroyMarked(const RValue* value);

// The destroy routines of ds_map_destroy and ds_list_destroy: an index
// below 0 or not below the table's count reports the handle error; an
// empty slot is ignored; otherwise the slot is emptied and the structure
// destroyed with its nested structures. The map routine takes "DsMutex".
void DsMap_DestroyIndex(int32_t index);
void DsList_DestroyIndex(int32_t index);

// Whether the structure a marked value names is `map`, or owns it through
// marked values at any depth: marking the value into that map would make
// the nesting reach itself.
bool DsNested_Reaches(const RValue* marked, int32_t map);
