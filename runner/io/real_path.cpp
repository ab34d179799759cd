// Following symbolic links by hand, so that links whose target does not
// exist yet (which opening for writing would create) are followed too.
#include "runner/io/real_path.h"

#include <deque>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// As many links as the system itself follows in one path.
constexpr int kMaxLinks = 40;

// Places the path's components (its root dropped) before the parts still to walk, in their own
// order, so a link's target is walked before whatever followed the link: with parts ["c"] and
// target "x/y", parts become ["x", "y", "c"].
void PushFront(std::deque<fs::path>* parts, const fs::path& path) {
  std::deque<fs::path> front;
  for (const fs::path& part : path.relative_path()) front.push_back(part);
  parts->insert(parts->begin(), front.begin(), front.end());
}

}  // namespace

std::string Path_ResolveLinks(const std::string& path) {
  if (path.empty()) return std::string();
  std::error_code error;
  const fs::path start = fs::absolute(fs::path(path), error);
  if (error) return std::string();
  std::deque<fs::path> parts;
  PushFront(&parts, start);
  fs::path resolved = start.root_path();
  int links = 0;
  while (!parts.empty()) {
    const fs::path part = parts.front();
    parts.pop_front();
    // Iterating a path that ends with a separator yields an empty last component, which adds
    // nothing.
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // The ".." applies to the prefix already resolved, so in "/a/link/.." it leaves the link's
      // target, not "/a". The parent of the root is the root itself.
      resolved = resolved.parent_path();
      continue;
    }
    const fs::path next = resolved / part;
    const fs::file_status status = fs::symlink_status(next, error);
    // A part that does not exist is not a failure. It and every part after it are appended as
    // written.
    if (error && status.type() != fs::file_type::not_found) return std::string();
    if (status.type() != fs::file_type::symlink) {
      resolved = next;
      continue;
    }
    // Counts every link followed along the whole path, so a loop such as a to b to a fails once 40
    // are exceeded.
    if (++links > kMaxLinks) return std::string();
    const fs::path target = fs::read_symlink(next, error);
    if (error) return std::string();
    // An absolute target restarts from its root. A relative one continues from the folder holding
    // the link, because resolved was not advanced to the link itself.
    if (target.is_absolute()) resolved = target.root_path();
    PushFront(&parts, target);
  }
  return resolved.string();
}

bool Path_IsWithin(const std::string& path, const std::string& root) {
  if (root.empty() || path.compare(0, root.size(), root) != 0) return false;
  const char last = root.back();
  if (last == '/' || last == '\\') return true;
  // Only '/' counts as the separator after a root that does not end in one: "/a/b/c" is within
  // "/a/b" because path[4] is '/'.
  return path.size() == root.size() || path[root.size()] == '/';
}
