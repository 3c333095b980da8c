// Stations and small operations of one vehicle: choosing the next weapon station, the per-step
// store update, moving the cockpit eye between stored points, removing points, refuelling, the
// parachute, and switching the lights.
#include <cmath>
#include <limits>
#include <string>

#include "app/d3d_app.h"
#include "scene/scene_proxie.h"
#include "scene_graph/light.h"
#include "scene_graph/mesh.h"
#include "scene_graph/shierarchy.h"
#include "vehicles/body_point.h"
#include "vehicles/vehicle.h"

namespace {

constexpr int click_slot = 27;
constexpr float pi = 3.14159265f;

// Drops entry i of a point list, moving the later points down.
void remove_point(platform::math::vector3* points, std::int32_t& count, int i) {
  if (count < 1 || i < 0 || i >= count) return;
  for (int k = i; k + 1 < count; ++k) points[k] = points[k + 1];
  --count;
}

}  // namespace

void vehicle::select_next_station() {
  play_slot(click_slot);
  selected_station = (selected_station + 1) % (station_count + 1);
  if (!has_station_selected()) {
    proxie.set_status("No weapon selected");
    return;
  }
  // Weapon stations hold no weapons until the weapons join; an unfilled station shows empty.
  proxie.set_status("Empty station %d selected", selected_station);
}

bool vehicle::has_station_selected() const {
  return selected_station >= 1 && selected_station <= station_count &&
         station_count <= max_stations;
}

void vehicle::update_stores() {
  if (smoke_frame) smoke_frame->update();
}

void vehicle::count_kill() {
  constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
  if (kill_count < most) ++kill_count;
  if (script.kills < most) ++script.kills;
}

void vehicle::move_eye(const vector3& at) {
  if (view_frame) view_frame->set_position(at.x, at.y, at.z);
}

void vehicle::select_view_point(int i) {
  if (i >= 0 && i < view_point_count) {
    move_eye(view_points[i]);
    selected_point = i;
  } else {
    move_eye({camera_x, camera_y, camera_z});
    selected_point = 0;
  }
}

void vehicle::select_cargo_point(int i) {
  if (i >= 0 && i < cargo_point_count) {
    move_eye(cargo_points[i]);
    selected_point = i;
  } else {
    move_eye({camera_x, camera_y, camera_z});
    selected_point = 0;
  }
}

void vehicle::select_dock_point(int i) {
  move_eye(i >= 0 && i < 4 ? dock_points[i] : vector3{camera_x, camera_y, camera_z});
}

void vehicle::remove_view_point(int i) { remove_point(view_points, view_point_count, i); }

void vehicle::remove_cargo_point(int i) { remove_point(cargo_points, cargo_point_count, i); }

void vehicle::set_fuel(float seconds) {
  fuel = seconds;
  for (body_point* p : {motor_points[0], motor_points[1], motor_points[2], main_rotor_point}) {
    if (p) p->fuel = seconds;
  }
}

float vehicle::parachute_size() const {
  return parachute_scale != 0.0f ? parachute_scale : std::fmax(1.0f, size) * 0.1f;
}

void vehicle::deploy_parachute() {
  if (!parachute_open) {
    release_SHierarchy(&parachute_mesh);
    if (parachute_point) {
      body_point::remove_point(&parachute_point);
      if (root_point) body_point::update_transforms(root_point);
    }
    parachute_time = 0.01f;
    return;
  }
  if (parachute_mesh || !body_frame) return;
  const float s = parachute_size();
  std::string path;
  if (!folder_path(path, "chute.x") || !app.file_exists(path, ".xx")) path = "common\\chute.x";
  if (create_SHierarchy(body_frame, &parachute_mesh) != platform::os::s_ok) return;
  if (parachute_mesh->load(path.c_str()) != platform::os::s_ok) {
    release_SHierarchy(&parachute_mesh);
    return;
  }
  parachute_mesh->scale_by(s, s, s);
  parachute_mesh->set_position(hook_x, hook_y, hook_z);
  parachute_mesh->set_time(0.01f);
  parachute_time = 0.01f;
  if (root_point) {
    parachute_point =
        body_point::add_point(root_point, hook_x, hook_y, hook_z, element::drag, "main_chute");
    if (parachute_point) {
      parachute_point->wing_cd0 = 1.0f;
      parachute_point->wing_sur = 30.0f * s * s;
      parachute_point->enabled = 1;
      parachute_point->transient = 1;
      body_point::update_transforms(root_point);
    }
  }
}

void vehicle::set_lights(bool all) {
  if (all) {
    for (std::uint8_t& on : light_on) on = cockpit_light;
    anchor_lights = nav_lights = cabin_lights = cockpit_light;
  } else {
    for (int i = 0; i < light_count && i < max_lamps; ++i) {
      light_on[i] = light_angle[i] < pi ? nav_lights : anchor_lights;
    }
  }
  release_light(&cockpit_lamp);
  if (cockpit_light && view_frame &&
      create_light(view_frame, &cockpit_lamp) == platform::os::s_ok) {
    cockpit_lamp->set_color(0.8f, 0.4f, 0.0f);
    cockpit_lamp->set_specular(0.0f, 0.0f, 0.0f);
    cockpit_lamp->set_range(50.0f);
    cockpit_lamp->active = cabin_lights;
  }
  for (int slot = 149; slot <= 152; ++slot) {  // lightsl, lightsr, lightsm, lightst
    if (named_parts[slot]) named_parts[slot]->set_emission(cockpit_light != 0, cockpit_light != 0);
  }
}
