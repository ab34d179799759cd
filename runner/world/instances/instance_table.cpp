// The instance-id table.
#include "runner/world/instances/instance_table.h"

#include <algorithm>
#include <vector>

#include "runner/base/int_hash.h"
#include "runner/base/memory_manager.h"
#include "runner/base/robin_hood.h"
#include "runner/world/instances/instance.h"

namespace {

constexpr int32_t kBucketCount = 512;
constexpr int32_t kIndexCapacity = 1024;

IntHash g_instance_ids;

// Beside the buckets, whose chains keep the order of the table: each id's
// first node and how many nodes hold the id. With many instances a chain
// grows long, and a lookup or a removal that walked it would make a room of
// n instances cost n^2 / 512 to take down.
class FirstNodeIndex {
 public:
  struct Entry {
    IntHashNode* first;
    int32_t nodes;
    int32_t key;
    int32_t hash;  // 0 = empty
  };

  ~FirstNodeIndex() { MM_Free(entries_); }

  IntHashNode* Find(int32_t id) const {
    const int32_t at = Slot(id);
    return at >= 0 ? entries_[at].first : nullptr;
  }

  // The entry of the id, or -1; valid until the index next changes.
  int32_t Slot(int32_t id) const {
    if (entries_ == nullptr) return -1;
    return RobinHood_Find(entries_, capacity_ - 1, Hash(id), id,
                          [](int32_t a, int32_t b) { return a == b; });
  }

  IntHashNode* FirstAt(int32_t at) const { return entries_[at].first; }

  void Added(IntHashNode* node) {
    if (entries_ == nullptr) Rebuild(kIndexCapacity);
    const int32_t at = Slot(node->key);
    if (at >= 0) {
      ++entries_[at].nodes;
      return;
    }
    if (count_ > Threshold(capacity_)) Rebuild(capacity_ * 2);
    Insert(Entry{node, 1, node->key, Hash(node->key)});
  }

  // Before the node leaves its chain; `at` is the entry of its id.
  void Removing(int32_t at, const IntHashNode* node) {
    Entry& e = entries_[at];
    if (--e.nodes == 0) {
      RobinHood_RemoveAt(entries_, capacity_ - 1, at);
      --count_;
      if (removals_open_ == 0) Shrink();
      return;
    }
    if (e.first != node) return;
    // Another node holds the id: the next one along the chain.
    IntHashNode* next = node->next;
    while (next->key != node->key) next = next->next;
    e.first = next;
  }

  // Inlined before the compiler judges its callers: a function that only
  // prefetches counts as one without effect there, and calls to it vanish.
  [[gnu::always_inline]] void PrefetchSlot(int32_t id) const {
    RobinHood_Prefetch(entries_, capacity_ - 1, Hash(id));
  }

  // While removals are open the index keeps its size: many removals in a
  // row would otherwise sweep the large block on each shrink on the way
  // down, and the last one, to nothing, is a plain free.
  void BeginRemovals() { ++removals_open_; }

  void EndRemovals() {
    if (--removals_open_ > 0) return;
    if (count_ == 0) return Clear();
    Shrink();
  }

  void Clear() {
    MM_Free(entries_);
    entries_ = nullptr;
    capacity_ = count_ = 0;
  }

 private:
  static int32_t Threshold(int32_t capacity) { return capacity / 10 * 6; }
  static int32_t Hash(int32_t id) { return RobinHood_SequentialIdHash(id); }

  // In few steps: each rebuild takes a fresh zeroed block.
  void Shrink() {
    int32_t capacity = capacity_;
    while (capacity > kIndexCapacity && count_ * 16 < capacity) {
      capacity = std::max(capacity / 8, kIndexCapacity);
    }
    if (capacity != capacity_) Rebuild(capacity);
  }

  void Insert(const Entry& e) {
    RobinHood_Insert(entries_, capacity_ - 1, e, [](int32_t a, int32_t b) { return a == b; });
    ++count_;
  }

