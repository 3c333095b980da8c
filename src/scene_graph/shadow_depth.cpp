/*
 * Puts the depth program on the device for the lifetime of a pass object and hands it the
 * world-to-light matrix of what is drawn next, so set_world comes before the draw it is meant for.
 */
#include "scene_graph/shadow_depth.h"

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"

namespace math = platform::math;

shadow_depth_pass::shadow_depth_pass(bool vehicle_map) : vehicle_map_(vehicle_map) {
  if (!app.device) return;
  program_ = proxie.shader(217);
  if (program_) app.device->set_shader_program(program_);
}

shadow_depth_pass::~shadow_depth_pass() {
  if (program_) app.device->set_shader_program(nullptr);
}

void shadow_depth_pass::set_world(const math::matrix& world) const {
  const math::matrix* sm = proxie.shadow_matrices;
  // Products apply left to right: world, then the odd-indexed matrix, then the one before it.
  const math::matrix through =
      vehicle_map_ ? math::matrix_multiply(math::matrix_multiply(world, sm[3]), sm[2])
                   : math::matrix_multiply(math::matrix_multiply(world, sm[1]), sm[0]);
  // The program takes its matrix transposed, one row a register.
  const math::matrix t = math::matrix_transpose(through);
  app.device->set_vertex_shader_constant_f(0, &t.m[0][0], 4);
}
