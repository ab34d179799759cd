// The R-tree: insertion by least enlargement, quadratic split, removal with
// re-insertion of underfull nodes, search.
#include "runner/world/instances/rtree.h"

#include <algorithm>
#include <limits>

struct RTree::Block {
  Block* next;
  Node* nodes;
};

// A node emptied below the minimum, waiting for its branches to go in
// again; the list is taken last in, first out.
struct RTree::ReinsertNode {
  Node* node;
  ReinsertNode* next;
};

namespace {

using Box = RTreeBox;

float Area(const Box& b) { return float(b.max_x - b.min_x) * float(b.max_y - b.min_y); }

Box Combine(const Box& a, const Box& b) {
  return {std::min(a.min_x, b.min_x), std::min(a.min_y, b.min_y), std::max(a.max_x, b.max_x),
          std::max(a.max_y, b.max_y)};
}

// Touching boxes overlap.
bool Overlap(const Box& a, const Box& b) {
  return a.max_x >= b.min_x && b.max_x >= a.min_x && a.max_y >= b.min_y && b.max_y >= a.min_y;
}

Box Cover(const RTree::Node* node) {
  Box box = node->branches[0].box;
  for (int32_t i = 1; i < node->count; ++i) box = Combine(box, node->branches[i].box);
  return box;
}

// The branch that needs the least enlargement; ties to the smaller area,
// then to the earlier branch.
int32_t PickBranch(const Box& box, const RTree::Node* node) {
  int32_t best = 0;
  float best_increase = 0.0f;
  float best_area = 0.0f;
  for (int32_t i = 0; i < node->count; ++i) {
    const Box& b = node->branches[i].box;
    const float area = Area(b);
    const float increase = Area(Combine(box, b)) - area;
    if (i == 0 || increase < best_increase || (increase == best_increase && area < best_area)) {
      best = i;
      best_increase = increase;
      best_area = area;
    }
  }
  return best;
}

void Disconnect(RTree::Node* node, int32_t index) {
  node->branches[index] = node->branches[node->count - 1];
  --node->count;
}

constexpr int32_t kSplitTotal = RTree::kMaxBranches + 1;

// The quadratic partition of a full node's branches and one more into two
// groups of at least the minimum.
struct Partition {
  RTree::Branch buffer[kSplitTotal];
  int32_t group[kSplitTotal];
  int32_t count[2] = {0, 0};
  Box cover[2];
  float area[2] = {0.0f, 0.0f};

  void Classify(int32_t index, int32_t g) {
    group[index] = g;
    cover[g] = count[g] == 0 ? buffer[index].box : Combine(buffer[index].box, cover[g]);
    area[g] = Area(cover[g]);
    ++count[g];
  }

  // The first pair that wastes the most area seeds the two groups.
  void PickSeeds() {
    float areas[kSplitTotal];
    for (int32_t i = 0; i < kSplitTotal; ++i) areas[i] = Area(buffer[i].box);
    float worst = -std::numeric_limits<float>::infinity();
    int32_t seed0 = 0, seed1 = 1;
    for (int32_t a = 0; a < kSplitTotal - 1; ++a) {
      for (int32_t b = a + 1; b < kSplitTotal; ++b) {
        const float waste = Area(Combine(buffer[a].box, buffer[b].box)) - areas[a] - areas[b];
        if (waste > worst) {
          worst = waste;
          seed0 = a;
          seed1 = b;
        }
      }
    }
    Classify(seed0, 0);
    Classify(seed1, 1);
  }

  void Choose() {
    for (int32_t& g : group) g = -1;
    PickSeeds();
    constexpr int32_t kFull = kSplitTotal - RTree::kMinBranches;
    while (count[0] + count[1] < kSplitTotal && count[0] < kFull && count[1] < kFull) {
      float biggest = -1.0f;
      int32_t chosen = 0, better = 0;
      for (int32_t i = 0; i < kSplitTotal; ++i) {
        if (group[i] >= 0) continue;
        const Box& b = buffer[i].box;
        const float growth0 = Area(Combine(b, cover[0])) - area[0];
        const float growth1 = Area(Combine(b, cover[1])) - area[1];
        float diff = growth1 - growth0;
        int32_t g = 0;
        if (diff < 0.0f) {
          g = 1;
          diff = -diff;
        }
        if (diff > biggest) {
          biggest = diff;
          chosen = i;
          better = g;
        } else if (diff == biggest && count[g] < count[better]) {
          chosen = i;
          better = g;
        }
      }
      Classify(chosen, better);
    }
    if (count[0] + count[1] < kSplitTotal) {
      const int32_t rest = count[0] >= kFull ? 1 : 0;
      for (int32_t i = 0; i < kSplitTotal; ++i) {
        if (group[i] < 0) Classify(i, rest);
      }
    }
  }
};

}  // namespace

RTree::RTree(int32_t nodes_per_block)
    : nodes_per_block_(std::max(nodes_per_block, 1)), used_in_block_(nodes_per_block_) {
  root_ = AllocNode();
  root_->level = 0;
}

RTree::~RTree() {
  while (blocks_ != nullptr) {
    Block* next = blocks_->next;
    delete[] blocks_->nodes;
    delete blocks_;
    blocks_ = next;
  }
}

