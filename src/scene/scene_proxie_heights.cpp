// The service object's height queries: the ground (the land's answers) and water under a point,
// water near the camera, the top of the land objects from the scan map near the camera
// or from a cached hit test, and the wave-depth term of the force-point physics.
#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "platform/math/math.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"

namespace {

constexpr std::uint32_t cache_life_ms = 1024;
constexpr float cache_reach = 5.0f;   // metres on each axis
constexpr float scan_reach = 126.0f;  // metres from the scan centre on each axis
constexpr float scan_cells_per_metre = 2.0f;
constexpr int scan_half = scan_map_size / 2;

std::uint32_t age(std::uint32_t now, std::uint32_t then) {
  return (now - then) & 0x7FFFFFFFu;
}

void set_last_normal(scene_proxie& p, const platform::math::vector3& n) {
  p.last_hit_normal[0] = n.x;
  p.last_hit_normal[1] = n.y;
  p.last_hit_normal[2] = n.z;
}

}  // namespace

void scene_proxie::get_ground_height(float x, float z, float& height) {
  world.land.height_at(x, z, height);
}

void scene_proxie::get_ground_height_normal(float x, float z, float& height,
                                            platform::math::vector3& normal) {
  world.land.height_normal_at(x, z, height, normal);
}

void scene_proxie::get_ground_type(float x, float z, platform::math::vector3& normal) {
  world.land.normal_at(x, z, normal);
}

void scene_proxie::get_ground_height_on_textures(float x, float z, std::uint32_t mask,
                                                 float& height) {
  world.land.height_on_textures(x, z, mask, height);
}

bool scene_proxie::water_near_camera(float radius) {
  return world.land.water_near(radius);
}

bool scene_proxie::texture_near_camera(std::uint32_t mask, float radius) {
  return world.land.texture_near(mask, radius);
}

void scene_proxie::get_water_height(float x, float z, float& height) {
  world.sea.height_at(x, z, &height);
}

bool scene_proxie::get_object_height(float x, float z, float& height) {
  const float true_x = x + origin_offset[0];
  const float true_z = z + origin_offset[2];
  const bool near_scan = std::fabs(true_x - scan_centre[0]) <= scan_reach &&
                         std::fabs(true_z - scan_centre[1]) <= scan_reach;
  if (!(app.check_interface && camera_clearance < 100.0f && near_scan && world.scan_map_valid &&
        world.scan_map)) {
    return get_object_height_cached(x, z, height);
  }
  // Within 126 m of the centre the four cells around the point lie inside the 512-cell map.
  const float p = scan_cells_per_metre * (true_x - scan_centre[0]) + scan_half;
  const float q = scan_half - scan_cells_per_metre * (true_z - scan_centre[1]);
  const int column = static_cast<int>(std::floor(p));
  const int row = static_cast<int>(std::floor(q));
  const float fx = p - static_cast<float>(column);
  const float fy = q - static_cast<float>(row);
  const auto cell = [](int r, int c) {
    return static_cast<float>(world.scan_map[r * scan_map_size + c] & 0xFFFFFFu) / 256.0f;
  };
  const float h00 = cell(row, column), h01 = cell(row, column + 1);
  const float h10 = cell(row + 1, column), h11 = cell(row + 1, column + 1);
  float a = 0.0f, b = 0.0f;
  if (fy > fx) {
    a = h11 - h10;
    b = h10 - h00;
  } else {
    a = h01 - h00;
    b = h11 - h01;
  }
  const float surface = h00 + a * fx + b * fy - origin_offset[1] - scan_map_level;
  set_last_normal(*this, platform::math::vec3_normalize({-a, 0.5f, b}));
  if (surface <= height) return false;
  height = surface;
  return true;
}

bool scene_proxie::get_object_height_cached(float x, float z, float& height) {
  if (!app.check_interface) return false;
  const std::uint32_t now = clock_ms;
  if (age(now, object_heights_cleared) > cache_life_ms) {
    for (object_height_entry& e : object_heights) e.filled = 0;
    object_heights_cleared = now;
  }
  const float true_x = x + origin_offset[0];
  const float true_z = z + origin_offset[2];
  for (object_height_entry& e : object_heights) {
    if (!e.filled || age(now, e.time) >= cache_life_ms) continue;
    if (std::fabs(e.position.x - true_x) > cache_reach ||
        std::fabs(e.position.z - true_z) > cache_reach)
      continue;
    e.time = now;
    height = std::max(height, e.position.y - origin_offset[1]);
    set_last_normal(*this, e.normal);
    last_hit_frame = e.hit;
    return e.valid;
  }
  // A free slot, else the oldest-serving one: the first that has outlived its life, else the last.
  object_height_entry* slot = &object_heights[255];
  for (object_height_entry& e : object_heights) {
    if (!e.filled || age(now, e.time) > cache_life_ms) {
      slot = &e;
      break;
    }
  }
  float found = -1e6f;
  frame* hit = nullptr;
  if (frame* root = objects_root()) root->height_at(x, z, found, hit);
  slot->position = {true_x, found + origin_offset[1], true_z};
  slot->normal = {last_hit_normal[0], last_hit_normal[1], last_hit_normal[2]};
  slot->hit = hit;
  slot->time = now;
  slot->filled = 1;
  slot->valid = found > -100000.0f;
  height = std::max(height, found);
  last_hit_frame = hit;
  return slot->valid;
}

float scene_proxie::get_wave_depth_term(float x, float y, float z) {
  if (!app.waves_active) return 0.0f;
  float h = 0.0f;
  get_water_height(x, z, h);
  const float d = h - y;
  const float cell = world.sea.cell_size;
  if (!(d > 0.0f && d < cell)) return 0.0f;
  // Under a trough the term lifts, under a crest it presses down.
  const float term = std::sqrt(cell - d);
  return h <= tide_alt - origin_offset[1] ? term : -term;
}
