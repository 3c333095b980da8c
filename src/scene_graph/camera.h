// The cameras: `camera`, the scene's main camera with its follow modes, zoom keys, ground
// clearance and floating-origin trigger, and `pov_camera`, a vehicle's viewpoint camera for its
// remote view. Whichever is current publishes pointers to its view values in current_camera.
#pragma once

#include <cstdint>

#include "platform/os/messages.h"
#include "scene_graph/frame.h"
#include "scene_graph/render_device.h"

class light;

// The view values both cameras keep and publish.
class view_frame : public frame {
 public:
  // Makes this the current camera (the mouse's two slots are left as they are).
  void publish();
  // Angles and rotation matrices derived from the world matrix.
  void derive_rotations();
  // The main, near and offset projections for the field of view, aspect and near plane.
  void build_projections(float far_distance);
  // Reads the device viewport; the aspect follows it when it has a size.
  void read_viewport();

  view_port viewport;
  matrix projection;
  matrix projection_near;
  matrix projection_offset;
  matrix world_rotation;
  matrix pitch_rotation;
  matrix yaw_rotation;
  matrix billboard_rotation;
  float view_pitch = 0.0f;
  float view_yaw = 0.0f;
  float pitch = 0.0f;
  float yaw = 0.0f;
  float roll = 0.0f;
  float near_plane = 1.0f;
  float aspect = 1.0f;
  static constexpr float default_fov = 1.0f;
  float fov = default_fov;

 protected:
  view_frame();
  ~view_frame() override;
};

class camera : public view_frame {
 public:
  using frame::update;

  // The zoom keys keep the field of view (radians) within these.
  static constexpr float min_fov = 0.01f;
  static constexpr float max_fov = 2.0f;

  camera();

  // Sets up the view of a render pass: 0 and 2 ordinary, 1 the sea reflection; any other mode
  // only computes the projections.
  void apply_view(int mode);
  // The per-frame update with the mouse's view angles as targets.
  void update(float pitch_target, float yaw_target);
  void on_key(std::uint32_t message, platform::os::wparam w, platform::os::lparam l);
  void handle_key(int key, bool shift);
  void handle_wheel(int delta, bool shift);
  bool toggle_flood_light();
  // The far clip distance of the current view.
  static float far_distance();

  std::uint8_t auto_zoom = 1;
  std::uint8_t look_at_mode = 0;
  std::uint8_t level_parent = 0;
  std::uint8_t flood_light_on = 0;
  float origin_cell = 1000.0f;
  float move[4] = {};  // sideways, up, forward (or follow distance), followed frame's forward
  float normal_fov = 0.785398163f;
  float min_height = 1.5f;
  float min_distance = 1.0f;
  float follow_distance = 10.0f;
  float follow_pitch = 0.0f;
  float follow_yaw = 0.0f;
  frame* followed = nullptr;
  light* flood_light = nullptr;

 private:
  bool chasing() const { return !parent && followed && !look_at_mode; }
  void trigger_origin_shift();
  void place(float pitch_target, float yaw_target);
  void measure_heights();
  // The step of the camera keys for the current mode.
  float key_step() const;
};

class pov_camera : public view_frame {
 public:
  pov_camera();

  void apply_view();
  void rotate(float pitch_step, float yaw_step);
  void set_angles(float pitch, float yaw);
  void refresh_view();

  std::uint8_t level_parent = 0;
  float base_pitch = 0.0f;
  float base_yaw = 0.0f;

 private:
  void turn();
};

// Keeps the difference angle within -pi..pi, moving the base by a whole turn with it.
void wrap_angle_pair(float& angle, float& base);
