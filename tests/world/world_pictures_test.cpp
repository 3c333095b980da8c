// The default world's models as the program draws them, in a 320 x 240 window of the running
// program: the trainer seen from the side against a clear sky fills the outline its model's
// length and height give and shows its livery's colours; its cockpit view shows the interior in
// the lower third; and the hang glider's parachute, deployed in flight, adds its drag point and
// opens over its 30-tick animation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/d3d_app.h"
#include "platform/math/math.h"
#include "platform/model/x_mesh.h"
#include "platform/os/files.h"
#include "platform/os/keys.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/camera.h"
#include "scene_graph/mesh.h"
#include "scene_graph/shierarchy.h"
#include "support/program_harness.h"
#include "vehicles/body_point.h"
#include "vehicles/vehicle.h"

namespace {

namespace math = platform::math;
using math::vector3;

constexpr int width = 320, height = 240;

struct rgb {
  int r, g, b;
};

rgb colour(std::uint32_t p) {
  return {static_cast<int>(p >> 16 & 255), static_cast<int>(p >> 8 & 255),
          static_cast<int>(p & 255)};
}

int difference(rgb a, rgb b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// The shipped situation under a clear sky: no clouds to tell from the vehicle.
test_support::default_world clear_sky(const std::string& situation) {
  return {[situation](const test_support::temp_folder& folder) {
    const std::string name = "situations/" + situation + ".txt";
    std::string text = folder.read(name);
    const std::size_t at = text.find("\t[low_clouds]");
    const std::size_t start = text.rfind('\n', at) + 1;
    text.replace(start, at - start, "0");
    folder.write(name, text);
  }};
}

// The box of the models the program loads as the trainer's airframe and its gear, in its
// body's axes.
void model_box(vector3& lo, vector3& hi) {
  lo = {1e9f, 1e9f, 1e9f};
  hi = -lo;
  for (const char* file : {"vehicle.x", "gear.x"}) {
    std::string text, error;
    ASSERT_TRUE(platform::os::read_file(std::string(KS_WORLD_DIR) + "/vehicles/trainer/" + file,
                                        text, 64u << 20));
    platform::model::x_mesh m;
    ASSERT_TRUE(platform::model::load_x_mesh(
        {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, m, error))
        << error;
    vector3 a, b;
    ASSERT_TRUE(platform::model::compute_bounding_box(m, a, b));
    lo = {std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z)};
    hi = {std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z)};
  }
}

// Where a point of the world falls in the window, in pixels.
math::vector2 on_screen(const vector3& p) {
  math::matrix view;
  math::matrix_inverse(view, world.camera.world);
  const vector3 v =
      math::vec3_transform_coord(p, math::matrix_multiply(view, world.camera.projection));
  return {(v.x + 1.0f) * 0.5f * width, (1.0f - v.y) * 0.5f * height};
}

vehicle& user_vehicle() {
  return *world.vehicles[0];
}

// The paused scene drawn with the vehicle and without it: the pixels its meshes cover differ.
struct two_pictures {
  std::vector<std::uint32_t> with, without;
};
two_pictures with_and_without(test_support::program_harness& program) {
  two_pictures p;
  app.paused = 1;
  program.settle();
  program.settle();
  p.with = program.back_buffer_pixels();
  frame* body = user_vehicle().body_frame;
  body->active = 0;
  program.settle();
  p.without = program.back_buffer_pixels();
  body->active = 1;
  app.paused = 0;
  return p;
}

// The rows the frame counter writes in, left out of the comparisons.
constexpr int counter_rows = 16;

// A pixel the vehicle covers: far from the scene's colour there (the terrain's texture may shift
// by a texel between the two pictures, which moves its colour a little).
bool covered(const two_pictures& p, int x, int y) {
  const std::size_t i = static_cast<std::size_t>(y) * width + x;
  return y >= counter_rows && difference(colour(p.with[i]), colour(p.without[i])) > 40;
}

// A covered pixel inside the vehicle's outline: its four neighbours covered too, so that a
// texel's speck and the horizon's line of haze, a pixel lower in one picture, do not count.
bool solid(const two_pictures& p, int x, int y) {
  if (x < 1 || y < 1 || x + 1 >= width || y + 1 >= height) return false;
  for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
    if (!covered(p, x + dx, y + dy)) return false;
  }
  return true;
}

// Lifts the vehicle `metres` into flight at its cruise speed.
void lift(float metres) {
  vehicle& v = user_vehicle();
  const vector3 at = v.mass_frame->local_position();
  v.mass_frame->set_position(at.x, at.y + metres, at.z);
  v.place(v.heading, 0.0f, 0.0f, true);
}

