// What the built-in structure builders share: the main mesh's box, point creation with one
// rotation, and the wing, rotor and motor value sets copied from vehicle.cfg.
#pragma once

#include "scene_graph/frame.h"
#include "scene_graph/mesh.h"
#include "vehicles/body_point.h"
#include "vehicles/vehicle.h"

namespace structure {

inline constexpr float gravity = 9.81f;
inline constexpr float right_angle = 1.5707964f;
inline constexpr float pi = 3.1415927f;

// The box of the main mesh in its parent's axes; zero without a main mesh.
struct box {
  explicit box(const vehicle& v) {
    if (v.body_mesh) {
      lo = v.body_mesh->box_min;
      hi = v.body_mesh->box_max;
    }
  }
  float w() const { return hi.x - lo.x; }
  float h() const { return hi.y - lo.y; }
  float l() const { return hi.z - lo.z; }
  platform::math::vector3 lo;
  platform::math::vector3 hi;
};

// A new point under `parent` (the root when null) at (x, y, z).
inline body_point* add(vehicle& v, body_point* parent, float x, float y, float z,
                       std::int32_t kind, const char* name) {
  return body_point::add_point(parent ? parent : v.root_point, x, y, z, kind, name);
}
inline void roll_by(body_point* p, float a) {
  if (p) body_point::set_rotation(p, 0.0f, 0.0f, a);
}
inline void yaw_by(body_point* p, float a) {
  if (p) body_point::set_rotation(p, a, 0.0f, 0.0f);
}
inline void pitch_by(body_point* p, float a) {
  if (p) body_point::set_rotation(p, 0.0f, a, 0.0f);
}
inline void set_control(body_point* p, std::int32_t code) {
  if (p) p->control = code;
}

inline void wing_values(const vehicle& v, body_point* p) {
  if (!p) return;
  p->wing_al0 = v.wing_al0;
  p->wing_alm = v.wing_alm;
  p->wing_cd0 = v.wing_cd0;
  p->wing_cdi = v.wing_cdi;
  p->wing_cla = v.wing_cla;
}
inline void rotor_values(const vehicle& v, body_point* p) {
  if (!p) return;
  p->wing_cla = v.rotor_cla;
  p->wing_cd0 = v.rotor_cd0;
  p->wing_cdi = v.rotor_cdi;
  p->wing_al0 = v.rotor_al0;
}
inline void motor_values(const vehicle& v, body_point* p) {
  if (!p) return;
  p->fuel = v.fuel;
  p->fuel_time = v.fuel_time;
  p->rpm_max = v.rpm_max;
  p->rpm_min = v.rpm_min;
  p->motor_hp = v.motor_hp;
  p->prop_diam = v.prop_diam;
  p->max_thrust = v.max_thrust;
  p->max_altitude = v.max_altitude;
  p->motor_type = v.engine_type;
  p->num_props = v.num_props;
}

// The frame layouts the builders create while the vehicle has none.
enum class frame_layout { common, hang_glider, para_glider };
// Creates the frames of the layout, attaches the vehicle to the scene and loads its meshes;
// nothing when the mass frame exists. True when the frames were made now.
bool make_frames(vehicle& v, frame_layout layout);
// Steps 1 to 3 of every builder with the given reference speed (negative: left unchanged).
void begin(vehicle& v, float reference_speed, frame_layout layout);
// The root point of kind body named after the vehicle.
void make_root(vehicle& v);
// The three or four gear points of the fixed wing (or its skids) with their references.
void add_gear(vehicle& v);
// The gear control codes: 13 or 14 for the nose or tail wheel, 24 for the main wheels.
void gear_controls(vehicle& v);
// Tow and hook points at the vehicle.cfg positions as they are.
void add_cables(vehicle& v);
// sqrt(weight / (0.6 x [wing_sur])).
float wing_speed(const vehicle& v);

}  // namespace structure
