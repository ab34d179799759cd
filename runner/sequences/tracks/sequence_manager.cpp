// The sequence, sequence-instance and curve tables.
#include "runner/sequences/tracks/sequence_manager.h"

#include <climits>
#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/sequences/tracks/anim_curve.h"
#include "runner/sequences/tracks/sequence.h"
#include "runner/sequences/tracks/sequence_state_tables.h"
#include "runner/world/rooms/layer.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/layer_pools.h"

SequenceManager g_SequenceManager;
// Curves sit outside the manager, so SequenceManager::Clear leaves them; only Sequence_FreeAll
// also empties this table.
SequenceSlotTable g_CurveTable;

namespace {

// The slot index, or -1 when every slot is taken.
int32_t Table_Add(SequenceSlotTable* table, KKObjectBase* object) {
  // Growth happens only when every slot is taken, doubling from 1 (0, 1, 2, 4, 8 slots). The scan
  // below takes the first null, so a freed low slot is reused before the new tail: slots A, null,
  // C give a new object slot 1.
  if (table->count == table->slotCount) {
    const int32_t slots = table->slotCount > 0 ? table->slotCount * 2 : 1;
    table->slots = static_cast<KKObjectBase**>(
        MM_ReAlloc(table->slots, uint64_t(slots) * sizeof(KKObjectBase*)));
    // The new tail is nulled because the scan and every reader treat a null slot as free.
    for (int32_t i = table->slotCount; i < slots; ++i) table->slots[i] = nullptr;
    table->slotCount = slots;
  }
  for (int32_t i = 0; i < table->slotCount; ++i) {
    if (table->slots[i] == nullptr) {
      table->slots[i] = object;
      ++table->count;
      // Rooting keeps the collector from freeing the object while the table holds it; Table_Remove
      // and Table_Clear undo it.
      GC_AddGlobalRoot(object);
      return i;
    }
  }
  return -1;
}

// The count drops only for a slot cleared: an object already out of the
// table (removed by a script, then freed by the collector) is not counted
// out twice.
void Table_Remove(SequenceSlotTable* table, KKObjectBase* object) {
  if (object == nullptr) return;
  for (int32_t i = 0; i < table->slotCount; ++i) {
    if (table->slots[i] == object) {
      table->slots[i] = nullptr;
      --table->count;
      break;
    }
  }
  // Unrooting happens even when no slot held the object.
  GCContainer_RemoveObject(object);
}

bool Table_Contains(const SequenceSlotTable* table, const KKObjectBase* object) {
  for (int32_t i = 0; i < table->slotCount; ++i) {
    if (table->slots[i] == object) return true;
  }
  return false;
}

KKObjectBase* Table_Get(const SequenceSlotTable* table, int32_t index) {
  return index >= 0 && index < table->slotCount ? table->slots[index] : nullptr;
}

void Table_Clear(SequenceSlotTable* table) {
  for (int32_t i = 0; i < table->slotCount; ++i) {
    // Each held object is unrooted, then the array is freed and the table reset to zero slots, so
    // the next add starts again from one slot.
    if (table->slots[i] != nullptr) GCContainer_RemoveObject(table->slots[i]);
  }
  MM_Free(table->slots);
  *table = SequenceSlotTable{};
}

template <typename T>
T* Create(SequenceSlotTable* table) {
  // The slot index is written into the object so it carries its own asset index; when the add
  // fails the object is deleted, as no slot holds it.
  T* object = new T();
  const int32_t index = Table_Add(table, object);
  if (index < 0) {
    delete object;
    return nullptr;
  }
  object->index = index;
  return object;
}

}  // namespace

CSequence* SequenceManager::CreateSequence() { return Create<CSequence>(&g_SequenceManager.sequences); }

CSequenceInstance* SequenceManager::CreateInstance() {
  return Create<CSequenceInstance>(&g_SequenceManager.instances);
}

CAnimCurve* SequenceManager::CreateCurve() { return Create<CAnimCurve>(&g_CurveTable); }

bool SequenceManager::ReserveCurveSlots(int32_t count) {
  SequenceSlotTable* table = &g_CurveTable;
  int32_t moving = 0;
  // Only slots below both count and the table length are checked; a count of 0 or less, or no
  // curves in those slots, returns true with the table untouched.
  for (int32_t i = 0; i < count && i < table->slotCount; ++i) moving += table->slots[i] != nullptr;
  if (moving == 0) return true;
  // Room for the reserved slots and every curve above them.
  const int64_t needed = int64_t(count) + table->count;
  if (needed > INT32_MAX / 2) return false;
  // Example: count 3, slots A, B, null, D with 3 live curves: needed is 6, the table grows to A,
  // B, null, D, null, null, then A moves to 4 and B to 5 (D holds 3), leaving slots 0 to 2 free.
  if (table->slotCount < needed) {
    table->slots = static_cast<KKObjectBase**>(
        MM_ReAlloc(table->slots, uint64_t(needed) * sizeof(KKObjectBase*)));
    for (int64_t i = table->slotCount; i < needed; ++i) table->slots[i] = nullptr;
    table->slotCount = int32_t(needed);
  }
  // The search for a free slot starts at count and only moves up, so every moved curve lands at or
  // above count; the live count is unchanged, as curves only move.
  int32_t free_slot = count;
  for (int32_t i = 0; i < count; ++i) {
    if (table->slots[i] == nullptr) continue;
    while (table->slots[free_slot] != nullptr) ++free_slot;
    table->slots[free_slot] = table->slots[i];
    table->slots[i] = nullptr;
    // The index follows the slot so AnimCurve_Get with the curve's index still finds it.
    static_cast<CAnimCurve*>(table->slots[free_slot])->index = free_slot;
  }
  return true;
}

