// The floating origin: moving the world by whole cells so the camera stays near the origin in
// single precision, the geographic conversions about the moving origin, and placing the camera
// at a geographic position.
#include <cmath>

#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/camera.h"
#include "vehicles/vehicle.h"

namespace {

constexpr float origin_cell = 1000.0f;

float mouse_angle(float* slot) {
  return slot ? *slot : 0.0f;
}

}  // namespace

void scene_proxie::world_to_geo(float x, float z, double& longitude, double& latitude) {
  world.land.local_to_geo(x, z, longitude, latitude);
}

void scene_proxie::geo_to_world(double longitude, double latitude, float& x, float& z) {
  world.land.geo_to_local(longitude, latitude, x, z);
}

void scene_proxie::shift_world_origin(float dx, float dy, float dz) {
  double longitude = 0.0, latitude = 0.0;
  world_to_geo(dx, dz, longitude, latitude);
  if (longitude > 180.0) longitude -= 360.0;
  if (longitude < -180.0) longitude += 360.0;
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
  world.land.terrain.shift_origin(-dx, -dy, -dz);
  world.land.move_objects_by(-dx, -dy, -dz);
  // The vehicles' frames moved with the land's; their bodies follow, or their physics would
  // go on at the old place (the ground under them and the air around them from there).
  for (int i = 0; i < world.vehicle_count; ++i)
    if (world.vehicles[i]) world.vehicles[i]->shift_origin();
  // The wave pattern and the weather keep their places in the near view; a far jump starts
  // them anywhere.
  constexpr float far_jump = 10000.0f;
  if (near_view && std::fabs(dx) < far_jump && std::fabs(dy) < far_jump &&
      std::fabs(dz) < far_jump) {
    world.sea.shift_origin(-dx, -dz);
    world.sky.shift_origin(dx, dy, dz);
  }
}

void scene_proxie::set_position(double longitude, double latitude, float altitude) {
  near_view = altitude < near_view_alt;
  const float whole_cells = altitude - std::fmod(altitude, origin_cell);
  shift_world_origin(0.0f, whole_cells - origin_offset[1], 0.0f);

  // The camera goes to the place, then the land to the scenery there, which may move the
  // origin under the camera: the camera goes to the place again in the new grid.
  const auto place_camera = [&] {
    float x = 0.0f, z = 0.0f;
    geo_to_world(longitude, latitude, x, z);
    world.camera.set_position(x, altitude - origin_offset[1], z);
    world.camera.update(mouse_angle(current_camera.mouse_pitch),
                        mouse_angle(current_camera.mouse_yaw));
  };
  place_camera();
  if (near_view) {
    world.land.auto_switch_scenery();
    world.land.update();
    place_camera();
  } else {
    world.land.reset();
  }
  world.sky.update_lighting();
}

platform::math::vector3* scene_proxie::get_camera_target(platform::math::vector3* out) {
  if (out) *out = world.camera.world_position();
  return out;
}


void scene_proxie::select_in_window(frame*) {}
