// Drawing into a shadow map: the depth program in use while the pass lives, each world matrix
// taken through the light of the map being drawn (the vehicles' own map while they draw it,
// else the land's), so that what is drawn leaves its depth from the light and no colour.
#pragma once

#include "platform/math/types.h"

namespace platform::gfx {
class shader_program;
}

class shadow_depth_pass {
 public:
  explicit shadow_depth_pass(bool vehicle_map);
  ~shadow_depth_pass();
  shadow_depth_pass(const shadow_depth_pass&) = delete;
  shadow_depth_pass& operator=(const shadow_depth_pass&) = delete;

  // False without the depth program: then nothing may be drawn.
  bool drawing() const { return program_ != nullptr; }
  // The geometry drawn next lies in this world matrix.
  void set_world(const platform::math::matrix& world) const;

 private:
  platform::gfx::shader_program* program_ = nullptr;
  bool vehicle_map_;
};
