// The floater: a frame that makes its children (a buoy, a floating object, a buoy light) float.
// Its bounding box, sampled at four corners (and, for placed objects, at the middles of its two
// x ends) against the sea and the ground, settles on the waves, heaves and tilts with them,
// drifts with the water current, rests on the bottom in shallow water and falls in the air.
// The creator adds the visible model as its child and computes the bounds.
#pragma once

#include <cstdint>

#include "platform/os/result.h"
#include "scene_graph/frame.h"

class floater : public frame {
 public:
  static constexpr int corner_count = 4;
  static constexpr int point_count = 6;  // the corners, then the min-x and max-x middles

  floater();
  ~floater() override;

  // Hidden floaters that are not placed only run the frame's own update.
  void update() override;

  // Sizes, depth, mass, stiffness and inertia from the box: once, at the first probe.
  void setup();
  // The sample points in the world, the sea and ground under them and the contact state.
  void probe();
  // In the air: gravity, and the turn rates decay.
  void fall();
  // Below the ground without water: pushed up, tilted by the sides' depths.
  void rest_on_ground();
  // In the water: the buoyancy spring about the nominal immersion, tilting with the waves.
  void float_on_water();

  // Nominal immersion (m), also the least water depth taken over the ground. A negative value
  // sinks the body once by twice its magnitude and is then made positive.
  float float_depth = 1.0f;
  float depth = 1.0f;            // the immersion the buoyancy is built on
  float penetration_cap = 6.0f;  // the largest immersion counted at one point
  float drag_x = 5.0f;           // pitch-rate drag
  float damping_y = 5.0f;        // heave damping
  float drag_z = 5.0f;           // roll-rate drag
  std::uint8_t initialised = 0;
  // A placed object: depth from its mass, six sample points, yaw and linear angular drag, and it
  // keeps moving out of view.
  std::uint8_t placed = 0;
  std::uint8_t uses_water = 1;
  std::uint8_t drifts = 0;  // moves with the user's water current
  std::uint8_t on_ground = 0;
  std::uint8_t in_water = 1;
  std::uint8_t submerged = 0;
  std::uint8_t max_z_in_water = 0;
  std::uint8_t max_z_in_ground = 0;
  std::uint8_t min_z_in_water = 0;
  std::uint8_t min_z_in_ground = 0;
  vector3 points[point_count];  // world positions of the sample points
  float point_water[point_count] = {};
  float point_ground[point_count] = {};
  float immersion[point_count] = {};  // smoothed immersion of each point
  float pitch_drag = 0.0f;            // the last drag terms
  float roll_drag = 0.0f;
  float max_x_immersion = 0.0f;  // mean immersions of the four sides
  float min_x_immersion = 0.0f;
  float max_z_immersion = 0.0f;
  float min_z_immersion = 0.0f;
  float mean_immersion = 0.0f;  // smoothed
  float buoyancy = 0.0f;        // |up axis y| x 0.25 x stiffness
  float slope_x = 0.0f;         // the water's slope across the body
  float slope_z = 0.0f;
  float lift = 0.0f;  // the one-time sink along the body's up axis
  float size_x = 1.0f;
  float size_y = 1.0f;
  float size_z = 1.0f;
  // The heave speed is frame::velocity.y; the other components stay 0.
  float accel_y = 0.0f;
  float omega_x = 0.0f;  // pitch, yaw and roll rates (rad/s)
  float omega_y = 0.0f;
  float omega_z = 0.0f;
  float torque_x = 0.0f;  // outside torques
  float torque_y = 0.0f;
  float torque_z = 0.0f;
  float mass = 1000.0f;             // kg
  float stiffness = 1000.0f;        // N/m
  float stiffness_per_mass = 1.0f;  // 9.81 / depth
  float inertia_x = 1000.0f;
  float inertia_y = 1000.0f;
  float inertia_z = 1000.0f;

 private:
  // The vertical spring step shared by the ground and the water: force limits lo..hi.
  void heave(float lo, float hi, float dt);
  // The side means of the smoothed or clamped point immersions.
  void side_immersions(const float* p);
  // Turns the body in its own axes by the yaw-pitch-roll of its rates over dt.
  void turn_by_rates(float dt);
};

// Creates a floater under `parent` (when given), owned by it; E_FAIL when memory runs out.
platform::os::hresult create_floater(frame* parent, floater** out);
// Detaches, clears and deletes *p and nulls it; false when *p is null.
bool release_floater(floater** p);
