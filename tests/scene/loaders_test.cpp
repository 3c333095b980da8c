// The loaders' waiting pattern on the running program (redraws every 500 ms on the main thread,
// the job's own texts only stored, quiet clear afterwards, a nested wait drawing nothing), the
// scenery loader's refusals, and the new-scene and close-scene sequences.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "support/program_harness.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_fixture.h"

namespace {

using std::chrono::milliseconds;

class Loaders : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(program.started()); }
  // The loading screens drawn while the job runs through the waiting pattern.
  static std::uint32_t redraws_of(const std::function<void()>& job, const char* text) {
    const std::uint32_t before = graphics_record.loading_screens_drawn;
    proxie.run_waited(job, text);
    return graphics_record.loading_screens_drawn - before;
  }
  test_support::program_harness program;
};

// A job that reports steps as loaders do and takes the given time.
std::function<void()> job_of(milliseconds time) {
  return [time] {
    proxie.loading_message("Step %d", 1);
    std::this_thread::sleep_for(time / 2);
    proxie.loading_message("Step %d", 2);
    std::this_thread::sleep_for(time / 2);
  };
}

TEST_F(Loaders, TheMainThreadRedrawsEveryHalfSecondAndOnlyIt) {
  const struct {
    milliseconds time;
    const char* text;
    std::uint32_t redraws;
  } cases[] = {{milliseconds(300), "Loading Things", 0},
               {milliseconds(1750), "Loading Things", 3},
               {milliseconds(1750), nullptr, 3}};
  for (const auto& c : cases) {
    EXPECT_EQ(redraws_of(job_of(c.time), c.text), c.redraws) << c.time.count();
    EXPECT_EQ(proxie.quiet, 0);
    EXPECT_FALSE(graphics_record.progress_on);
    // A text of the pattern's own is formatted at each redraw; else the job's newest stays.
    EXPECT_EQ(proxie.loading_text_copy(), c.text && c.redraws ? c.text : "Step 2");
  }
}

TEST_F(Loaders, ANestedWaitOnlyWaits) {
  bool nested_ran = false;
  const auto outer = [&] {
    std::this_thread::sleep_for(milliseconds(750));
    proxie.run_waited(
        [&] {
          std::this_thread::sleep_for(milliseconds(1000));
          nested_ran = true;
        },
        "Loading Inner");
  };
  EXPECT_EQ(redraws_of(outer, "Loading Outer"), 3u);
  EXPECT_TRUE(nested_ran);
  EXPECT_EQ(proxie.quiet, 0);
}

TEST_F(Loaders, AScreenTheCallerShowsStaysUpForItsLaterTexts) {
  graphics_record.show_loading_screen();
  proxie.run_waited(job_of(milliseconds(10)), "Loading Things");
  EXPECT_TRUE(graphics_record.progress_on);
  graphics_record.hide_loading_screen();
}

TEST_F(Loaders, TheProgressWaitDrawsTheDisplayOrTheTextAndLeavesQuietAsItCame) {
  const struct {
    bool progress;
    std::uint8_t quiet;
    std::uint32_t redraws;
    const char* text;
  } cases[] = {{true, 0, 3, "Step 2"},
               {false, 0, 3, "Loading Visible Objects"},
               {false, 1, 0, "Loading Visible Objects"}};  // quiet: formatted, not drawn
  for (const auto& c : cases) {
    proxie.set_quiet(c.quiet != 0);
    const std::uint32_t before = graphics_record.loading_screens_drawn;
    proxie.run_waited_progress(job_of(milliseconds(1750)), c.progress);
    EXPECT_EQ(graphics_record.loading_screens_drawn - before, c.redraws) << c.progress;
    EXPECT_EQ(proxie.quiet, c.quiet);
    EXPECT_EQ(proxie.loading_text_copy(), c.text);
    EXPECT_FALSE(graphics_record.progress_on);
  }
  proxie.set_quiet(false);
  const std::uint32_t before = graphics_record.loading_screens_drawn;
  proxie.run_waited_progress(job_of(milliseconds(300)), true);
  EXPECT_EQ(graphics_record.loading_screens_drawn, before);
  EXPECT_FALSE(graphics_record.progress_on);
}

TEST_F(Loaders, ASceneryNameThatCannotBeOneFolderIsRefused) {
  for (const std::string& name : {std::string("..\\x"), std::string("a/b"), std::string(120, 's')}) {
    app.clear_log();
    proxie.run_scenery_loader(name.c_str());
    EXPECT_EQ(app.log_text(), "Scenery name refused " + name + "\n");
  }
}

class NewScene : public Loaders {
 protected:
  void SetUp() override {
    Loaders::SetUp();
    program.folder().write("vehicles/Yacht/vehicle.cfg", "boat [type]\n");
    program.folder().write("vehicles/Yacht/vehicle.x",
                           vehicle_test::box_model(-2, 0, -5, 2, 2, 5));
    test_support::enter_running_scene();
  }
};

TEST_F(NewScene, AVehicleAtAltitudeZeroOverWaterFloatsWithTheCameraInside) {
  world.add_vehicle("Yacht");  // the old scene's vehicle goes
  proxie.sim_rate = 4.0f;
  proxie.route.count = 3;
  proxie.load_scenery(1.0, 2.0, 0.0f, 0.5f, "Yacht", "");
  ASSERT_EQ(world.vehicle_count, 1);
  vehicle* v = world.vehicles[0];
  EXPECT_EQ(world.current_vehicle, v);
  EXPECT_EQ(world.camera.parent, v->mass_frame);
  EXPECT_EQ(v->airspeed, 0.0f) << "not airborne";
  float water = 0.0f;
  const auto at = v->mass_frame->world_position();
  proxie.get_water_height(at.x, at.z, water);
  EXPECT_NEAR(at.y, water - (v->boat_offset - v->boat_cgy), 1e-3f) << "on the sea, not the floor";
  EXPECT_FLOAT_EQ(proxie.sim_rate, 1.0f);
  EXPECT_EQ(proxie.route.count, 0);
  EXPECT_FALSE(graphics_record.progress_on);
}

TEST_F(NewScene, AnUnknownVehicleLeavesTheCameraFreeLookingAlongTheHeading) {
  proxie.load_scenery(1.0, 2.0, 100.0f, 0.5f, "Nothing", "");
  EXPECT_EQ(world.vehicle_count, 0);
  EXPECT_EQ(world.current_vehicle, nullptr);
  EXPECT_FLOAT_EQ(world.mouse.yaw, -0.5f);
  EXPECT_FLOAT_EQ(world.camera.view_yaw, -0.5f);
}

TEST_F(NewScene, ClosingTheSceneEmptiesItAndReturnsToTheStartScreen) {
  proxie.load_scenery(1.0, 2.0, 0.0f, 0.0f, "Yacht", "");
  ASSERT_EQ(world.vehicle_count, 1);
  proxie.close_scene();
  EXPECT_EQ(world.vehicle_count, 0);
  EXPECT_EQ(world.current_vehicle, nullptr);
  EXPECT_EQ(world.camera.parent, nullptr);
  EXPECT_EQ(proxie.scenery_loaded, 0);
  EXPECT_EQ(app.start_screen, 1);
  EXPECT_EQ(graphics_record.pending_command, 2);
}

}  // namespace