TEST(WorldPictures, TheTrainerFromTheSideFillsItsOutlineAndShowsItsLivery) {
  test_support::program_harness program(clear_sky("Airplane - coast circuit"));
  ASSERT_TRUE(program.started());
  program.size_client(width, height);
  ASSERT_TRUE(program.start_situation("Airplane - coast circuit"));
  ASSERT_GT(world.vehicle_count, 0);
  lift(600.0f);
  // The view that follows it, turned to its side and a little below it: sky all round.
  program.key(platform::os::vk_f1 + 4);
  program.key(platform::os::vk_f1 + 4);
  world.mouse.yaw = 1.5708f;
  world.mouse.pitch = 0.0f;
  // Paused while the view turns to its side.
  app.paused = 1;
  for (int i = 0; i < 30; ++i) program.settle();
  const two_pictures p = with_and_without(program);
  ASSERT_EQ(p.with.size(), static_cast<std::size_t>(width * height));

  int left = width, right = -1, top = height, bottom = -1, count = 0, saturated = 0, plain = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (!solid(p, x, y)) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
      ++count;
      const rgb c = colour(p.with[static_cast<std::size_t>(y) * width + x]);
      const int spread = std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
      saturated += spread > 80 ? 1 : 0;
      plain += spread < 30 ? 1 : 0;
    }
  }
  ASSERT_GT(count, 200) << "the trainer is not in the picture";

  // The outline its models give at its middle: spinner to tail, wheels to canopy.
  vector3 lo, hi;
  model_box(lo, hi);
  const math::matrix& body = user_vehicle().body_frame->world;
  const vector3 middle = (lo + hi) * 0.5f;
  const auto at = [&](float y, float z) {
    return on_screen(math::vec3_transform_coord({middle.x, y, z}, body));
  };
  const math::vector2 nose = at(middle.y, hi.z), tail = at(middle.y, lo.z);
  const math::vector2 foot = at(lo.y, middle.z), crown = at(hi.y, middle.z);
  const float length = std::hypot(nose.x - tail.x, nose.y - tail.y);
  const float tall = std::hypot(foot.x - crown.x, foot.y - crown.y);
  EXPECT_GT(length, 60.0f) << "too far to measure";
  EXPECT_NEAR(static_cast<float>(right - left + 1), length, 0.1f * length);
  EXPECT_NEAR(static_cast<float>(bottom - top + 1), tall, 0.1f * tall);
  // Its span is the one its vehicle.cfg flies with.
  EXPECT_NEAR(hi.x - lo.x, user_vehicle().wing_span, 0.1f * user_vehicle().wing_span);
  // The livery: a white airframe with its red stripe and trim, not one flat colour.
  EXPECT_GT(saturated, count / 50);
  EXPECT_GT(plain, count / 5);
}

TEST(WorldPictures, TheCockpitViewShowsTheInteriorInTheLowerThird) {
  test_support::program_harness program(clear_sky("Airplane - coast circuit"));
  ASSERT_TRUE(program.started());
  program.size_client(width, height);
  ASSERT_TRUE(program.start_situation("Airplane - coast circuit"));
  ASSERT_TRUE(world.camera.parent) << "the situation starts in the cockpit";
  // Looking straight ahead.
  world.mouse.yaw = 0.0f;
  world.mouse.pitch = 0.0f;
  for (int i = 0; i < 4; ++i) program.settle();
  const two_pictures p = with_and_without(program);
  const auto share = [&](int y0, int y1) {
    int hits = 0, all = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = 0; x < width; ++x, ++all) hits += covered(p, x, y) ? 1 : 0;
    }
    return static_cast<float>(hits) / static_cast<float>(all);
  };
  EXPECT_GT(share(2 * height / 3, height), 0.5f);    // the panel, glare shield and cabin's sides
  EXPECT_LT(share(counter_rows, height / 3), 0.5f);  // the view ahead stays open
}

TEST(WorldPictures, TheHangGlidersParachuteAddsItsDragPointAndOpensOverThirtyTicks) {
  test_support::program_harness program(test_support::default_world{});
  ASSERT_TRUE(program.started());
  program.size_client(width, height);
  ASSERT_TRUE(program.start_situation("Hang glider - ridge"));
  vehicle& v = user_vehicle();
  ASSERT_EQ(v.type, type_hang_glider);
  // Seen through a long lens: a vehicle that looks small draws its simple mesh and moves no
  // parts, as the camera falls behind it under its canopy.
  const auto zoom_in = [] {
    world.camera.auto_zoom = 0;
    world.camera.fov = 0.05f;
  };
  ASSERT_EQ(v.parachute_point, nullptr);
  v.parachute_open = 1;
  v.deploy_parachute();
  ASSERT_NE(v.parachute_point, nullptr);
  EXPECT_STREQ(v.parachute_point->name, "main_chute");
  ASSERT_NE(v.parachute_mesh, nullptr);
  EXPECT_FLOAT_EQ(v.parachute_mesh->max_time, 30.0f);
  ASSERT_NE(v.parachute_mesh->current_model, nullptr);
  SFrame* canopy = v.parachute_mesh->current_model->root->find("canopy");
  ASSERT_NE(canopy, nullptr);
  // The canopy's width through the opening, as the vehicle's animation moves the parachute's
  // time half a tick at a time.
  std::vector<std::pair<float, float>> opening;  // (ticks, width)
  for (int i = 0; i < 400 && v.parachute_mesh && v.parachute_time < 29.9f; ++i) {
    zoom_in();
    program.settle();
    opening.push_back(
        {v.parachute_time, std::hypot(canopy->rotation.m[0][0], canopy->rotation.m[0][1])});
  }
  ASSERT_NE(v.parachute_mesh, nullptr);
  ASSERT_GE(opening.size(), 30u);
  EXPECT_GE(opening.back().first, 29.9f);
  EXPECT_LT(opening.front().first, 2.0f);
  EXPECT_LT(opening.front().second, 0.2f);  // a streamer at first
  EXPECT_GT(opening.back().second, 0.95f);  // full at the end of its 30 ticks
  for (std::size_t i = 1; i < opening.size(); ++i) {
    EXPECT_GE(opening[i].second, opening[i - 1].second) << "at " << opening[i].first << " ticks";
    if (opening[i].first < 20.0f) {
      EXPECT_LT(opening[i].second, 0.9f) << "at " << opening[i].first << " ticks";
    }
  }
}

}  // namespace
