// The service object's answers to the force-point physics beyond heights: the deck's velocity,
// the local wind, the ray tests against vehicles, the scan map, scenery objects and terrain
// arrays, and the placing of a vehicle clear of the others. An installed surface fixture
// answers first; without one these give the answers of a world with no vehicles, objects or
// arrays in it.
#include "scene/scene_proxie.h"
#include "scene/surface_fixture.h"

namespace {

using vector3 = platform::math::vector3;

bool take_hit(scene_proxie& p, bool found, const surface_fixture::hit& h, float& distance) {
  if (!found) return false;
  distance = h.distance;
  p.last_hit_normal[0] = h.normal.x;
  p.last_hit_normal[1] = h.normal.y;
  p.last_hit_normal[2] = h.normal.z;
  p.last_hit_velocity[0] = h.velocity.x;
  p.last_hit_velocity[1] = h.velocity.y;
  p.last_hit_velocity[2] = h.velocity.z;
  p.last_hit_point = h.point;
  return true;
}

}  // namespace

void scene_proxie::get_deck_velocity(vector3& velocity, float, float) {
  velocity = {deck_velocity[0], deck_velocity[1], deck_velocity[2]};
}

void scene_proxie::get_local_wind(vector3& wind, float x, float y, float z) {
  wind = surface ? surface->wind(x, y, z) : vector3{wind_x, 0.0f, wind_z};
}

bool scene_proxie::hit_test_vehicles(const vector3& direction, const vector3& start,
                                     float& distance) {
  surface_fixture::hit h;
  return surface && take_hit(*this, surface->hit_vehicles(direction, start, h), h, distance);
}

bool scene_proxie::hit_test_scan_map(const vector3& direction, const vector3& start,
                                     float& distance, bool& hit_object) {
  surface_fixture::hit h;
  if (!surface || !take_hit(*this, surface->hit_scan_map(direction, start, h), h, distance))
    return false;
  hit_object = h.object;
  return true;
}

bool scene_proxie::hit_test_objects(const vector3& direction, const vector3& start, float& distance,
                                    bool& hit_object) {
  surface_fixture::hit h;
  if (!surface || !take_hit(*this, surface->hit_objects(direction, start, h), h, distance))
    return false;
  hit_object = h.object;
  return true;
}

bool scene_proxie::hit_test_terrain_arrays(const vector3& direction, const vector3& start,
                                           float& distance) {
  surface_fixture::hit h;
  return surface && take_hit(*this, surface->hit_terrain_arrays(direction, start, h), h, distance);
}

void scene_proxie::place_clear_of_vehicles(int) {}
