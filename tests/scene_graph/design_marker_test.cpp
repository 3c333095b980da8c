// The designer's marks on the real device: in design mode a light and a sound show a yellow
// cross where they sit, or their box while selected, and nothing outside design mode.
#include <gtest/gtest.h>

#include <memory>

#include "app/device_fixture.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "scene_graph/light.h"
#include "scene_graph/sound.h"

namespace {

namespace gfx = platform::gfx;
namespace math = platform::math;

constexpr gfx::argb yellow = 0xFFFF00u;

class design_marker : public app_test::app_device {
 protected:
  void SetUp() override {
    app_device::SetUp();
    if (HasFatalFailure()) return;
    gfx::device& d = *app.device;
    // The camera 3 units in front of the origin, a 90-degree field of view.
    d.set_transform(gfx::transform::view,
                    math::matrix_look_at_lh({0, 0, -3}, {0, 0, 0}, {0, 1, 0}));
    d.set_transform(gfx::transform::projection,
                    math::matrix_perspective_fov_lh(1.5707964f, 4.0f / 3.0f, 0.5f, 10.0f));
    d.set_render_state(gfx::rs::zenable, 0);
  }
  void TearDown() override {
    proxie.design_mode = 0;
    app_device::TearDown();
  }

  // The yellow pixels after the frame draws itself once over a black back buffer.
  int yellow_pixels(frame& f) {
    gfx::device& d = *app.device;
    EXPECT_EQ(d.clear(0, nullptr, gfx::clear_target, 0xFF000000, 1.0f, 0), platform::os::s_ok);
    d.begin_scene();
    f.render();
    d.end_scene();
    EXPECT_EQ(d.get_render_state(gfx::rs::lighting), 1u) << "lighting back on";
    gfx::surface* bb = nullptr;
    d.get_back_buffer(&bb);
    std::vector<gfx::argb> pixels;
    EXPECT_EQ(d.read_pixels(bb, {0, 0, app_test::back_width, app_test::back_height}, pixels),
              platform::os::s_ok);
    bb->release();
    int n = 0;
    for (gfx::argb p : pixels) n += (p & 0xFFFFFFu) == yellow ? 1 : 0;
    return n;
  }
};

TEST_F(design_marker, LightsAndSoundsShowACrossOrTheirBoxOnlyInDesignMode) {
  light lamp;
  sound source;
  for (frame* f : {static_cast<frame*>(&lamp), static_cast<frame*>(&source)}) {
    f->update_world();
    proxie.design_mode = 0;
    EXPECT_EQ(yellow_pixels(*f), 0) << f->name << ": no marks outside design mode";
    proxie.design_mode = 1;
    // The cross's horizontal arm crosses the view's middle row.
    const int cross = yellow_pixels(*f);
    EXPECT_GT(cross, app_test::back_width / 4) << f->name;
    f->selected = 1;
    const int box = yellow_pixels(*f);
    EXPECT_GT(box, cross) << f->name << ": the box's twelve edges in place of the cross";
  }
}

}  // namespace
