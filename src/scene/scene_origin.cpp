// The floating origin: moving the world by whole cells so the camera stays near the origin in
// single precision, the geographic conversions about the moving origin, and placing the camera
// at a geographic position.
#include <cmath>

#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/camera.h"

namespace {

constexpr float degrees_per_radian = 57.29578f;
constexpr float earth_radius = 6366707.0f;
constexpr float origin_cell = 1000.0f;

// Metres east per degree of longitude at the reference latitude; 0 at a pole.
float metres_per_degree_east(float latitude) {
  const float c = std::cos(latitude / degrees_per_radian);
  return std::fabs(c) < 1e-6f ? 0.0f : c * earth_radius / degrees_per_radian;
}

float mouse_angle(float* slot) {
  return slot ? *slot : 0.0f;
}

// Flat earth about the origin's position. The east scale is taken at the latitude the origin
// had before any shift, which each shift leaves unchanged, so a place converts to the same
// longitude before and after the world moves under it.
float east_scale(const scene_proxie& p) {
  const float unshifted_latitude =
      p.geo_origin[1] - p.origin_offset[2] * degrees_per_radian / earth_radius;
  return metres_per_degree_east(unshifted_latitude);
}

}  // namespace

void scene_proxie::world_to_geo(float x, float z, float& longitude, float& latitude) {
  const float east = east_scale(*this);
  longitude = geo_origin[0] + (east != 0.0f ? x / east : 0.0f);
  latitude = geo_origin[1] + z * degrees_per_radian / earth_radius;
}

void scene_proxie::geo_to_world(float longitude, float latitude, float& x, float& z) {
  x = east_scale(*this) * (longitude - geo_origin[0]);
  z = (latitude - geo_origin[1]) * earth_radius / degrees_per_radian;
}

void scene_proxie::shift_world_origin(float dx, float dy, float dz) {
  float longitude = 0.0f, latitude = 0.0f;
  world_to_geo(dx, dz, longitude, latitude);
  if (longitude > 180.0f) longitude -= 360.0f;
  if (longitude < -180.0f) longitude += 360.0f;
  geo_origin[0] = longitude;
  geo_origin[1] = latitude;

  origin_offset[0] += dx;
  origin_offset[1] += dy;
  origin_offset[2] += dz;
  // Over the bare globe a far horizontal offset has nothing to keep exact: start again at 0.
  if (!scenery_loaded &&
      (std::fabs(origin_offset[0]) > globe_far || std::fabs(origin_offset[2]) > globe_far)) {
    origin_offset[0] = origin_offset[2] = 0.0f;
  }

  // What lives in world coordinates moves the other way.
  if (!world.camera.parent) world.camera.move_by(-dx, -dy, -dz);
  // The wave pattern keeps its place in the near view; a far jump starts it anywhere.
  constexpr float far_jump = 10000.0f;
  if (near_view && std::fabs(dx) < far_jump && std::fabs(dy) < far_jump &&
      std::fabs(dz) < far_jump) {
    world.sea.shift_origin(-dx, -dz);
  }
}

void scene_proxie::set_position(float longitude, float latitude, float altitude) {
  near_view = altitude < near_view_alt;
  const float whole_cells = altitude - std::fmod(altitude, origin_cell);
  shift_world_origin(0.0f, whole_cells - origin_offset[1], 0.0f);

  float x = 0.0f, z = 0.0f;
  geo_to_world(longitude, latitude, x, z);
  world.camera.set_position(x, altitude - origin_offset[1], z);
  world.camera.update(mouse_angle(current_camera.mouse_pitch),
                      mouse_angle(current_camera.mouse_yaw));
  world.sky.update_lighting();
}

platform::math::vector3* scene_proxie::get_camera_target(platform::math::vector3* out) {
  if (out) *out = world.camera.world_position();
  return out;
}


void scene_proxie::select_in_window(frame*) {}
