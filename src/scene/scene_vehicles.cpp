// The scene's vehicle and animal tables and the current vehicle: adding and removing entries,
// choosing the vehicle the camera rides, follows or looks at, and leaving it. Threads other than
// the main one hand their changes over through a queue that the frame drains first, so the
// table never changes while the main loop steps or draws it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>
#include <vector>

#include "app/d3d_app.h"
#include "environment/animal.h"
#include "platform/math/math.h"
#include "platform/os/library.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "missions/ground_weapon.h"
#include "missions/weapon.h"
#include "scene_graph/frame.h"
#include "vehicles/body_point.h"
#include "vehicles/vehicle.h"

namespace {

namespace math = platform::math;

// Changes posted by other threads, in order.
struct posted_change {
  enum what_code { remove_vehicles, remove_animals, add_vehicle };
  what_code what = add_vehicle;
  vehicle_handover vehicle;
};
std::mutex queue_lock;
std::vector<posted_change> queued;

float follow_distance_of(const vehicle& v) {
  return std::max(10.0f, v.size);
}

// The angles of the camera's viewing direction (its world z axis): pitch up, yaw east of north.
void view_angles(const frame& f, float& pitch, float& yaw) {
  const float x = f.world.m[2][0];
  const float y = f.world.m[2][1];
  const float z = f.world.m[2][2];
  pitch = std::atan2(y, std::sqrt(x * x + z * z));
  yaw = std::atan2(x, z);
}

// Before a vehicle goes: no weapon keeps aiming at its main frame and no vehicle fights it; a
// vehicle that fought the last slot's vehicle, which moves into the freed slot, follows it.
// Vehicle numbers are slots + 1; `gone` null forgets every vehicle.
void forget_vehicle(scene& s, const frame* gone, int removed, int moved) {
  const auto forget = [gone](weapon* w) {
    if (w && (!gone || w->target == gone)) w->target = nullptr;
  };
  for (int i = 0; i < s.vehicle_count; ++i) {
    vehicle* v = s.vehicles[i];
    if (!v) continue;
    for (int k = 0; k < v->station_count; ++k) forget(v->stations[k]);
    if (!gone || v->attacker == removed) {
      v->attacker = 0;
      v->auto_burst = 0;
    } else if (v->attacker == moved) {
      v->attacker = removed;
    }
  }
  frame* objects = s.land.objects_frame;
  for (int i = 0; objects && i < objects->child_count; ++i) {
    frame* f = objects->children[i];
    if (f && f->kind == kind_ground_weapon) forget(static_cast<ground_weapon*>(f)->weapon.get());
  }
}

// Takes the camera off the frame it rides, keeping its place and orientation in the world.
void unmount(camera& c) {
  const math::matrix placed = c.world;
  c.detach();
  c.local = placed;
  c.set_position(placed.m[3][0], placed.m[3][1], placed.m[3][2]);
}

}  // namespace

vehicle* scene::load_vehicle(const char* name, int table_index) {
  if (!name || std::strlen(name) >= vehicle::name_size ||
      !platform::os::is_single_component(name)) {
    app.log("Vehicle name refused %s", name ? name : "");
    return nullptr;
  }
  auto* v = new vehicle;
  app.full_color_loading = app.use_full_color;
  const bool loaded = v->load(name, table_index);
  app.full_color_loading = 0;
  if (!loaded) {
    delete v;
    return nullptr;
  }
  return v;
}

bool scene::add_vehicle(const char* name) {
  if (vehicle_count >= vehicle::max_vehicles) return false;
  vehicle* v = load_vehicle(name, vehicle_count);
  if (!v) return false;
  vehicles[vehicle_count++] = v;
  return true;
}

void scene::remove_vehicle(int index) {
  if (index < 0 || index >= vehicle_count) return;
  vehicle* v = vehicles[index];
  // Only compared with frames later, never dereferenced: the vehicle is freed below.
  proxie.last_removed_vehicle = v->mass_frame;
  forget_vehicle(*this, v->mass_frame, index + 1, vehicle_count);
  if (v == current_vehicle) leave_vehicle(false);
  proxie.unlink_vehicle(*v);
  delete v;
  vehicles[index] = vehicles[vehicle_count - 1];
  vehicles[--vehicle_count] = nullptr;
  for (int i = 0; i < vehicle_count; ++i) vehicles[i]->index = i;
}

