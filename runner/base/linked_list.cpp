/*
 * Appends at the tail and unlinks any node, patching head or tail wherever a neighbour is null.
 */
#include "runner/base/linked_list.h"

void SLinkedList::Append(void* item) {
  auto* node = new SLinkedListNode{nullptr, tail, item};
  if (tail != nullptr) {
    tail->next = node;
  } else {
    head = node;
  }
  tail = node;
  ++count;
}

SLinkedListNode* SLinkedList::Remove(SLinkedListNode* node) {
  // Read before the node is freed, so the caller can keep walking the list.
  SLinkedListNode* next = node->next;
  if (node->previous != nullptr) {
    node->previous->next = next;
  } else {
    head = next;
  }
  if (next != nullptr) {
    next->previous = node->previous;
  } else {
    tail = node->previous;
  }
  --count;
  delete node;
  return next;
}
