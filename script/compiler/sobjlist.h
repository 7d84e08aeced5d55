// sobjlist: a doubly linked list of counted references, the list of the compiler's scopes.
#pragma once

#include <cstdint>

#include "common/counted.h"

template <class T>
class sobjlist {
 public:
  struct Node {
    Node* next = nullptr;
    Node* prev = nullptr;
    sobject<T> object;
  };

  sobjlist() = default;
  sobjlist(const sobjlist&) = delete;
  sobjlist& operator=(const sobjlist&) = delete;
  ~sobjlist() { Clear(); }

  Node* First() const { return first_; }
  Node* End() const { return nullptr; }
  int32_t GetCount() const { return count_; }

  // Before the end (no node) or into an empty list this appends.
  void InsertBefore(Node* before, T* object) {
    if (!before || !first_) {
      Append(object);
      return;
    }
    Node* node = new Node;
    node->object = object;
    node->next = before;
    node->prev = before->prev;
    if (before->prev) {
      before->prev->next = node;
    } else {
      first_ = node;
    }
    before->prev = node;
    ++count_;
  }

  void Append(T* object) {
    Node* node = new Node;
    node->object = object;
    node->prev = last_;
    if (last_) {
      last_->next = node;
    } else {
      first_ = node;
    }
    last_ = node;
    ++count_;
  }

  // The holder takes the node's object; false on an empty list.
  bool RemoveFirst(sobject<T>& holder) { return Remove(first_, holder); }
  bool RemoveLast(sobject<T>& holder) { return Remove(last_, holder); }

  void Clear() {
    sobject<T> dropped;
    while (RemoveLast(dropped)) dropped.Reset();
  }

 private:
  bool Remove(Node* node, sobject<T>& holder) {
    if (!node) return false;
    holder = node->object;
    if (node->prev) {
      node->prev->next = node->next;
    } else {
      first_ = node->next;
    }
    if (node->next) {
      node->next->prev = node->prev;
    } else {
      last_ = node->prev;
    }
    --count_;
    delete node;
    return true;
  }

  Node* first_ = nullptr;
  Node* last_ = nullptr;
  int32_t count_ = 0;
};
