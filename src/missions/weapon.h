// A weapon of a vehicle's station: so far the aim state that the scene reads to mark the
// locked target on the head-up display.
#pragma once

class frame;

class weapon {
 public:
  virtual ~weapon() = default;

  // The frame being aimed at (a vehicle's main frame once locked), or none.
  frame* target = nullptr;
};
