// The two-dimensional R-tree of the collision tree: integer boxes with
// inclusive bounds, at most 6 and at least 2 branches a node, quadratic
// split, nodes from a pool of blocks.
#pragma once

#include <cstdint>

class CInstance;

struct RTreeBox {
  int32_t min_x, min_y, max_x, max_y;

  bool operator==(const RTreeBox&) const = default;
};

class RTree {
 public:
  static constexpr int32_t kMaxBranches = 6;
  static constexpr int32_t kMinBranches = 2;

  struct Node;
  struct Branch {
    RTreeBox box;
    Node* child;
    CInstance* instance;
  };
  struct Node {
    int32_t count;
    // 0 for a leaf; one more than the children's level.
    int32_t level;
    Branch branches[kMaxBranches];
  };

  // The pool allocates nodes_per_block nodes at a time.
  explicit RTree(int32_t nodes_per_block);
  // Frees every block at once.
  virtual ~RTree();
  RTree(const RTree&) = delete;
  RTree& operator=(const RTree&) = delete;

  void Insert(const RTreeBox& box, CInstance* instance);
  // Removes the instance's entry, looked for under the branches that meet
  // the box. True when it was not found.
  bool Remove(const RTreeBox& box, CInstance* instance);
  // Removes the entry wherever it is; true when it was not found.
  bool RemoveAnywhere(CInstance* instance);
  // Calls visit with each entry whose box meets the box, depth first, in
  // node order; a visit that returns false ends the search, which then
  // returns false.
  bool Search(const RTreeBox& box, bool (*visit)(CInstance* instance, void* context),
              void* context) const;
  // Calls visit with each entry whose box the segment may cross, in the
  // same order; the endpoints are truncated to whole pixels first. The
  // test leans: boxes just below a horizontal segment may be visited, but
  // none the segment crosses is missed. Returns the number of entries
  // visited; a visit that returns false ends the search.
  int32_t SearchSegment(float x1, float y1, float x2, float y2,
                        bool (*visit)(CInstance* instance, void* context), void* context) const;

  const Node* Root() const { return root_; }

 private:
  struct Block;
  struct ReinsertNode;

  Node* AllocNode();
  void FreeNode(Node* node);
  void InsertAtLevel(const Branch& branch, int32_t level);
  bool InsertRecursive(const Branch& branch, Node* node, Node** split_off, int32_t level);
  bool AddBranch(const Branch& branch, Node* node, Node** split_off);
  void Split(Node* node, const Branch& branch, Node** split_off);
  bool RemoveRecursive(const RTreeBox& box, CInstance* instance, Node* node,
                       ReinsertNode** reinsert);

  Node* root_ = nullptr;
  Node* free_nodes_ = nullptr;
  Block* blocks_ = nullptr;
  int32_t nodes_per_block_;
  int32_t used_in_block_;
};
