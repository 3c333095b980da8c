// The rigid body of a vehicle (or of an ejected pilot) as a tree of force points: the root
// carries mass, inertia and the motion; every other point is a force element fixed to the body
// (contact point, wheel, bumper, wing, drag area, motor, rotor, balloon, cable, hook, point mass)
// or a plain frame grouping its children. The tree is first-child / next-sibling with parent
// links; whoever owns the root frees the whole tree.
#pragma once

#include <cstdint>

#include "platform/math/types.h"

class frame;

// Element kinds, named in elements.cfg by the words in the comments.
namespace element {
enum kind : std::int32_t {
  body = 0,      // "body": the root
  point = 1,     // "point": ground and water contact
  wheel = 2,     // "wheel"
  bumper = 3,    // "bumper": ray-cast collision
  wing = 4,      // "wing": lifting surface
  drag = 5,      // "drag": drag area
  motor = 6,     // "motor"
  trotor = 7,    // "trotor": tail or lift rotor
  frame = 8,     // "frame": groups its children, no force
  cable = 9,     // "cable"
  hook = 10,     // "hook"
  mrotor = 11,   // "mrotor": main rotor
  balloon = 12,  // "balloon"
  mass = 13,     // "mass": point mass
  none = 14,
};
}  // namespace element

// Control codes: which control input drives a point (the word of elements.cfg in comments).
namespace control {
enum code : std::int32_t {
  wingl = 0,
  wingr = 1,
  aileronl = 2,
  aileronr = 3,
  elevonl = 4,
  elevonr = 5,
  vtaill = 6,
  vtailr = 7,
  elevator = 8,
  canard = 9,
  rudder = 10,
  weight = 11,
  parawing = 12,
  nosew = 13,
  tailw = 14,
  steer = 15,
  flap = 16,
  spoiler = 17,
  mrotor = 18,
  trotor = 19,
  engine = 20,
  vector = 21,
  flow = 22,
  ballast = 23,
  brake = 24,
  main = 25,
  jib = 26,
  spin = 27,
  hull = 28,
  quadrotor = 29,
  none = 30,
};
}  // namespace control

// Motor models (the point's `motor_type`); the same codes as the vehicle's engine type.
namespace motor {
enum code : std::int32_t {
  prop = 0,
  propvp = 1,  // variable pitch
  jet = 2,
  jetab = 3,  // jet with afterburner
  rocket = 4,
  car = 5,
  boat = 6,
  amphib = 7,
  waterjet = 8,
};
}  // namespace motor

struct body_point {
  using vector3 = platform::math::vector3;
  using matrix = platform::math::matrix;
  static constexpr int name_size = 128;
  static constexpr int table_size = 20;

  // Every default below; `broken_cla` takes a fresh draw of the program's generator (0..3).
  body_point();
  body_point(const body_point&) = delete;
  body_point& operator=(const body_point&) = delete;

  // ---- tree operations ----
  // A new point of `kind` named `name`, at (x, y, z) in the parent's axes, appended as the
  // parent's last child (none when `parent` is null). World matrices are not recomputed. Null
  // when memory runs out.
  static body_point* add_point(body_point* parent, float x, float y, float z, std::int32_t kind,
                               const char* name);
  static body_point* add_point_unplaced(body_point* parent, std::int32_t kind, const char* name);
  // Appends `point` with its sibling chain at the end of the parent's children; every point of
  // that chain takes `parent` as its parent. Nothing for a null point.
  static void link_child(body_point* parent, body_point* point);
  // Detaches the point, frees it with its remaining links and nulls the pointer.
  static void remove_point(body_point** point);
  // Takes the point out of its parent's child chain; its children, then its former following
  // siblings, become the parent's last children (so the parent's children are reordered). The
  // point keeps no links. Nothing without a parent.
  static void detach(body_point* point);
  // Frees everything reachable from the point's first child and next sibling, not the point.
  static void free_links(body_point* point);
  static body_point* root(body_point* point);

