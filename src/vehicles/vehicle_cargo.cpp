// Cargo carried on deck: a cargo item of the scenery (a crate, a container) is reserved a slot,
// taken aboard as a model under the body frame with its mass as a body point, and later dropped
// into the water beside the vehicle or put ashore. The item's entry in the land's object table
// gives up its model while it is aboard and gets it back when it is unloaded.
#include <cmath>

#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "vehicles/body_point.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_control_local.h"

namespace math = platform::math;
using namespace vehicle_control;

namespace {

constexpr float gravity = 9.81f;
constexpr float overboard_distance = 50.0f;
constexpr float shore_step = 25.0f;
constexpr int shore_steps = 10;

// The slot holding item n among the vehicle's cargo points, or null.
vehicle::cargo_slot* slot_of(vehicle& v, int n) {
  if (n < 1) return nullptr;
  for (int k = 0; k < v.cargo_point_count; ++k) {
    if (v.cargo_slots[k].item == n) return &v.cargo_slots[k];
  }
  return nullptr;
}

// Item n's model and mass into slot k, which already names the item.
void stow(vehicle& v, int k) {
  vehicle::cargo_slot& slot = v.cargo_slots[k];
  frame* model = proxie.cargo_model(slot.item);
  if (!model || !v.body_frame || slot.frame) return;
  const vector3 at = v.cargo_points[k];
  if (v.root_point) {
    // Cargo points are kept in the deck's axes; the tree's are the mass frame's.
    const vector3 p = math::vec3_transform_coord(at, v.body_frame->local);
    slot.point = body_point::add_point(v.root_point, p.x, p.y, p.z, element::mass,
                                       proxie.cargo_name(slot.item));
    if (slot.point) {
      slot.point->mass = proxie.manifest_mass(slot.manifest_index);
      slot.point->transient = 1;
      v.weight += slot.point->mass * gravity;
      body_point::update_transforms(v.root_point);
    }
  }
  proxie.take_cargo_from_land(slot.item);
  model->selected = 0;
  model->float_on_water = 0;
  v.body_frame->add_child(model);
  model->set_position(at.x, at.y, at.z);
  model->update_world();
  slot.frame = model;
}

// The slot's cargo back to the land at a world position; the slot is free again.
void unstow(vehicle& v, vehicle::cargo_slot& slot, const vector3& at, bool floating) {
  if (slot.point) {
    v.weight -= slot.point->mass * gravity;
    body_point::remove_point(&slot.point);
    if (v.root_point) body_point::update_transforms(v.root_point);
  }
  proxie.return_cargo_to_land(slot.item, slot.frame, at, floating);
  slot = {};
}

vector3 deck_side(const vehicle& v) { return axis(v.body_frame->world, 0); }

}  // namespace

bool vehicle::find_free_cargo_slot(int n, vector3& cargo_position, vector3& slot_position) {
  frame* model = proxie.cargo_model(n);
  if (!model || !body_frame) return false;
  for (int k = 0; k < cargo_point_count; ++k) {
    cargo_slot& slot = cargo_slots[k];
    if (slot.item != 0) continue;
    cargo_position = model->world_position();
    slot_position = math::vec3_transform_coord(cargo_points[k], body_frame->world);
    slot.item = n;
    slot.manifest_index = proxie.cargo_manifest_index(n);
    return true;
  }
  return false;
}

void vehicle::load_cargo(int n) {
  cargo_slot* slot = slot_of(*this, n);
  if (!slot || slot->frame) return;
  stow(*this, static_cast<int>(slot - cargo_slots));
  if (slot->frame) play_slot(check_slot);
}

void vehicle::put_cargo_in_slot(int k, int c) {
  if (k < 0 || k >= cargo_point_count || cargo_slots[k].item != 0) return;
  if (c < 1 || c > proxie.cargo_count() || slot_of(*this, c) || !proxie.cargo_model(c)) return;
  cargo_slots[k].item = c;
  cargo_slots[k].manifest_index = proxie.cargo_manifest_index(c);
  stow(*this, k);
  if (!cargo_slots[k].frame) cargo_slots[k] = {};
}

bool vehicle::drop_cargo_in_water(int n, vector3& cargo_position, vector3& target) {
  cargo_slot* slot = slot_of(*this, n);
  if (!slot || !slot->frame) return false;
  cargo_position = slot->frame->world_position();
  target = cargo_position - deck_side(*this) * overboard_distance;
  proxie.get_water_height(target.x, target.z, target.y);
  unstow(*this, *slot, target, true);
  return true;
}

bool vehicle::unload_cargo_ashore(int n, vector3& cargo_position, vector3& target) {
  cargo_slot* slot = slot_of(*this, n);
  if (!slot || !slot->frame) return false;
  cargo_position = slot->frame->world_position();
  const vector3 side = deck_side(*this);
  for (int i = 1; i <= shore_steps; ++i) {
    for (const float sign : {-1.0f, 1.0f}) {
      vector3 p = cargo_position + side * (sign * shore_step * static_cast<float>(i));
      float water = 0.0f;
      proxie.get_water_height(p.x, p.z, water);
      proxie.get_ground_height(p.x, p.z, p.y);
      proxie.get_object_height(p.x, p.z, p.y);
      if (p.y <= water) continue;
      target = p;
      unstow(*this, *slot, target, false);
      return true;
    }
  }
  return false;
}

void vehicle::return_all_cargo() {
  for (cargo_slot& slot : cargo_slots) {
    if (!slot.frame) {
      slot = {};
      continue;
    }
    const vector3 at = slot.frame->world_position();
    float ground = 0.0f, water = 0.0f;
    proxie.get_ground_height(at.x, at.z, ground);
    proxie.get_water_height(at.x, at.z, water);
    unstow(*this, slot, at, water > ground);
  }
}
