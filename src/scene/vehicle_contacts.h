// Where the other vehicles stand, packed for the searches a stepping vehicle makes many times a
// sub-step (its contact points against their hulls and decks, its air in their lee). The loops
// of those searches run over one small array instead of every vehicle's record and frames, and
// a search made at the stepping vehicle itself only over the vehicles that can reach it.
#pragma once

#include <cstdint>

#include "platform/math/types.h"

struct vehicle_contact {
  platform::math::vector3 hull;    // the deck frame's world position (the hull box's frame)
  float hull_radius = 0.0f;        // its radius, children included
  platform::math::vector3 mass;    // the main frame's world position
  float size = 0.0f;               // the vehicle's size
  platform::math::vector3 across;  // the main frame's unit right axis
  std::int32_t index = 0;          // in the scene's vehicle table
  bool has_hull = false;           // a deck frame exists
  bool has_deck = false;           // a deck frame exists and the vehicle carries a deck
};

class vehicle_contacts {
 public:
  static constexpr int capacity = 64;
  // A hull counts as hit up to this far along a ray (metres); the lee reaches ten sizes.
  static constexpr float hull_ray_reach = 50.0f;
  static constexpr float lee_sizes = 10.0f;

  // Entries in the scene's table order.
  struct range {
    const vehicle_contact* first;
    const vehicle_contact* last;
    const vehicle_contact* begin() const { return first; }
    const vehicle_contact* end() const { return last; }
  };

  // Before each vehicle's step: the table holds every vehicle but `stepping` as it stands now,
  // and stays so while that vehicle steps (the others do not move meanwhile).
  void hold(int stepping);
  // After the steps: every search packs the table again itself.
  void release() { held_ = false; }
  // The table for a search made while `stepping` steps (-1 outside the steps): the held one, or
  // one packed now.
  vehicle_contacts& current(int stepping);
  // The vehicles a search at world (x, z) must look at, in table order: near the held stepping
  // vehicle only those whose hull (a ray's reach or a deck) or lee reaches that far, else all.
  range hulls_around(float x, float z) const { return around(x, z, near_hulls_, hull_count_); }
  range lees_around(float x, float z) const { return around(x, z, near_lees_, lee_count_); }

 private:
  void pack(int stepping);
  void gather_near(int stepping);
  range around(float x, float z, const vehicle_contact* near, int near_count) const;

  vehicle_contact entries_[capacity];
  vehicle_contact near_hulls_[capacity];
  vehicle_contact near_lees_[capacity];
  int count_ = 0;
  int hull_count_ = 0;
  int lee_count_ = 0;
  int stepping_ = -1;
  bool held_ = false;
  // The vertical cylinder about the stepping vehicle in which the near list holds.
  float centre_x_ = 0.0f, centre_z_ = 0.0f, near_radius_ = -1.0f;
};
