// The drawing order of the near view, the globe view and the view content.
#include "scene/view_plan.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr const char* step_names[] = {
    "sky",         "water_mask", "sea",          "terrain",  "objects",   "mesh",
    "planar_shadow", "shadow_overlay", "weather", "transparent", "effects_root", "effects",
    "sun_glow",    "caustics",   "cockpit",      "earth_shell", "globe_sky", "earth"};
static_assert(std::size(step_names) == static_cast<std::size_t>(view_step::count));

// Beyond this near-plane distance (m) the cockpit gets its own depth range.
constexpr float cockpit_near_plane_limit = 0.5f;

struct plan_writer {
  view_plan& out;
  void add(view_step s, int vehicle = -1) {
    if (out.count < view_plan::capacity) {
      out.steps[out.count++] = {s, static_cast<std::int16_t>(vehicle)};
    }
  }
};

// Clouds below the camera (or at its height) are seen through the transparent objects.
void add_clouds_and_transparent(plan_writer& w, const view_plan_input& in) {
  if (in.cloud_base > in.camera_alt) {
    w.add(view_step::weather);
    w.add(view_step::transparent);
  } else {
    w.add(view_step::transparent);
    w.add(view_step::weather);
  }
}

void add_near_view(plan_writer& w, const view_plan_input& in, int n, int cockpit) {
  const auto* v = in.vehicles;
  const bool apart = cockpit >= 0 && (in.hide_water || in.near_plane > cockpit_near_plane_limit);
  w.out.cockpit_apart = apart;
  const auto listed = [&](int i) { return !(apart && i == cockpit); };

  w.add(view_step::sky);
  for (int i = 0; i < n; ++i) {
    if (v[i].water_mask) w.add(view_step::water_mask, i);
  }
  w.add(view_step::sea);
  w.add(view_step::terrain);
  w.add(view_step::objects);
  if (in.vehicle_shadows) {
    for (int i = 0; i < n; ++i) {
      if (v[i].deck && listed(i)) {
        w.add(view_step::mesh, i);
      } else if (!v[i].water_mask) {
        w.add(view_step::planar_shadow, i);
      }
    }
    w.add(view_step::shadow_overlay);
    for (int i = 0; i < n; ++i) {
      if (listed(i) && !v[i].deck && !v[i].water_mask) w.add(view_step::mesh, i);
    }
  } else {
    for (int i = 0; i < n; ++i) {
      if (listed(i) && !v[i].water_mask) w.add(view_step::mesh, i);
    }
  }
  add_clouds_and_transparent(w, in);
  w.add(view_step::effects_root);
  for (int i = 0; i < n; ++i) {
    if (listed(i)) w.add(view_step::effects, i);
  }
  if (in.caustics_on) {
    w.add(view_step::sun_glow);
    w.add(view_step::caustics);
  }
  if (apart) w.add(view_step::cockpit, cockpit);
}

// The globe view and both forms of the view content: no water masks, no planar shadows, and the
// in-cockpit vehicle always drawn last, by itself.
void add_outside_view(plan_writer& w, const view_plan_input& in, int n, int cockpit) {
  const auto* v = in.vehicles;
  const bool remote = in.path == view_path::remote_camera;
  const bool near = remote || in.path == view_path::near_content;
  // The remote camera leaves out the current vehicle, inside or not, and always ends with it.
  const auto drawn = [&](int i) { return remote ? i != in.current : !v[i].in_cockpit; };
  if (remote) cockpit = in.current;
  if (near) {
    w.add(view_step::sky);
    w.add(view_step::sea);
    w.add(view_step::terrain);
    w.add(view_step::objects);
  } else {
    w.add(view_step::earth_shell);
    w.add(view_step::globe_sky);
    w.add(view_step::earth);
  }
  for (int i = 0; i < n; ++i) {
    if (drawn(i)) w.add(view_step::mesh, i);
  }
  if (near) add_clouds_and_transparent(w, in);
  w.add(view_step::effects_root);
  for (int i = 0; i < n; ++i) {
    if (drawn(i)) w.add(view_step::effects, i);
  }
  if (near && in.caustics_on) {
    w.add(view_step::sun_glow);
    w.add(view_step::caustics);
  }
  if (cockpit >= 0) w.add(view_step::cockpit, cockpit);
}

}  // namespace

const char* view_step_name(view_step s) {
  const auto i = static_cast<std::size_t>(s);
  return i < std::size(step_names) ? step_names[i] : "";
}

void near_view_plan(const view_plan_input& in, view_plan& out) {
  out.count = 0;
  out.cockpit_apart = false;
  const int n = in.vehicles ? std::clamp(in.vehicle_count, 0, 64) : 0;
  const bool has_current = in.current >= 0 && in.current < n;
  const int cockpit = has_current && in.vehicles[in.current].in_cockpit ? in.current : -1;
  view_plan_input checked = in;
  checked.current = has_current ? in.current : -1;
  plan_writer w{out};
  if (in.path == view_path::near) {
    add_near_view(w, checked, n, cockpit);
  } else {
    add_outside_view(w, checked, n, cockpit);
  }
}
