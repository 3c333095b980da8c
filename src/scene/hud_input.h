// What the head-up display painters read of the world: the current camera's published angles,
// the current vehicle's instrument values (absent without a vehicle) and the locked target's
// direction. The caller fills it from the camera, the vehicle and the weapon each time.
#pragma once

#include <cstdint>
#include <string>

struct hud_camera {
  float pitch = 0.0f;  // radians
  float yaw = 0.0f;
  float roll = 0.0f;
  float view_pitch = 0.0f;  // orbit offsets of the view
  float view_yaw = 0.0f;
  float fov = 0.7853982f;     // the main camera's field of view
  float forward_move = 0.0f;  // the forward move value of this frame, m
};

struct hud_vehicle {
  std::int32_t type = 0;  // 0 hang glider .. 13 quad rotor
  // Angles in radians; speeds in m/s; altitude and distances in m.
  float heading = 0.0f;
  float pitch = 0.0f;
  float roll = 0.0f;
  float angle_of_attack = 0.0f;
  float sideslip = 0.0f;
  float airspeed = 0.0f;
  float vertical_speed = 0.0f;
  float altitude = 0.0f;
  float load_factor = 1.0f;  // g
  float mach = 0.0f;
  std::int32_t waypoint = 0;  // next waypoint, 1-based; 0 none
  float waypoint_bearing = 0.0f;
  float waypoint_distance = 0.0f;
  std::int32_t station = 0;  // selected weapon station, 1-based; 0 none
  bool station_empty = false;
  std::string store_name;
  std::int32_t store_count = 0;
  std::int32_t store_used = 0;
  float flow = 0.0f;  // fractions
  float ballast = 0.0f;
  bool hot_air = false;
  float envelope_temperature = 0.0f;
  float gas_volume = 0.0f;
  float rotor_speed = 0.0f;  // rad/s
  float torque = 0.0f;
  std::uint32_t quad_mode = 0;  // bit 1 angle mode, bit 2 GPS mode
  float brake = 0.0f;
  bool gear_down = false;
  bool hook_down = false;
  float trim = 0.0f;  // radians
  bool has_flaps = false;
  bool has_spoilers = false;
  std::int32_t flap_step = 0;  // notches, shown in tens of percent
  std::int32_t spoiler_step = 0;
  float weight_shift = 0.0f;
  float speed_bar = 0.0f;
  bool has_engine = false;
  bool engine_running = false;
  float throttle = 0.0f;
  float fuel = 0.0f;
  bool reverse = false;
  bool stalled = false;
  bool autopilot = false;
  bool broken = false;
  std::int32_t remaining_time = 0;  // s
  float camera_distance = 0.0f;     // of the vehicle's main frame
  bool has_pov_camera = false;      // its viewpoint camera's angles and field of view
  float pov_view_pitch = 0.0f;
  float pov_view_yaw = 0.0f;
  float pov_fov = 0.7853982f;
};

struct hud_input {
  hud_camera camera;
  const hud_vehicle* vehicle = nullptr;  // the current vehicle; null without one
  bool has_target = false;               // a locked target of the selected station
  float target_dx = 0.0f;                // its direction in overlay units
  float target_dy = 0.0f;
};
