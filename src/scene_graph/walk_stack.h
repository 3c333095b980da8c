// The stack of a depth-first walk over a model's node tree. The walks run every frame (posing,
// drawing, shadows), so the first entries are kept in place and only a tree deeper than
// `kept` spills into the heap; a walk with an explicit stack cannot exhaust the call stack.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

template <class T, std::size_t kept = 64>
class walk_stack {
 public:
  bool empty() const { return size_ == 0; }
  void push(const T& value) {
    if (size_ < kept) {
      fixed_[size_] = value;
    } else {
      spilled_.push_back(value);
    }
    ++size_;
  }
  T pop() {
    --size_;
    if (size_ < kept) return fixed_[size_];
    const T value = spilled_.back();
    spilled_.pop_back();
    return value;
  }

 private:
  std::array<T, kept> fixed_;
  std::vector<T> spilled_;
  std::size_t size_ = 0;
};
