// The vehicle's lamps and ropes: the strobe, blinker and beam rules, the rope's sag, and on a
// headless device an additive lamp brightening what lies under it, a rope covering the line
// between its ends, and the designer's marks of the force points in their colours.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/gfx/resources.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "scene_graph/camera.h"
#include "support/headless_device.h"
#include "vehicles/body_point.h"
#include "vehicle_fixture.h"

namespace {

namespace gfx = platform::gfx;
using platform::math::vector3;

class lamps : public vehicle_test::vehicle_folder {
 protected:
  void SetUp() override {
    vehicle_folder::SetUp();
    saved_clock_ = proxie.clock_ms;
  }
  void TearDown() override {
    proxie.clock_ms = saved_clock_;
    vehicle_folder::TearDown();
  }
  // One lamp of the given kind at x, on.
  void one_lamp(std::int32_t kind, float x = 0.0f) {
    v->light_count = 1;
    v->light_kind[0] = kind;
    v->light_position[0] = {x, 0.0f, 0.0f};
    v->light_on[0] = 1;
  }
  // The milliseconds of `period` (from clock 0, every 10 ms) in which lamp 0 shows.
  int shown_ms(int period) {
    int n = 0;
    for (int t = 0; t < period; t += 10) {
      proxie.clock_ms = static_cast<std::uint32_t>(100000 + t);
      n += v->lamp_shows(0) ? 10 : 0;
    }
    return n;
  }

