// The force-point tree: building and unlinking points, their placement, the intact and broken
// parameter sets, and the contact-constant set-ups of the built-in structures.
#include "vehicles/body_point.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/math/math.h"
#include "platform/os/random.h"

namespace math = platform::math;

namespace {

// A draw of the program's generator as a fraction 0..1.
float random_fraction() {
  return static_cast<float>(platform::os::random_int()) /
         static_cast<float>(platform::os::random_max);
}

bool has_contact_constants(const body_point* p) {
  return p->kind == element::point || p->kind == element::wheel || p->kind == element::bumper;
}

// Frees the points of a sibling chain with their subtrees; siblings go one after the other, so
// a long chain is no deep recursion.
void free_chain(body_point* p) {
  while (p) {
    // Read before the delete, since the link goes with the point. Recursion is only as deep as the
    // tree.
    body_point* following = p->next;
    free_chain(p->child);
    delete p;
    p = following;
  }
}

// Visits each point before its children, and includes the following siblings of the starting
// point.
template <class visit>
void walk_subtree(body_point* p, const visit& v) {
  for (; p; p = p->next) {
    v(p);
    walk_subtree(p->child, v);
  }
}

}  // namespace

// Members are initialised in declaration order, so local is ready when world copies it. Each new
// point draws from the shared generator and so shifts its later numbers.
body_point::body_point()
    : local(math::matrix_identity()), world(local), broken_cla(3.0f * random_fraction()) {}

body_point* body_point::add_point_unplaced(body_point* parent, std::int32_t kind,
                                           const char* name) {
  body_point* p = new (std::nothrow) body_point;
  if (!p) return nullptr;
  p->kind = kind;
  // At most 127 characters are copied; the zero-filled last byte keeps the name terminated.
  if (name) {
    std::strncpy(p->name, name, name_size - 1);
  }
  link_child(parent, p);
  return p;
}

body_point* body_point::add_point(body_point* parent, float x, float y, float z, std::int32_t kind,
                                  const char* name) {
  body_point* p = add_point_unplaced(parent, kind, name);
  if (p) p->local = math::matrix_translation(x, y, z);
  return p;
}

void body_point::link_child(body_point* parent, body_point* point) {
  if (!point) return;
  for (body_point* p = point; p; p = p->next) p->parent = parent;
  if (!parent) return;
  // Walking the links themselves treats an empty child list and the last sibling's next alike. The
  // chain must not already hang under this parent, or the list would close into a loop.
  body_point** slot = &parent->child;
  while (*slot) slot = &(*slot)->next;
  *slot = point;
}

void body_point::detach(body_point* point) {
  if (!point || !point->parent) return;
  body_point* parent = point->parent;
  for (body_point** slot = &parent->child; *slot; slot = &(*slot)->next) {
    if (*slot == point) {
      *slot = nullptr;
      break;
    }
  }
  // For children A, B, C where B has child X, detaching B cuts the list to A, then appends X and
  // C: A, X, C. Local matrices stay as they are, so X is now placed in the parent's axes.
  body_point* children = point->child;
  body_point* following = point->next;
  point->child = point->next = point->parent = nullptr;
  link_child(parent, children);
  link_child(parent, following);
}

void body_point::free_links(body_point* point) {
  if (!point) return;
  free_chain(point->child);
  free_chain(point->next);
  point->child = point->next = nullptr;
}

void body_point::remove_point(body_point** point) {
  if (!point || !*point) return;
  // Detaching first hands children and following siblings to the parent, so free_links then finds
  // nothing to free. A root is not detached, and its whole tree is deleted.
  detach(*point);
  free_links(*point);
  delete *point;
  *point = nullptr;
}

body_point* body_point::root(body_point* point) {
  while (point && point->parent) point = point->parent;
  return point;
}

void body_point::translate(body_point* point, float dx, float dy, float dz) {
  point->local.m[3][0] += dx;
  point->local.m[3][1] += dy;
  point->local.m[3][2] += dz;
  update_transforms(point);
}

void body_point::set_position(body_point* point, float x, float y, float z) {
  point->local.m[3][0] = x;
  point->local.m[3][1] = y;
  point->local.m[3][2] = z;
  update_transforms(point);
}

