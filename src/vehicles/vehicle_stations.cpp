// Stations and small operations of one vehicle: choosing the next weapon station, the per-step
// store update, moving the cockpit eye between stored points, removing points, refuelling, the
// parachute, and switching the lights.
#include <cmath>
#include <limits>
#include <string>

#include "app/d3d_app.h"
#include "app/speech.h"
#include "missions/weapon.h"
#include "scene/scene_proxie.h"
#include "scene_graph/light.h"
#include "scene_graph/mesh.h"
#include "scene_graph/shierarchy.h"
#include "vehicles/body_point.h"
#include "vehicles/ejector.h"
#include "vehicles/vehicle.h"

namespace {

// Runs a vehicle's weapon stations and several small state changes. selected_station counts from
// 1, with 0 for none, and the firing, mass and lock methods reach their weapon through
// selected_weapon. update_stores is the per-step entry: it refreshes the lock, aims the turrets,
// updates the weapons and, for a local vehicle with an attacker, lets update_auto_weapons choose
// and fire. With limited ammunition, add_store_mass_points must run before firing can take mass
// off a station. The view points, parachute and lights are independent of the stations.
constexpr int click_slot = 27;
constexpr int lock_beep_sound = 7;
constexpr float pi = 3.14159265f;

// Drops entry i of a point list, moving the later points down.
void remove_point(platform::math::vector3* points, std::int32_t& count, int i) {
  // An index outside the list changes nothing. Removing entry 1 of 4 moves entries 2 and 3 to
  // places 1 and 2 and leaves a count of 3; the order is kept.
  if (count < 1 || i < 0 || i >= count) return;
  for (int k = i; k + 1 < count; ++k) points[k] = points[k + 1];
  --count;
}

}  // namespace

void vehicle::select_next_station() {
  play_slot(click_slot);
  // The extra place in the cycle is "no weapon": with 3 stations the choice runs 1, 2, 3, 0.
  selected_station = (selected_station + 1) % (station_count + 1);
  const weapon* w = selected_weapon();
  if (!w) {
    proxie.set_status("No weapon selected");
  } else if (w->stopped) {
    proxie.set_status("Empty station %d selected", selected_station);
  } else {
    proxie.set_status("%s station %d selected", w->name, selected_station);
  }
}

weapon* vehicle::selected_weapon() const {
  // Station n lives at index n - 1. The check keeps 0 and a stale number from being used as an
  // index.
  return has_station_selected() ? stations[selected_station - 1] : nullptr;
}

void vehicle::fire_selected_store() {
  weapon* w = selected_weapon();
  if (!w) return;
  if (w->weapon_group != 0) {
    // A group fires together, whatever is still in flight.
    for (int i = 0; i < station_count; ++i) {
      if (stations[i] && stations[i]->weapon_group == w->weapon_group) stations[i]->fire();
    }
  } else if (!w->projectile_flying) {
    w->fire();
    deduct_store_mass();
  }
  store_fired = 1;
}

void vehicle::deduct_store_mass() {
  weapon* w = selected_weapon();
  if (!app.limited_ammo || !root_point || !w) return;
  body_point* point = station_mass_points[selected_station - 1];
  // A point with less mass than one round is left as it is, so its mass never goes negative here.
  if (point && point->mass >= w->mass) {
    point->mass -= w->mass;
    // weight is a force, so a round of 50 takes off 490.5.
    weight -= w->mass * 9.81f;
  }
}

void vehicle::add_store_mass_points() {
  // Cleared before the early return, so with unlimited ammunition no pointer from an earlier setup
  // remains for deduct_store_mass.
  for (body_point*& p : station_mass_points) p = nullptr;
  if (!app.limited_ammo || !root_point) return;
  for (int i = 0; i < station_count; ++i) {
    const weapon* w = stations[i];
    // Guns get no mass point, so firing one changes no mass in deduct_store_mass.
    if (!w || w->is_gun) continue;
    // Only the rounds left count: 4 rounds with 1 fired, at 80 each, give 240. The max keeps an
    // overspent count from giving a negative mass.
    const float mass = static_cast<float>(std::max(0, w->max_rounds - w->rounds_fired)) * w->mass;
    body_point* p = body_point::add_point(root_point, w->base_position.x, w->base_position.y,
                                          w->base_position.z, element::mass, w->name);
    if (!p) continue;
    p->mass = mass;
    station_mass_points[i] = p;
    weight += mass * 9.81f;
  }
}

