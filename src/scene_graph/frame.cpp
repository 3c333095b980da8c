// The frame's construction, tree operations, create and release helpers, transform setters
// and the queries on its matrices.
#include "scene_graph/frame.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/math/math.h"
#include "platform/os/random.h"
#include "scene/scene_proxie.h"

namespace math = platform::math;
using math::matrix;
using math::vector3;

namespace {

// A fresh sway component in -0.5..0.5 from one draw of the program's generator.
float random_sway() {
  const float r = static_cast<float>(platform::os::random_int());
  // A draw of 0 gives 0.5, half of random_max gives 0 and random_max itself gives -0.5.
  return (1.0f - 2.0f * r / static_cast<float>(platform::os::random_max)) * 0.5f;
}

float row_length(const matrix& m, int row) {
  return math::length(matrix_row(m, row));
}

// Leaves the fourth column alone, so the matrix stays affine whichever row is written.
void set_row(matrix& m, int row, const vector3& v) {
  m.m[row][0] = v.x;
  m.m[row][1] = v.y;
  m.m[row][2] = v.z;
}

// The name part after the last backslash.
const char* base_name(const char* name) {
  const char* slash = std::strrchr(name, '\\');
  return slash ? slash + 1 : name;
}

}  // namespace

// world and inverse_world copy local, which works because the class declares local before them and
// members are initialised in declaration order.
frame::frame()
    : local(math::matrix_identity()),
      world(local),
      inverse_world(local),
      sway{random_sway(), random_sway(), random_sway()} {
  children = new (std::nothrow) frame*[child_block]();
  // With a capacity of 0, add_child takes its growth path and tries the allocation again instead
  // of writing through a null list.
  if (!children) child_capacity = 0;
}

// Calls clear_children directly, because a virtual clear() made from here would no longer reach a
// derived override. Code that deletes a frame therefore calls clear() first, while the object is
// still whole, as release_frame does.
frame::~frame() {
  // A frame that ends while still in a list takes itself out, so no parent keeps a dangling
  // pointer (a member frame of a record that goes away, for one).
  if (parent) parent->drop_child_entries(this);
  clear_children();
  delete[] children;
}

void frame::clear_children() {
  for (std::int32_t i = 0; i < child_count; ++i) {
    frame* c = children[i];
    if (!c) continue;
    c->clear();
    c->parent = nullptr;  // a dropped child that lives on is detached, not left dangling
    // The parent pointer is already null here, so the child's destructor skips drop_child_entries.
    // Otherwise the list would be compacted during this loop and the entries after i would shift
    // under it.
    if (c->owned) delete c;
  }
  std::fill(children, children + child_capacity, nullptr);
  child_count = 0;
  damage = 0;
}

void frame::clear() {
  clear_children();
}

// ---- tree ----

void frame::add_child(frame* c) {
  if (!c) return;
  // Covers a child that is already in this list too: its old entry goes first, so it ends up once,
  // at the end. The child must not be this frame or one of its ancestors, since update_world and
  // root rely on the tree having no cycles.
  if (c->parent) c->parent->remove_child(c);
  if (child_count >= child_capacity) {
    // A full list of 256 grows to 512; an empty one left by a failed allocation in the constructor
    // grows from 0 to 256.
    const std::int32_t grown = child_capacity + child_block;
    frame** list = new (std::nothrow) frame*[grown]();
    if (!list) return;  // out of memory: the child stays detached
    std::copy(children, children + child_count, list);
    delete[] children;
    children = list;
    child_capacity = grown;
  }
  children[child_count++] = c;
  c->parent = this;
  // Refreshes this frame's whole subtree, so the new child gets its world matrix from the parent
  // set just above. Nothing is derived while this frame is inactive.
  update_world();
}

void frame::compact_children() {
  // The non-null entries slide forward in order and the freed tail is nulled: a, null, b becomes
  // a, b, null with a count of 2. The loops elsewhere call through children[i] without a null test
  // and depend on this.
  frame** end = std::remove(children, children + child_count, nullptr);
  std::fill(end, children + child_count, nullptr);
  child_count = static_cast<std::int32_t>(end - children);
}

// Touches the list alone and makes no call on the child, so the destructor can use it for a frame
// that is going away and the reorder methods can use it without rederiving matrices.
void frame::drop_child_entries(frame* c) {
  for (std::int32_t i = 0; i < child_count; ++i) {
    if (children[i] == c) children[i] = nullptr;
  }
  compact_children();
}

