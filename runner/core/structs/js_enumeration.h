// Property enumeration for the for-in statement and the functions that list
// an object's properties: own members in member-map order, then the element
// indices of array-like objects, then (when asked) the prototype chain
// without the names the starting object shadows.
#pragma once

#include <cstdint>

#include "runner/core/foundation/rvalue.h"

class KKObjectBase;

class ForInIterator {
 public:
  // mask 1: only members with the enumerable bit; 0: every member.
  ForInIterator(KKObjectBase* object, int32_t attribute_mask);
  // Frees the prototype iterator, if one is still running.
  ~ForInIterator();
  ForInIterator(const ForInIterator&) = delete;
  ForInIterator& operator=(const ForInIterator&) = delete;

  // out (overwritten) becomes a new string holding the next name; false,
  // out untouched, at the end.
  bool GetNext(RValue* out);
  // The entry at the position: its name (a member's name from the name
  // table, or an element index written into `digits`) and a raw view of its
  // value; both empty/unset when there is none. Moves the position on.
  void NextEntry(const char** name, char (&digits)[64], RValue* value);

  enum : int32_t { kListingMembers = 0, kListingElements = 1, kDone = 2 };

  KKObjectBase* object;
  int32_t state;
  // Listing members: the next member-map entry to look at; listing
  // elements: the next element index.
  int32_t position;
  int32_t attribute_mask;
  bool walk_prototypes;
  bool include_internal_names;
  // Null for the first iterator; for those of prototypes, the object the
  // enumeration started from.
  KKObjectBase* shadow_object;
  ForInIterator* prototype_iterator;
};

// Iterators that outlive a native call live in memory-manager blocks.
ForInIterator* ForInIterator_New(KKObjectBase* object, int32_t attribute_mask);
void ForInIterator_Delete(ForInIterator* iterator);