void vehicle::update_weapon_lock() {
  // The difference is read as signed, so the comparison still holds when the millisecond clock
  // wraps past its largest value.
  if (static_cast<std::int32_t>(proxie.clock_ms - static_cast<std::uint32_t>(next_lock_ms)) <= 0) {
    return;
  }
  next_lock_ms = static_cast<std::int32_t>(proxie.clock_ms + 1000u);
  weapon* w = selected_weapon();
  if (!w || !w->weapon_guided || w->projectile_flying) return;
  float best = 0.5f;
  for (int n = 1; n <= proxie.vehicles_in_table(); ++n) {
    vehicle* other = proxie.vehicle_by_number(n);
    if (other && other != this && other->mass_frame) w->consider_target(other->mass_frame, best);
  }
  if (!inside_view || !app.hud_shown || !w->target) return;
  proxie.play_sound(lock_beep_sound);
  // last_lock_ms is renewed on each locked pass, about a second apart, so a lock that is held is
  // spoken once. It is spoken again only after a gap of more than 3 seconds.
  if (static_cast<std::int32_t>(proxie.clock_ms - static_cast<std::uint32_t>(last_lock_ms)) >
      3000) {
    narrator.speak("Weapon Locked and Ready");
  }
  last_lock_ms = static_cast<std::int32_t>(proxie.clock_ms);
}

void vehicle::update_auto_weapons() {
  vehicle* enemy = proxie.vehicle_by_number(attacker);
  frame* target = enemy ? enemy->mass_frame : nullptr;
  const auto now = static_cast<std::int32_t>(proxie.clock_ms);
  weapon* w = selected_weapon();
  // Choosing and firing are separate steps: this branch takes the first station able to engage the
  // attacker, sets its burst, and leaves firing to a call at least a second later.
  if (!w) {
    selected_station = 0;
    next_action_ms = now + 1000;
    for (int i = 0; i < station_count && target; ++i) {
      weapon* candidate = stations[i];
      if (!candidate || !candidate->can_engage(target)) continue;
      selected_station = i + 1;
      candidate->target = target;
      candidate->aim_at_target();
      auto_burst = candidate->is_gun ? 30 : 3;
      return;
    }
    return;
  }
  if (now - next_action_ms <= 0) return;
  if (w->stopped) {
    // Deselecting sends the next call back to the search above, which may settle on another
    // station.
    selected_station = 0;
  } else if (w->projectile_flying) {
    return;
  } else if (auto_burst <= 0 || attacker > proxie.vehicles_in_table() || !enemy ||
             enemy->crashed) {
    auto_burst = 0;
    // Clearing the attacker ends the automatic fire, since update_stores calls this method only
    // while there is one.
    attacker = 0;
  } else if (target && w->can_engage(target)) {
    w->target = target;
    w->aim_at_target();
    w->fire();
    if (app.limited_ammo) deduct_store_mass();
    auto_burst = std::max(0, auto_burst - 1);
    store_fired = 1;
    // A gun fires at most every 200 ms, so its burst of 30 lasts about 6 seconds; other weapons
    // wait a second between shots.
    next_action_ms = now + (w->is_gun ? 200 : 1000);
  } else {
    selected_station = 0;
  }
}

bool vehicle::has_station_selected() const {
  return selected_station >= 1 && selected_station <= station_count &&
         station_count <= max_stations;
}

