// Following links by hand, dangling ones included, and the whole-component
// test of one path lying within another.
#include "runner/io/real_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Absolute, relative, chained, dangling and looping links are made in a scratch tree; for example
// t/abs/../f resolves abs to t/a/b first, so ".." lands in t/a.
TEST(RealPath, ResolveLinks) {
  test_support::ScratchFolder scratch;
  const fs::path top = fs::canonical(scratch.path());  // /tmp may itself be a link
  const std::string t = top.string();
  fs::create_directories(top / "a" / "b");
  fs::create_directory_symlink(top / "a" / "b", top / "abs");
  // A relative target is read from the link's own folder, so rel and chain both end at t/a/b.
  fs::create_directory_symlink("a/b", top / "rel");
  fs::create_symlink("rel", top / "chain");
  // The target is never created: the path it names is still returned, not refused.
  fs::create_symlink(top / "a" / "gone.txt", top / "dangling");
  // loop1 and loop2 point at each other, so resolving them must stop and return the empty string.
  fs::create_symlink("loop2", top / "loop1");
  fs::create_symlink("loop1", top / "loop2");
  struct Case {
    std::string path;
    std::string resolved;  // empty: refused
  } cases[] = {
      {t + "/a/b/new/file", t + "/a/b/new/file"},  // the missing part as written
      {t + "/abs/f", t + "/a/b/f"},
      {t + "/rel/f", t + "/a/b/f"},
      {t + "/chain/f", t + "/a/b/f"},
      {t + "/dangling", t + "/a/gone.txt"},
      {t + "/abs/../f", t + "/a/f"},  // ".." after a link leaves its target
      {t + "/./a//b/", t + "/a/b"},
      {t + "/loop1", ""},
      {t + "/loop1/f", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Path_ResolveLinks(c.path), c.resolved);
  }
}

// A root matches only at a component boundary: "/a/bX" starts with "/a/b" yet lies outside it;
// with a trailing slash "/a/b/" holds "/a/b/c" but not "/a/b" itself.
TEST(RealPath, IsWithinComparesWholeComponents) {
  struct Case {
    const char* path;
    const char* root;
    bool within;
  } cases[] = {
      {"/a/b", "/a/b", true},     {"/a/b/c", "/a/b", true},   {"/a/bX/c", "/a/b", false},
      {"/a/bX", "/a/b", false},   {"/a", "/a/b", false},      {"/a/b/c", "/a/b/", true},
      {"/a/bX/c", "/a/b/", false}, {"/a/b", "/a/b/", false},  {"/x", "/", true},
      {"/a/b", "", false},        {"", "/a", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " in " + c.root);
    EXPECT_EQ(Path_IsWithin(c.path, c.root), c.within);
  }
}

}  // namespace
