// The pending lists of crossed event keyframes.
#include "runner/sequences/tracks/pending_events.h"

#include "runner/base/memory_manager.h"

// The three lists are globals shared by all playback; the Add functions below are the only writers
// in this file.
SequencePendingList PendingMessageEvents;
SequencePendingList PendingMoments;
SequencePendingList PendingSpriteEvents;

namespace {

// The list grows only when count reaches capacity, so capacities run 1, 2, 4, 8. The byte size is
// computed in 64 bits, so capacity times element size is not done in 32-bit arithmetic.
void Append(SequencePendingList* list, const SequencePendingEvent& event) {
  if (list->count == list->capacity) {
    list->capacity = list->capacity > 0 ? list->capacity * 2 : 1;
    list->items = static_cast<SequencePendingEvent*>(
        MM_ReAlloc(list->items, uint64_t(list->capacity) * sizeof(SequencePendingEvent)));
  }
  list->items[list->count++] = event;
}

// Resetting to the empty record after freeing lets a later Append start again from a null buffer
// with capacity 0.
void Free(SequencePendingList* list) {
  MM_Free(list->items);
  *list = SequencePendingList{};
}

}  // namespace

void PendingMessageEvents_Add(KKObjectBase* keyframe, int32_t element_id) {
  // The union starts zeroed, and then only the member this list is read by is set: id here and for
  // sprite events, instance for moments.
  SequencePendingEvent event{keyframe, {}};
  event.id = element_id;
  Append(&PendingMessageEvents, event);
}

void PendingMoments_Add(KKObjectBase* keyframe, CSequenceInstance* instance) {
  SequencePendingEvent event{keyframe, {}};
  event.instance = instance;
  Append(&PendingMoments, event);
}

void PendingSpriteEvents_Add(KKObjectBase* keyframe, int32_t id) {
  SequencePendingEvent event{keyframe, {}};
  event.id = id;
  Append(&PendingSpriteEvents, event);
}

void SequencePendingEvents_Free() {
  Free(&PendingMessageEvents);
  Free(&PendingMoments);
  Free(&PendingSpriteEvents);
}