void scene::remove_all_vehicles() {
  leave_vehicle(false);
  forget_vehicle(*this, nullptr, 0, 0);
  // Every link goes before any vehicle is freed: lines may run between any two of them.
  for (int i = 0; i < vehicle_count; ++i) proxie.unlink_vehicle(*vehicles[i]);
  for (int i = 0; i < vehicle_count; ++i) {
    delete vehicles[i];
    vehicles[i] = nullptr;
  }
  vehicle_count = 0;
}

void scene::add_animal(const char* name) {
  if (animal_count >= table_size - 1) return;
  animals[animal_count] = new animal;
  animals[animal_count]->load(name);
  ++animal_count;
}

void scene::remove_animal(int index) {
  if (index < 0 || index >= animal_count) return;
  delete animals[index];
  animals[index] = animals[animal_count - 1];
  animals[--animal_count] = nullptr;
}

void scene::step_animals() {
  if (app.paused) return;
  for (int i = 0; i < animal_count; ++i) {
    if (animals[i]->remove) {
      remove_animal(i);  // the last one moves into the slot and waits for the next frame
    } else {
      animals[i]->update();
    }
  }
}

void scene::remove_all_animals() {
  for (animal*& a : animals) {
    delete a;
    a = nullptr;
  }
  animal_count = 0;
}

void scene::select_vehicle(int index, int view_mode) {
  if (index < 0) {
    float nearest = 1e6f;
    for (int i = 0; i < vehicle_count; ++i) {
      const frame* f = vehicles[i]->mass_frame;
      if (f && f->camera_distance < nearest) {
        nearest = f->camera_distance;
        index = i;
      }
    }
    if (index < 0) return;
  }
  if (camera.parent || index >= vehicle_count) return;
  for (float& m : camera.move) m = 0.0f;
  camera.view_pitch = camera.view_yaw = 0.0f;
  mouse.pitch = mouse.yaw = 0.0f;

  vehicle* v = vehicles[index];
  camera.look_at_mode = 0;
  if (view_mode >= 1) {
    camera.followed = v->mass_frame;
    camera.follow_distance = follow_distance_of(*v);
    camera.look_at_mode = view_mode >= 2 ? 1 : 0;
  } else {
    v->mass_frame->add_child(&camera);
    camera.reset();
    camera.followed = nullptr;
  }
  const bool changed = current_vehicle != v;
  current_vehicle = v;
  v->is_current = 1;
  camera.fov = camera.normal_fov;
  camera.auto_zoom = 0;
  camera.level_parent = v->type == type_boat && app.camera_upright ? 1 : 0;
  if (changed) {
    link_panel();
    proxie.sync_route_from_current_vehicle();
  }
}

void scene::select_next_vehicle(int view_mode) {
  if (vehicle_count < 1) return;
  int slot = -1;
  for (int i = 0; i < vehicle_count; ++i) {
    if (vehicles[i] == current_vehicle) slot = i;
  }
  leave_vehicle(false);
  select_vehicle((slot + 1) % vehicle_count, view_mode);
}

void scene::leave_vehicle(bool keep) {
  vehicle* v = current_vehicle;
  if (!v) return;
  const bool attached = camera.parent != nullptr;
  if (attached) {
    unmount(camera);
    camera.fov = camera.normal_fov;
  }
  if (keep) {
    if (!attached) camera.look_at_mode = 0;
    camera.followed = v->mass_frame;
    camera.follow_distance = follow_distance_of(*v);
    return;
  }
  float p = 0.0f;
  float w = 0.0f;
  view_angles(camera, p, w);
  mouse.pitch = camera.view_pitch = p;
  mouse.yaw = camera.view_yaw = -w;
  // D3D's pitch turns the z axis down: the camera keeps looking where it looked.
  if (attached) camera.set_rotation(w, -p, 0.0f);
  camera.followed = nullptr;
  camera.look_at_mode = camera.level_parent = 0;
  camera.fov = camera.normal_fov;
  v->is_current = 0;
  current_vehicle = nullptr;
  link_panel();
  proxie.sync_route_from_current_vehicle();
}

