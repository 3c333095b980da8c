// The default world as a user starts it: the program in a copy of the built world leaves the
// start screen through "Last Position", goes to the coast and runs frames of its real loop. The
// world's own content loads without a complaint in the log, and a damaged shipped file costs one
// log line while the rest of the world is there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "log_complaints.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "support/program_harness.h"

namespace {

namespace fs = std::filesystem;

using main_test::complaints;
using main_test::joined;

// Over the coast's airfield strip, 300 m up.
constexpr double coast_longitude = 147.5892, coast_latitude = 12.1196;
constexpr float coast_altitude = 300.0f;

class default_world_run {
 public:
  explicit default_world_run(test_support::default_world w = {})
      : program(fresh_log(std::move(w)), test_support::client_size_settings(160, 120)) {}

  // Leaves the start screen and flies the free camera to the coast for a few frames; false
  // when the program did not get there.
  bool enter_the_coast() {
    if (!program.started()) return false;
    program.click_last_position();
    if (app.start_screen) return false;
    // The first scenery's default situation takes its time of day from the machine's clock: at
    // noon, so that what the views show does not hang on when the test runs.
    proxie.hour = 12.0f;
    proxie.set_position(coast_longitude, coast_latitude, coast_altitude);
    for (int i = 0; i < 10; ++i) {
      if (!program.settle()) return false;
    }
    return true;
  }

  // Above the horizon the sky's blue, below it the island's ground, green where its grass
  // texture loaded: the level view's top and bottom rows.
  void expect_sky_over_ground(bool green_ground) const {
    const std::vector<std::uint32_t> pixels = program.back_buffer_pixels();
    ASSERT_EQ(pixels.size(), 160u * 120u);
    const auto channel = [](std::uint32_t p, int shift) { return (p >> shift) & 255; };
    const auto blue = [&](std::uint32_t p) { return channel(p, 0) > channel(p, 16) + 40; };
    int sky = 0, ground = 0, green = 0;
    for (int x = 0; x < 160; ++x) {
      const std::uint32_t top = pixels[20 * 160 + x], bottom = pixels[115 * 160 + x];
      sky += blue(top) ? 1 : 0;
      ground += blue(bottom) ? 0 : 1;
      green += channel(bottom, 8) > channel(bottom, 0) && channel(bottom, 8) > channel(bottom, 16);
    }
    EXPECT_GT(sky, 150) << "blue sky across the top";
    EXPECT_GT(ground, 150) << "ground, not sky, across the bottom";
    if (green_ground) {
      EXPECT_GT(green, 120) << "green ground across the bottom";
    }
  }

  // Puts the free camera at a place, turns it as the mouse does and runs frames there; false
  // when the program stopped.
  bool look_from(double longitude, double latitude, float altitude, float yaw, float pitch) {
    proxie.set_position(longitude, latitude, altitude);
    world.mouse.yaw = yaw;
    world.mouse.pitch = pitch;
    for (int i = 0; i < 10; ++i) {
      if (!program.settle()) return false;
    }
    return true;
  }

  test_support::program_harness program;