// Freed nodes first; a new block when the current one is used up. A node
// starts empty at level -1.
RTree::Node* RTree::AllocNode() {
  Node* node = free_nodes_;
  if (node != nullptr) {
    free_nodes_ = node->branches[0].child;
  } else {
    if (used_in_block_ == nodes_per_block_) {
      blocks_ = new Block{blocks_, new Node[nodes_per_block_]};
      used_in_block_ = 0;
    }
    node = &blocks_->nodes[used_in_block_++];
  }
  node->count = 0;
  node->level = -1;
  return node;
}

void RTree::FreeNode(Node* node) {
  node->branches[0].child = free_nodes_;
  free_nodes_ = node;
}

void RTree::Insert(const RTreeBox& box, CInstance* instance) {
  InsertAtLevel(Branch{box, nullptr, instance}, 0);
}

// A split root makes a new root one level up over the two halves.
void RTree::InsertAtLevel(const Branch& branch, int32_t level) {
  Node* split_off = nullptr;
  if (!InsertRecursive(branch, root_, &split_off, level)) return;
  Node* new_root = AllocNode();
  new_root->level = root_->level + 1;
  new_root->branches[0] = Branch{Cover(root_), root_, nullptr};
  new_root->branches[1] = Branch{Cover(split_off), split_off, nullptr};
  new_root->count = 2;
  root_ = new_root;
}

// True when the node split; the new half is in split_off.
bool RTree::InsertRecursive(const Branch& branch, Node* node, Node** split_off, int32_t level) {
  if (node->level > level) {
    const int32_t index = PickBranch(branch.box, node);
    Node* child = node->branches[index].child;
    Node* child_split = nullptr;
    if (!InsertRecursive(branch, child, &child_split, level)) {
      node->branches[index].box = Combine(branch.box, node->branches[index].box);
      return false;
    }
    node->branches[index].box = Cover(child);
    return AddBranch(Branch{Cover(child_split), child_split, nullptr}, node, split_off);
  }
  return AddBranch(branch, node, split_off);
}

bool RTree::AddBranch(const Branch& branch, Node* node, Node** split_off) {
  if (node->count < kMaxBranches) {
    node->branches[node->count++] = branch;
    return false;
  }
  Split(node, branch, split_off);
  return true;
}

// Group 0 stays in the node, group 1 goes to a new node of its level.
void RTree::Split(Node* node, const Branch& branch, Node** split_off) {
  Partition p;
  for (int32_t i = 0; i < kMaxBranches; ++i) p.buffer[i] = node->branches[i];
  p.buffer[kMaxBranches] = branch;
  p.Choose();
  Node* other = AllocNode();
  other->level = node->level;
  node->count = 0;
  for (int32_t i = 0; i < kSplitTotal; ++i) {
    Node* to = p.group[i] == 0 ? node : other;
    to->branches[to->count++] = p.buffer[i];
  }
  *split_off = other;
}

bool RTree::Remove(const RTreeBox& box, CInstance* instance) {
  ReinsertNode* reinsert = nullptr;
  if (RemoveRecursive(box, instance, root_, &reinsert)) return true;
  while (reinsert != nullptr) {
    ReinsertNode* entry = reinsert;
    reinsert = entry->next;
    Node* node = entry->node;
    delete entry;
    for (int32_t i = 0; i < node->count; ++i) InsertAtLevel(node->branches[i], node->level);
    FreeNode(node);
  }
  if (root_->count == 1 && root_->level > 0) {
    Node* child = root_->branches[0].child;
    FreeNode(root_);
    root_ = child;
  }
  return false;
}

bool RTree::RemoveAnywhere(CInstance* instance) {
  if (root_->count == 0) return true;
  return Remove(Cover(root_), instance);
}

// True when not found below the node. A child left with fewer than the
// minimum leaves its parent for the re-insert list.
bool RTree::RemoveRecursive(const RTreeBox& box, CInstance* instance, Node* node,
                            ReinsertNode** reinsert) {
  if (node->level > 0) {
    for (int32_t i = 0; i < node->count; ++i) {
      if (!Overlap(box, node->branches[i].box)) continue;
      Node* child = node->branches[i].child;
      if (RemoveRecursive(box, instance, child, reinsert)) continue;
      if (child->count >= kMinBranches) {
        node->branches[i].box = Cover(child);
      } else {
        *reinsert = new ReinsertNode{child, *reinsert};
        Disconnect(node, i);
      }
      return false;
    }
    return true;
  }
  for (int32_t i = 0; i < node->count; ++i) {
    if (node->branches[i].instance == instance) {
      Disconnect(node, i);
      return false;
    }
  }
  return true;
}

namespace {

bool SearchNode(const RTree::Node* node, const RTreeBox& box,
                bool (*visit)(CInstance* instance, void* context), void* context) {
  for (int32_t i = 0; i < node->count; ++i) {
    const RTree::Branch& b = node->branches[i];
    if (!Overlap(box, b.box)) continue;
    if (node->level > 0) {
      if (!SearchNode(b.child, box, visit, context)) return false;
    } else if (!visit(b.instance, context)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool RTree::Search(const RTreeBox& box, bool (*visit)(CInstance* instance, void* context),
                   void* context) const {
  return SearchNode(root_, box, visit, context);
}
