// The service object's makers of effect frames for the subsystems that do not include the
// effects themselves: the floating bodies of the scenery's objects and buoys, the place a
// one-shot effect starts at, and the one-shot sprays and smokes of crashes, rounds and cargo.
#include <algorithm>

#include "environment/floater.h"
#include "environment/smoke.h"
#include "environment/sprinkle.h"
#include "missions/ground_weapon.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"

namespace {

constexpr const char* effect_texture = "graphics\\smoke.dds";

enum class point_start { burst, fountain, jet };

// A point spray of `count` particles under the parent at a world or parent position, started.
void spawn_points(frame* parent, const platform::math::vector3& at, sprinkle::spray_kind kind,
                  std::int32_t count, float power, float size, point_start start,
                  const platform::math::vector3& direction = {}) {
  sprinkle* s = nullptr;
  if (!parent || platform::os::failed(create_sprinkle(parent, &s))) return;
  s->set_position(at.x, at.y, at.z);
  s->count = count;
  s->power = power;
  s->size = size;
  s->init(effect_texture, kind);
  switch (start) {
    case point_start::burst:
      s->start_burst();
      break;
    case point_start::fountain:
      s->start_fountain();
      break;
    case point_start::jet:
      s->start_jet(direction);
      break;
  }
}

// A column that burns out, under the parent at a world or parent position.
void spawn_column(frame* parent, const platform::math::vector3& at, bool fire, float red,
                  float green, float blue) {
  smoke* s = nullptr;
  if (!parent || platform::os::failed(create_smoke(parent, &s))) return;
  s->set_position(at.x, at.y, at.z);
  s->set_color(red, green, blue);
  s->fire = fire ? 1 : 0;
  s->rise = 10.0f;
  s->start_size = 2.0f;
  s->growth = 2.0f;
  s->burnout_rate = 0.02f;
  s->init(effect_texture);
}

}  // namespace

platform::os::hresult scene_proxie::create_floater(frame* parent, frame** out, float float_depth,
                                                   bool placed) {
  if (!out) return platform::os::e_fail;
  floater* f = nullptr;
  const platform::os::hresult result = ::create_floater(parent, &f);
  if (f) {
    f->float_depth = float_depth;
    f->placed = placed;
  }
  *out = f;
  return result;
}

platform::os::hresult scene_proxie::create_ground_weapon(frame* parent, frame** out,
                                                         const char* entry_name) {
  if (!out) return platform::os::e_fail;
  ground_weapon* g = nullptr;
  const platform::os::hresult result = ::create_ground_weapon(parent, &g);
  if (g) g->load(entry_name);
  *out = g;
  return result;
}

void scene_proxie::effect_spawn_site(float x, float y, float z, frame* parent,
                                     platform::math::vector3& position, frame*& parent_out) {
  if (parent) {
    // An effect that rides on a frame starts where it is asked, even under the ground.
    position = {x, y, z};
    parent_out = parent;
    return;
  }
  float ground = 0.0f, water = 0.0f;
  get_ground_height(x, z, ground);
  get_water_height(x, z, water);
  position = {x, std::max(ground, water), z};
  parent_out = world.land.effects_frame;
}

void scene_proxie::spawn_sized_spray_on_surface(float x, float y, float z, frame* parent,
                                                float size) {
  platform::math::vector3 at;
  frame* site = nullptr;
  effect_spawn_site(x, y, z, parent, at, site);
  spawn_points(site, at, sprinkle::fire_spray, 255, size, 0.06f * size, point_start::fountain);
}

void scene_proxie::spawn_burst(float x, float y, float z, frame* parent, float size) {
  // A burst goes off where it is asked, in the air as on the ground.
  spawn_points(parent ? parent : world.land.effects_frame, {x, y, z}, sprinkle::fire_spray, 255,
               size, 0.06f * size, point_start::burst);
}

void scene_proxie::spawn_spray_on_surface(float x, float y, float z, frame* parent) {
  platform::math::vector3 at;
  frame* site = nullptr;
  effect_spawn_site(x, y, z, parent, at, site);
  spawn_points(site, at, sprinkle::water_spray, 255, 25.0f, 1.5f, point_start::fountain);
}

void scene_proxie::spawn_jet_from(frame* source, float power, float size) {
  if (!source) return;
  spawn_points(world.land.effects_frame, source->world_position(), sprinkle::fire_spray, 128,
               power, size, point_start::jet, matrix_forward(source->world));
}

void scene_proxie::spawn_fire_smoke_on_surface(float x, float y, float z, frame* parent) {
  platform::math::vector3 at;
  frame* site = nullptr;
  effect_spawn_site(x, y, z, parent, at, site);
  spawn_column(site, at, true, 191.0f, 127.0f, 127.0f);
}

void scene_proxie::spawn_smoke_on_surface(float x, float y, float z, frame* parent) {
  platform::math::vector3 at;
  frame* site = nullptr;
  effect_spawn_site(x, y, z, parent, at, site);
  spawn_column(site, at, false, 191.0f, 191.0f, 191.0f);
}