void vehicle::update_stores() {
  weapon* selected = selected_weapon();
  if (selected) update_weapon_lock();
  // Names the vehicle whose weapons are being worked on; it must be set before the updates and the
  // automatic fire below, and goes back to -1 after them.
  proxie.weapons_vehicle = index;
  if (network_player != 0 || replay_mode || attacker) {
    if (selected) selected->slew_turret();
  } else if (selected && inside_view) {
    // The aim follows the camera in the cockpit, for the selected weapon or its whole group.
    const camera_view_pointers& eye = proxie.current_camera;
    const float yaw = eye.yaw ? *eye.yaw : 0.0f, pitch = eye.pitch ? *eye.pitch : 0.0f;
    for (int i = 0; i < station_count; ++i) {
      weapon* w = stations[i];
      // Without a group only the selected weapon passes; group 0 means "no group" and so never
      // links two weapons.
      if (!w || (w != selected && (selected->weapon_group == 0 ||
                                   w->weapon_group != selected->weapon_group))) {
        continue;
      }
      w->aim_azimuth = yaw;
      w->aim_elevation = pitch;
      w->slew_turret();
    }
  }
  for (int i = 0; i < station_count; ++i) {
    if (stations[i]) stations[i]->update();
  }
  if (network_player == 0 && !replay_mode && attacker) update_auto_weapons();
  proxie.weapons_vehicle = -1;
  if (smoke_frame) smoke_frame->update();
  if (ejector && ejector->landing_done) eject();
}

void vehicle::count_kill() {
  constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
  // Stops at the largest value instead of overflowing. The two totals are tested separately, as
  // they may differ.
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
    // View points and cargo points share selected_point, so the number alone does not tell which
    // list it came from.
    selected_point = i;
  } else {
    move_eye({camera_x, camera_y, camera_z});
    selected_point = 0;
  }
}

void vehicle::select_dock_point(int i) {
  // An index outside the four dock points returns the eye to the camera position; selected_point
  // is left alone.
  move_eye(i >= 0 && i < 4 ? dock_points[i] : vector3{camera_x, camera_y, camera_z});
}

void vehicle::remove_view_point(int i) { remove_point(view_points, view_point_count, i); }

void vehicle::remove_cargo_point(int i) { remove_point(cargo_points, cargo_point_count, i); }

void vehicle::set_fuel(float seconds) {
  fuel = seconds;
  // Each motor point and the main rotor hold their own copy of the fuel, so a change has to reach
  // them all. The amount is not divided among them.
  for (body_point* p : {motor_points[0], motor_points[1], motor_points[2], main_rotor_point}) {
    if (p) p->fuel = seconds;
  }
}

float vehicle::parachute_size() const {
  // A scale of zero means "not set" and gives a tenth of the vehicle's size: 12 gives 1.2, and
  // sizes under 1 give 0.1.
  return parachute_scale != 0.0f ? parachute_scale : std::fmax(1.0f, size) * 0.1f;
}

void vehicle::deploy_parachute() {
  // Acts on the flag as it already stands: when closed, both the mesh and the drag point go, and
  // the remaining points are recomputed.
  if (!parachute_open) {
    release_SHierarchy(&parachute_mesh);
    if (parachute_point) {
      body_point::remove_point(&parachute_point);
      if (root_point) body_point::update_transforms(root_point);
    }
    parachute_time = 0.01f;
    return;
  }
  // A canopy that is already out is left alone, so repeated calls do not add a second mesh or drag
  // point.
  if (parachute_mesh || !body_frame) return;
  const float s = parachute_size();
  std::string path;
  if (!folder_path(path, "chute.x") || !app.file_exists(path, ".xx")) path = "common\\chute.x";
  if (create_SHierarchy(body_frame, &parachute_mesh) != platform::os::s_ok) return;
  if (parachute_mesh->load(path.c_str()) != platform::os::s_ok) {
    // Released so that a failed load leaves no empty mesh hanging on the body.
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
      // The area grows with the square of the scale, as the canopy's does: 1.2 gives 43.2.
      parachute_point->wing_sur = 30.0f * s * s;
      parachute_point->enabled = 1;
      parachute_point->transient = 1;
      body_point::update_transforms(root_point);
    }
  }
}

void vehicle::set_lights(bool all) {
  if (all) {
    // In this mode the cockpit switch drives every lamp and overwrites the other three switches as
    // well.
    for (std::uint8_t& on : light_on) on = cockpit_light;
    anchor_lights = nav_lights = cabin_lights = cockpit_light;
  } else {
    for (int i = 0; i < light_count && i < max_lamps; ++i) {
      // A lamp's angle decides its switch: below pi it follows the navigation lights, otherwise
      // the anchor lights.
      light_on[i] = light_angle[i] < pi ? nav_lights : anchor_lights;
    }
  }
  // The lamp is rebuilt on each call, so the old one must go first; with the cockpit light off
  // none is made.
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