void scene::follow_ejector(frame* pilot) {
  if (camera.parent) unmount(camera);
  camera.fov = camera.normal_fov;
  camera.look_at_mode = 0;
  camera.followed = pilot;
  camera.follow_distance = 20.0f;
}

void scene::toggle_view() {
  vehicle* v = current_vehicle;
  if (!v) return;
  camera.fov = camera.normal_fov;
  if (camera.parent) {
    unmount(camera);
    const math::vector3 ahead{camera.world.m[2][0], camera.world.m[2][1], camera.world.m[2][2]};
    const math::vector3 at = camera.world_position() + ahead * 10.0f;
    camera.set_position(at.x, at.y, at.z);
    camera.followed = v->mass_frame;
    camera.look_at_mode = 1;
    camera.follow_distance = follow_distance_of(*v);
    return;
  }
  const bool was_looking = camera.look_at_mode != 0;
  camera.look_at_mode = was_looking ? 0 : 1;
  if (!was_looking) return;
  camera.follow_distance = follow_distance_of(*v);
  const math::vector3 d = v->mass_frame->world_position() - camera.world_position();
  camera.view_yaw = mouse.yaw = std::numbers::pi_v<float> - std::atan2(d.x, d.z);
  camera.view_pitch = mouse.pitch = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
}

bool scene::get_target_direction(float& vertical, float& horizontal) {
  vehicle* v = current_vehicle;
  if (!v || !v->has_station_selected()) return false;
  const weapon* w = v->stations[v->selected_station - 1];
  if (!w || !w->target) return false;
  frame* viewer = app.hud_shown ? static_cast<frame*>(&camera) : v->mass_frame;
  math::vector3 p;
  viewer->local_position_of(w->target, p);
  // A target level with or behind the viewer has no place on the screen.
  if (!(p.z > 0.0f)) return false;
  vertical = 2.0f * std::atan(p.y / p.z) / camera.fov;
  horizontal = 2.0f * std::atan(p.x / p.z) / (camera.aspect * camera.fov);
  return true;
}

void scene::post_remove_all_vehicles() {
  std::lock_guard<std::mutex> guard(queue_lock);
  queued.push_back({posted_change::remove_vehicles, {}});
}

void scene::post_remove_all_animals() {
  std::lock_guard<std::mutex> guard(queue_lock);
  queued.push_back({posted_change::remove_animals, {}});
}

void scene::post_vehicle(vehicle_handover handed) {
  if (!handed.loaded) return;
  std::lock_guard<std::mutex> guard(queue_lock);
  queued.push_back({posted_change::add_vehicle, std::move(handed)});
}

void scene::drain_vehicle_queue() {
  std::vector<posted_change> posted;
  {
    std::lock_guard<std::mutex> guard(queue_lock);
    if (queued.empty()) return;
    posted.swap(queued);
  }
  for (posted_change& change : posted) {
    switch (change.what) {
      case posted_change::remove_vehicles:
        remove_all_vehicles();
        break;
      case posted_change::remove_animals:
        remove_all_animals();
        break;
      case posted_change::add_vehicle:
        join_table(change.vehicle);
        break;
    }
  }
}

void scene::join_table(const vehicle_handover& handed) {
  vehicle* v = handed.loaded;
  if (vehicle_count >= vehicle::max_vehicles) {
    delete v;
    return;
  }
  for (const frame_attachment& a : handed.attachments) {
    if (a.effects)
      proxie.attach_to_effects_frame(a.f);
    else
      proxie.attach_to_managed_frame(a.f);
  }
  v->index = vehicle_count;
  vehicles[vehicle_count++] = v;
  if (!handed.placed || !v->mass_frame) return;
  float x = 0.0f, z = 0.0f;
  proxie.geo_to_world(handed.longitude, handed.latitude, x, z);
  v->mass_frame->set_position(x, handed.altitude - proxie.origin_offset[1], z);
  if (v->root_point) {
    v->root_point->local = v->mass_frame->local;
    body_point::update_transforms(v->root_point);
  }
}
