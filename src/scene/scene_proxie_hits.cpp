// The service object's tests against the scene for the vehicles' physics: rays against other
// vehicles, the scanned object heights, the land's objects and the terrain arrays; the decks of
// other vehicles under a point and their velocity; placing a vehicle clear of the others; and the
// collision course that sounds the horn.
#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "platform/math/math.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene/surface_fixture.h"
#include "scene_graph/frame.h"
#include "vehicles/body_point.h"
#include "vehicles/vehicle.h"

namespace math = platform::math;
using math::vector3;

namespace {

constexpr float scan_reach = 126.0f;  // metres from the scan centre on each axis
constexpr float scan_step = 0.5f;     // one cell
constexpr int scan_samples = 256;
constexpr float scan_cells_per_metre = 2.0f;
constexpr float scan_low_camera = 100.0f;  // the map is only scanned around a low camera
constexpr float object_reach = 500.0f;
constexpr std::uint32_t deck_memory_ms = 1000;

bool finite(const vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void store(float (&out)[3], const vector3& v) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}

// The frame that carries a vehicle's meshes holds its deck and its hull box.
frame* deck_frame(const vehicle& v) {
  return v.mass_frame ? v.body_frame : nullptr;
}

// The point of a deck over world (x, z): its place in the deck frame's axes at deck height, and
// that place in the world.
struct deck_point {
  vector3 local;
  vector3 world;
};

deck_point deck_point_at(frame& deck, float deck_height, float x, float z) {
  vector3 p{x, deck.world.m[3][1], z};
  deck.world_to_local(p);
  const vector3 local{p.x, deck_height, p.z};
  return {local, transform_point(local, deck.world)};
}

// The velocity of a point fixed to the vehicle: the recorded velocity in a replay, else the
// body's linear velocity plus its spin (body axes) crossed with the point's offset.
vector3 point_velocity(vehicle& v, const vector3& point) {
  if (v.replay_mode || !v.root_point) return v.velocity;
  vector3 offset = point - v.mass_frame->world_position();
  v.mass_frame->world_to_local_dir(offset);
  return v.velocity +
         rotate_vector(math::cross(v.root_point->angular_velocity, offset), v.mass_frame->world);
}

// An installed surface fixture's hit, kept as a scene hit is kept.
bool take_hit(scene_proxie& p, bool found, const surface_fixture::hit& h, float& distance) {
  if (!found) return false;
  distance = h.distance;
  store(p.last_hit_normal, h.normal);
  store(p.deck_velocity, h.velocity);
  p.hit_body = h.point;
  return true;
}

}  // namespace

bool scene_proxie::hit_test_vehicles(const vector3& direction, const vector3& origin,
                                     float& distance) {
  hit_body = nullptr;
  if (surface) {
    surface_fixture::hit h;
    return take_hit(*this, surface->hit_vehicles(direction, origin, h), h, distance);
  }
  if (!finite(direction) || !finite(origin)) return false;
  const int n = vehicles_in_table();
  const vehicle* stepped =
      stepping_vehicle >= 0 && stepping_vehicle < n ? world.vehicles[stepping_vehicle] : nullptr;
  for (const vehicle_contact& c :
       world.contacts.current(stepping_vehicle).hulls_around(origin.x, origin.z)) {
    if (!c.has_hull) continue;
    // The hull's own sphere test, squared: most vehicles lie far off the ray.
    const vector3 across = math::cross(direction, c.hull - origin);
    if (math::dot(across, across) > c.hull_radius * c.hull_radius) continue;
    vehicle* v = world.vehicles[c.index];
    frame* deck = v ? deck_frame(*v) : nullptr;  // a vehicle gone since the table was packed
    if (!deck) continue;
    // A vehicle above a deck stands on it through get_deck_height, not against its hull.
    if (v->has_deck && stepped && stepped->mass_frame) {
      const vector3 p = stepped->mass_frame->world_position();
      if (p.y > deck_point_at(*deck, v->deck_alt, p.x, p.z).world.y) continue;
    }
    frame* hit = nullptr;
    float value = 0.0f;
    if (!deck->hit_ray_box(direction, origin, hit, value) ||
        !(-value < vehicle_contacts::hull_ray_reach))
      continue;
    distance = value;  // negative ahead of the origin, as every mesh hit
    store(deck_velocity, v->velocity);
    hit_body = v->root_point;
    return true;
  }
  return false;
}

