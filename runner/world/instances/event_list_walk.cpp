// The per-event list walk of the event stages.
#include "runner/world/instances/event_list_walk.h"

#include "runner/world/instances/instance.h"
#include "runner/world/instances/object_lists.h"
#include "runner/world/instances/object_table.h"

void EventList_Walk(int32_t type, int32_t number, int64_t stamp, bool reread_count,
                    void (*visit)(CInstance* instance, void* data), void* data) {
  const EventObjectList& list = g_EventObjectLists[type][number];
  const int32_t count = list.count;
  // The list's array is read anew each time: handlers may rebuild it, and
  // a rebuilt list keeps at least its old capacity.
  for (int32_t j = 0; j < (reread_count ? list.count : count) && j < list.capacity; ++j) {
    const CObjectClass* object = Object_FindByIndex(list.objects[j]);
    if (object == nullptr) continue;
    for (ObjectInstanceNode *node = object->instances.head, *next;
         node != nullptr && node->instance != nullptr; node = next) {
      next = node->next;
      CInstance* instance = node->instance;
      if (!instance->IsActive() || instance->stage_stamp > stamp) continue;
      visit(instance, data);
    }
  }
}
