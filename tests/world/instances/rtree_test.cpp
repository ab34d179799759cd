// The R-tree: the quadratic split's groups, root growth, and inserts,
// removals (with stale boxes) and searches checked against a plain list.
#include "runner/world/instances/rtree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

char g_entries[400];

CInstance* Entry(int32_t k) { return reinterpret_cast<CInstance*>(&g_entries[k]); }

RTreeBox Point(int32_t v) { return {v, v, v, v}; }

bool Meet(const RTreeBox& a, const RTreeBox& b) {
  return a.max_x >= b.min_x && b.max_x >= a.min_x && a.max_y >= b.min_y && b.max_y >= a.min_y;
}

std::vector<CInstance*> Found(const RTree& tree, const RTreeBox& box) {
  std::vector<CInstance*> found;
  tree.Search(
      box,
      [](CInstance* i, void* context) {
        static_cast<std::vector<CInstance*>*>(context)->push_back(i);
        return true;
      },
      &found);
  std::sort(found.begin(), found.end());
  return found;
}

// Every node but the root holds 2..6 branches, each inner branch covers
// its child exactly and children sit one level down. Returns the leaves'
// entry count.
int32_t CheckNode(const RTree::Node* node, bool root) {
  EXPECT_LE(node->count, RTree::kMaxBranches);
  if (!root) {
    EXPECT_GE(node->count, RTree::kMinBranches);
  }
  if (node->level == 0) return node->count;
  int32_t entries = 0;
  for (int32_t i = 0; i < node->count; ++i) {
    const RTree::Node* child = node->branches[i].child;
    EXPECT_EQ(child->level, node->level - 1);
    RTreeBox cover = child->branches[0].box;
    for (int32_t k = 1; k < child->count; ++k) {
      const RTreeBox& b = child->branches[k].box;
      cover = {std::min(cover.min_x, b.min_x), std::min(cover.min_y, b.min_y),
               std::max(cover.max_x, b.max_x), std::max(cover.max_y, b.max_y)};
    }
    EXPECT_EQ(node->branches[i].box, cover);
    entries += CheckNode(child, false);
  }
  return entries;
}

