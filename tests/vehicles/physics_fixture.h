// A known world for the force-point physics: fixed ground, sea, deck, objects and ray hits
// answered through the service object's surface fixture, the near view with the clock driven
// frame by frame as the program drives it, and small trees to put in it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "app/d3d_app.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "scene/surface_fixture.h"
#include "vehicles/body_point.h"

namespace physics_test {

using vector3 = platform::math::vector3;
namespace math = platform::math;

// Ground a plane through height `ground` at the origin rising along +x at `slope` radians;
// a level sea at `water`; optionally a deck or an object over everything; optional ray hits.
struct test_surface : surface_fixture {
  float ground = 0.0f;
  float slope = 0.0f;
  float water = -1000000.0f;
  std::optional<float> deck_height;
  vector3 deck_velocity;
  std::optional<float> object_height;
  vector3 wind_velocity;
  std::optional<hit> vehicle_hit, scan_hit, object_hit, array_hit;
  mutable int casts = 0;  // bumper casts seen (one vehicle test per cast)

  float ground_height(float x, float) const override { return ground + std::tan(slope) * x; }
  vector3 ground_normal(float, float) const override {
    return {-std::sin(slope), std::cos(slope), 0.0f};
  }
  float water_height(float, float) const override { return water; }
  bool deck(float, float, float& height, vector3& velocity) const override {
    if (!deck_height) return false;
    height = *deck_height;
    velocity = deck_velocity;
    return true;
  }
  bool object_top(float, float, float& height, vector3& normal) const override {
    if (!object_height) return false;
    height = *object_height;
    normal = {0.0f, 1.0f, 0.0f};
    return true;
  }
  vector3 wind(float, float, float) const override { return wind_velocity; }
  bool hit_vehicles(const vector3&, const vector3&, hit& out) const override {
    ++casts;
    return answer(vehicle_hit, out);
  }
  bool hit_scan_map(const vector3&, const vector3&, hit& out) const override {
    return answer(scan_hit, out);
  }
  bool hit_objects(const vector3&, const vector3&, hit& out) const override {
    return answer(object_hit, out);
  }
  bool hit_terrain_arrays(const vector3&, const vector3&, hit& out) const override {
    return answer(array_hit, out);
  }

 private:
  static bool answer(const std::optional<hit>& h, hit& out) {
    if (h) out = *h;
    return h.has_value();
  }
};

// The service object in the near view over the surface, with a clock that a test advances one
// frame at a time; what it changes is put back afterwards.
class physics_world {
 public:
  explicit physics_world(const surface_fixture& s) {
    saved_surface_ = proxie.surface;
    saved_step_time_ = app.step_time;
    saved_collision_ = app.check_collision;
    saved_interface_ = app.check_interface;
    app.check_collision = 0;
    app.check_interface = 0;
    proxie.surface = &s;
    proxie.near_view = 1;
    proxie.origin_shifted = 0;
    proxie.tide_alt = 0.0f;
    proxie.current_x = proxie.current_z = 0.0f;
    std::memset(proxie.origin_offset, 0, sizeof proxie.origin_offset);
    proxie.status_line[0] = '\0';
    app.step_time = 10;
    app.use_dampening = 1;
    app.real_effects = 0;
    proxie.sim_rate = 1.0f;
    proxie.frame_time = 0.1f;  // as the program starts, so every world runs the same clock
    // A steady 60 Hz frame: the smoothed frame time has settled.
    for (int i = 0; i < 200; ++i) frame(17);
  }
  ~physics_world() {
    proxie.surface = saved_surface_;
    app.step_time = saved_step_time_;
    app.check_collision = saved_collision_;
    app.check_interface = saved_interface_;
    app.real_effects = 0;
    proxie.near_view = 1;
    std::memset(proxie.origin_offset, 0, sizeof proxie.origin_offset);
    proxie.origin_shifted = 0;
    proxie.status_line[0] = '\0';
  }
  physics_world(const physics_world&) = delete;
  physics_world& operator=(const physics_world&) = delete;

  // The clock's next frame, `ms` after the last.
  void frame(std::uint32_t ms) {
    tick_ += ms;
    proxie.step_clock_idle_at(tick_);
  }
  // Frames of about 16.7 ms, each followed by the tree's step; `seconds` of them.
  void run(body_point* root, float seconds) {
    const int frames = static_cast<int>(seconds * 60.0f);
    for (int i = 0; i < frames; ++i) {
      frame(i % 3 == 2 ? 16 : 17);
      body_point::step(root);
    }
  }

