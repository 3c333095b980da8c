// The external panel in the frames of the running program on the default world: P shows the
// aircraft's panel over the view, its airspeed needle and read-out follow the vehicle, and the
// panel's drawing leaves the scene's light as it found it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/os/keys.h"
#include "program_scene.h"

namespace {

namespace math = platform::math;
using math::vector3;

constexpr test_support::box_material blue{0.1f, 0.1f, 0.9f};

struct pixel {
  int x, y;
};

class PanelDrawing : public scene_test::program_scene {
 protected:
  PanelDrawing()
      : program_scene(test_support::default_world{}, test_support::client_size_settings(320, 240)) {
  }

  void SetUp() override {
    ASSERT_TRUE(program.started());
    test_support::enter_running_scene();
    // A trainer-like airplane of the aircraft panel, held still where it was placed.
    trainer_ = &add_vehicle("Pix", blue, {-1, -1, -1}, {1, 1, 1}, {0.0f, 300.0f, 0.0f});
    world.select_vehicle(trainer_->index, 1);
    pause();
  }

  // Frames until the program clock has moved on by at least `ms`: the panel updates at most
  // every 30 ms of it.
  void run_for(std::uint32_t ms) {
    const std::uint32_t start = proxie.clock_ms;
    for (int i = 0; i < 1000 && proxie.clock_ms - start < ms; ++i) run_frame();
    run_frame();
  }

  // Where a point of the panel's space shows on the screen: the panel draws with an identity
  // view and an orthographic projection one unit high.
  static pixel on_screen(const vector3& p) {
    const math::matrix ortho = math::matrix_ortho_lh(world.camera.aspect, 1.0f, 0.01f, 100.0f);
    const vector3 s = math::vec3_transform_coord(p, ortho);
    return {static_cast<int>((s.x + 1.0f) * 0.5f * static_cast<float>(width())),
            static_cast<int>((1.0f - s.y) * 0.5f * static_cast<float>(height()))};
  }
  // The back buffer's size, the window's client area.
  static int width() { return static_cast<int>(app.device->parameters().back_buffer_width); }
  static int height() { return static_cast<int>(app.device->parameters().back_buffer_height); }
  // A point in an instrument's own frame, in the panel's space.
  static vector3 of_instrument(const char* name, float x, float y) {
    const panel& p = world.external_panel;
    for (int i = 0; i < p.instrument_count; ++i) {
      if (std::string(p.instruments[i]->name) == name)
        return math::vec3_transform_coord({x, y, 0.0f}, p.instruments[i]->root->world);
    }
    ADD_FAILURE() << name << " is not on the panel";
    return {};
  }
  static std::uint32_t colour_at(const std::vector<std::uint32_t>& px, pixel p) {
    const int x = std::clamp(p.x, 0, width() - 1), y = std::clamp(p.y, 0, height() - 1);
    return px[static_cast<std::size_t>(y * width() + x)];
  }
  // How many pixels of a rectangle of the screen have the colour the test looks for.
  template <class test>
  static int count_in(const std::vector<std::uint32_t>& px, pixel a, pixel b, test is) {
    int n = 0;
    const int w = width(), h = height();
    for (int y = std::max(0, std::min(a.y, b.y)); y <= std::min(h - 1, std::max(a.y, b.y)); ++y)
      for (int x = std::max(0, std::min(a.x, b.x)); x <= std::min(w - 1, std::max(a.x, b.x)); ++x)
        n += is(px[static_cast<std::size_t>(y * w + x)]) ? 1 : 0;
    return n;
  }
  static bool greenish(std::uint32_t c) {
    const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
    return g > 120 && g > 2 * r && g > 2 * b;
  }
  static bool whitish(std::uint32_t c) {
    const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
    return std::min({r, g, b}) > 150;
  }

  vehicle* trainer_ = nullptr;
};

TEST_F(PanelDrawing, PShowsTheAircraftPanelOverTheViewAndPutsItAway) {
  run_frame();
  const std::vector<std::uint32_t> before = program.back_buffer_pixels();
  platform::gfx::light sun_before;
  app.device->get_light(0, sun_before);

  program.key('P');
  ASSERT_TRUE(world.panel_on);
  EXPECT_STREQ(world.external_panel.name, "panel_1");
  ASSERT_GT(world.external_panel.instrument_count, 20);
  run_frame();
  const std::vector<std::uint32_t> shown = program.back_buffer_pixels();
  platform::gfx::light sun_after;
  app.device->get_light(0, sun_after);
  EXPECT_FLOAT_EQ(sun_after.direction.x, sun_before.direction.x);
  EXPECT_FLOAT_EQ(sun_after.direction.y, sun_before.direction.y);
  EXPECT_FLOAT_EQ(sun_after.diffuse.r, sun_before.diffuse.r);

  // The board between two instruments: the panel where the view was.
  const pixel board =
      on_screen(math::vec3_transform_coord({0.0f, 0.065f, 0.0f}, world.external_panel.root->world));
  EXPECT_NE(colour_at(shown, board), colour_at(before, board));

  program.key('P');
  ASSERT_FALSE(world.panel_on);
  run_frame();
  EXPECT_EQ(colour_at(program.back_buffer_pixels(), board), colour_at(before, board));
}

TEST_F(PanelDrawing, TheAirspeedNeedleAndReadOutFollowTheVehicle) {
  program.key('P');
  ASSERT_TRUE(world.panel_on);
  // The needle's upper half at rest, in the speed gauge's own units (its dial is 0.12 across).
  const pixel tip_a = on_screen(of_instrument("speed", -0.004f, 0.02f));
  const pixel tip_b = on_screen(of_instrument("speed", 0.004f, 0.045f));
  // The read-out's text box and a band round it on its screen.
  const pixel box_a = on_screen(of_instrument("dgspeed", -0.1f, -0.05f));
  const pixel box_b = on_screen(of_instrument("dgspeed", 0.1f, 0.05f));

  trainer_->airspeed = 0.0f;
  run_for(60);
  const std::vector<std::uint32_t> at_rest = program.back_buffer_pixels();
  trainer_->airspeed = 50.0f;
  run_for(60);
  const std::vector<std::uint32_t> flying = program.back_buffer_pixels();

  EXPECT_GT(count_in(at_rest, tip_a, tip_b, whitish), 0) << "the needle up at rest";
  EXPECT_EQ(count_in(flying, tip_a, tip_b, whitish), 0) << "the needle gone round at 50 m/s";

  const int inside = count_in(flying, box_a, box_b, greenish);
  EXPECT_GT(inside, 0) << "the read-out's text in its box";
  const int around =
      count_in(flying, {box_a.x - 6, box_a.y + 6}, {box_b.x + 6, box_b.y - 6}, greenish);
  EXPECT_EQ(around, inside) << "and none outside it";
}

}  // namespace
