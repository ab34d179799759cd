// Where a path really leads: its symbolic links followed, and whether one
// path lies inside a folder, compared by whole components.
#pragma once

#include <string>

// The path made absolute (against the current directory) with every symbolic
// link along it replaced by what it names, dangling links and links in links
// included, and "." and ".." resolved; the part that does not exist is kept
// as written. Empty for an empty path, when a part cannot be examined or a
// link read, or when links loop.
std::string Path_ResolveLinks(const std::string& path);
// True when path is root or lies below it. A root that ends with a separator
// is compared as it is; any other root must be followed in path by the end
// or by '/', so "/a/bX" is not within "/a/b". An empty root holds nothing.
bool Path_IsWithin(const std::string& path, const std::string& root);
