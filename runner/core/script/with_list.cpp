// The with-collection list. Instances carry no link of their own for it, so
// the list keeps one node per instance in a pool of its own, found through a
// pointer map; both are reused from one with statement to the next.
#include "runner/core/script/with_list.h"

#include "runner/base/memory_manager.h"
#include "runner/base/pointer_map.h"

namespace {

constexpr int32_t kNone = -1;

struct WithListNode {
  int32_t next;
  int32_t previous;
  CInstance* instance;
};

struct WithList {
  int32_t first = kNone;
  int32_t last = kNone;
  // Nodes in use; each instance on the list has exactly one.
  int32_t used = 0;
  int32_t capacity = 0;
  WithListNode* nodes = nullptr;
  // Instance -> node index.
  PointerMap index;
};

WithList g_list;

void Unlink(int32_t n) {
  WithListNode& node = g_list.nodes[n];
  if (node.previous != kNone) {
    g_list.nodes[node.previous].next = node.next;
  } else {
    g_list.first = node.next;
  }
  if (node.next != kNone) {
    g_list.nodes[node.next].previous = node.previous;
  } else {
    g_list.last = node.previous;
  }
}

void Append(int32_t n) {
  WithListNode& node = g_list.nodes[n];
  node.next = kNone;
  node.previous = g_list.last;
  if (g_list.last != kNone) {
    g_list.nodes[g_list.last].next = n;
  } else {
    g_list.first = n;
  }
  g_list.last = n;
}

int32_t NewNode(CInstance* instance) {
  if (g_list.used == g_list.capacity) {
    g_list.capacity = g_list.capacity > 0 ? g_list.capacity * 2 : 32;
    g_list.nodes = static_cast<WithListNode*>(
        MM_ReAlloc(g_list.nodes, uint64_t(g_list.capacity) * sizeof(WithListNode)));
  }
  if (g_list.index.Capacity() == 0) g_list.index.Init(64);
  int32_t n = g_list.used++;
  g_list.nodes[n].instance = instance;
  g_list.index.Insert(instance, reinterpret_cast<void*>(intptr_t(n)));
  return n;
}

}  // namespace

bool WithList_Add(CInstance* instance) {
  int32_t entry = g_list.index.Find(instance);
  if (entry < 0) {
    Append(NewNode(instance));
    return false;
  }
  int32_t n = int32_t(reinterpret_cast<intptr_t>(g_list.index.ValueAt(entry)));
  Unlink(n);
  Append(n);
  return true;
}

void WithList_Link(CInstance* instance) { WithList_Add(instance); }

int32_t WithList_Count() { return g_list.used; }

CInstance** WithList_Drain(CInstance** array, CInstance** self) {
  CInstance* previous = nullptr;
  for (int32_t n = g_list.first; n != kNone; n = g_list.nodes[n].next) {
    *array++ = previous;
    previous = g_list.nodes[n].instance;
    *self = previous;
  }
  WithList_Clear();
  return array;
}

void WithList_Clear() {
  for (int32_t n = 0; n < g_list.used; ++n) {
    g_list.index.RemoveAt(g_list.index.Find(g_list.nodes[n].instance));
  }
  g_list.used = 0;
  g_list.first = g_list.last = kNone;
}
