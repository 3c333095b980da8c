// What the vehicles' links need of the scene: the tow cable the contact step makes between two
// vehicles that touch, the models that anchor lines (anchors, bollards), the camera that follows
// an ejected pilot, the land's cargo list, and the unlinking of a vehicle that goes away.
#include <cmath>
#include <cstring>

#include "app/d3d_app.h"
#include "platform/math/math.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "scene_graph/mesh.h"
#include "vehicles/body_point.h"
#include "vehicles/vehicle.h"

namespace math = platform::math;
using platform::math::vector3;

namespace {

constexpr float tow_camera_range = 100.0f;

// Walks siblings by loop and children by recursion, each point before its children. The function
// must not free the point, because its child and next pointers are read afterwards.
template <class function>
void for_each_point(body_point* p, function f) {
  for (; p; p = p->next) {
    f(p);
    for_each_point(p->child, f);
  }
}

// Climbs from the point to its root, so the points must still exist when this is called. A null on
// either side gives false.
bool in_tree(const body_point* p, const body_point* root) {
  return p && root && body_point::root(const_cast<body_point*>(p)) == root;
}

// The third row of the world matrix is the forward axis. The mass frame must not be null;
// attach_tow_cable checks that first.
vector3 forward_of(const vehicle& v) {
  const auto& m = v.mass_frame->world.m;
  return {m[2][0], m[2][1], m[2][2]};
}

}  // namespace

// Matches root points only: a point further down a tree finds no vehicle, so callers must pass the
// root.
vehicle* scene_proxie::vehicle_of_root(const body_point* root) const {
  if (!root) return nullptr;
  for (int i = 0; i < world.vehicle_count; ++i) {
    if (world.vehicles[i] && world.vehicles[i]->root_point == root) return world.vehicles[i];
  }
  return nullptr;
}

// Takes the root points of the two vehicles; A carries the cable and B's hook is its far end.
// Every unmet condition returns before anything is changed, and during an active session no cable
// is made at all.
void scene_proxie::attach_tow_cable(body_point* a, body_point* b) {
  if (session && session->is_active()) return;
  vehicle* va = vehicle_of_root(a);
  vehicle* vb = vehicle_of_root(b);
  if (!va || !vb || va == vb || !va->mass_frame || !vb->mass_frame) return;
  const vector3 eye = world.camera.world_position();
  if (math::length(va->mass_frame->world_position() - eye) > tow_camera_range ||
      math::length(vb->mass_frame->world_position() - eye) > tow_camera_range)
    return;
  if (!va->tow_cable_point || !va->hook_cable_point || !vb->hook_cable_point) return;
  // Facing the same way the cable runs from A's tow point, facing each other from its hook.
  body_point* p = math::dot(forward_of(*va), forward_of(*vb)) > 0.0f ? va->tow_cable_point
                                                                      : va->hook_cable_point;
  // A point that already holds a line keeps it, so continued contact does not renew the cable.
  if (p->target_point) return;
  va->release_cable(false);
  vb->release_towed();
  va->hook_down = vb->hook_down = 1;
  // The far end is a body point, so the frame target is cleared.
  p->target_point = vb->hook_cable_point;
  p->cable_target_frame = nullptr;
  p->cable_slack_mode = 0;
  p->cable_rigid = 1;
  // Limit, stiffness and damping scale with A's weight: a weight of 2000 gives 10000, 2000 and
  // 500.
  p->cable_max_force = va->weight * 5.0f;
  // The length is the present distance between the two points, so the cable starts without
  // stretch.
  p->cable_length = math::length(matrix_position(p->world) - matrix_position(vb->hook_cable_point->world));
  p->cable_k = va->weight;
  p->cable_d = va->weight * 0.25f;
  set_status("Cable attached, press C to release");
  play_sound(check_sound);
}

frame* scene_proxie::add_link_model(const char* file, const vector3& at) {
  if (!world.land.effects_frame) return nullptr;
  mesh* m = nullptr;
  if (platform::os::failed(create_mesh(nullptr, &m))) return nullptr;
  // A failed load is only logged: the mesh is still placed and returned. Null comes back only
  // without an effects frame or when the mesh cannot be created.
  if (!m->load(file)) app.log("Failed to load %s", file);
  m->set_position(at.x, at.y, at.z);
  // Must precede the attachment, which takes the model's place from its world matrix.
  m->update_world();
  attach_to_effects_frame(m);
  return m;
}

frame* scene_proxie::visuals_root() const {
  return world.land.visuals_frame;
}

void scene_proxie::follow_ejector(frame* pilot) {
  world.follow_ejector(pilot);
}