  void Rebuild(int32_t capacity) {
    Entry* old = entries_;
    const int32_t old_capacity = capacity_;
    entries_ = static_cast<Entry*>(
        MemoryManager::Alloc(uint64_t(capacity) * sizeof(Entry), __FILE__, __LINE__, true));
    capacity_ = capacity;
    count_ = 0;
    if (old != nullptr) RobinHood_Reinsert(old, old_capacity, [this](const Entry& e) { Insert(e); });
    MM_Free(old);
  }

  Entry* entries_ = nullptr;
  int32_t capacity_ = 0;
  int32_t count_ = 0;
  int32_t removals_open_ = 0;
};

FirstNodeIndex g_first_nodes;

// The node of the instance in the id's chain from entry `at`, or null.
IntHashNode* NodeOf(const CInstance* instance, int32_t id, int32_t at) {
  for (IntHashNode* node = g_first_nodes.FirstAt(at); node != nullptr; node = node->next) {
    if (node->key == id && node->value == instance) return node;
  }
  return nullptr;
}

// Only the node that holds this instance: an instance freed after another
// took its id (a room entered again makes its instances under the same ids)
// leaves the newer one registered.
void RemoveUnder(const CInstance* instance, int32_t id) {
  const int32_t at = g_first_nodes.Slot(id);
  if (at < 0) return;
  if (IntHashNode* node = NodeOf(instance, id, at)) {
    g_first_nodes.Removing(at, node);
    IntHash_DeleteNode(&g_instance_ids, node);
  }
}

// Noted with its id, read while the instance is at hand: the removals after
// the batch then read no instance.
struct Leaving {
  const CInstance* instance;
  IntHashNode* node;
  int32_t id;
};

int32_t g_leaving_depth = 0;
std::vector<Leaving> g_leaving;

// The batch's removals run apart from the work that noted them, each in
// turn, with what it reads asked for this many removals ahead: the index
// entry, then the first node it names, then that node's chain neighbours,
// whose links the unlinking rewrites. Below this many the table fits the
// caches.
constexpr size_t kLeavingFetchFrom = 4096;
constexpr size_t kEntryAhead = 24;
constexpr size_t kNodeAhead = 12;
constexpr size_t kNeighboursAhead = 4;

// The first nodes found kNodeAhead removals ahead, kept for the fetch of
// their neighbours kNeighboursAhead removals ahead when no removal between
// can free one: the ids from the removal under way to the one the node was
// found for rise strictly, so none of those removals holds its id.
constexpr size_t kNodeRing = 16;
static_assert(kNodeAhead - kNeighboursAhead < kNodeRing);
const IntHashNode* g_nodes_ahead[kNodeRing];
bool g_node_kept[kNodeRing];
// The last entry, up to the one kNodeAhead ahead, whose id does not rise
// above the one before it.
size_t g_last_fall = 0;

void NoteFall(size_t m) {
  if (m > 0 && g_leaving[m].id <= g_leaving[m - 1].id) g_last_fall = m;
}

// Before the removals' first fetch: the entries it looks past.
void StartFetchingAhead() {
  g_last_fall = 0;
  for (size_t m = 1; m < kNodeAhead && m < g_leaving.size(); ++m) NoteFall(m);
}

// Inlined for the reason PrefetchSlot is. The removals' own fetch asks for
// the neighbours too; the search for nodes ahead of the removals does not.
[[gnu::always_inline]] inline void FetchLeavingAhead(size_t k, bool removals) {
  const size_t count = g_leaving.size();
  if (k + kEntryAhead < count) g_first_nodes.PrefetchSlot(g_leaving[k + kEntryAhead].id);
  if (k + kNodeAhead < count) {
    const size_t m = k + kNodeAhead;
    const IntHashNode* node = g_first_nodes.Find(g_leaving[m].id);
    __builtin_prefetch(node, 1);
    if (removals) {
      NoteFall(m);
      g_nodes_ahead[m % kNodeRing] = node;
      g_node_kept[m % kNodeRing] = g_last_fall <= k;
    }
  }
  if (removals && k + kNeighboursAhead < count) {
    const size_t m = k + kNeighboursAhead;
    const IntHashNode* node = m >= kNodeAhead && g_node_kept[m % kNodeRing]
                                  ? g_nodes_ahead[m % kNodeRing]
                                  : g_first_nodes.Find(g_leaving[m].id);
    if (node != nullptr) {
      __builtin_prefetch(node->previous, 1);
      __builtin_prefetch(node->next, 1);
    }
  }
}

// Field by field into its place: a record built on the stack and copied
// in whole is read back before its stores have left, and waits on them.
void Note(const CInstance* instance, IntHashNode* node) {
  Leaving& l = g_leaving.emplace_back();
  l.instance = instance;
  l.node = node;
  l.id = instance->id;
}

// Each noted instance's node, found now unless noted with it; false when
// one has none.
bool FindLeavingNodes() {
  const bool fetch = g_leaving.size() >= kLeavingFetchFrom;
  for (size_t k = 0; k < g_leaving.size(); ++k) {
    Leaving& l = g_leaving[k];
    if (l.node != nullptr) continue;
    if (fetch) FetchLeavingAhead(k, false);
    const int32_t at = g_first_nodes.Slot(l.id);
    l.node = at >= 0 ? NodeOf(l.instance, l.id, at) : nullptr;
    if (l.node == nullptr) return false;
  }
  return true;
}

}  // namespace