bool scene_proxie::hit_test_scan_map(const vector3& direction, const vector3& origin,
                                     float& distance, bool& mesh) {
  if (surface) {
    surface_fixture::hit h;
    if (!take_hit(*this, surface->hit_scan_map(direction, origin, h), h, distance)) return false;
    mesh = h.object;
    return true;
  }
  if (!app.check_interface || !(camera_clearance < scan_low_camera) || !world.scan_map_valid ||
      !world.scan_map || !finite(direction) || !finite(origin)) {
    return false;
  }
  const float px = origin.x + origin_offset[0] - scan_centre[0];
  const float pz = origin.z + origin_offset[2] - scan_centre[1];
  if (!(std::fabs(px) < scan_reach && std::fabs(pz) < scan_reach)) return false;
  const std::uint32_t* cells = world.scan_map;
  const auto cell = [cells](int row, int column) {
    return static_cast<float>(cells[row * scan_map_size + column] & 0xFFFFFFu) / 256.0f;
  };
  for (int k = 0; k < scan_samples; ++k) {
    const float t = scan_step * static_cast<float>(k);
    const float x = px + t * direction.x;
    const float z = pz + t * direction.z;
    if (!(std::fabs(x) < scan_reach && std::fabs(z) < scan_reach)) continue;
    // Within 126 m of the centre the four cells around the sample lie inside the map.
    const float u = scan_cells_per_metre * x + scan_map_size / 2;
    const float v = scan_map_size / 2 - scan_cells_per_metre * z;
    const int column = static_cast<int>(std::floor(u));
    const int row = static_cast<int>(std::floor(v));
    const float fu = u - static_cast<float>(column);
    const float fv = v - static_cast<float>(row);
    const float h00 = cell(row, column), h01 = cell(row, column + 1);
    const float h10 = cell(row + 1, column), h11 = cell(row + 1, column + 1);
    float a = 0.0f, b = 0.0f;
    if (fv <= fu) {
      a = h01 - h00;
      b = h11 - h01;
    } else {
      a = h11 - h10;
      b = h10 - h00;
    }
    const float height = h00 + a * fu + b * fv - origin_offset[1] - scan_map_level;
    if (std::fabs(a) > 1.0f || std::fabs(b) > 1.0f) {  // a wall
      store(last_hit_normal, math::vec3_normalize({-a, 0.0f, b}));
    }
    if (origin.y + t * direction.y < height) {
      distance = t;
      mesh = true;
      return true;
    }
  }
  return false;
}

bool scene_proxie::hit_test_objects(const vector3& direction, const vector3& origin,
                                    float& distance, bool& mesh) {
  if (surface) {
    surface_fixture::hit h;
    if (!take_hit(*this, surface->hit_objects(direction, origin, h), h, distance)) return false;
    mesh = h.object;
    return true;
  }
  frame* root = objects_root();
  if (!root || !finite(direction) || !finite(origin)) return false;
  for (std::int32_t i = 0; i < root->child_count; ++i) {
    frame* object = root->children[i];
    if (!object) continue;
    if (!(math::length(object->world_position() - origin) < object->radius + object_reach)) {
      continue;
    }
    frame* hit = nullptr;
    float d = 0.0f;
    if (!object->hit_ray(direction, origin, hit, d)) continue;
    // Geometry reports its hits as negated distances, point sources as plain ones: the answer
    // is negative ahead of the origin, as the vehicles' hits, while the scan map's is a depth.
    distance = -std::fabs(d);
    const frame* what = hit ? hit : object;
    mesh = what->kind == kind_mesh || what->kind == kind_hierarchy;
    store(deck_velocity, {});
    return true;
  }
  return false;
}

bool scene_proxie::hit_test_terrain_arrays(const vector3& direction, const vector3& origin,
                                           float& distance) {
  if (surface) {
    surface_fixture::hit h;
    return take_hit(*this, surface->hit_terrain_arrays(direction, origin, h), h, distance);
  }
  if (!finite(direction) || !finite(origin) ||
      !world.land.hit_arrays(direction, origin, distance)) {
    return false;
  }
  store(deck_velocity, {});
  return true;
}