 private:
  std::uint32_t saved_clock_ = 0;
};

TEST_F(lamps, AStrobeFlashes50msEvery2000ms) {
  one_lamp(lamp_strobe);
  EXPECT_EQ(shown_ms(6000), 3 * 60);  // 0..50 ms of each period, checked every 10 ms
}

TEST_F(lamps, BlinkersShowOnlyOnTheirSideAndBlink) {
  const struct blinker_case {
    float x;
    float roll;
    bool blinks;
  } cases[] = {{-0.5f, -0.5f, true}, {-0.5f, 0.5f, false}, {0.5f, 0.5f, true},
               {0.5f, -0.5f, false}, {-0.3f, -0.4f, true}, {0.2f, 0.5f, false}};
  for (const blinker_case& c : cases) {
    SCOPED_TRACE(c.x);
    one_lamp(lamp_blinker, c.x);
    v->light_next_ms[0] = 0;
    v->smoothed_roll = c.roll;
    const int ms = shown_ms(3000);
    if (c.blinks) {
      EXPECT_GT(ms, 1000);
      EXPECT_LT(ms, 2000);
    } else {
      EXPECT_EQ(ms, 0);
    }
  }
  one_lamp(lamp_brake);
  v->brake = 0.1f;
  EXPECT_FALSE(v->lamp_shows(0));
  v->brake = 0.2f;
  EXPECT_TRUE(v->lamp_shows(0));
}

TEST_F(lamps, ASlackRopeSagsAndATautOneIsStraight) {
  vector3 points[11];
  vehicle::rope_points({0, 10, 0}, {12, 10, 0}, 20.0f, 12.0f, points);
  EXPECT_FLOAT_EQ(points[5].x, 6.0f);
  EXPECT_NEAR(points[5].y, 10.0f - 16.0f, 1e-4f);
  EXPECT_FLOAT_EQ(points[10].y, 10.0f);
  vehicle::rope_points({0, 10, 0}, {12, 10, 0}, 12.0f, 12.0f, points);
  for (const vector3& p : points) EXPECT_FLOAT_EQ(p.y, 10.0f);
}

// A vehicle at the origin seen from 20 m behind on a 160 x 120 headless device.
class lamp_pixels : public lamps {
 protected:
  static constexpr int width = 160;
  static constexpr int height = 120;
  void SetUp() override {
    lamps::SetUp();
    ASSERT_NE(test_support::open_headless_device(width, height, "lamp pixels"), nullptr);
    build_frames();
    v->mass_frame->update_world();
    v->size = 4.0f;
    ASSERT_TRUE(app.create_filled_texture(&white_, 8, 8, true, 0xffffffffu));
    eye_.set_position(0.0f, 0.0f, -20.0f);
    eye_.set_direction(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    eye_.update_world();
    eye_.fov = 1.0f;
    eye_.aspect = static_cast<float>(width) / height;
    eye_.derive_rotations();
    eye_.build_projections(1000.0f);
    eye_.publish();
    v->mass_frame->camera_distance = 20.0f;
  }
  void TearDown() override {
    proxie.current_camera = {};
    v.reset();
    app.release_texture(&white_);
    app.release_all_textures();
    app.device.reset();
    platform::os::shutdown_windows();
    lamps::TearDown();
  }
  // Clears to dark grey, draws, and reads the picture back.
  template <class draw_function>
  void frame_of(draw_function draw) {
    gfx::device& d = *app.device;
    d.begin_scene();
    d.clear(0, nullptr, gfx::clear_target | gfx::clear_zbuffer, 0xFF404040u, 1.0f, 0);
    app.set_render_defaults(true);
    d.set_transform(gfx::transform::view, eye_.get_inverse_world());
    d.set_transform(gfx::transform::projection, eye_.projection);
    draw();
    d.end_scene();
    gfx::surface* bb = nullptr;
    d.get_back_buffer(&bb);
    d.read_pixels(bb, {0, 0, width, height}, pixels_);
    bb->release();
  }
  int red(int x, int y) const {
    return static_cast<int>(pixels_[static_cast<std::size_t>(y) * width + x] >> 16 & 0xFF);
  }
  gfx::texture* white_ = nullptr;
  camera eye_;
  std::vector<gfx::argb> pixels_;
};

TEST_F(lamp_pixels, AnAdditiveLampBrightensThePixelsUnderIt) {
  one_lamp(0);
  v->light_color[0] = 0xff606060u;
  v->light_size[0] = 1.0f;
  v->light_angle[0] = 3.5f;  // seen from every side
  v->light_texture = white_;
  frame_of([&] { v->draw_lights(); });
  EXPECT_GE(red(width / 2, height / 2), 0x40 + 0x60 - 2) << "added to the grey";
  EXPECT_EQ(red(2, 2), 0x40);
  v->light_texture = nullptr;

  // A beam lamp stays dark while the cockpit light is off.
  one_lamp(lamp_beam);
  v->light_texture = white_;
  frame_of([&] { v->draw_lights(); });
  EXPECT_EQ(red(width / 2, height / 2), 0x40);
  v->light_texture = nullptr;
}

TEST_F(lamp_pixels, ARopeCoversTheLineBetweenItsEnds) {
  body_point cable;
  frame* far_end = nullptr;
  ASSERT_TRUE(create_frame(nullptr, &far_end, "towed"));
  far_end->set_position(6.0f, 0.0f, 0.0f);
  far_end->update_world();
  cable.world.m[3][0] = -6.0f;
  cable.cable_target_frame = far_end;
  cable.cable_length = cable.cable_distance = 12.0f;  // taut
  v->size = 400.0f;  // a rope 0.2 m wide
  v->tow_cable_point = &cable;
  v->chain_texture = white_;
  frame_of([&] { v->draw_ropes(); });
  int covered = 0;
  for (int x = 0; x < width; ++x) covered += red(x, height / 2) > 0x80;
  // 12 m at 20 m fills the middle of the row, whose half covers 20 tan(0.5) x aspect metres.
  const float half_width_m = 20.0f * std::tan(0.5f) * width / height;
  EXPECT_NEAR(covered, width * 12.0f / (2.0f * half_width_m), 4.0f);
  EXPECT_EQ(red(width / 2, 5), 0x40);
  v->tow_cable_point = nullptr;
  v->chain_texture = nullptr;
  release_frame(&far_end);
}


TEST_F(lamp_pixels, ForcePointMarksAreYellowAndTheSelectedOnesRed) {
  // The root, a balloon of the vehicle's own file on the left and one of a component on the
  // right, seen from 5 m.
  write("elements.cfg", vehicle_test::crlf_lines({"body [element]", "balloon [element]",
                                                   "-2.5 [x]"}));
  folder.write("components/pod.x", vehicle_test::box_model(0, 0, 0, 0.1f, 0.1f, 0.1f));
  folder.write("components/pod.cfg", vehicle_test::crlf_lines({"balloon [element]"}));
  ASSERT_TRUE(v->read_elements_cfg());
  v->load_component("pod", 2.5f, 0.0f, 0.0f);
  ASSERT_EQ(v->element_count, 3);
  body_point::update_transforms(v->root_point);
  eye_.set_position(0.0f, 0.0f, -5.0f);
  eye_.update_world();
  eye_.publish();
  v->is_current = 1;
  proxie.elements_window_open = 1;
  // Yellow and red pixels around a point 2.5 m to the left (-1) or right (+1) of the centre.
  const auto colours_at = [&](int side) {
    const int centre = width / 2 + side * 55;  // 2.5 m at 5 m: about 22 pixels a metre
    int yellow = 0;
    int red_only = 0;
    for (int y = height / 2 - 15; y <= height / 2 + 15; ++y) {
      for (int x = centre - 15; x <= centre + 15; ++x) {
        const gfx::argb p = pixels_[static_cast<std::size_t>(y) * width + x];
        const int r = static_cast<int>(p >> 16 & 0xFF);
        const int g = static_cast<int>(p >> 8 & 0xFF);
        yellow += r > 0xC0 && g > 0xC0;
        red_only += r > 0xC0 && g < 0x60;
      }
    }
    return std::pair{yellow, red_only};
  };

  v->selected_element = 1;  // the left balloon
  frame_of([&] { v->draw_transparent(); });
  EXPECT_GT(colours_at(-1).second, 20);
  EXPECT_EQ(colours_at(-1).first, 0);
  EXPECT_GT(colours_at(1).first, 20);
  EXPECT_EQ(colours_at(1).second, 0);

  // With the components window, the points of the selected component are red too.
  proxie.elements_window_open = 0;
  proxie.components_window_open = 1;
  v->selected_component = 1;
  frame_of([&] { v->draw_transparent(); });
  EXPECT_GT(colours_at(-1).second, 20);
  EXPECT_GT(colours_at(1).second, 20);
  EXPECT_EQ(colours_at(1).first, 0);
  proxie.components_window_open = 0;
}

}  // namespace