  // ---- placement ----
  static void translate(body_point* point, float dx, float dy, float dz);
  static void set_position(body_point* point, float x, float y, float z);
  // Rebuilds `local` as the yaw (about y), pitch (about x), roll (about z) rotation, keeping its
  // translation, and remembers the three angles.
  static void set_rotation(body_point* point, float yaw, float pitch, float roll);
  // `world`, `position` and `up_axis` of the point, its following siblings and all their
  // children, from `local` and the parent's world matrix; `velocity` too when one is given.
  static void update_transforms(body_point* point, const vector3* velocity = nullptr);

  // ---- parameter sets ----
  // Swaps the intact and broken parameters along the sibling chain from the point, stopping at
  // the first point already in the wanted state, and through each swapped point's children.
  static void set_broken(body_point* point, bool broken);
  // The contact constants of the contact points, wheels and bumpers of the subtree (children
  // and following siblings) for a body of mass `mass`: springs sized for a deflection of
  // `length`, hard (floats on water) or soft.
  static void set_contact_constants(body_point* point, float mass, float length, bool hard);
  static void set_contact_constants_scaled(body_point* point, float mass, float ground_length,
                                           float water_length, float scale);

  // ---- physics (body_step.cpp, body_forces.cpp, body_motors.cpp) ----
  // One frame of the tree's rigid-body motion from its root: the service object's sub-steps
  // against the surfaces under the root, then the runaway guard and the freezing of a broken
  // body at rest. A frozen root is not stepped.
  static void step(body_point* root);
  // One sub-step of the point, its children and its following siblings; dt in seconds, g the
  // gravity. Forces and contact flags gather at the parents, children first.
  static void step_point(body_point* point, float dt, bool first, bool near_ground, bool on_deck,
                         float surface_height, float g);
  // The globe view's gravity at the root: the inverse square of the distance from the earth's
  // centre, less the centrifugal part of the horizontal speed.
  static float gravity(const body_point* root);
  // Altitude, water contact, air (or water) density and temperature, and the flow of the medium
  // past the point.
  static void update_air_data(body_point* point);
  static void body_force(body_point* point, float g);
  static void mass_force(body_point* point, float g);
  static void contact(body_point* point, float dt, bool on_deck);
  static void wheel(body_point* point, float dt, bool on_deck);
  static void bumper(body_point* point, float dt, bool first, bool near_ground);
  static void wing(body_point* point, float dt);
  static void drag(body_point* point);
  static void cable(body_point* point);
  static void balloon(body_point* point, float dt);
  static void motor(body_point* point, float dt);
  static void tail_rotor(body_point* point);
  static void main_rotor(body_point* point, float dt);