bool scene_proxie::get_deck_height(float x, float z, float& height, bool remember) {
  deck_vehicle = 0;
  store(deck_velocity, {});
  if (surface) {
    float deck = 0.0f;
    vector3 v;
    if (!surface->deck(x, z, deck, v)) return false;
    store(deck_velocity, v);
    height = std::max(height, deck);
    return true;
  }
  if (!std::isfinite(x) || !std::isfinite(z)) return false;
  for (const vehicle_contact& c : world.contacts.current(stepping_vehicle).hulls_around(x, z)) {
    if (!c.has_deck) continue;
    const float dx = x - c.hull.x, dz = z - c.hull.z;
    if (!(dx * dx + dz * dz < c.hull_radius * c.hull_radius)) continue;
    vehicle* v = world.vehicles[c.index];
    frame* deck = v ? deck_frame(*v) : nullptr;  // a vehicle gone since the table was packed
    if (!deck) continue;
    const deck_point p = deck_point_at(*deck, v->deck_alt, x, z);
    if (!(p.local.x > deck->box_min.x && p.local.x < deck->box_max.x &&
          p.local.z > deck->box_min.z && p.local.z < deck->box_max.z)) {
      continue;
    }
    // The first deck in table order wins, even below a later one.
    height = std::max(height, p.world.y);
    store(deck_velocity, point_velocity(*v, p.world));
    if (remember) v->deck_contact_until = clock_ms + deck_memory_ms;
    deck_vehicle = c.index + 1;
    return true;
  }
  return false;
}

void scene_proxie::get_deck_velocity(vector3& out, float x, float z) {
  out = {};
  // The table may have lost vehicles since the deck was found.
  if (deck_vehicle < 1 || deck_vehicle > vehicles_in_table()) return;
  vehicle* v = world.vehicles[deck_vehicle - 1];
  frame* deck = v ? deck_frame(*v) : nullptr;
  if (!deck) return;
  if (v->replay_mode || !v->root_point) {
    out = v->velocity;
    return;
  }
  const vector3 spin = v->root_point->angular_velocity;  // x pitch, y yaw, z roll
  const vector3 c = v->mass_frame->world_position();
  const vector3 yaw{(z - c.z) * spin.y, 0.0f, -(x - c.x) * spin.y};
  // Pitch and roll swing the deck, which stands deck_alt above the axes, along its own axes.
  const vector3 forward = math::vec3_normalize(matrix_forward(deck->world));
  const vector3 right = math::vec3_normalize(matrix_right(deck->world));
  out = v->velocity + yaw + v->deck_alt * (spin.x * forward - spin.z * right);
}

void scene_proxie::place_clear_of_vehicles(int i) {
  const int n = vehicles_in_table();
  vehicle* v = i >= 0 && i < n ? world.vehicles[i] : nullptr;
  if (!v || !v->mass_frame) return;
  const float s = v->size;
  // A vehicle without size still steps a metre at a time, and every pass moves it, so a bounded
  // number of passes always ends.
  const vector3 back =
      -(s > 0.0f ? s : 1.0f) * math::vec3_normalize(matrix_forward(world.camera.world));
  vector3 p = v->mass_frame->world_position();
  for (int pass = 0; pass <= n; ++pass) {
    bool overlap = false;
    for (int j = 0; j < n; ++j) {
      const vehicle* other = world.vehicles[j];
      if (j == i || !other || !other->mass_frame) continue;
      if (math::length(p - other->mass_frame->world_position()) < (s + other->size) / 2.0f) {
        p += back;
        overlap = true;
      }
    }
    if (!overlap) break;
  }
  v->mass_frame->set_position(p.x, p.y, p.z);
}

bool scene_proxie::check_vehicle_collision() {
  const int n = vehicles_in_table();
  if (!app.collision_horn || stepping_vehicle < 0 || stepping_vehicle >= n) return false;
  const vehicle* self = world.vehicles[stepping_vehicle];
  if (!self || !self->mass_frame || !self->mass_frame->collidable) return false;
  const vector3 p = self->mass_frame->world_position();
  for (int j = 0; j < n; ++j) {
    const vehicle* other = world.vehicles[j];
    if (j == stepping_vehicle || !other || !other->mass_frame || !other->mass_frame->collidable) {
      continue;
    }
    const vector3 r = other->mass_frame->world_position() - p;
    const vector3 closing = self->velocity - other->velocity;
    const float d = math::length(r);
    const float w = math::length(closing);
    if (!(d > 0.0f && d < 30.0f * w && w > 5.0f)) continue;
    const float angle = std::acos(std::clamp(math::dot(r, closing) / (d * w), -1.0f, 1.0f));
    if (angle < std::atan2(other->size, d)) return true;
  }
  return false;
}
