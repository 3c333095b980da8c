// Packing the other vehicles' positions and reach for the stepping vehicle's searches.
#include "scene/vehicle_contacts.h"

#include <algorithm>
#include <cmath>

#include "platform/math/math.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "vehicles/vehicle.h"

namespace math = platform::math;

namespace {

float horizontal_distance(const math::vector3& a, float x, float z) {
  return std::hypot(a.x - x, a.z - z);
}

}  // namespace

void vehicle_contacts::hold(int stepping) {
  pack(stepping);
  gather_near(stepping);
  held_ = true;
}

vehicle_contacts& vehicle_contacts::current(int stepping) {
  if (!held_ || stepping != stepping_) {
    pack(stepping);
    near_radius_ = -1.0f;
    held_ = false;
  }
  return *this;
}

vehicle_contacts::range vehicle_contacts::around(float x, float z, const vehicle_contact* near,
                                                 int near_count) const {
  const float dx = x - centre_x_, dz = z - centre_z_;
  if (dx * dx + dz * dz <= near_radius_ * near_radius_ && near_radius_ >= 0.0f) {
    return {near, near + near_count};
  }
  return {entries_, entries_ + count_};
}

void vehicle_contacts::pack(int stepping) {
  stepping_ = stepping;
  count_ = 0;
  const int n = proxie.vehicles_in_table();
  for (int i = 0; i < n && count_ < capacity; ++i) {
    const vehicle* v = world.vehicles[i];
    if (i == stepping || !v || !v->mass_frame) continue;
    vehicle_contact& c = entries_[count_++];
    c.index = i;
    c.mass = v->mass_frame->world_position();
    c.size = v->size;
    c.across = math::vec3_normalize(matrix_right(v->mass_frame->world));
    const frame* hull = v->body_frame;
    c.has_hull = hull != nullptr;
    c.has_deck = hull && v->has_deck;
    c.hull = hull ? hull->world_position() : math::vector3{};
    c.hull_radius = hull ? hull->radius : 0.0f;
  }
}

// A vehicle whose hull, deck or lee cannot reach within the cylinder about the stepping vehicle
// cannot answer a search made inside it: the searches' own distance limits, measured
// horizontally, bound them (a search point within R of the centre sees only vehicles within R
// plus their reach).
void vehicle_contacts::gather_near(int stepping) {
  hull_count_ = lee_count_ = 0;
  near_radius_ = -1.0f;
  const vehicle* self =
      stepping >= 0 && stepping < proxie.vehicles_in_table() ? world.vehicles[stepping] : nullptr;
  if (!self || !self->mass_frame) return;
  const math::vector3 p = self->mass_frame->world_position();
  // The searches come from the vehicle's own points, which move with it during its sub-steps.
  const float extent = std::max(self->size, self->body_frame ? self->body_frame->radius : 0.0f);
  const float travel = math::length(self->velocity) * proxie.step_dt *
                       static_cast<float>(std::max(1, proxie.step_count));
  const float r = extent + travel + 1.0f;
  if (!std::isfinite(r) || !std::isfinite(p.x) || !std::isfinite(p.z)) return;
  centre_x_ = p.x;
  centre_z_ = p.z;
  near_radius_ = r;
  for (int k = 0; k < count_; ++k) {
    const vehicle_contact& c = entries_[k];
    // A deck lies within its hull radius, a hull hit within the ray's reach beyond it.
    if (c.has_hull &&
        !(horizontal_distance(c.hull, p.x, p.z) >= r + hull_ray_reach + c.hull_radius)) {
      near_hulls_[hull_count_++] = c;
    }
    if (!(horizontal_distance(c.mass, p.x, p.z) >= r + lee_sizes * c.size)) {
      near_lees_[lee_count_++] = c;
    }
  }
}