// Call this while the vehicle's body points still exist. It first undoes the vehicle's own
// docking, cables and cargo, then clears what points at it from outside.
void scene_proxie::unlink_vehicle(vehicle& v) {
  v.docked = 0;
  v.refresh_dock_lines();
  // Each call may leave more to release, so it repeats until release_cable returns false.
  while (v.release_cable(true)) {
  }
  v.return_all_cargo();
  // Lines and bumper contacts of the others that end in this tree.
  for (int i = 0; i < world.vehicle_count; ++i) {
    vehicle* other = world.vehicles[i];
    if (!other || other == &v) continue;
    for_each_point(other->root_point, [&](body_point* p) {
      // Otherwise the other vehicle's line would keep a pointer into a tree that is going away.
      if (in_tree(p->target_point, v.root_point)) p->target_point = nullptr;
    });
  }
  if (in_tree(hit_body, v.root_point)) hit_body = nullptr;
}

// ---- the land's cargo list ----

int scene_proxie::cargo_count() const {
  // Without an object table the count is 0, so the range checks built on it refuse every number
  // before the table is indexed.
  return world.land.objects ? world.land.cargo.count : 0;
}

// Cargo numbers start at 1. The cargo list holds an index into the object table, and the mesh is
// loaded before the entry's frame is read.
frame* scene_proxie::cargo_model(int n) const {
  if (n < 1 || n > cargo_count()) return nullptr;
  const std::int32_t entry = world.land.cargo.objects[n - 1];
  world.land.load_object_mesh(entry);
  return world.land.objects[entry].frame;
}

const char* scene_proxie::cargo_name(int n) const {
  return n >= 1 && n <= cargo_count() ? world.land.cargo.names[n - 1] : "";
}

int scene_proxie::cargo_manifest_index(int n) const {
  return world.land.cargo_manifest_index(n - 1);
}

int scene_proxie::manifest_count() const {
  return world.land.manifest.count;
}

float scene_proxie::manifest_mass(int m) const {
  return m >= 1 && m <= world.land.manifest.count ? world.land.manifest.weights[m - 1] : 0.0f;
}

// Returns the new cargo count, or 0 when the number is out of range or the list did not grow.
int scene_proxie::add_manifest_cargo(int m) {
  if (m < 1 || m > world.land.manifest.count) return 0;
  const std::int32_t before = world.land.cargo.count;
  world.land.add_cargo(world.land.manifest.names[m - 1]);
  return world.land.cargo.count > before ? world.land.cargo.count : 0;
}

// The model is detached, not deleted, and the entry forgets it, so the caller must already hold
// the pointer from cargo_model. The entry itself stays, blanked, so the other cargo numbers do not
// shift.
void scene_proxie::take_cargo_from_land(int n) {
  if (n < 1 || n > cargo_count()) return;
  object_entry& e = world.land.objects[world.land.cargo.objects[n - 1]];
  if (e.frame && e.frame->parent) e.frame->parent->remove_child(e.frame);
  e.frame = nullptr;
  e.name[0] = '\0';
}

// Takes the model over in every case. If the cargo has no entry or the land no objects frame, an
// owned model is deleted, so the caller must not use it afterwards.
void scene_proxie::return_cargo_to_land(int n, frame* model, const vector3& at, bool floating) {
  if (model && model->parent) model->parent->remove_child(model);
  if (n < 1 || n > cargo_count() || !world.land.objects_frame) {
    // Without its entry the model has no place in the world any more.
    if (model) {
      model->clear();
      if (model->owned) delete model;
    }
    return;
  }
  object_entry& e = world.land.objects[world.land.cargo.objects[n - 1]];
  // Restores the name that take_cargo_from_land blanked.
  std::memcpy(e.name, world.land.cargo.names[n - 1], sizeof e.name);
  e.name[sizeof e.name - 1] = '\0';
  e.frame = model;
  float ground = 0.0f;
  get_ground_height(at.x, at.z, ground);
  // Entries hold positions free of the moving origin: x = 250 with an offset of 10000 is stored as
  // 10250. For the height, y = 32 over ground at 30 is stored as 2.
  e.x = at.x + origin_offset[0];
  e.z = at.z + origin_offset[2];
  e.y = at.y - ground;  // entries hold the height above the ground
  // Without a model the entry still has its name and position back, only no frame.
  if (!model) return;
  world.land.objects_frame->add_child(model);
  model->set_position(at.x, at.y, at.z);
  model->selected = 0;
  model->float_on_water = floating ? 1 : 0;
  model->update_world();
}
