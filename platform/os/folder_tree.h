// What a folder tree holds, for telling whether a program that writes only
// plain files of the user's made it: a folder of another program often
// holds links, programs or another user's files, which such a program
// never makes.
#pragma once

#include <cstddef>

enum PlatTreeVerdict {
  // A folder of the user's whose tree holds at least one file, and only
  // folders and regular files of the user's on the folder's file system,
  // none of them executable or set-id.
  PLAT_TREE_PLAIN,
  PLAT_TREE_MISSING,
  // Such a folder, but without a single file in its tree.
  PLAT_TREE_EMPTY,
  // The path names a file, or anything else that is no folder nor link.
  PLAT_TREE_NOT_FOLDER,
  // The path itself, or an entry below it, is a link.
  PLAT_TREE_LINK,
  // A FIFO, socket or device.
  PLAT_TREE_SPECIAL_FILE,
  // A file with an execute or set-id bit.
  PLAT_TREE_EXECUTABLE,
  PLAT_TREE_OTHER_OWNER,
  // A folder of another file system (a mount point) inside.
  PLAT_TREE_OTHER_DEVICE,
  // More entries than asked for, or folders nested deeper than 32 levels.
  PLAT_TREE_TOO_LARGE,
  // A folder of the tree could not be read.
  PLAT_TREE_UNREADABLE,
};

// Walks the tree at path by folder handles, never following a link, and
// stops at the first entry that decides against it.
PlatTreeVerdict PlatDir_InspectTree(const char* path, size_t max_entries);
