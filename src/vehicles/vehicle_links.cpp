// What ties a vehicle to the world and to other vehicles: the anchor, the helicopter's hook, the
// tow cable (made by the scene when two vehicles touch), the four mooring lines, docking
// steering, and the pilot's ejection and landing. A link is a line on a body point (the tow or
// hook point, or a mooring point) whose far end is a world object or another vehicle's point;
// the body-point physics makes it pull.
#include <algorithm>
#include <cmath>

#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "scene_graph/visual.h"
#include "vehicles/body_point.h"
#include "vehicles/ejector.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_control_local.h"

namespace math = platform::math;
using namespace vehicle_control;

namespace {

constexpr const char* anchor_model = "common\\anchor.x";
// Vehicle sound slots of the links.
constexpr int chute_slot = 7;
constexpr int bounce_slot = 12;
constexpr int winch_slot = 24;

vector3 position_of(const body_point* p) { return matrix_position(p->world); }

// A line's pull: its stiffness and damping from the weight it holds.
void set_line(body_point* p, float weight, float max_force, float length, bool paying_out) {
  p->cable_k = weight;
  p->cable_d = weight * 0.25f;
  p->cable_max_force = max_force;
  p->cable_length = std::max(0.0f, length);
  p->cable_slack_mode = paying_out ? 1 : 0;
  p->cable_rigid = 0;
}

// Marks a world object of a line for removal and forgets it.
void drop_target_frame(body_point* p) {
  if (p->cable_target_frame && p->cable_target_frame->kind == kind_mesh)
    p->cable_target_frame->dead = 1;
  p->cable_target_frame = nullptr;
}

void clear_link(body_point* p) {
  if (!p) return;
  p->cable_target_frame = nullptr;
  p->target_point = nullptr;
}

void show_released(vehicle& v) {
  v.hook_down = 0;
  v.hook_attached = 0;
  proxie.set_status("Cable released");
  proxie.play_sound(scene_proxie::check_sound);
}

// The point's line ends on one of the vehicle's link points.
bool holds(const body_point* p, const vehicle& v) {
  return p && p->target_point &&
         (p->target_point == v.hook_cable_point || p->target_point == v.tow_cable_point);
}

}  // namespace

void vehicle::drop_anchor() {
  release_cable(true);
  if (!tow_cable_point) return;
  vector3 at = position_of(tow_cable_point);
  const float height = at.y;
  proxie.get_ground_height(at.x, at.z, at.y);
  tow_cable_point->cable_target_frame = proxie.add_link_model(anchor_model, at);
  tow_cable_point->target_point = nullptr;
  set_line(tow_cable_point, weight, weight, (height - at.y) * 1.25f, true);
  brakes_held = 0;
  autopilot_on = 0;
  hook_down = 1;
  clear_grabbed_control();
  proxie.set_status("Anchor attached, press C to release");
  proxie.play_sound(scene_proxie::check_sound);
}

void vehicle::attach_hook() {
  if (!hook_cable_point || proxie.deck_vehicle < 1) return;
  vehicle* load = proxie.vehicle_by_number(proxie.deck_vehicle);
  if (!load || load == this || !load->tow_cable_point) return;
  hook_offset = position_of(hook_cable_point) - position_of(load->tow_cable_point);
  release_cable(true);
  load->release_cable(true);
  body_point* p = load->tow_cable_point;
  p->target_point = hook_cable_point;
  p->cable_slack_mode = 1;
  p->cable_rigid = 0;
  p->cable_max_force = weight;
  p->cable_length = math::length(hook_offset);
  load->hook_down = 1;
  play_slot(winch_slot);
  proxie.set_status("Hook Attached");
  hook_attached = 1;
}

bool vehicle::release_cable(bool include_towed) {
  body_point* released = nullptr;
  if (tow_cable_point && tow_cable_point->cable_target_frame) {
    drop_target_frame(tow_cable_point);
    released = tow_cable_point;
  } else if (tow_cable_point && tow_cable_point->target_point) {
    released = tow_cable_point;
  } else if (hook_cable_point && hook_cable_point->target_point) {
    released = hook_cable_point;
  } else {
    return include_towed && release_towed();
  }
  clear_link(released);
  show_released(*this);
  return true;
}

bool vehicle::release_towed() {
  if (!hook_cable_point) return false;
  for (int n = 1; n <= proxie.vehicles_in_table(); ++n) {
    vehicle* other = proxie.vehicle_by_number(n);
    if (!other || other == this) continue;
    body_point* holder = holds(other->tow_cable_point, *this)    ? other->tow_cable_point
                         : holds(other->hook_cable_point, *this) ? other->hook_cable_point
                                                                 : nullptr;
    if (!holder) continue;
    clear_link(holder);
    other->hook_down = other->hook_attached = 0;
    clear_link(tow_cable_point);
    clear_link(hook_cable_point);
    show_released(*this);
    return true;
  }
  return false;
}

