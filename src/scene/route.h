// A waypoint route: each vehicle holds one, the service object holds the shared one, and the
// network's route message carries one whole, so its layout is fixed.
#pragma once

#include <cstdint>

struct route {
  static constexpr int capacity = 64;
  static constexpr int max_appended = 63;  // the last entry is never appended to

  std::int32_t count = 0;
  float x[capacity] = {};         // longitude, degrees
  float z[capacity] = {};         // latitude, degrees
  float altitude[capacity] = {};  // m
};
static_assert(sizeof(route) == 4 + 3 * route::capacity * 4);
