// The world as a user sees it in a 400 x 300 window: the user's trainer of "Traffic - coast"
// flies its circuit under its autopilot, followed from outside. Past 10 km of flight, with the
// floating origin shifting under it on the way, every shift's frame still shows the sky above the
// horizon, the ground or the sea below it and the trainer in the middle, and neither the trainer
// nor the camera jumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "app/d3d_app.h"
#include "log_complaints.h"
#include "platform/os/keys.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/camera.h"
#include "support/program_harness.h"
#include "vehicles/vehicle.h"

namespace {

namespace os = platform::os;

constexpr int width = 400, height = 300;

struct rgb {
  int r, g, b;
};

rgb colour(std::uint32_t p) {
  return {static_cast<int>(p >> 16 & 255), static_cast<int>(p >> 8 & 255),
          static_cast<int>(p & 255)};
}

// The share of a rectangle's pixels (every second in both directions) that `is` takes.
template <typename Test>
float share(const std::vector<std::uint32_t>& pixels, int x0, int y0, int x1, int y1, Test is) {
  int hits = 0, all = 0;
  for (int y = y0; y < y1; y += 2) {
    for (int x = x0; x < x1; x += 2) {
      hits += is(colour(pixels[static_cast<std::size_t>(y) * width + x])) ? 1 : 0;
      ++all;
    }
  }
  return static_cast<float>(hits) / static_cast<float>(all);
}

// The sky's blue, its clouds and the haze at the horizon: light, and no redder or greener than
// blue. Grass and sand are greener or redder, the sea darker.
bool sky(rgb c) {
  return std::min({c.r, c.g, c.b}) > 110 && c.b >= c.r && c.b >= c.g - 5;
}
// The trainer's paints, lit: its red trim, and its white, which the light greys.
bool trainer_paint(rgb c) {
  const bool red = c.r > 100 && c.r > 2 * c.g && c.r > 2 * c.b;
  const bool white =
      std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) < 20 && c.g > 90 && c.g < 215;
  return red || white;
}

struct absolute {
  double x, y, z;
};

absolute where(const platform::math::vector3& p) {
  const float* o = proxie.origin_offset;
  return {static_cast<double>(p.x) + o[0], static_cast<double>(p.y) + o[1],
          static_cast<double>(p.z) + o[2]};
}

double distance(const absolute& a, const absolute& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                   (a.z - b.z) * (a.z - b.z));
}

TEST(WorldView, ATenKilometreFlightShowsSkyGroundAndTheVehicleAndNothingJumpsAtTheOriginShifts) {
  app.clear_log();
  test_support::program_harness program(test_support::default_world{});
  ASSERT_TRUE(program.started());
  program.size_client(width, height);
  ASSERT_TRUE(program.start_situation("Traffic - coast"));
  vehicle* trainer = world.current_vehicle;
  ASSERT_NE(trainer, nullptr);
  ASSERT_TRUE(trainer->autopilot_on) << "flying its circuit";

  // F5 steps out to the look-at view, and again to the view that follows the trainer; the
  // keypad's 5 centres the view, behind the trainer along its heading.
  program.key(os::vk_f1 + 4);
  program.key(os::vk_f1 + 4);
  program.key(os::vk_numpad0 + 5);
  ASSERT_EQ(world.camera.followed, trainer->mass_frame);
  ASSERT_EQ(world.camera.look_at_mode, 0);

  // Ten times the real rate: a third of a simulated second a frame, in sub-steps of about 10 ms
  // as at the real rate, and the flight in under a thousand frames.
  for (int i = 0; i < 9; ++i) program.key(os::vk_f1 + 3);
  ASSERT_FLOAT_EQ(proxie.sim_rate, 10.0f);
  absolute plane = where(trainer->mass_frame->world_position());
  absolute eye = where(world.camera.world_position());
  double flown = 0.0;
  int shifts = 0;
  for (int frame = 0; flown < 10000.0; ++frame) {
    ASSERT_LT(frame, 20000) << "the flight took too many frames";
    ASSERT_TRUE(program.settle());
    ASSERT_EQ(world.current_vehicle, trainer);
    ASSERT_FALSE(trainer->crashed) << "after " << flown << " m: " << proxie.status_line;
    const absolute now = where(trainer->mass_frame->world_position());
    const absolute eye_now = where(world.camera.world_position());
    // What the trainer can cover in the frame, with room for the frame time's smoothing.
    const platform::math::vector3& v = trainer->velocity;
    const double speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const double reach = 2.0 * (speed + 5.0) * proxie.sim_frame_time + 1.0;
    ASSERT_LT(distance(now, plane), reach) << "the trainer jumped after " << flown << " m";
    ASSERT_LT(distance(eye_now, eye), reach) << "the camera jumped after " << flown << " m";
    flown += std::hypot(now.x - plane.x, now.z - plane.z);
    plane = now;
    eye = eye_now;
    if (!proxie.origin_shifted) continue;
    ++shifts;
    SCOPED_TRACE(testing::Message() << "the origin shift after " << flown << " m");
    const std::vector<std::uint32_t> pixels = program.back_buffer_pixels();
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width * height));
    // Above the horizon, under the status line; below it; the middle, where the trainer is.
    EXPECT_GT(share(pixels, 100, 45, 300, 75, sky), 0.8f) << "sky above";
    EXPECT_LT(share(pixels, 100, 270, 300, 298, sky), 0.2f) << "ground or sea below";
    EXPECT_GT(share(pixels, 170, 125, 230, 175, trainer_paint), 0.2f)
        << "the trainer at the centre";
  }
  EXPECT_GE(shifts, 5) << "the origin moved along the flight";

  EXPECT_EQ(main_test::joined(main_test::complaints(app.log_text())), "");
}

}  // namespace