void vehicle::toggle_hook() {
  if (docked) {
    docked = 0;
    refresh_dock_lines();
    proxie.set_status("Boat is undocked");
  } else if (release_cable(true)) {
    return;
  } else {
    hook_down = !hook_down;
    proxie.set_status("%s", hook_down ? "Hook Down" : "Hook Up");
  }
  proxie.play_sound(scene_proxie::check_sound);
}

void vehicle::set_dock_lines(int mask) {
  mask &= 0xF;
  docked = static_cast<std::uint8_t>(mask);
  if (!body_frame || mask == get_dock_state()) return;
  // The hull's box about the body frame, its meshes included.
  body_frame->compute_bounds(true);
  const vector3 lo = body_frame->box_min, hi = body_frame->box_max;
  const vector3 centre = (lo + hi) * 0.5f;
  const float w = (hi.x - lo.x) * 0.5f, l = (hi.z - lo.z) * 0.5f;
  const float shore_x[4] = {-2.0f * w, 2.0f * w, -2.0f * w, 2.0f * w};
  const float shore_z[4] = {l, l, -l, -l};
  for (int k = 0; k < 4; ++k) {
    body_point*& line = mooring_lines[k];
    const bool wanted = (mask >> k) & 1;
    if (wanted == (line != nullptr) || !root_point) continue;
    proxie.play_sound(scene_proxie::check_sound);
    if (!wanted) {
      drop_target_frame(line);
      body_point::remove_point(&line);
      continue;
    }
    vector3 shore = math::vec3_transform_coord(
        {centre.x + shore_x[k], centre.y, centre.z + shore_z[k]}, body_frame->world);
    proxie.get_water_height(shore.x, shore.z, shore.y);
    frame* bollard = proxie.add_link_model(anchor_model, shore);
    if (bollard) bollard->float_on_water = 1;
    // Mooring points are kept in the deck's axes; the tree's are the mass frame's.
    const vector3 at = math::vec3_transform_coord(dock_points[k], body_frame->local);
    line = body_point::add_point(root_point, at.x, at.y, at.z, element::cable, "dock_cable");
    if (!line) continue;
    line->transient = 1;
    const vector3 world_at = math::vec3_transform_coord(dock_points[k], body_frame->world);
    set_line(line, weight, weight, math::length(shore - world_at), false);
    line->cable_target_frame = bollard;
    body_point::update_transforms(root_point);
  }
}

bool vehicle::find_dock() {
  frame* visuals = proxie.visuals_root();
  if (!visuals || !mass_frame) return false;
  const float s = airspeed < 0.0f ? -1.0f : 1.0f;
  const vector3 forward = axis(mass_frame->world, 2) * s;
  const vector3 here = mass_frame->world_position();
  float best = 0.0f;
  bool found = false;
  for (std::int32_t c = 0; c < visuals->child_count; ++c) {
    const frame* f = visuals->children[c];
    if (!f || f->kind != kind_visual) continue;
    const auto* v = static_cast<const visual*>(f);
    // A single point has no direction to line up with.
    if (!v->points || v->point_count < 2) continue;
    if (math::length(f->world_position() - here) > f->radius + 500.0f) continue;
    // Each point in world metres once; the segment runs to the next point from the first
    // point, from the previous one after it.
    vector3 previous = math::vec3_transform_coord(v->points[0], f->world);
    const vector3 second = math::vec3_transform_coord(v->points[1], f->world);
    for (std::int32_t i = 0; i < v->point_count; ++i) {
      const vector3 p = i == 0 ? previous : i == 1 ? second
                                          : math::vec3_transform_coord(v->points[i], f->world);
      const vector3 g = i == 0 ? second - p : p - previous;
      previous = p;
      const vector3 r = p - here;
      const float d = std::max(1.0f, math::length(r));
      if (d <= 10.0f) continue;
      const float gl = std::max(1.0f, math::length(g));
      const float score = (1.0f - std::fabs(math::dot(g, forward)) / gl) * 500.0f +
                          (1.0f - math::dot(r, forward) / d) * 500.0f + d;
      if (found && score >= best) continue;
      found = true;
      best = score;
      automatic_controls[auto_roll] = 1;
      roll_input = (r.x * forward.z - r.z * forward.x) * s * 5.0f / d;
    }
  }
  return found;
}

void vehicle::eject() {
  if (!ejector) {
    if (!view_frame) return;
    ejector = new ::ejector;
    std::snprintf(proxie.load_folder, sizeof proxie.load_folder, "vehicles\\%s", name);
    const matrix& m = view_frame->world;
    ejector->load_pilot(eject_name, m, axis(m, 1) * 25.0f + velocity);
    proxie.load_folder[0] = '\0';
    proxie.attach_to_effects_frame(ejector);
    if (is_current) {
      proxie.follow_ejector(ejector);
      proxie.set_status("Ejected Safely");
      play_slot(chute_slot);
    }
    return;
  }
  if (is_current) {
    proxie.leave_vehicle(false);
    proxie.set_status("Landed Safely");
  }
  delete ejector;
  ejector = nullptr;
  play_slot(bounce_slot);
}
