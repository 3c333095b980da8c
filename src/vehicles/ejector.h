// The pilot who has left a vehicle in the air: a scene object carrying the pilot's animated
// mesh and a small force-point tree whose drag element is the canopy. Each frame it opens the
// canopy, plays the descent pose, steps the body and, once ground or water is touched, plays the
// landing.
#pragma once

#include "scene_graph/frame.h"

class CSkinnedMesh;
struct body_point;

class ejector : public frame {
 public:
  // Frame kind 14.
  ejector();
  ~ejector() override;

  // Detaches the ejector, clears its children (the pilot mesh among them) and frees the tree.
  void clear() override;
  // One frame of the descent or the landing, then the body's step.
  void update() override;

  // Sets the ejector up at the given world placement and velocity with the mesh
  // "pilots\<pilot_name>\pilot.x"; a name that is not one path component of at most 39 bytes,
  // or a missing file, logs "Failed to load %s" and the pilot flies without a mesh. True.
  bool load_pilot(const char* pilot_name, const matrix& world_matrix, const vector3& velocity);
  // The sets "stand", "left" and "stop" of the pilot mesh; false without a mesh or animation.
  bool find_animations();

  bool landed = false;
  bool landing_done = false;
  float canopy_area_max = 35.0f;  // m2; also the opening rate, m2/s
  float body_mass = 100.0f;       // pilot and seat, kg
  float anim_time = 0.0f;
  float stand_set = 0.0f;
  float stand_period = 0.0f;
  float left_set = 0.0f;
  float left_period = 0.0f;
  float stop_set = 0.0f;
  float stop_period = 0.0f;
  CSkinnedMesh* pilot = nullptr;
  body_point* root = nullptr;
  body_point* canopy = nullptr;

 private:
  void build_body();
  void free_body();
};