void SequenceManager::RemoveSequence(CSequence* sequence) {
  Table_Remove(&g_SequenceManager.sequences, sequence);
}

void SequenceManager::RemoveCurve(CAnimCurve* curve) { Table_Remove(&g_CurveTable, curve); }

bool SequenceManager::ContainsSequence(const KKObjectBase* object) {
  return Table_Contains(&g_SequenceManager.sequences, object);
}

bool SequenceManager::ContainsCurve(const KKObjectBase* object) {
  return Table_Contains(&g_CurveTable, object);
}

void SequenceManager::Clear() {
  Table_Clear(&g_SequenceManager.sequences);
  Table_Clear(&g_SequenceManager.instances);
}

void SequenceManager::AddRoomSequences(CRoom* room, const int32_t* list, int32_t count) {
  if (room == nullptr || list == nullptr || count <= 0) return;
  // The layer is made even when no listed index names a loaded sequence, and then stays empty.
  CLayer* layer = LayerManager_CreateLayer(room, 0, "Sequence");
  if (layer == nullptr) return;
  // Raises the floor to this layer's id when it is below it; it is never lowered here.
  if (g_LayerSystem.layer_id_floor < layer->id) LayerManager_SetLayerIdFloor(layer->id);
  for (int32_t i = 0; i < count; ++i) {
    // Indexes with no sequence in their slot, negative or out-of-range ones included, are skipped.
    if (Sequence_Get(list[i]) == nullptr) continue;
    CLayerSequenceElement* element = LayerManager_NewSequenceElement();
    element->sequence_index = list[i];
    // -1 finds no instance, so Sequence_UpdateAll and Sequence_DispatchEvent skip this element
    // while its index stays -1.
    element->instance_index = -1;
    element->x = 0.0f;
    element->y = 0.0f;
    // In the room's element map like every other element, so look-ups by id
    // find it.
    LayerManager_AddElement(room, layer, element, false);
  }
}

CSequence* Sequence_Get(int32_t index) {
  return static_cast<CSequence*>(Table_Get(&g_SequenceManager.sequences, index));
}

CSequenceInstance* SequenceInstance_Get(int32_t index) {
  return static_cast<CSequenceInstance*>(Table_Get(&g_SequenceManager.instances, index));
}

CAnimCurve* AnimCurve_Get(int32_t index) {
  return static_cast<CAnimCurve*>(Table_Get(&g_CurveTable, index));
}

CSequence* Sequence_FindByName(const char* name) {
  if (name == nullptr) return nullptr;
  // A linear scan in slot order; empty slots and nameless sequences never match, and strcmp makes
  // the match exact.
  for (int32_t i = 0; i < g_SequenceManager.sequences.slotCount; ++i) {
    auto* sequence = static_cast<CSequence*>(g_SequenceManager.sequences.slots[i]);
    if (sequence != nullptr && sequence->name != nullptr && std::strcmp(sequence->name, name) == 0) {
      return sequence;
    }
  }
  return nullptr;
}

bool Sequence_Exists(int32_t index) { return Sequence_Get(index) != nullptr; }

int32_t Sequence_FindIndexByName(const char* name) {
  CSequence* sequence = Sequence_FindByName(name);
  // -1 both for a null name and for no match.
  return sequence != nullptr ? sequence->index : -1;
}

const char* Sequence_GetName(int32_t index) {
  CSequence* sequence = Sequence_Get(index);
  return sequence != nullptr ? sequence->name : nullptr;
}

void SequenceInstance_Remove(CSequenceInstance* instance) {
  if (instance == nullptr) return;
  // Controlled instances and sounds are dealt with while the instance is still in the table; only
  // then is it taken out and unrooted.
  SequenceInstance_DestroyInstances(instance);
  SequenceInstance_StopSounds(instance);
  Table_Remove(&g_SequenceManager.instances, instance);
}

void Sequence_FreeAll() {
  // Sequences and instances go first, then curves; objects are unrooted, not deleted here.
  SequenceManager::Clear();
  Table_Clear(&g_CurveTable);
}
