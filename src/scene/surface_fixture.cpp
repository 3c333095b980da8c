// The neutral answers of a surface fixture: flat dry ground at height 0, still air, nothing to
// hit.
#include "scene/surface_fixture.h"

using vector3 = platform::math::vector3;

// Gives the surface and hit queries their do-nothing results, so that a fixture with no overrides
// behaves as an empty world and a derived one replaces just the answers it needs.
float surface_fixture::ground_height(float, float) const {
  return 0.0f;
}

vector3 surface_fixture::ground_normal(float, float) const {
  return {0.0f, 1.0f, 0.0f};
}

float surface_fixture::water_height(float, float) const {
  // So far below the ground at 0 that a maximum of ground and water, as camera::measure_heights()
  // takes, picks the ground.
  return -1000000.0f;
}

float surface_fixture::wave_depth_term(float, float, float) const {
  return 0.0f;
}

bool surface_fixture::deck(float, float, float&, vector3&) const {
  // The caller's height and velocity stay as they were passed in.
  return false;
}

bool surface_fixture::object_top(float, float, float&, vector3&) const {
  return false;
}

vector3 surface_fixture::wind(float, float, float) const {
  return {};
}

bool surface_fixture::hit_vehicles(const vector3&, const vector3&, hit&) const {
  return false;
}

bool surface_fixture::hit_scan_map(const vector3&, const vector3&, hit&) const {
  return false;
}

bool surface_fixture::hit_objects(const vector3&, const vector3&, hit&) const {
  return false;
}

bool surface_fixture::hit_terrain_arrays(const vector3&, const vector3&, hit&) const {
  return false;
}
