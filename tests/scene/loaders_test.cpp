// The loaders' waiting patterns on the running program (redraws every 500 ms of the program's
// clock on the main thread, the job's own texts only stored, quiet clear afterwards, a nested
// wait drawing nothing, the progress wait's display or text), the scenery loader's refusals, and
// the new-scene and close-scene sequences.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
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
  static std::uint32_t redraws_of_progress(const std::function<void()>& job, bool progress) {
    const std::uint32_t before = graphics_record.loading_screens_drawn;
    proxie.run_waited_progress(job, progress);
    return graphics_record.loading_screens_drawn - before;
  }
  test_support::program_harness program;
};

// A job that reports a step as loaders do, then `steps` times moves the program's clock on by
// the wait's half second and waits until `stepped` holds for that many steps of the main thread
// (at most 20 s, should the step never come), notes the loading text then in `seen`, and reports
// a second step. The clock moves only here, so the main thread's time-outs are these and no
// more, however the threads are scheduled.
std::function<void()> job_of(int steps, const std::function<bool(int)>& stepped,
                             std::string& seen) {
  return [steps, stepped, &seen] {
    proxie.loading_message("Step %d", 1);
    for (int i = 1; i <= steps; ++i) {
      test_support::program_harness::pass_time(0.5f);
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!stepped(i) && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(milliseconds(1));
    }
    seen = proxie.loading_text_copy();
    proxie.loading_message("Step %d", 2);
  };
}

// Holds once the main thread has drawn that many more loading screens (the count is read as the
// main thread adds to it).
std::function<bool(int)> drawn() {
  const std::uint32_t start = graphics_record.loading_screens_drawn;
  return [start](int n) {
    return std::atomic_ref<std::uint32_t>(graphics_record.loading_screens_drawn).load() - start >=
           static_cast<std::uint32_t>(n);
  };
}

// Three redraws' worth of time, or none.
std::function<void()> job_over_three_redraws(std::string& seen) {
  return job_of(3, drawn(), seen);
}
std::function<void()> job_at_once(std::string& seen) {
  return job_of(0, drawn(), seen);
}

TEST_F(Loaders, TheMainThreadRedrawsEveryHalfSecondAndOnlyIt) {
  std::string seen;
  EXPECT_EQ(redraws_of(job_at_once(seen), "Loading Things"), 0u);
  EXPECT_EQ(proxie.loading_text_copy(), "Step 2");

  // Three redraws, one at each time-out of the wait, and none once the job has ended; a text of
  // the pattern's own is formatted at each, else the job's newest is drawn.
  for (const char* text : {"Loading Things", static_cast<const char*>(nullptr)}) {
    EXPECT_EQ(redraws_of(job_over_three_redraws(seen), text), 3u);
    EXPECT_EQ(seen, text ? text : "Step 1");
    EXPECT_EQ(proxie.quiet, 0);
    EXPECT_FALSE(graphics_record.progress_on);
    EXPECT_EQ(proxie.loading_text_copy(), "Step 2");
  }
}

TEST_F(Loaders, ANestedWaitOnlyWaits) {
  std::string seen;
  bool nested_ran = false;
  const auto nested = job_over_three_redraws(seen);
  const auto outer = [&] {
    proxie.run_waited(
        [&] {
          nested();
          nested_ran = true;
        },
        "Loading Inner");
  };
  EXPECT_EQ(redraws_of(outer, "Loading Outer"), 3u);
  EXPECT_TRUE(nested_ran);
  EXPECT_EQ(seen, "Loading Outer") << "the nested wait formats and draws nothing";
  EXPECT_EQ(proxie.quiet, 0);
}

TEST_F(Loaders, AScreenTheCallerShowsStaysUpForItsLaterTexts) {
  graphics_record.show_loading_screen();
  std::string seen;
  proxie.run_waited(job_at_once(seen), "Loading Things");
  EXPECT_TRUE(graphics_record.progress_on);
  graphics_record.hide_loading_screen();
}

TEST_F(Loaders, TheProgressWaitDrawsTheDisplayOrTheTextAndLeavesQuietAsItCame) {
  std::string seen;
  // The percentage display, or the text drawn: three redraws; the job's own texts only stored.
  for (const bool progress : {true, false}) {
    EXPECT_EQ(redraws_of_progress(job_over_three_redraws(seen), progress), 3u) << progress;
    EXPECT_EQ(seen, progress ? "Step 1" : "Loading Visible Objects");
    EXPECT_EQ(proxie.quiet, 0);
    EXPECT_FALSE(graphics_record.progress_on);
  }
  // Quiet before: the text is formatted at the time-outs but not drawn, and quiet stays set.
  proxie.set_quiet(true);
  const auto formatted = [](int) {
    return proxie.loading_text_copy() == "Loading Visible Objects";
  };
  EXPECT_EQ(redraws_of_progress(job_of(1, formatted, seen), false), 0u);
  EXPECT_EQ(seen, "Loading Visible Objects");
  EXPECT_EQ(proxie.quiet, 1);
  proxie.set_quiet(false);

  EXPECT_EQ(redraws_of_progress(job_at_once(seen), true), 0u);
  EXPECT_FALSE(graphics_record.progress_on);
}

TEST_F(Loaders, ASceneryNameThatCannotBeOneFolderIsRefused) {
  for (const std::string& name :
       {std::string("..\\x"), std::string("a/b"), std::string(120, 's')}) {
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
    program.folder().write("vehicles/Yacht/vehicle.x", vehicle_test::box_model(-2, 0, -5, 2, 2, 5));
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
