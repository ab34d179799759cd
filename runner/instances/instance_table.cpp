// The instance-id table.
#include "runner/instances/instance_table.h"

#include "runner/base/int_hash.h"
#include "runner/instances/instance.h"

namespace {

constexpr int32_t kBucketCount = 512;

IntHash g_instance_ids;

}  // namespace

void InstanceTable_Insert(CInstance* instance) {
  if (g_instance_ids.buckets == nullptr) IntHash_Init(&g_instance_ids, kBucketCount);
  IntHash_Insert(&g_instance_ids, instance->id, instance);
}

// Only the node that holds this instance: an instance freed after another
// took its id (a room entered again makes its instances under the same ids)
// leaves the newer one registered.
void CInstance::RemoveFromIDMap() {
  for (IntHashNode* node = IntHash_Find(&g_instance_ids, id); node != nullptr; node = node->next) {
    if (node->key == id && node->value == this) {
      IntHash_DeleteNode(&g_instance_ids, node);
      return;
    }
  }
}

CInstance* Instance_FindByID(int32_t id) {
  if (id < 0) return nullptr;
  IntHashNode* node = IntHash_Find(&g_instance_ids, id);
  return node != nullptr ? static_cast<CInstance*>(node->value) : nullptr;
}

void InstanceTable_ForEach(void (*visit)(CInstance* instance, void* context), void* context) {
  for (IntHashNode* node = IntHash_First(&g_instance_ids); node != nullptr;
       node = IntHash_Next(&g_instance_ids, node)) {
    visit(static_cast<CInstance*>(node->value), context);
  }
}

void Instance_FreeAll() { IntHash_Destroy(&g_instance_ids); }

void IntHash_Destroy(IntHash* map) {
  // Each node leaves the map before its value is deleted, so the value's own
  // removal finds nothing.
  while (IntHashNode* node = IntHash_First(map)) {
    auto* value = static_cast<KKObjectBase*>(node->value);
    IntHash_DeleteNode(map, node);
    delete value;
  }
  IntHash_Free(map);
}
