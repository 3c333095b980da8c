// The designer's marks on frames: the outline of a selected object and the cross that shows
// where a light or a sound sits, both drawn through the service object's outline helpers.
#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"

namespace gfx = platform::gfx;

namespace {

constexpr std::uint32_t marker_yellow = 0xFFFFFF00u;

// Runs `draw` in the frame's world transform with lighting off.
template <class Draw>
void unlit_in(const platform::math::matrix& world, Draw draw) {
  if (!app.device) return;
  gfx::device& d = *app.device;
  d.set_transform(gfx::transform::world, world);
  d.set_render_state(gfx::rs::lighting, 0);
  draw();
  d.set_render_state(gfx::rs::lighting, 1);
}

}  // namespace

void frame::draw_design_box(const vector3& corner_1, const vector3& corner_2) const {
  // The frame's altitude: the line from the box ends at true altitude 0.
  unlit_in(world, [&] {
    proxie.draw_line_3d(corner_1, corner_2, world.m[3][1] + proxie.origin_offset[1]);
  });
}

void frame::draw_design_cross(float size) const {
  unlit_in(world, [&] { proxie.draw_marker(size, marker_yellow); });
}