 private:
  // The log as a new process starts it, whatever an earlier run in this one wrote.
  static test_support::default_world fresh_log(test_support::default_world w) {
    app.clear_log();
    return w;
  }
};

TEST(DefaultWorld, StartsAndShowsTheCoastWithNothingMissingInItsLog) {
  default_world_run run;
  ASSERT_TRUE(run.enter_the_coast());
  EXPECT_STREQ(proxie.scenery_name, "coast");
  run.expect_sky_over_ground(true);
  run.program.finish();
  app.write_log();  // as the program's end does
  const std::string log = run.program.folder().read("Logfile.txt");
  EXPECT_NE(log.find("Adapter is"), std::string::npos) << "the log written at the end";
  EXPECT_EQ(joined(complaints(log)), "");
}

// High over the water the sea is the flat cover on the terrain's ground below the sea level:
// out to sea its blue reaches the horizon's haze, neither the haze's pale colour all the way
// from the shore nor colours beyond the water's where the ground lies deep.
TEST(DefaultWorld, FromHighUpTheSeaShowsItsBlueOutToTheHaze) {
  default_world_run run;
  ASSERT_TRUE(run.enter_the_coast());
  // Off the island's west shore, 700 m up, looking west and down out to sea.
  ASSERT_TRUE(run.look_from(147.53, coast_latitude, 700.0f, 1.5f, -0.3f));
  const std::vector<std::uint32_t> pixels = run.program.back_buffer_pixels();
  ASSERT_EQ(pixels.size(), 160u * 120u);
  const auto channel = [](std::uint32_t p, int shift) {
    return static_cast<int>((p >> shift) & 255);
  };
  // The water's blue: blue above green, red under half the blue. The haze (pale, its red near
  // its blue) and the sky fail it.
  const auto sea_blue = [&](std::uint32_t p) {
    return channel(p, 0) > channel(p, 8) && 2 * channel(p, 16) < channel(p, 0);
  };
  int blue = 0, counted = 0;
  for (int y = 72; y < 114; ++y) {
    for (int x = 0; x < 160; ++x, ++counted) blue += sea_blue(pixels[y * 160 + x]) ? 1 : 0;
  }
  EXPECT_GT(blue, counted * 9 / 10)
      << std::hex << "the lower part's middle: " << pixels[90 * 160 + 80];
  // Toward the horizon it fades into the haze: the water farther off is paler than below.
  const auto brightness = [&](std::uint32_t p) {
    return channel(p, 16) + channel(p, 8) + channel(p, 0);
  };
  EXPECT_GT(brightness(pixels[40 * 160 + 80]), brightness(pixels[110 * 160 + 80]) + 60);
}

void truncate(const test_support::temp_folder& f, const char* name, std::uintmax_t size) {
  fs::resize_file(f.path() / name, size);
}

void spoil(const test_support::temp_folder& f, const char* name) {
  f.write(name, "this is not a picture");
}

TEST(DefaultWorld, ADamagedShippedFileCostsOneLogLineAndTheRestOfTheWorldIsThere) {
  struct damage {
    const char* what;
    std::function<void(const test_support::temp_folder&)> change;
    const char* logged;
    bool green_ground;  // false where the grass itself is damaged: its slice is white
  };
  const damage cases[] = {
      {"a terrain file too short for its grid",
       [](const auto& f) { truncate(f, "scenery/coast/coast.bin", 1500000); }, "ends early", true},
      {"a sky picture that does not decode", [](const auto& f) { spoil(f, "graphics/sun.dds"); },
       "graphics\\sun.dds", true},
      {"a terrain texture that does not decode",
       [](const auto& f) { spoil(f, "scenery/coast/grass.jpg"); }, "grass.jpg", false},
      {"a map picture that does not decode",
       [](const auto& f) { spoil(f, "scenery/coast/map.jpg"); }, "map.jpg", true},
  };
  for (const damage& c : cases) {
    SCOPED_TRACE(c.what);
    default_world_run run(test_support::default_world{c.change});
    ASSERT_TRUE(run.enter_the_coast());
    EXPECT_STREQ(proxie.scenery_name, "coast");
    run.expect_sky_over_ground(c.green_ground);
    const std::vector<std::string> lines = complaints(app.log_text());
    ASSERT_EQ(lines.size(), 1u) << joined(lines);
    EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
  }
}

}  // namespace

namespace {

// A vehicle's configuration cut short in the middle of a line: the situation that names the
// vehicle still starts in its scenery, with one line in the log for the file.
TEST(DefaultWorld, ATruncatedVehicleFileCostsOneLogLineAndTheSituationStarts) {
  app.clear_log();
  test_support::program_harness program(
      test_support::default_world{[](const test_support::temp_folder& f) {
        fs::resize_file(f.path() / "vehicles/trainer/vehicle.cfg", 300);
      }},
      test_support::client_size_settings(160, 120));
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.settle());
  ASSERT_TRUE(program.start_situation("Airplane - coast circuit"));
  EXPECT_STREQ(proxie.scenery_name, "coast");
  ASSERT_NE(world.current_vehicle, nullptr) << "the trainer, with what its file still holds";
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(program.settle());
  const std::vector<std::string> lines = complaints(app.log_text());
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_NE(lines[0].find("trainer\\vehicle.cfg ends early"), std::string::npos) << lines[0];
}

}  // namespace

namespace {

// A copy of a shipped situation under a new name with one line of it changed.
void write_changed_situation(const test_support::temp_folder& f, const char* name,
                             const std::string& line, const std::string& replacement) {
  std::ifstream in(f.path() / "situations/Airplane - coast circuit.txt", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t at = text.find(line);
  ASSERT_NE(at, std::string::npos) << line;
  text.replace(at, line.size(), replacement);
  std::ofstream(f.path() / "situations" / (std::string(name) + ".txt"), std::ios::binary) << text;
}

// A situation naming a vehicle or a scenery the world does not have: it starts without it, with
// one line in the log, and the user can go on (the menu bar comes, Esc asks to quit).
TEST(DefaultWorld, ASituationNamingWhatIsMissingStartsWithoutItAndOneLogLine) {
  struct missing {
    const char* line;
    const char* replacement;
    const char* logged;
    bool has_vehicle;
  };
  const missing cases[] = {
      {"\ntrainer\n", "\nno such plane\n", "no such plane", false},
      {"coast\t[scenery_original]", "nowhere\t[scenery_original]", "nowhere", true},
  };
  for (const missing& c : cases) {
    SCOPED_TRACE(c.replacement);
    app.clear_log();
    test_support::program_harness program(
        test_support::default_world{[&c](const test_support::temp_folder& f) {
          write_changed_situation(f, "Lost - coast", c.line, c.replacement);
        }},
        test_support::client_size_settings(160, 120));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.settle());
    ASSERT_TRUE(program.start_situation("Lost - coast"));
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(program.settle());
    EXPECT_FALSE(app.start_screen) << "in the scene";
    EXPECT_EQ(world.current_vehicle != nullptr, c.has_vehicle);
    const std::vector<std::string> lines = complaints(app.log_text());
    ASSERT_EQ(lines.size(), 1u) << joined(lines);
    EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
  }
}

}  // namespace