TEST(RTreeTest, ASplitKeepsAtLeastTwoOnEachSide) {
  struct Case {
    const char* name;
    std::vector<int32_t> points;
    std::vector<int32_t> sizes;
  };
  const Case cases[] = {
      {"two far off", {0, 1, 2, 3, 4, 1000, 1001}, {5, 2}},
      {"one far off takes a near one along", {0, 1, 2, 3, 4, 5, 1000}, {5, 2}},
      {"two clusters", {0, 1, 2, 500, 501, 502, 503}, {3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RTree tree(4);
    for (size_t k = 0; k < c.points.size(); ++k) {
      tree.Insert(Point(c.points[k]), Entry(int32_t(k)));
      EXPECT_EQ(tree.Root()->level, k < 6 ? 0 : 1);
    }
    const RTree::Node* root = tree.Root();
    ASSERT_EQ(root->count, 2);
    std::vector<int32_t> sizes = {root->branches[0].child->count, root->branches[1].child->count};
    EXPECT_EQ(sizes, c.sizes);
    EXPECT_EQ(CheckNode(root, true), 7);
  }
}

TEST(RTreeTest, SearchesMatchAPlainListThroughInsertsAndRemovals) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int32_t> place(0, 999);
  std::uniform_int_distribution<int32_t> size(0, 40);
  auto Box = [&] {
    const int32_t x = place(random), y = place(random);
    return RTreeBox{x, y, x + size(random), y + size(random)};
  };
  // Few nodes a block, so the pool grows and reuses freed nodes.
  RTree tree(16);
  std::vector<RTreeBox> boxes(300);
  std::vector<bool> present(300, false);
  for (int32_t k = 0; k < 300; ++k) {
    boxes[k] = Box();
    tree.Insert(boxes[k], Entry(k));
    present[k] = true;
  }
  EXPECT_GE(tree.Root()->level, 2);
  auto Compare = [&] {
    for (int32_t q = 0; q < 40; ++q) {
      const RTreeBox box = Box();
      std::vector<CInstance*> expected;
      for (int32_t k = 0; k < 300; ++k) {
        if (present[k] && Meet(box, boxes[k])) expected.push_back(Entry(k));
      }
      std::sort(expected.begin(), expected.end());
      ASSERT_EQ(Found(tree, box), expected);
    }
  };
  Compare();
  int32_t left = 300;
  for (int32_t k = 0; k < 300; k += 2) {
    // Every fourth removal names a box the entry no longer has.
    const bool stale = k % 4 == 0;
    const bool missed = tree.Remove(stale ? RTreeBox{-50, -50, -40, -40} : boxes[k], Entry(k));
    EXPECT_EQ(missed, stale);
    if (missed) {
      EXPECT_FALSE(tree.RemoveAnywhere(Entry(k)));
    }
    present[k] = false;
    --left;
  }
  EXPECT_TRUE(tree.RemoveAnywhere(Entry(0)));
  EXPECT_EQ(CheckNode(tree.Root(), true), left);
  Compare();

  // A visitor that answers false ends the search.
  int32_t visits = 0;
  EXPECT_FALSE(tree.Search(
      {0, 0, 2000, 2000},
      [](CInstance*, void* context) { return ++*static_cast<int32_t*>(context) < 3; }, &visits));
  EXPECT_EQ(visits, 3);

  for (int32_t k = 1; k < 300; k += 2) EXPECT_FALSE(tree.Remove(boxes[k], Entry(k)));
  EXPECT_EQ(tree.Root()->level, 0);
  EXPECT_EQ(tree.Root()->count, 0);
  EXPECT_TRUE(tree.RemoveAnywhere(Entry(1)));
}

// The segment search against boxes placed round a few segments: which it
// visits, in either direction, and that it counts its visits.
TEST(RTreeTest, SegmentSearchVisitsTheBoxesTheSegmentMayCross) {
  RTree tree(8);
  const RTreeBox boxes[] = {
      {40, 10, 50, 20},  // 0: on row 10
      {40, 0, 50, 9},    // 1: above row 10
      {40, 11, 50, 30},  // 2: below row 10
      {120, 5, 130, 15}, // 3: past the end of the row's segment
      {80, 0, 100, 10},  // 4: far above the diagonal; its last row is row 10
      {0, 90, 10, 100},  // 5: inside the diagonal's rectangle, far below it
      {10, 95, 10, 100}, // 6: only its last column meets the steep segment
      {45, 45, 55, 55},  // 7: on the diagonal
  };
  for (int32_t k = 0; k < 8; ++k) tree.Insert(boxes[k], Entry(k));
  struct Case {
    float x1, y1, x2, y2;
    std::vector<int32_t> visited;
  } cases[] = {
      {0, 10, 100, 10, {0, 4}},
      {100.9f, 10.7f, 0, 10, {0, 4}},  // truncated, then taken left to right
      {0, 0, 100, 100, {7}},
      {100, 100, 0, 0, {7}},
      {0, 0, 11, 100, {5, 6}},
      {60, 0, 60, 40, {}},
  };
  for (const Case& c : cases) {
    std::vector<CInstance*> found;
    const int32_t count = tree.SearchSegment(
        c.x1, c.y1, c.x2, c.y2,
        [](CInstance* i, void* context) {
          static_cast<std::vector<CInstance*>*>(context)->push_back(i);
          return true;
        },
        &found);
    std::vector<int32_t> visited;
    for (CInstance* i : found) visited.push_back(int32_t(reinterpret_cast<char*>(i) - g_entries));
    std::sort(visited.begin(), visited.end());
    EXPECT_EQ(visited, c.visited) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    EXPECT_EQ(count, int32_t(c.visited.size()));
  }
  // A visitor that answers false ends the search at the first entry.
  EXPECT_EQ(tree.SearchSegment(0, 0, 11, 100, [](CInstance*, void*) { return false; }, nullptr), 1);
}

}  // namespace