void InstanceTable_Insert(CInstance* instance) {
  if (g_instance_ids.buckets == nullptr) IntHash_Init(&g_instance_ids, kBucketCount);
  g_first_nodes.Added(IntHash_Insert(&g_instance_ids, instance->id, instance));
}

void InstanceTable_BeginRemovals() { g_first_nodes.BeginRemovals(); }

void InstanceTable_EndRemovals() { g_first_nodes.EndRemovals(); }

void CInstance::RemoveFromIDMap() { RemoveUnder(this, id); }

void InstanceTable_BeginLeaving() { ++g_leaving_depth; }

void InstanceTable_Leave(CInstance* instance) {
  if (g_leaving_depth == 0) return instance->RemoveFromIDMap();
  Note(instance, nullptr);
}

void InstanceTable_LeaveFound(CInstance* instance) {
  if (g_leaving_depth == 0) return instance->RemoveFromIDMap();
  const int32_t at = g_first_nodes.Slot(instance->id);
  if (at < 0) return;
  if (IntHashNode* node = NodeOf(instance, instance->id, at)) {
    Note(instance, node);
  }
}

void InstanceTable_PrefetchEntry(int32_t id) { g_first_nodes.PrefetchSlot(id); }

void InstanceTable_EndLeaving() {
  if (--g_leaving_depth > 0) return;
  // An instance is noted at most once, each with a node of its own: as many
  // as the table holds, all found, are all of them.
  if (!g_leaving.empty() && g_leaving.size() == size_t(g_instance_ids.count) &&
      FindLeavingNodes()) {
    for (const Leaving& l : g_leaving) MemoryManager::FreeInRun(l.node);
    IntHash_ForgetNodes(&g_instance_ids);
    g_first_nodes.Clear();
  } else {
    // Many nodes freed between kept ones are given back in address order,
    // so that they are taken again close together.
    const bool many = g_leaving.size() >= kLeavingFetchFrom;
    if (many) {
      MemoryManager::OpenFreeRun();
      StartFetchingAhead();
    }
    for (size_t k = 0; k < g_leaving.size(); ++k) {
      if (many) FetchLeavingAhead(k, true);
      RemoveUnder(g_leaving[k].instance, g_leaving[k].id);
    }
    if (many) MemoryManager::CloseFreeRun();
  }
  g_leaving.clear();
}

CInstance* Instance_FindByID(int32_t id) {
  if (id < 0) return nullptr;
  IntHashNode* node = g_first_nodes.Find(id);
  return node != nullptr ? static_cast<CInstance*>(node->value) : nullptr;
}

void InstanceTable_ForEach(void (*visit)(CInstance* instance, void* context), void* context) {
  for (IntHashNode* node = IntHash_First(&g_instance_ids); node != nullptr;
       node = IntHash_Next(&g_instance_ids, node)) {
    visit(static_cast<CInstance*>(node->value), context);
  }
}

void Instance_FreeAll() {
  // The instances' own removals then find nothing.
  g_first_nodes.Clear();
  IntHash_Destroy(&g_instance_ids);
}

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
