// A waypoint route: each vehicle holds one, the service object holds the shared one, and the
// network's route message carries one whole, so its layout is fixed.
#pragma once

#include <cstdint>

struct route {
  static constexpr int capacity = 64;
  static constexpr int max_appended = 63;  // the last entry is never appended to

  // The count as far as the arrays go: counts arrive from files and peers.
  int used() const { return count < 0 ? 0 : count > capacity ? capacity : count; }

  std::int32_t count = 0;
  float longitude[capacity] = {};  // degrees east
  float latitude[capacity] = {};   // degrees north
  float altitude[capacity] = {};   // metres above sea level
};
static_assert(sizeof(route) == 4 + 3 * route::capacity * 4);