void body_point::set_rotation(body_point* point, float yaw, float pitch, float roll) {
  point->yaw_angle = yaw;
  point->pitch_angle = pitch;
  point->roll_angle = roll;
  matrix m = math::matrix_rotation_yaw_pitch_roll(yaw, pitch, roll);
  // The fresh rotation matrix would otherwise replace the point's placement.
  for (int i = 0; i < 3; ++i) m.m[3][i] = point->local.m[3][i];
  point->local = m;
  update_transforms(point);
}

void body_point::update_transforms(body_point* point, const vector3* velocity) {
  for (body_point* p = point; p; p = p->next) {
    // Parents come before children because each world matrix builds on the parent's; the starting
    // point's parent has to be up to date already.
    p->world = p->parent ? math::matrix_multiply(p->local, p->parent->world) : p->local;
    p->position = {p->world.m[3][0], p->world.m[3][1], p->world.m[3][2]};
    // main_rotor takes its tilt rate from the change of up_axis between calls, so writing it here
    // keeps a new placement from counting as a sudden tilt.
    p->up_axis = {p->world.m[1][0], p->world.m[1][1], p->world.m[1][2]};
    if (velocity) p->velocity = *velocity;
    update_transforms(p->child, velocity);
  }
}

void body_point::set_broken(body_point* point, bool broken) {
  const std::uint8_t wanted = broken ? 1 : 0;
  for (body_point* p = point; p && p->broken != wanted; p = p->next) {
    std::swap(p->kw, p->broken_kw);
    // Swapping rather than copying lets the opposite call restore the intact values.
    std::swap(p->wing_cla, p->broken_cla);
    std::swap(p->wing_cd0, p->broken_cd0);
    std::swap(p->volume, p->broken_volume);
    p->broken = wanted;
    p->frozen = 0;
    // A random time from -20 to 20: a draw of 0.25 gives 10.
    p->sink_timer = (1.0f - 2.0f * random_fraction()) * 20.0f;
    set_broken(p->child, broken);
  }
}

void body_point::set_contact_constants(body_point* point, float mass, float length, bool hard) {
  walk_subtree(point, [&](body_point* p) {
    if (!has_contact_constants(p)) return;
    p->radius = length;
    if (p->kind == element::bumper) {
      p->kt = 25.0f * mass;
      p->kd = 5.0f * mass;
    } else {
      // For mass 1000 and length 0.5, kt is 5000 and kd 1000. Length must not be zero; the bumper
      // constants do not depend on it.
      p->kt = 2.5f * mass / length;
      p->kd = 0.5f * mass / length;
    }
    p->wkt = (hard ? 12.5f : 2.5f) * mass;
    p->wkd = (hard ? 2.5f : 0.5f) * mass;
    p->kf = hard ? 0.5f : 1.5f;
    p->wkf = p->wkw = hard ? 0.01f : 0.1f;
    p->max_thrust = 25.0f * mass;
    p->max_float = 5.0f * mass;
    p->max_land = 5.0f * length;
  });
}

void body_point::set_contact_constants_scaled(body_point* point, float mass, float ground_length,
                                              float water_length, float scale) {
  // A scale below 1 counts as 1, so it cannot stiffen the springs. A scale of 4 brings kt to 2.5 x
  // mass / ground_length, as in set_contact_constants.
  const float s = std::max(1.0f, scale);
  walk_subtree(point, [&](body_point* p) {
    if (!has_contact_constants(p)) return;
    if (p->kind == element::bumper) {
      p->kt = 25.0f * mass;
      p->kd = 5.0f * mass;
    } else {
      p->kt = 10.0f / s * mass / ground_length;
      p->kd = 2.5f / s * mass / ground_length;
    }
    p->wkt = 10.0f / s * mass / water_length;
    p->wkd = 2.5f / s * mass / water_length;
    // Unlike set_contact_constants, this leaves radius and kf as they were.
    p->wkf = p->wkw = 0.0f;
    p->max_thrust = 25.0f * mass;
    p->max_float = 5.0f * mass;
    p->max_land = 5.0f * ground_length;
  });
}
