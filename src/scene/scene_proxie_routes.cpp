// The service object's routes: the shared route that the map and GPS windows edit and the
// network sends, the vehicles' own routes and next waypoints, and the copies between them.
#include <algorithm>

#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "vehicles/vehicle.h"

namespace {

// Copies count and every entry, with the count cut to the arrays.
void copy_route(route& to, const route& from) {
  to = from;
  // used() and not the raw count goes into the copy, so a count out of range in the source does
  // not spread to the next route.
  to.count = from.used();
}

// Appends a waypoint unless the route is full; true when it was taken.
bool append(route& r, float longitude, float latitude, float altitude) {
  const int n = r.used();
  if (n >= route::capacity) return false;
  r.longitude[n] = longitude;
  r.latitude[n] = latitude;
  r.altitude[n] = altitude;
  r.count = n + 1;
  return true;
}

void append_to_vehicle(vehicle& v, float longitude, float latitude, float altitude) {
  // Read before the append, which raises the count. The first point of an empty route makes
  // waypoint 1 the next one; a second point leaves next_waypoint alone, so a vehicle under way
  // keeps its target.
  const bool was_empty = v.route.used() == 0;
  if (append(v.route, longitude, latitude, altitude) && was_empty) v.next_waypoint = 1;
}

}  // namespace

// Bounds every walk over the vehicle table here, so a count outside 0 to max_vehicles can't index
// past it. Entries inside the range may still be null, which is why the loops test each one.
int scene_proxie::vehicles_in_table() const {
  return std::clamp(world.vehicle_count, 0, vehicle::max_vehicles);
}

// Numbers are one-based: 0 is the current vehicle, 3 is table entry 2. The result is null for a
// number out of range, for an empty entry, and for 0 when there is no current vehicle.
vehicle* scene_proxie::vehicle_by_number(int n) const {
  if (n == 0) return world.current_vehicle;
  if (n < 1 || n > vehicles_in_table()) return nullptr;
  return world.vehicles[n - 1];
}

void scene_proxie::add_waypoint(double longitude, double latitude, int n) {
  // The shared route's length is the limit even when n names a vehicle.
  if (route.used() >= route::max_appended) return;
  vehicle* v = vehicle_by_number(n);
  // A missing vehicle ends the call only when it was asked for by number. With n 0 and no current
  // vehicle the point still goes into the shared route.
  if (n != 0 && !v) return;
  float x = 0.0f, z = 0.0f, ground = 0.0f;
  geo_to_world(longitude, latitude, x, z);
  get_ground_height(x, z, ground);
  // The origin offset turns the world height into an altitude, and the tide is the floor: ground
  // at -30 with offset 0 and tide 2 gives 2, so a point over the sea lies on the water.
  const float altitude = std::max(ground + origin_offset[1], tide_alt);
  const auto lon = static_cast<float>(longitude), lat = static_cast<float>(latitude);
  if (v) append_to_vehicle(*v, lon, lat, altitude);
  if (n == 0) append(route, lon, lat, altitude);
  apply_route(0);
}

void scene_proxie::remove_last_waypoint(int n) {
  if (vehicle* v = vehicle_by_number(n)) {
    v->route.count = std::max(0, v->route.used() - 1);
    // Keeps next_waypoint within the shortened route: with 3 points and waypoint 3 next, both
    // become 2. On an empty route both end at 0.
    v->next_waypoint = std::min(v->next_waypoint, v->route.count);
  }
  apply_route(0);
}

void scene_proxie::copy_route_from_vehicle(int k) {
  // Number 0 would mean the current vehicle to vehicle_by_number, so it is turned away first.
  if (k < 1) return;
  const vehicle* source = vehicle_by_number(k);
  if (!source) return;
  copy_route(route, source->route);
  const std::int32_t next = source->next_waypoint;
  for (int i = 0; i < vehicles_in_table(); ++i) {
    if (vehicle* v = world.vehicles[i]) {
      copy_route(v->route, route);
      v->next_waypoint = next;
    }
  }
}

void scene_proxie::apply_route(int id) {
  // Id 0 is no player: a local edit, which only the route's markers follow.
  world.land.create_blink_waypoints();
  if (id == 0) return;
  for (int i = 0; i < vehicles_in_table(); ++i) {
    vehicle* v = world.vehicles[i];
    if (v && v->network_player == id) copy_route(v->route, route);
  }
}

void scene_proxie::apply_route_to_all() {
  // Cut before the loop, so the shared route and the vehicles' copies all end at the same length.
  route.count = std::min(route.used(), route::max_appended);
  for (int i = 0; i < vehicles_in_table(); ++i)
    if (vehicle* v = world.vehicles[i]) copy_route(v->route, route);
  world.land.create_blink_waypoints();
}

void scene_proxie::sync_route_from_current_vehicle() {
  if (const vehicle* v = world.current_vehicle) {
    copy_route(route, v->route);
  } else {
    route = ::route{};
  }
  apply_route(0);
}

void scene_proxie::reverse_route() {
  const int n = route.used();
  // The three arrays are turned over the same n entries, so each waypoint keeps its own longitude,
  // latitude and altitude; unused entries stay out of it.
  std::reverse(route.longitude, route.longitude + n);
  std::reverse(route.latitude, route.latitude + n);
  std::reverse(route.altitude, route.altitude + n);
  route.count = n;
  if (vehicle* v = world.current_vehicle) copy_route(v->route, route);
}

void scene_proxie::set_next_waypoint(int index, int n) {
  // Clamped against each vehicle's own route: index 9 gives 4 on a route of 4 points and 0 on an
  // empty one. Here n 0 means all vehicles, not the current one.
  const auto set = [index](vehicle& v) { v.next_waypoint = std::clamp(index, 0, v.route.used()); };
  if (n == 0) {
    for (int i = 0; i < vehicles_in_table(); ++i)
      if (vehicle* v = world.vehicles[i]) set(*v);
  } else if (vehicle* v = vehicle_by_number(n)) {
    set(*v);
  }
}
