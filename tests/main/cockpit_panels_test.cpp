// The cockpit panels as a user meets them in the default world: "Airplane - coast circuit" seen
// from the cockpit shows the trainer's own panel with its red airspeed needle, and P brings the
// aircraft panel over the view, where a press on the trim lever and a drag up move the trim.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "log_complaints.h"
#include "platform/math/math.h"
#include "platform/os/keys.h"
#include "platform/os/messages.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "support/program_harness.h"
#include "vehicles/vehicle.h"

namespace {

namespace math = platform::math;
namespace os = platform::os;

constexpr int width = 640, height = 480;

struct pixel {
  int x, y;
};

pixel to_pixel(const math::vector3& p, const math::matrix& view_projection) {
  const math::vector3 s = math::vec3_transform_coord(p, view_projection);
  return {static_cast<int>((s.x + 1.0f) * 0.5f * width),
          static_cast<int>((1.0f - s.y) * 0.5f * height)};
}

// Pixels within `r` of a point that pass the test.
template <class test>
int count_near(const std::vector<std::uint32_t>& px, pixel at, int r, test is) {
  int n = 0;
  for (int y = std::max(0, at.y - r); y <= std::min(height - 1, at.y + r); ++y)
    for (int x = std::max(0, at.x - r); x <= std::min(width - 1, at.x + r); ++x)
      n += is(px[static_cast<std::size_t>(y * width + x)]) ? 1 : 0;
  return n;
}

bool reddish(std::uint32_t c) {
  const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
  return r > 120 && r > 3 * g && r > 3 * b;
}

const panel_instrument* instrument_named(const panel& p, const char* name) {
  for (int i = 0; i < p.instrument_count; ++i)
    if (std::string(p.instruments[i]->name) == name) return p.instruments[i];
  return nullptr;
}

class cockpit_panels : public ::testing::Test {
 protected:
  cockpit_panels() : program(test_support::default_world{}) {}
  void SetUp() override {
    app.clear_log();
    ASSERT_TRUE(program.started());
    program.size_client(width, height);
    ASSERT_TRUE(program.start_situation("Airplane - coast circuit"));
    ASSERT_NE(world.current_vehicle, nullptr);
    trainer = world.current_vehicle;
    // F1 rides the trainer, or inside it looks ahead again.
    program.key(os::vk_f1);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(program.settle());
    ASSERT_TRUE(trainer->inside_view) << "the cockpit view";
  }

  test_support::program_harness program;
  vehicle* trainer = nullptr;
};

TEST_F(cockpit_panels, TheTrainersCockpitShowsItsPanelWithTheRedAirspeedNeedle) {
  ASSERT_NE(trainer->panel, nullptr);
  EXPECT_STREQ(trainer->panel->name, "trainer");
  const panel_instrument* speed = instrument_named(*trainer->panel, "speed");
  ASSERT_NE(speed, nullptr);
  ASSERT_GE(speed->needle_count, 1);
  // Halfway along the needle, which points up at rest.
  const math::vector3 mid =
      math::vec3_transform_coord({0.0f, 0.2f * speed->scale, 0.0f}, speed->root->world);
  const pixel at = to_pixel(
      mid, math::matrix_multiply(world.camera.get_inverse_world(), world.camera.projection));
  ASSERT_GE(at.x, 0);
  ASSERT_LT(at.x, width);
  ASSERT_GE(at.y, 0);
  ASSERT_LT(at.y, height);
  EXPECT_GT(count_near(program.back_buffer_pixels(), at, 3, reddish), 0)
      << "at " << at.x << ", " << at.y;
  EXPECT_EQ(main_test::complaints(app.log_text()).size(), 0u)
      << main_test::joined(main_test::complaints(app.log_text()));
}

TEST_F(cockpit_panels, PShowsTheAircraftPanelWhoseTrimLeverMovesTheTrim) {
  program.key('P');
  ASSERT_TRUE(world.panel_on);
  EXPECT_STREQ(world.external_panel.name, "panel_1");
  ASSERT_TRUE(program.settle());
  const panel_instrument* lever = instrument_named(world.external_panel, "trim");
  ASSERT_NE(lever, nullptr);
  ASSERT_GE(lever->needle_count, 1);
  // The lever's knob, drawn with the panel's orthographic view one unit high.
  const math::vector3 knob = math::vec3_transform_coord({0.0f, 0.4f * lever->scale, -0.02f},
                                                        lever->needles[0].root->world);
  const pixel at = to_pixel(knob, math::matrix_ortho_lh(world.camera.aspect, 1.0f, 0.01f, 100.0f));

  const float before = trainer->trim;
  program.post(os::wm_mousemove, 0, os::make_lparam(at.x, at.y));
  ASSERT_TRUE(program.settle());
  program.post(os::wm_lbuttondown, os::mk_lbutton, os::make_lparam(at.x, at.y));
  ASSERT_TRUE(program.settle());
  EXPECT_EQ(world.external_panel.picked_kind, kind_code::trim);
  for (int step = 1; step <= 4; ++step) {
    program.post(os::wm_mousemove, os::mk_lbutton, os::make_lparam(at.x, at.y - 20 * step));
    ASSERT_TRUE(program.settle());
  }
  program.post(os::wm_lbuttonup, 0, os::make_lparam(at.x, at.y - 80));
  ASSERT_TRUE(program.settle());
  EXPECT_NE(trainer->trim, before);
  EXPECT_EQ(world.external_panel.picked_kind, 0);
  EXPECT_EQ(main_test::complaints(app.log_text()).size(), 0u)
      << main_test::joined(main_test::complaints(app.log_text()));
}

}  // namespace
