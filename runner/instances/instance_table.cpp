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

void InstanceTable_Remove(CInstance* instance) {
  if (g_instance_ids.buckets == nullptr) return;
  for (IntHashNode* node = IntHash_Find(&g_instance_ids, instance->id); node != nullptr;
       node = node->next) {
    if (node->key == instance->id && node->value == instance) {
      IntHash_DeleteNode(&g_instance_ids, node);
      return;
    }
  }
}

CInstance* Instance_FindByID(int32_t id) {
  if (id < 0 || g_instance_ids.buckets == nullptr) return nullptr;
  IntHashNode* node = IntHash_Find(&g_instance_ids, id);
  return node != nullptr ? static_cast<CInstance*>(node->value) : nullptr;
}

void Instance_FreeAll() {
  if (g_instance_ids.buckets == nullptr) return;
  // Each node leaves the table before its instance is deleted, so the
  // instance's own removal finds nothing.
  while (IntHashNode* node = IntHash_First(&g_instance_ids)) {
    auto* instance = static_cast<CInstance*>(node->value);
    IntHash_DeleteNode(&g_instance_ids, node);
    delete instance;
  }
  IntHash_Free(&g_instance_ids);
}
