// Fixed surfaces that answer the service object's surface and hit queries in place of the land,
// the sea and the other vehicles while one is installed in `scene_proxie::surface`. The program
// never installs one; tests do, to put a body on a known ground, sea, deck or obstacle through
// the same queries the program makes. Each answer has a neutral default, so a fixture overrides
// only the surfaces it shows.
#pragma once

#include "platform/math/types.h"

struct body_point;

struct surface_fixture {
  using vector3 = platform::math::vector3;

  // What a hit test leaves behind: the distance along the ray (the query's own sign), the
  // surface normal and velocity, the other vehicle's root point, and whether an object was hit.
  struct hit {
    float distance = 0.0f;
    vector3 normal{0.0f, 1.0f, 0.0f};
    vector3 velocity;
    body_point* point = nullptr;
    bool object = false;
  };

  virtual ~surface_fixture() = default;

  // Flat ground at height 0.
  virtual float ground_height(float x, float z) const;
  virtual vector3 ground_normal(float x, float z) const;
  // No water anywhere.
  virtual float water_height(float x, float z) const;
  virtual float wave_depth_term(float x, float y, float z) const;
  // A deck under the point: its height and its velocity there.
  virtual bool deck(float x, float z, float& height, vector3& velocity) const;
  // The top of a scenery object under the point, and its surface normal.
  virtual bool object_top(float x, float z, float& height, vector3& normal) const;
  virtual vector3 wind(float x, float y, float z) const;
  virtual bool hit_vehicles(const vector3& direction, const vector3& start, hit& out) const;
  virtual bool hit_scan_map(const vector3& direction, const vector3& start, hit& out) const;
  virtual bool hit_objects(const vector3& direction, const vector3& start, hit& out) const;
  virtual bool hit_terrain_arrays(const vector3& direction, const vector3& start, hit& out) const;
};