 private:
  const surface_fixture* saved_surface_ = nullptr;
  std::int32_t saved_step_time_ = 10;
  std::uint8_t saved_collision_ = 1;
  std::uint8_t saved_interface_ = 1;
  std::uint32_t tick_ = 1000000;
};

// A tree root of kind body with the given mass and box inertia of a cube of side `side`.
inline body_point* make_root(float mass, float side, float x, float y, float z,
                             const char* name = "root") {
  body_point* r = body_point::add_point(nullptr, x, y, z, element::body, name);
  r->mass = mass;
  r->i_xx = r->i_yy = r->i_zz = mass * (side + side) * (side + side) / 12.0f;
  return r;
}

// A box of `mass` kg, 2 m on a side, with contact points at its four lower corners and the
// hard constants of a 0.1 m deflection.
inline body_point* box_tree(float mass, float y) {
  body_point* r = make_root(mass, 2.0f, 0.0f, y, 0.0f, "box");
  for (float x : {-1.0f, 1.0f}) {
    for (float z : {-1.0f, 1.0f}) body_point::add_point(r, x, -1.0f, z, element::point, "corner");
  }
  body_point::set_contact_constants(r, mass, 0.1f, true);
  body_point::update_transforms(r);
  return r;
}

inline void free_tree(body_point* root) {
  body_point::free_links(root);
  delete root;
}

struct tree_deleter {
  void operator()(body_point* p) const { free_tree(p); }
};
using tree = std::unique_ptr<body_point, tree_deleter>;

inline vector3 axis_x(const body_point* p) {
  return {p->world.m[0][0], p->world.m[0][1], p->world.m[0][2]};
}

inline bool finite(const vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Whether every point of the tree holds finite motion and forces.
inline bool tree_finite(const body_point* p) {
  for (; p; p = p->next) {
    if (!finite(p->position) || !finite(p->velocity) || !finite(p->acceleration) ||
        !finite(p->force) || !finite(p->torque) || !finite(p->angular_velocity) ||
        !std::isfinite(p->thrust) || !std::isfinite(p->wash_speed) || !std::isfinite(p->rpm))
      return false;
    if (!tree_finite(p->child)) return false;
  }
  return true;
}

}  // namespace physics_test

namespace physics_test {

// A small airplane: wings, ailerons, flaps, tail, body drag, a propeller at 80 % throttle, a
// tricycle gear and contact points at the nose, tail and wing tips.
inline body_point* airplane_tree(float y) {
  body_point* r = make_root(1000.0f, 6.0f, 0.0f, y, 0.0f, "plane");
  r->offset = {0.0f, -0.2f, 0.3f};
  const auto wing = [&](const char* name, float x, float yy, float z, float area,
                        std::int32_t code) {
    body_point* w = body_point::add_point(r, x, yy, z, element::wing, name);
    w->wing_sur = area;
    w->control = code;
    return w;
  };
  wing("wingl", -3.0f, 0.0f, 0.0f, 7.0f, control::wingl);
  wing("wingr", 3.0f, 0.0f, 0.0f, 7.0f, control::wingr);
  wing("aileronl", -5.0f, 0.0f, -0.5f, 1.0f, control::aileronl);
  wing("aileronr", 5.0f, 0.0f, -0.5f, 1.0f, control::aileronr);
  wing("flapl", -1.5f, 0.0f, -0.5f, 1.0f, control::flap);
  wing("flapr", 1.5f, 0.0f, -0.5f, 1.0f, control::flap);
  wing("elevator", 0.0f, 0.3f, -5.0f, 2.5f, control::elevator)->prop_wash = 0.5f;
  body_point* fin = wing("rudder", 0.0f, 1.0f, -5.0f, 1.5f, control::rudder);
  fin->prop_wash = 0.5f;
  body_point::set_rotation(fin, 0.0f, 0.0f, 1.5707963f);
  body_point* drag = body_point::add_point(r, 0.0f, 0.0f, 0.0f, element::drag, "body");
  drag->wing_sur = 1.5f;
  drag->wing_cd0 = 0.3f;
  body_point* m = body_point::add_point(r, 0.0f, 0.0f, 2.5f, element::motor, "engine");
  m->motor_hp = 150.0f;
  m->prop_diam = 1.8f;
  m->prop_wash = 0.5f;
  m->engine_on = 1;
  m->throttle = 0.8f;
  m->rpm = 2000.0f;
  m->rpm_max = 2700.0f;
  for (const vector3 at : {vector3{-1.5f, -1.4f, -0.3f}, {1.5f, -1.4f, -0.3f}, {0.0f, -1.4f, 2.0f}})
    body_point::add_point(r, at.x, at.y, at.z, element::wheel, "gear");
  for (const vector3 at :
       {vector3{0.0f, -0.8f, -5.0f}, {-5.5f, 0.0f, 0.0f}, {5.5f, 0.0f, 0.0f}, {0.0f, -0.8f, 2.8f}})
    body_point::add_point(r, at.x, at.y, at.z, element::point, "skid");
  body_point::set_contact_constants(r, 1000.0f, 0.3f, false);
  body_point::update_transforms(r);
  return r;
}

// A car: four braked wheels, a wheel drive at full throttle, body drag and the body's corners.
inline body_point* car_tree(float x, float y) {
  body_point* r = make_root(1200.0f, 3.0f, x, y, 0.0f, "car");
  for (float wx : {-0.8f, 0.8f}) {
    for (float wz : {-1.3f, 1.3f}) body_point::add_point(r, wx, -0.6f, wz, element::wheel, "tyre");
  }
  body_point* m = body_point::add_point(r, 0.0f, 0.0f, 0.0f, element::motor, "drive");
  m->motor_type = motor::car;
  m->motor_hp = 90.0f;
  m->engine_on = 1;
  m->throttle = 1.0f;
  body_point* drag = body_point::add_point(r, 0.0f, 0.0f, 0.0f, element::drag, "body");
  drag->wing_sur = 2.0f;
  drag->wing_cd0 = 0.35f;
  for (float cx : {-1.0f, 1.0f}) {
    for (float cz : {-2.0f, 2.0f}) body_point::add_point(r, cx, 0.5f, cz, element::point, "roof");
  }
  body_point::set_contact_constants(r, 1200.0f, 0.2f, false);
  body_point::update_transforms(r);
  return r;
}

}  // namespace physics_test
