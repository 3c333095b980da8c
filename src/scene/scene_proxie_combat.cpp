// The hits of weapons' shots: rays, point impacts and near passes judged against the land's
// objects and the vehicles, damage by frame radius, blasts, the computer vehicles that fight
// back when shot at, the ground weapons their shots strike, and the messages that tell of it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "app/speech.h"
#include "environment/animal.h"
#include "missions/ground_weapon.h"
#include "missions/weapon.h"
#include "platform/math/math.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "scene_graph/mesh.h"
#include "vehicles/body_point.h"
#include "vehicles/vehicle.h"

namespace math = platform::math;
using math::vector3;

namespace {

constexpr float ray_damage_share = 0.2f;
constexpr float smallest_blast = 50.0f;
constexpr float largest_damaged_object = 100.0f;

// Adds damage points, saturating; true when they now exceed the frame's radius.
bool take_damage(frame* f, float damage) {
  const double sum = static_cast<double>(f->damage) + static_cast<double>(damage);
  const double most = std::numeric_limits<std::int32_t>::max();
  f->damage = static_cast<std::int32_t>(std::isfinite(sum) ? std::clamp(sum, -most, most) : most);
  return static_cast<float>(f->damage) > f->radius;
}

void tell(const char* format, const char* name) {
  proxie.set_status(format, name);
  narrator.speak(proxie.status_line);
}

// The file name of a model without its folder and extension.
std::string plain_name(const char* path) {
  std::string name = path;
  const std::size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const std::size_t dot = name.find('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

// The vehicle whose stations are being stepped, when its slot is in the table.
vehicle* shooter() {
  const int slot = proxie.weapons_vehicle;
  return slot >= 0 && slot < world.vehicle_count ? world.vehicles[slot] : nullptr;
}

// A computer-driven surface vehicle with weapons that is shot at by a vehicle takes it as its
// enemy, unless the two are on one side; either way the scene says so.
void side_check(vehicle& target) {
  vehicle* from = shooter();
  if (!from || target.is_current || (proxie.session && proxie.session->is_active()) ||
      target.station_count <= 0 || target.attacker != 0 || !target.is_surface_type()) {
    return;
  }
  if (scene_proxie::sides_differ(from->axis_allied, target.axis_allied)) {
    target.next_action_ms = static_cast<std::int32_t>(proxie.clock_ms + 1000u);
    target.alert = 1;
    target.attacker = proxie.weapons_vehicle + 1;
    target.selected_station = 0;
    tell("%s declared war", target.name);
  } else {
    tell("%s stop shooting, we are on the same side !", from->name);
  }
}

void credit_kill() {
  if (vehicle* from = shooter()) from->count_kill();
}

// The vehicles in table order, but for the shooter.
template <class visit>
bool for_each_target(visit&& v) {
  for (int i = 0; i < world.vehicle_count; ++i) {
    vehicle* t = world.vehicles[i];
    if (!t || !t->mass_frame || i == proxie.weapons_vehicle) continue;
    if (v(*t)) return true;
  }
  return false;
}

// What a hit on a land object strikes: the ground weapon that holds the hit frame, if any. A
// ray passes over a destroyed one; an impact stops at it.
enum class struck { own_weapon, wreck, ground_weapon, plain_object };
struck struck_by(frame* hit, bool wreck_stops, ground_weapon*& holder) {
  for (frame* f = hit; f; f = f->parent) {
    if (f->kind != kind_ground_weapon) continue;
    auto* g = static_cast<ground_weapon*>(f);
    // A ground weapon's shot never hits its own mount.
    if (g->weapon && g->weapon.get() == proxie.stepped_weapon) return struck::own_weapon;
    if (g->broken) {
      if (wreck_stops) return struck::wreck;
      continue;
    }
    holder = g;
    return struck::ground_weapon;
  }
  return struck::plain_object;
}

}  // namespace

bool scene_proxie::projectile_hit_test(const vector3& direction, const vector3& origin,
                                       float damage, float& distance, bool& destroyed) {
  destroyed = false;
  frame* hit = nullptr;
  // An animal struck hard enough asks the scene to remove it: a frame flagged dead would be
  // freed by its root while the animal still holds it.
  for (int i = 0; i < world.animal_count; ++i) {
    animal& a = *world.animals[i];
    if (!a.frame || !a.frame->hit_ray(direction, origin, hit, distance)) continue;
    if (take_damage(hit, damage * ray_damage_share)) {
      a.remove = true;
      destroyed = true;
    }
    last_hit_frame = hit;
    return true;
  }
  land& l = world.land;
  const bool object_hit =
      (l.objects_frame && l.objects_frame->hit_ray(direction, origin, hit, distance)) ||
      (l.transps_frame && l.transps_frame->hit_ray(direction, origin, hit, distance));
  if (!object_hit) {
    return for_each_target([&](vehicle& t) {
      frame* part = nullptr;
      frame* probe = t.body_frame ? t.body_frame : t.mass_frame;
      if (!probe->hit_ray(direction, origin, part, distance)) return false;
      // A shot of no vehicle's (the scenery's weapons) is stopped but does no harm.
      if (weapons_vehicle < 0) return true;
      side_check(t);
      if (take_damage(t.mass_frame, damage * ray_damage_share)) {
        t.crash(3.0f);
        tell("%s exploded", t.name);
        credit_kill();
        destroyed = true;
      }
      return true;
    });
  }
  if (!hit) return false;
  ground_weapon* holder = nullptr;
  if (struck_by(hit, false, holder) == struck::own_weapon) return false;
  if (holder) {
    if (take_damage(holder, damage * ray_damage_share)) {
      holder->set_broken();
      tell("%s was hit", holder->name);
      destroyed = true;
    }
  } else if (take_damage(hit, damage * ray_damage_share)) {
    hit->active = 0;
    destroyed = true;
  }
  last_hit_frame = hit;
  return true;
}

void scene_proxie::gather_objects_near(const vector3& lo, const vector3& hi) {
  gathered_count = -1;
  frame* objects = world.land.objects_frame;
  // Unless the root's own pretest passes every point of the box, each impact tests the root.
  if (!objects || !objects->active || !objects->collidable) return;
  const float root_margin = hit_margin + objects->radius;
  const vector3 centre = objects->world_position();
  if (!(lo.x > centre.x - root_margin && hi.x < centre.x + root_margin &&
        lo.y > centre.y - root_margin && hi.y < centre.y + root_margin &&
        lo.z > centre.z - root_margin && hi.z < centre.z + root_margin)) {
    return;
  }
  std::int32_t n = 0;
  for (std::int32_t i = 0; i < objects->child_count; ++i) {
    frame* c = objects->children[i];
    // The child's own pretest for a point: within margin + radius of its centre on each axis.
    const float m = hit_margin + c->radius;
    const vector3 p = c->world_position();
    if (!(p.x > lo.x - m && p.x < hi.x + m && p.y > lo.y - m && p.y < hi.y + m &&
          p.z > lo.z - m && p.z < hi.z + m)) {
      continue;
    }
    if (n == gathered_capacity) return;  // too many: every impact tests the whole root
    gathered_objects[n++] = c;
  }
  gathered_count = n;
}

bool scene_proxie::damage_object_at(const vector3& point, const vector3&, float damage) {
  frame* hit = nullptr;
  frame* objects = world.land.objects_frame;
  if (!objects) return false;
  bool struck = false;
  if (gathered_count >= 0) {
    for (std::int32_t i = 0; i < gathered_count && !struck; ++i) {
      struck = gathered_objects[i]->hit_point(point.x, point.y, point.z, hit);
    }
  } else {
    struck = objects->hit_point(point.x, point.y, point.z, hit);
  }
  if (!struck || !hit) return false;
  ground_weapon* holder = nullptr;
  switch (struck_by(hit, true, holder)) {
    case struck::own_weapon:
      return false;
    case struck::wreck:
      return true;
    case struck::ground_weapon:
      if (take_damage(holder, damage)) {
        holder->set_broken();
        tell("%s was hit", holder->name);
      }
      return true;
    case struck::plain_object:
      break;
  }
  if (!(hit->radius > 0.0f) || hit->radius >= largest_damaged_object) return true;
  if (!take_damage(hit, damage)) return true;
  std::string broken = hit->name;
  if ((hit->kind == kind_mesh || hit->kind == kind_hierarchy) &&
      broken_variant(broken)) {
    auto* m = static_cast<mesh*>(hit);
    m->clear();
    m->load(broken.c_str());
    forget_gathered_objects();  // the wreck's size is not the one gathered
  } else {
    hit->active = 0;
  }
  tell("%s exploded", plain_name(hit->name).c_str());
  return true;
}

bool scene_proxie::vehicle_hit_test(const vector3& point, const vector3& direction,
                                    float damage) {
  vehicle* target = nullptr;
  for_each_target([&](vehicle& t) {
    const float r = t.mass_frame->radius;
    const vector3 centre = t.mass_frame->world_position();
    const float d = math::length(point - centre);
    // A near miss already alerts the target.
    if (d < 5.0f * r) side_check(t);
    if (!(d < hit_margin + r)) return false;
    const float along = math::length(direction);
    if (!(along > 0.0f)) return false;
    const vector3 u = (1.0f / along) * direction;
    if (!(math::length(math::cross(centre - point, u)) < r)) return false;
    target = &t;
    return true;
  });
  if (!target) return false;
  if (point.y < tide_alt - origin_offset[1] && target->root_point && target->size > 0.0f) {
    target->root_point->velocity.y += damage / target->size;
  }
  if (!take_damage(target->mass_frame, damage)) {
    if (damage > 1.0f) {
      target->play_crash_effect(3.0f);
      tell("%s was hit", target->name);
    }
    return true;
  }
  target->crash(3.0f);
  tell("%s exploded", target->name);
  // A computer pilot bails out of a destroyed vehicle; the user ejects by hand.
  if (!target->ejector && !target->is_current) target->eject();
  credit_kill();
  return true;
}

void scene_proxie::apply_blast(float x, float y, float z, float radius) {
  if (!(radius > smallest_blast)) return;
  const vector3 at{x, y, z};
  for (int i = 0; i < world.vehicle_count; ++i) {
    vehicle* v = world.vehicles[i];
    if (v && v->mass_frame && math::length(v->mass_frame->world_position() - at) < radius) {
      v->crash(2.5f);
    }
  }
}