void frame::remove_child(frame* c) {
  if (!c) return;
  for (std::int32_t i = 0; i < child_count; ++i) {
    if (children[i] != c) continue;
    children[i] = nullptr;
    c->parent = nullptr;
    // The parent is null by now, so the child's world becomes its plain local matrix: its local
    // position is kept, not its place in the scene.
    c->update_world();
  }
  compact_children();
}

void frame::detach() {
  if (parent) parent->remove_child(this);
}

void frame::move_child_to_front(frame* c) {
  if (!c) return;
  drop_child_entries(c);
  if (child_count >= child_capacity) return;  // only when the list could not be allocated
  // Source and target overlap with the target one slot higher, so the copy has to run from the
  // back; a forward copy would repeat the first entry.
  std::copy_backward(children, children + child_count, children + child_count + 1);
  children[0] = c;
  ++child_count;
  c->parent = this;
}

void frame::move_child_to_back(frame* c) {
  if (!c) return;
  drop_child_entries(c);
  if (child_count >= child_capacity) return;
  children[child_count++] = c;
  c->parent = this;
}

frame* frame::find_by_name(const char* text, const char* excluded) {
  if (!text) return nullptr;
  const char* part = base_name(name);
  // The match is a case-sensitive substring test on the last name part. A frame turned down
  // because of the excluded text still has its children searched.
  if (std::strstr(part, text) && (!excluded || !std::strstr(part, excluded))) return this;
  for (std::int32_t i = 0; i < child_count; ++i) {
    if (frame* found = children[i]->find_by_name(text, excluded)) return found;
  }
  return nullptr;
}

frame* frame::root() {
  frame* f = this;
  while (f->parent) f = f->parent;
  return f;
}

void frame::set_name(const char* text) {
  std::strncpy(name, text ? text : "", name_size - 1);
  // strncpy writes no terminator when the text fills the space, so names are cut to 127 characters
  // and closed here.
  name[name_size - 1] = '\0';
}

bool create_frame(frame* parent, frame** out, const char* name) {
  if (!out) return false;
  *out = new (std::nothrow) frame;
  if (!*out) return false;
  if (parent) parent->add_child(*out);
  (*out)->set_name(name);
  (*out)->owned = 1;
  return true;
}

// The order matters: detaching takes the frame out of its parent's list, clear() then runs with
// virtual dispatch intact, and the delete comes last. The owned flag is not consulted, so the
// frame must come from new.
bool release_frame(frame** p) {
  if (!p || !*p) return false;
  (*p)->detach();
  (*p)->clear();
  delete *p;
  *p = nullptr;
  return true;
}

// ---- transform setters ----

void frame::set_position(float x, float y, float z) {
  local.m[3][0] = x;
  local.m[3][1] = y;
  local.m[3][2] = z;
  update_world();
}

void frame::move_by(float dx, float dy, float dz) {
  matrix_add_translation(local, {dx, dy, dz});
  update_world();
}

void frame::move_children_by(float dx, float dy, float dz) {
  for (std::int32_t i = 0; i < child_count; ++i) children[i]->move_by(dx, dy, dz);
}

void frame::move_local(float dx, float dy, float dz) {
  // Vectors are rows, so the left factor applies first and the step passes through the frame's own
  // axes and scale: a step of 1 along an axis scaled by 2 moves the frame 2 units in its parent.
  local = math::matrix_multiply(math::matrix_translation(dx, dy, dz), local);
  update_world();
}

void frame::set_rotation(float yaw, float pitch, float roll) {
  const matrix r = math::matrix_rotation_yaw_pitch_roll(yaw, pitch, roll);
  for (int row = 0; row < 3; ++row) {
    // In a scaled frame the row length is the scale of that axis, so it is read before the row is
    // overwritten. An unscaled frame uses exactly 1, which keeps rounding errors from building up
    // over many calls.
    const float s = scaled ? row_length(local, row) : 1.0f;
    set_row(local, row, matrix_row(r, row) * s);
  }
  update_world();
}

void frame::rotate_in_parent(float yaw, float pitch, float roll) {
  const vector3 p = local_position();
  local = math::matrix_multiply(local, math::matrix_rotation_yaw_pitch_roll(yaw, pitch, roll));
  // Multiplying on the right also swings the position around the parent's origin; putting the
  // saved position back leaves a turn in place.
  set_row(local, 3, p);
  update_world();
}

