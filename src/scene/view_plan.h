// The order in which a view draws the world: a pure function of the view, the vehicles'
// drawing flags and the pass state lists the steps of the near view, the globe view and the
// view content of the off-screen passes, so the render paths only run the list.
#pragma once

#include <cstdint>

// One drawing step. Steps that draw one vehicle carry its table index.
enum class view_step : std::uint8_t {
  sky,             // the sky's background
  water_mask,      // a hull that keeps the sea out (vehicle)
  sea,
  terrain,
  objects,         // the land's objects
  mesh,            // a vehicle's mesh (vehicle)
  planar_shadow,   // a vehicle's flattened shadow into the stencil (vehicle)
  shadow_overlay,  // darkens the stencil-marked pixels
  weather,         // clouds and precipitation
  transparent,     // the land's transparent-objects root
  effects_root,    // the land's effects root, every frame taken as visible
  effects,         // a vehicle's transparent parts and effects (vehicle)
  sun_glow,        // the glow dome under water
  caustics,
  cockpit,         // the in-cockpit vehicle over a cleared depth buffer (vehicle)
  earth_shell,
  globe_sky,       // the globe view's background
  earth,
  count
};

// The step's name, as traces and timings show it ("sky", "mesh", ...).
const char* view_step_name(view_step s);

// Which path a plan is made for. The view content is the simplified world order of the
// off-screen views, in its near or globe form; the remote camera's is the near form seen from
// the current vehicle's viewpoint camera, which leaves that vehicle to its cockpit pass.
enum class view_path : std::uint8_t { near, globe, near_content, globe_content, remote_camera };

// What the order depends on.
struct view_plan_input {
  // The drawing flags of one vehicle, in table order.
  struct vehicle_flags {
    bool in_cockpit = false;  // the camera rides in it, seen from inside
    bool water_mask = false;  // its hull hides the sea
    bool deck = false;
  };
  view_path path = view_path::near;
  const vehicle_flags* vehicles = nullptr;
  int vehicle_count = 0;
  int current = -1;  // table index of the current vehicle, -1 for none
  bool hide_water = false;  // the [hide_water] option
  float near_plane = 1.0f;  // the main camera's near-plane distance, m
  bool vehicle_shadows = false;  // the pass's vehicle-shadow flag
  float cloud_base = 0.0f;
  float camera_alt = 0.0f;
  bool caustics_on = false;
};

struct view_plan {
  static constexpr int capacity = 512;  // 19 fixed steps and at most 4 for each of 64 vehicles
  struct entry {
    view_step step = view_step::sky;
    std::int16_t vehicle = -1;
  };
  entry steps[capacity];
  int count = 0;
  // Whether the in-cockpit vehicle is drawn apart, last (near view only).
  bool cockpit_apart = false;
};

// Fills `out` with the steps of the path, in drawing order. Allocates nothing.
void near_view_plan(const view_plan_input& in, view_plan& out);