  // ---- record ----
  std::int32_t control = control::none;
  char name[name_size] = {};
  std::int32_t component = 0;  // vehicle component the point came with, 0 for none
  body_point* next = nullptr;
  body_point* child = nullptr;
  body_point* parent = nullptr;
  std::int32_t kind = element::none;
  matrix local;  // identity; placement in the parent's axes
  matrix world;  // identity; local times the parent's world
  vector3 acceleration;
  vector3 velocity;
  vector3 angular_acceleration;  // root, body axes
  vector3 angular_velocity;      // root, body axes: x pitch, y yaw, z roll
  vector3 flow;                  // velocity relative to the air (or water for a hydrofoil)
  vector3 force;
  vector3 torque;
  vector3 position;
  vector3 offset;  // root: centre-of-gravity offset; contacts: friction anchor displacement
  std::uint8_t frozen = 0;
  std::uint8_t broken = 0;
  std::uint8_t enabled = 1;
  std::uint8_t transient = 0;  // added at run time: never written to elements.cfg
  float rest_speed = 1.0f;
  float mass = 100.0f;
  float i_xx = 1000.0f;
  float i_yy = 1000.0f;
  float i_zz = 1000.0f;
  std::uint8_t was_on_ground = 0;
  std::uint8_t wheel_was_on_ground = 0;
  std::uint8_t was_in_water = 0;
  std::uint8_t on_ground = 0;
  std::uint8_t wheel_on_ground = 0;
  std::uint8_t in_water = 0;
  std::uint8_t touched_ground = 0;
  std::uint8_t wheel_touched = 0;
  std::uint8_t touched_water = 0;
  std::uint8_t bumper_touch = 0;
  std::uint8_t bumper_impact = 0;
  std::uint8_t bumper_hard_impact = 0;
  std::uint8_t afterburner_lit = 0;
  std::uint8_t skid = 0;
  float kt = 20000.0f;
  float kd = 2000.0f;
  float kf = 1.0f;
  float kw = 0.01f;
  float wkt = 1000.0f;
  float wkd = 1000.0f;
  float wkf = 1.0f;
  float wkw = 0.1f;
  float brake = 0.0f;
  float max_land = 1.0f;
  float water_level = 0.0f;
  float radius = 0.0f;
  std::uint8_t on_object = 0;  // contacts: on a scanned object; bumpers: the full bumper
  std::uint8_t hit_object = 0;
  float surface_height = 0.0f;
  float ray_length = 5.0f;
  vector3 surface_normal;
  vector3 surface_velocity;
  std::uint8_t stalled = 0;
  std::uint8_t positive_cl = 0;
  std::uint8_t is_hydro = 0;
  float wing_sur = 10.0f;
  float wing_cla = 5.5f;
  float wing_cd0 = 0.05f;
  float wing_cdi = 0.05f;
  float wing_al0 = 0.0f;
  float wing_alm = 0.25f;
  float deflection = 0.0f;
  float stall_shift = 0.0f;
  float extra_drag = 0.0f;
  float alpha = 0.0f;
  float sideslip = 0.0f;
  float airspeed = 0.0f;
  float wash_speed = 0.0f;
  float area_factor = 1.0f;
  float altitude = 0.0f;  // air data; root: surface height under it; wheel: compression
  float air_density = 1.225f;
  float air_temperature = 288.0f;
  vector3 local_flow;
  std::int32_t motor_type = motor::prop;
  std::int32_t num_props = 1;
  std::uint8_t engine_on = 0;
  std::uint8_t tables_ready = 0;
  std::uint8_t afterburner = 0;
  float fuel = 3600.0f;
  float fuel_time = 3600.0f;
  float rpm = 0.0f;
  float rpm_max = 6500.0f;
  float rpm_min = 500.0f;
  float throttle = 0.0f;
  float thrust = 0.0f;
  float motor_hp = 10.0f;
  float prop_diam = 0.6f;
  float prop_wash = 0.0f;
  float forward_table[table_size] = {};
  float reverse_table[table_size] = {};
  float density_reference = 1.0f;
  float pitch = 0.0f;
  float pitch_factor = 0.5f;
  float max_thrust = 5000.0f;
  float max_float = 5000.0f;
  float max_altitude = 20000.0f;
  std::uint8_t cable_slack_mode = 1;
  std::uint8_t cable_rigid = 0;
  float cable_max_force = 1000.0f;
  float cable_length = 100.0f;
  float cable_distance = 100.0f;
  float cable_k = 100.0f;
  float cable_d = 100.0f;
  frame* cable_target_frame = nullptr;
  body_point* target_point = nullptr;
  std::int32_t impulse_until = 0;
  std::int32_t next_cast = 0;
  vector3 impulse_force;
  vector3 impulse_torque;
  std::int32_t num_blades = 2;
  std::uint8_t rotor_powered = 0;
  std::uint8_t rotor_ccw = 0;
  float r_blade = 3.0f;
  float c_blade = 0.2f;
  float rotor_speed = 0.0f;
  float rotor_angle = 0.0f;  // main rotor: azimuth; wheel: rest height; quad arm: direction
  float rotor_torque = 0.0f;
  float rotor_thrust = 0.0f;
  float max_rotor_accel = 5.0f;
  vector3 up_axis{0.0f, 1.0f, 0.0f};
  std::uint8_t is_hot_air = 0;
  float input_rate = 1.0f;
  float output_rate = 0.1f;
  float volume = 100.0f;
  float rho_gas = 0.1786f;
  float temp_gas = 60.0f;
  float broken_kw = 0.5f;
  float sink_timer = 0.0f;
  float broken_cla = 0.0f;
  float broken_cd0 = 0.25f;
  float broken_volume = 100.0f;
  float pitch_angle = 0.0f;
  float yaw_angle = 0.0f;
  float roll_angle = 0.0f;
};
