// One frame of a vehicle: the path it takes (received frames, its replay, or its own controls
// and physics), the waypoint follower of the local path and the work after an origin shift.
#include <cmath>

#include "app/d3d_app.h"
#include "cockpit/panel.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "vehicles/body_point.h"
#include "vehicles/ejector.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_control_local.h"

using namespace vehicle_control;

// Advances one vehicle by a frame along one of three paths: received states, replay, or its own
// controls and physics. All three refresh the flight state before filtering the g load, then go
// through visibility_tail for drawing and sound and update_stores for the weapons. The local path
// first runs follow_waypoints, so the bearing is current when the control law runs. If
// step_network returns false, the rest of the frame is skipped. shift_origin stands apart from the
// step and brings the body points back in line with the frames.
void vehicle::step(bool inside) {
  inside_view = inside && !ejector;
  water_hidden = hide_water && in_water && (!inside_view || !app.hide_water);
  if (panel && panel->root) panel->root->active = inside_view || app.panels_outside ? 1 : 0;
  if (network_player != 0) {
    if (!step_network()) return;
    update_flight_state();
    filter_g_load();
    update_flames_and_trails();
    trim_sails(false);
    visibility_tail(true);
    update_stores();
    record_state();
  } else if (replay_mode) {
    play_replay_step();
    update_flight_state();
    filter_g_load();
    update_flames_and_trails();
    trim_sails(false);
    visibility_tail(true);
    update_stores();
  } else {
    follow_waypoints();
    update_flight_state();
    if (type >= type_hang_glider && type <= type_quad_rotor) {
      run_control_law();
      if (element_count > 0)
        apply_element_controls();
      else
        apply_type_controls();
    }
    filter_g_load();
    update_flames_and_trails();
    trim_sails(auto_sail_on);
    check_crash();
    visibility_tail(false);
    update_stores();
    record_state();
  }
  if (inside_view_block_until > clock_now()) inside_view = 0;
}

void vehicle::visibility_tail(bool moved_by_states) {
  if (!mass_frame) return;
  const auto sound_update = [&] {
    if (moved_by_states)
      update_sounds_remote();
    else
      update_sounds();
  };
  // A visible vehicle is animated and heard; a hidden one within objects_max is only heard; beyond
  // that its sounds are stopped, so no loop keeps running.
  if (mass_frame->visible) {
    if (is_current && app.vehicle_drawing_pass) render_shadow_map();
    if (panel && panel->root && panel->root->visible) panel->update();
    animate();
    sound_update();
  } else if (mass_frame->camera_distance <= proxie.objects_max) {
    sound_update();
  } else {
    stop_sounds();
  }
}

void vehicle::follow_waypoints() {
  // The vehicle's own route takes precedence; the shared one serves only when its own is empty.
  const ::route& r = route.used() > 0 ? route : proxie.route;
  const int n = r.used();
  int k = next_waypoint;
  // An index beyond the route (or any on an empty one) follows nothing.
  if (k < 0 || k > n) next_waypoint = k = 0;
  if (k == 0 || !mass_frame) {
    waypoint_bearing = autopilot_heading;
    waypoint_distance = 0.0f;
    return;
  }
  float wx = 0.0f, wz = 0.0f;
  // next_waypoint counts from 1, with 0 for none, so waypoint k is stored at k - 1.
  proxie.geo_to_world(r.longitude[k - 1], r.latitude[k - 1], wx, wz);
  const float dx = wx - mass_frame->world.m[3][0];
  const float dz = wz - mass_frame->world.m[3][2];
  const float previous = waypoint_distance;
  waypoint_distance = std::sqrt(dx * dx + dz * dz);
  waypoint_bearing = std::atan2(dx, dz);

  if (app.round_waypoints) {
    // Turn early towards the leg after this one, by the side the route bends to.
    const int prev = (k + n - 2) % n, cur = (k + n - 1) % n, next = (k + n) % n;
    // The cross product of the legs into and out of the waypoint; only its sign, the side of the
    // bend, is used.
    const float turn = (r.longitude[cur] - r.longitude[prev]) * (r.latitude[next] - r.latitude[cur]) -
                       (r.latitude[cur] - r.latitude[prev]) * (r.longitude[next] - r.longitude[cur]);
    const float radius = std::min(25.0f, 0.5f * size);
    // The offset grows on approach: with a radius of 20 it is 0.1 rad at a distance of 200 and
    // reaches its limit of 1 rad at 20.
    waypoint_bearing += sign_of(turn) * radius / std::max(radius, waypoint_distance);
  }

  // Counts as reached once the vehicle is near and the distance has begun to grow, so it is
  // carried past the closest point first. At an airspeed of 50 "near" is within 100.
  if (2.0f * std::max(size, airspeed) > waypoint_distance && waypoint_distance > previous) {
    if (k < n) {
      if (is_current) {
        proxie.set_status("Wpt %c reached", static_cast<char>('A' + k - 1));
        proxie.play_sound(scene_proxie::mark_sound);
      }
      next_waypoint = k + 1;
      clear_grabbed_control();
    } else {
      if (is_current) {
        proxie.set_status("Destination reached");
        proxie.play_sound(scene_proxie::mark_sound);
      }
      // The setting serves as the index itself: 1 starts the route again at its first waypoint, 0
      // ends the following.
      next_waypoint = app.loop_waypoints;
    }
  }
}

void vehicle::shift_origin() {
  if (root_point && mass_frame) {
    // The root takes its frame's transform before update_transforms, which works from the root,
    // brings the other points along.
    root_point->local = mass_frame->local;
    body_point::update_transforms(root_point);
  }
  if (ejector && ejector->root) {
    ejector->root->local = ejector->local;
    body_point::update_transforms(ejector->root);
  }
  if (smoke_frame) smoke_frame->shift_origin();
  if (is_current && app.vehicle_drawing_pass) render_shadow_map();
}
