// The ground weapon's life: loading its weapon from the scenery's or the shared weapons
// folders, the search for a target among the scene's vehicles, aiming and firing, the
// designer's outline and the wreck it becomes.
#include "missions/ground_weapon.h"

#include <algorithm>
#include <new>
#include <string_view>

#include "app/d3d_app.h"
#include "missions/weapon.h"
#include "environment/sprinkle.h"
#include "platform/math/math.h"
#include "platform/os/library.h"
#include "scene/scene_proxie.h"
#include "scene_graph/mesh.h"
#include "vehicles/vehicle.h"

namespace {

bool clock_passed(std::int32_t due) {
  return static_cast<std::int32_t>(proxie.clock_ms - static_cast<std::uint32_t>(due)) > 0;
}

std::int32_t clock_plus(float ms) {
  const float most = 1e9f;
  const float step = ms > 0.0f ? (ms < most ? ms : most) : 0.0f;
  return static_cast<std::int32_t>(proxie.clock_ms + static_cast<std::uint32_t>(step));
}

}  // namespace

ground_weapon::ground_weapon() { kind = kind_ground_weapon; }

ground_weapon::~ground_weapon() {
  // The weapon releases its frames before the frame's children list goes.
  weapon.reset();
}

void ground_weapon::clear() {
  weapon.reset();
  frame::clear();
}

bool ground_weapon::load(const char* entry_name) {
  if (!entry_name) return false;
  set_name(entry_name);
  // The weapon is the entry's last name before ".wpn".
  std::string_view name(entry_name);
  const std::size_t slash = name.find_last_of("\\/");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  name = name.substr(0, name.find(".wpn"));
  if (name.size() >= ::weapon::name_size || !platform::os::is_single_component(name)) {
    app.log("Failed to load %s", entry_name);
    return false;
  }
  auto* w = new (std::nothrow) ::weapon;
  if (!w) return false;
  weapon.reset(w);
  name.copy(w->name, name.size());
  w->name[name.size()] = '\0';

  // The scenery's own copy of the weapon's folder wins over the shared one (a scenery's name
  // always fits the folder field).
  const std::string own = std::string("scenery\\") + proxie.scenery_name;
  const std::size_t length = std::min(own.size(), sizeof proxie.load_folder - 1);
  own.copy(proxie.load_folder, length);
  proxie.load_folder[length] = '\0';
  folder = w->folder();
  const bool loaded = w->load(this);
  proxie.load_folder[0] = '\0';
  if (!loaded) {
    weapon.reset();
    return false;
  }
  compute_radius();
  compute_bounds(true);
  return true;
}

void ground_weapon::set_broken() {
  if (broken || !weapon) return;
  broken = 1;
  weapon->stop();
  std::string path = folder + "\\broken.x";
  if (!app.file_exists(path) || !weapon->base) return;
  mesh* wreck = nullptr;
  if (create_mesh(this, &wreck) != platform::os::s_ok) return;
  if (!wreck->load(path.c_str())) {
    release_mesh(&wreck);
    return;
  }
  weapon->base->active = 0;
  const float s = weapon->scale;
  if (s != 0.0f) wreck->scale_by(s, s, s);
}

void ground_weapon::search_target() {
  ::weapon& w = *weapon;
  w.target = nullptr;
  if (w.weapon_guided) next_search_ms = clock_plus(1000.0f);
  const platform::math::vector3 at = w.base->world_position();
  for (int n = 1; n <= proxie.vehicles_in_table(); ++n) {
    const vehicle* v = proxie.vehicle_by_number(n);
    if (!v || !v->mass_frame || v->crashed || !hostile(w.side, v->axis_allied)) continue;
    if (!(platform::math::length(v->mass_frame->world_position() - at) < w.max_engage)) continue;
    if (!w.can_engage(v->mass_frame)) continue;
    w.target = v->mass_frame;
    w.aim_at_target();
    return;
  }
}

void ground_weapon::update() {
  frame::update();
  if (!active || !weapon || !weapon->base) return;
  ::weapon& w = *weapon;
  // The land's roots only move by the origin's shift; bullets flying in world space follow.
  if (proxie.origin_shifted && w.rounds) w.rounds->shift_origin();
  if (w.stopped) return;
  if (clock_passed(next_search_ms) && !w.projectile_flying) {
    if (w.target && clock_passed(next_fire_ms)) {
      w.fire();
      next_fire_ms = clock_plus(w.reload_time * 1000.0f);
    } else {
      search_target();
    }
  }
  if (w.target) {
    w.aim_at_target();
    w.slew_turret();
  }
  w.update();
}

void ground_weapon::render() {
  frame::render();
  if (selected && !app.no_cull) draw_design_box(box_min, box_max);
}

platform::os::hresult create_ground_weapon(frame* parent, ground_weapon** out) {
  if (!out) return platform::os::e_fail;
  *out = new (std::nothrow) ground_weapon;
  if (!*out) return platform::os::e_fail;
  if (parent) parent->add_child(*out);
  (*out)->owned = 1;
  return platform::os::s_ok;
}
