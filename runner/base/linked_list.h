// SLinkedList: a doubly linked list of pointers in insertion order. Nodes
// come from the memory manager; the items belong to the caller.
#pragma once

#include <cstdint>

struct SLinkedListNode {
  SLinkedListNode* next;
  SLinkedListNode* previous;
  void* item;
};

struct SLinkedList {
  SLinkedListNode* head = nullptr;
  SLinkedListNode* tail = nullptr;
  int32_t count = 0;

  void Append(void* item);
  // Unlinks and frees the node; returns the node that followed it.
  SLinkedListNode* Remove(SLinkedListNode* node);
};