void frame::set_direction(float dx, float dy, float dz, float ux, float uy, float uz) {
  vector3 forward = math::vec3_normalize({dx, dy, dz});
  if (forward.x == 0.0f && forward.y == 0.0f && forward.z == 0.0f) forward = {0.0f, 0.0f, 1.0f};
  vector3 up = math::vec3_normalize({ux, uy, uz});
  if ((up.x == 0.0f && up.y == 0.0f && up.z == 0.0f) ||
      (up.x == forward.x && up.y == forward.y && up.z == forward.z)) {
    up = {0.0f, 1.0f, 0.0f};
  }
  // The axes are rebuilt from cross products, so the given up vector need not be perpendicular to
  // the direction. Direction (0,0,5) with up (0,1,0) gives right (1,0,0), up (0,1,0) and forward
  // (0,0,1).
  const vector3 right = math::vec3_normalize(math::cross(up, forward));
  up = math::vec3_normalize(math::cross(forward, right));
  const vector3 axes[3] = {right, up, forward};
  for (int row = 0; row < 3; ++row) {
    const float s = scaled ? row_length(local, row) : 1.0f;
    set_row(local, row, axes[row] * s);
  }
  update_world();
}

void frame::set_scale(float sx, float sy, float sz) {
  const float sizes[3] = {sx, sy, sz};
  for (int row = 0; row < 3; ++row) {
    // Normalising first drops the old scale, so sizes are absolute: 2 and then 3 gives 3, where
    // scale_by would give 6.
    const vector3 axis = math::vec3_normalize(matrix_row(local, row));
    set_row(local, row, axis * sizes[row]);
  }
  scaled = 1;
  update_world();
}

void frame::scale_by(float sx, float sy, float sz) {
  local = math::matrix_multiply(math::matrix_scaling(sx, sy, sz), local);
  scaled = 1;
  update_world();
  compute_bounds(true);
  compute_radius();
}

void frame::reset() {
  local = math::matrix_identity();
  velocity = {};
  spin_rate = 0.0f;
  moving = spinning = scaled = 0;
  // Has to be set before update_world, which returns at once on an inactive frame.
  active = 1;
  update_world();
}

void frame::set_velocity(float x, float y, float z) {
  velocity = {x, y, z};
  moving = x != 0.0f || y != 0.0f || z != 0.0f;
}

void frame::set_spin(float ax, float ay, float az, float rate) {
  spin_axis = {ax, ay, az};
  spin_rate = rate;
  spinning = rate != 0.0f;
}

void frame::look_at(frame* target) {
  if (!target) return;
  const vector3 from = parent ? world_position() : local_position();
  const vector3 forward = math::vec3_normalize(target->world_position() - from);
  const vector3 right = math::vec3_normalize(math::cross({0.0f, 1.0f, 0.0f}, forward));
  const vector3 up = math::vec3_normalize(math::cross(forward, right));
  if (parent) {
    set_row(world, 0, right);
    set_row(world, 1, up);
    set_row(world, 2, forward);
    matrix parent_inverse = math::matrix_identity();
    math::matrix_inverse(parent_inverse, parent->world);
    // Solves world = local * parent world for local, so the update_world below reproduces the
    // orientation just written. Row 3 of world was not touched, which keeps the position.
    local = math::matrix_multiply(world, parent_inverse);
  } else {
    set_row(local, 0, right);
    set_row(local, 1, up);
    set_row(local, 2, forward);
  }
  update_world();
}

// ---- queries ----

const matrix& frame::get_inverse_world() {
  // update_world just raises the flag, so several moves between two queries cost a single
  // inversion.
  if (inverse_stale) {
    // A singular world (a zero scale) keeps the last inverse rather than producing garbage.
    math::matrix_inverse(inverse_world, world);
    inverse_stale = 0;
  }
  return inverse_world;
}

void frame::world_to_local(vector3& point) {
  point = transform_point(point, get_inverse_world());
}

void frame::world_to_local_dir(vector3& direction) {
  direction = rotate_vector(direction, get_inverse_world());
}

void frame::local_position_of(frame* other, vector3& out) {
  out = transform_point(other->world_position(), get_inverse_world());
}

void frame::relative_velocity(frame* other, vector3& out) {
  const float dt = proxie.sim_frame_time;
  // Displacements are per step, so they need a positive step to become velocities; a zero or
  // not-a-number step yields zero. With a step of 0.02, displacements of 0.5 and 0.1 along one
  // axis give 25 - 5 = 20.
  if (!(dt > 0.0f)) {
    out = {};
    return;
  }
  const vector3 v = other->displacement * (1.0f / dt) - displacement * (1.0f / dt);
  out = rotate_vector(v, get_inverse_world());
}

vector3 transform_point(const vector3& p, const matrix& m) {
  const math::vector4 h = math::vec3_transform(p, m);
  // Drops w without dividing by it, so this suits affine matrices and not projections.
  return {h.x, h.y, h.z};
}

vector3 rotate_vector(const vector3& v, const matrix& m) {
  return math::vec3_transform_normal(v, m);
}
