// The ejected pilot: set-up of the mesh and the canopy body, and the frame's descent and
// landing.
#include "vehicles/ejector.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/d3d_app.h"
#include "platform/math/math.h"
#include "platform/os/library.h"
#include "scene/scene_proxie.h"
#include "scene_graph/skinned_mesh.h"
#include "vehicles/body_point.h"
#include "vehicles/vehicle.h"

namespace {

// Sets up and runs an ejected pilot: an animated mesh that follows a small force-point body
// hanging under a canopy drag element. load_pilot places frame and body together; each update then
// changes the canopy's area, picks the pose from it, steps the body and copies its placement back
// to the frame. Touching ground or water switches once from descent to landing, and landing_done
// tells when the landing has finished.
constexpr float ejector_radius = 10.0f;
constexpr float canopy_area_min = 0.1f;
constexpr std::size_t max_pilot_name = 39;
// find_animations reads its results by this order.
constexpr const char* set_names[] = {"stand", "left", "stop"};

}  // namespace

ejector::ejector() {
  kind = kind_ejector;
}

ejector::~ejector() {
  ejector::clear();
}

void ejector::clear() {
  // The children, the pilot mesh among them, go with frame::clear, so the pointer is only reset
  // afterwards; the body is separate and freed here.
  detach();
  frame::clear();
  pilot = nullptr;
  free_body();
}

void ejector::free_body() {
  if (!root) return;
  // The linked points go before the root that holds them; the canopy is one of them, so its
  // pointer is just cleared.
  body_point::free_links(root);
  delete root;
  root = canopy = nullptr;
}

void ejector::build_body() {
  free_body();
  root = body_point::add_point_unplaced(nullptr, element::body, name);
  if (!root) return;
  root->mass = root->i_xx = root->i_yy = root->i_zz = body_mass;
  // Four low corners and one high point surround the body.
  for (const vector3 at : {vector3{-5, -1, 5}, {5, -1, 5}, {-5, -1, -5}, {5, -1, -5}, {0, 5, 0}}) {
    body_point::add_point(root, at.x, at.y, at.z, element::point, "point");
  }
  body_point::set_contact_constants(root, body_mass, 0.2f, false);
  canopy = body_point::add_point(root, 0.0f, 8.0f, 0.0f, element::drag, "canopy");
  if (canopy) {
    // Starts almost closed; update opens it.
    canopy->wing_sur = canopy_area_min;
    canopy->wing_cd0 = 1.0f;
  }
}

bool ejector::find_animations() {
  animation_set_ref sets[3];
  if (!find_animation_sets(pilot, set_names, 3, sets)) return false;
  stand_set = static_cast<float>(sets[0].index);
  stand_period = sets[0].period;
  left_set = static_cast<float>(sets[1].index);
  left_period = sets[1].period;
  stop_set = static_cast<float>(sets[2].index);
  stop_period = sets[2].period;
  return true;
}

bool ejector::load_pilot(const char* pilot_name, const matrix& world_matrix,
                         const vector3& velocity) {
  const char* given = pilot_name ? pilot_name : "";
  world = world_matrix;
  proxie.attach_to_effects_frame(this);
  set_name(given);
  radius = ejector_radius;

  char path[2 * frame::name_size] = {};
  std::snprintf(path, sizeof path, "pilots\\%s\\pilot.x", given);
  // Keeps a name with path separators, or one too long, from reaching the file system; the path is
  // built first so the log can show it.
  const bool name_ok =
      std::strlen(given) <= max_pilot_name && platform::os::is_single_component(given);
  if (name_ok && create_CSkinnedMesh(this, &pilot) == platform::os::s_ok &&
      pilot->load(path) != platform::os::s_ok) {
    release_CSkinnedMesh(&pilot);
  }
  if (!pilot) {
    app.log("Failed to load %s", path);
  } else if (find_animations()) {
    pilot->select_animation(static_cast<std::uint32_t>(stand_set));
    anim_time = 0.0f;
  }

  // Follows set_name, because the root point takes the frame's name.
  build_body();
  local = world_matrix;
  update_world();
  if (root) {
    root->local = world_matrix;
    root->velocity = velocity;
    body_point::update_transforms(root);
  }
  return true;
}

void ejector::update() {
  const float dt = proxie.frame_time;
  if (canopy && root) {
    float& area = canopy->wing_sur;
    if (!landed) {
      // A quarter of the full area per second: 35 m2 opens at 8.75 m2/s, in about 4 seconds.
      area = std::min(canopy_area_max, area + canopy_area_max * 0.25f * dt);
      // The pose follows the area, so half open is the middle of the set; 0.99 stops just short of
      // its end.
      anim_time = std::min(0.99f, area / canopy_area_max) * stand_period;
      if (pilot) pilot->set_time(anim_time);
      if (root->on_ground || root->in_water) {
        if (pilot) pilot->select_animation(static_cast<std::uint32_t>(stop_set));
        anim_time = 0.0f;
        landed = true;
      }
    } else if (anim_time < stop_period - 0.01f) {
      if (pilot) pilot->set_time(anim_time);
      // The landing plays in one second whatever its length.
      anim_time += dt * stop_period;
      // Collapses the canopy in about the same second as the landing plays.
      area = std::max(canopy_area_min, area - canopy_area_max * dt);
    } else {
      // Also reached at once when no landing set was found, as stop_period is then 0.
      landing_done = true;
    }
    body_point::step(root);
    local = root->local;
  }
  update_world();
  frame::update();
}
