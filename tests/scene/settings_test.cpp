// The settings file: the round trip, the reader's rules and bad input.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/joystick_input.h"
#include "app/sound_device.h"
#include "platform/os/messages.h"
#include "platform/os/time.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "support/ordinary_user.h"
#include "support/program_harness.h"
#include "support/temp_folder.h"

namespace {

using test_support::temp_folder;

// A scene whose settings have been read, so its shutdown write happens.
std::string write_settings(scene& s) {
  // The file is opened by a relative name, so the working directory has to be the test's own
  // folder. A longer text than the buffer comes back cut.
  s.save_settings();
  std::FILE* f = std::fopen("qzt.ini", "rb");
  std::string text;
  if (!f) return text;
  char buffer[8192];
  text.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
  std::fclose(f);
  return text;
}

// The tests work on global objects, which keep their values from one test to the next. The folder
// is declared before the scene, so the scene is destroyed first, while the folder still exists.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    app.sleep_time = 10;
    app.step_time = 10;
  }
  temp_folder folder;
  scene s;
};

TEST_F(Settings, WritesEveryKeyInOrderAndGroups) {
  s.load_settings();  // no file: every default
  const std::string text = write_settings(s);
  const char* in_order[] = {"0\t[use_waves]\n",     "0\t[hit_to_attach]\n",
                            "0\t[use_external_map]\n", "0\t[dead_zone]\n",
                            "-1500\t[volume_wind]\n",  "500\t[volume_music]\n",
                            "2000\t[sea_res]\n",       "0.5\t[objects_complexity]\n",
                            "5000\t[objects_max]\n",   "0.785398\t[normal_fov]\n",
                            "10\t[step_time]\n",       "0\t[video_adapter]\n",
                            "1\t[window_mode]\n"};
  // Each search starts at the previous match and not at the top, so a key written before its place
  // in this list is not found and the assertion ends the test.
  std::size_t at = 0;
  for (const char* line : in_order) {
    const std::size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << line;
    at = found;
  }
  // Seven groups, each closed by an empty line; no joystick section without a joystick.
  EXPECT_NE(text.find("[hit_to_attach]\n\n0\t[use_external_map]"), std::string::npos);
  EXPECT_NE(text.find("[dead_zone]\n\n-1500\t[volume_wind]"), std::string::npos);
  EXPECT_NE(text.find("[land_res]\n\n0.5\t[objects_complexity]"), std::string::npos);
  EXPECT_NE(text.find("[step_time]\n\n0\t[video_adapter]"), std::string::npos);
  EXPECT_EQ(text.find("[joysticks_num]"), std::string::npos);
  // An empty text would make size() - 2 wrap round and substr throw, but then the loop's assertion
  // has already left the test.
  EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
}

TEST_F(Settings, RoundTripKeepsEveryValue) {
  s.load_settings();
  app.use_glow = 0;
  app.hit_to_attach = 1;
  app.sleep_time = 17;
  proxie.objects_max = 1234.5f;
  sound_card.volume_music = 333;
  s.kept.normal_fov = 1.2f;
  joysticks.dead_zone = 0.25f;
  const std::string first = write_settings(s);

  // These settings live in globals that still hold the saved values, so they are moved away before
  // the second read. normal_fov belongs to the scene and needs just a new one, t.
  app.use_glow = 1;
  app.hit_to_attach = 0;
  app.sleep_time = 10;
  proxie.objects_max = 5000.0f;
  sound_card.volume_music = 500;
  scene t;
  t.load_settings();
  EXPECT_EQ(app.use_glow, 0);
  EXPECT_EQ(app.hit_to_attach, 1);
  EXPECT_EQ(app.sleep_time, 17);
  EXPECT_FLOAT_EQ(proxie.objects_max, 1234.5f);
  EXPECT_EQ(sound_card.volume_music, 333);
  EXPECT_FLOAT_EQ(t.kept.normal_fov, 1.2f);
  EXPECT_FLOAT_EQ(joysticks.dead_zone, 0.25f);
  EXPECT_EQ(write_settings(t), first);
}

TEST_F(Settings, ATerrainResolutionThatIsNoPositiveNumberKeepsTheDefaultAndIsWrittenBack) {
  const struct {
    const char* line;
    float lod;
  } cases[] = {{"0 [land_res]\n", 2.8f}, {"-3 [land_res]\n", 2.8f}, {"nan [land_res]\n", 2.8f},
               {"4.5 [land_res]\n", 4.5f}};
  for (const auto& k : cases) {
    folder.write("qzt.ini", k.line);
    scene read;
    read.load_settings();
    EXPECT_FLOAT_EQ(read.land.terrain.lod(), k.lod) << k.line;
    // The stored number is compared apart from lod(), which answers 2.8 for several different bad
    // numbers and would hide a change made by the write.
    const float held = read.land.terrain.land_res;
    write_settings(read);
    scene again;
    again.load_settings();
    // A NaN is unequal to itself, so EXPECT_EQ would fail even for a value that came back
    // unchanged.
    if (std::isnan(held)) {
      EXPECT_TRUE(std::isnan(again.land.terrain.land_res)) << k.line;
    } else {
      EXPECT_EQ(again.land.terrain.land_res, held) << k.line;
    }
  }
}

TEST_F(Settings, ReaderFindsKeysAnywhereAndCarriesTheLastValue) {
  // The number at the start of a line goes to the known keys on that line and outlives it: the -1
  // of [use_caustics] also turns on [use_bump], and the 3e1 of [objects_step] is still there for
  // [objects_max].
  folder.write("qzt.ini",
               "0.0 [use_glow]\n"                 // 0.0 turns it off
               "-1 [use_caustics]\n"              // any non-zero turns it on
               "a comment [use_bump]\n"           // no number: the previous value, -1
               "7 [sleep_time] and [step_time]\n" // two keys on one line
               "12.9\t[volume_wave]\n"            // integers truncate
               "  3e1  [objects_step]\n"
               "[objects_max]\n"                  // no number: 30 again
               "unknown [key]\n");
  app.use_caustics = 0;
  app.use_bump = 0;
  s.load_settings();
  EXPECT_EQ(app.use_glow, 0);
  EXPECT_EQ(app.use_caustics, 1);
  EXPECT_EQ(app.use_bump, 1);
  EXPECT_EQ(app.sleep_time, 7);
  EXPECT_EQ(app.step_time, 7);
  EXPECT_EQ(sound_card.volume_wave, 12);
  EXPECT_FLOAT_EQ(proxie.objects_step, 30.0f);
  EXPECT_FLOAT_EQ(proxie.objects_max, 30.0f);
}

TEST_F(Settings, ReadingStopsAtAnOverLongLineOrAHundredEmptyLines) {
  // A line of 256 characters is one too many and ends the reading: [sleep_time] before it has been
  // taken, [step_time] after it keeps the 10 from SetUp.
  folder.write("qzt.ini", "5\t[sleep_time]\n" + std::string(256, 'x') + "\n6\t[step_time]\n");
  s.load_settings();
  EXPECT_EQ(app.sleep_time, 5);
  EXPECT_EQ(app.step_time, 10);

  // The newline that ends the [sleep_time] line is not one of the hundred; each of those makes an
  // empty line of its own.
  folder.write("qzt.ini", "8\t[sleep_time]\n" + std::string(100, '\n') + "9\t[step_time]\n");
  scene t;
  t.load_settings();
  EXPECT_EQ(app.sleep_time, 8);
  EXPECT_EQ(app.step_time, 10);

  folder.write("qzt.ini", "3\t[sleep_time]\n" + std::string(99, '\n') + "4\t[step_time]\n" +
                              std::string(255, 'y') + "\n");
  scene u;
  u.load_settings();
  EXPECT_EQ(app.step_time, 4) << "99 empty lines and a 255-character line are still read";
}

TEST_F(Settings, BadInputNeverCrashesAndKeepsWhatItCannotRead) {
  struct bad_case {
    std::string text;
    int sleep_time;  // what [sleep_time] is afterwards
  };
  // The text with zero bytes is given a length, since a plain literal would end at its first zero.
  // 1e999 overflows and leaves the carried number at 0, while 99999999999 is a usable number and
  // is pulled down to 1000.
  const bad_case cases[] = {
      {"", 10},
      {std::string("\0\1\2\3\xff\xfe[use_glow]\0\0", 14), 10},
      {"1e999\t[sleep_time]\n", 0},  // no usable number: the value before, initially 0
      {"nan\t[window_width]\n5\t[sleep_time]\n", 5},
      {"12\t[sleep_ti", 10},  // truncated key
      {"1\t[joysticks_num]\n", 10},  // names cut short
      {"0\t[joysticks_num]\n64\t[joystick_actions]\n1 2 3", 10},  // tables cut short
      {"0\t[joysticks_num]\n9999\t[joystick_axes]\n" + std::string(2000, '1') + "\n", 10},
      {"99999999999\t[sleep_time]\n", 1000},  // out of range: the nearest bound
  };
  for (const bad_case& c : cases) {
    folder.write("qzt.ini", c.text);
    // Put back for each case, so that a 10 in the table means the reader found no [sleep_time] it
    // could take.
    app.sleep_time = 10;
    scene t;
    t.load_settings();
    EXPECT_EQ(app.sleep_time, c.sleep_time) << c.text.substr(0, 40);
  }
}

TEST_F(Settings, JoystickTablesApplyOnlyForTheSameControllersAndAreBounded) {
  // Zero controllers matches a machine with none attached, which lets the tables apply. Row i
  // holds axis i + 300 and button i, so element 63 must read 363 and 63, with six more rows to be
  // read past.
  std::string actions = "0\t[joysticks_num]\n\n70\t[joystick_actions]\n";
  for (int i = 0; i < 70; ++i) actions += std::to_string(i + 300) + "\t" + std::to_string(i) + "\n";
  actions += "\n9\t[joystick_axes]\n";
  // The first number of a row goes to axis_enabled, the other seven to axis_scales. The last of
  // them, -7, lands in element 3, and the 6 before it in element 6.
  for (int i = 0; i < 9; ++i) actions += "3\t1\t2\t3\t4\t5\t6\t-7\n";
  actions += "42\t[sleep_time]\n";
  folder.write("qzt.ini", actions);
  s.load_settings();
  EXPECT_EQ(joysticks.action_axis[63], 363);
  EXPECT_EQ(joysticks.action_button[63], 63);
  EXPECT_EQ(joysticks.axis_enabled[7], 3);
  EXPECT_FLOAT_EQ(joysticks.axis_scales[7][3], -7.0f) << "the slider is the seventh column";
  EXPECT_FLOAT_EQ(joysticks.axis_scales[7][6], 6.0f);
  EXPECT_EQ(app.sleep_time, 42) << "reading goes on after the tables";

  // The first file's rows are still in the global joysticks: without this reset the checks below
  // would see its 300 and 0 and not the defaults, 0 and 1.
  joysticks.reset_actions();
  folder.write("qzt.ini", "1\t[joysticks_num]\nSome Stick\n\n64\t[joystick_actions]\n5 5\n");
  scene t;
  t.load_settings();
  EXPECT_EQ(joysticks.action_axis[0], 0) << "another set of controllers keeps the defaults";
  EXPECT_EQ(joysticks.action_button[0], 1);
}

TEST_F(Settings, VideoReaderTakesOnlyTheVideoKeys) {
  EXPECT_FALSE(s.load_video_settings());
  folder.write("qzt.ini", "2\t[video_adapter]\n0\t[window_mode]\n1024\t[window_width]\n"
                          "700\t[window_height]\n33\t[sleep_time]\n");
  app.sleep_time = 10;
  EXPECT_TRUE(s.load_video_settings());
  EXPECT_EQ(app.adapter, 2u);
  EXPECT_EQ(app.window_mode, 0);
  EXPECT_EQ(app.window_width, 1024);
  EXPECT_EQ(app.window_height, 700);
  EXPECT_EQ(app.sleep_time, 10);
}

TEST_F(Settings, WindowSizeStaysOnTheScreenOfItsMode) {
  struct size_case {
    const char* text;
    int width, height;  // -1: the work area's, -2: the display's
    bool logged;
  };
  // Each text is a format that gets the display's width and height; one without %d ignores both.
  // The bound depends on the mode: 99999 becomes the display's width in mode 0 and the work area's
  // in mode 1. The rows marked as logged have a bad height too, which the log check relies on.
  const size_case cases[] = {
      // Full screen keeps a display-sized mode, larger than the work area.
      {"0\t[window_mode]\n%d\t[window_width]\n%d\t[window_height]\n", -2, -2, false},
      {"0\t[window_mode]\n99999\t[window_width]\n-3\t[window_height]\n", -2, -2, true},
      {"1\t[window_mode]\n640\t[window_width]\n480\t[window_height]\n", 640, 480, false},
      {"1\t[window_mode]\n99999\t[window_width]\n0\t[window_height]\n", -1, -1, true},
      {"2\t[window_mode]\n-2147483648\t[window_width]\n1e12\t[window_height]\n", -1, -1, true},
  };
  app.measure_work_area();  // as start-up does before it reads the video settings
  const platform::os::rect display = platform::os::display_area();
  const int display_width = display.right - display.left;
  const int display_height = display.bottom - display.top;
  // With a work area as wide as the display, -1 and -2 would expect the same width and the two
  // bounds could not be told apart.
  ASSERT_GT(display_width, app.work_width);
  for (const size_case& c : cases) {
    char text[200];
    std::snprintf(text, sizeof text, c.text, display_width, display_height);
    SCOPED_TRACE(text);
    folder.write("qzt.ini", text);
    app.clear_log();
    ASSERT_TRUE(s.load_video_settings());
    const auto expected = [&](int size, int work, int whole) {
      return size == -1 ? work : size == -2 ? whole : size;
    };
    EXPECT_EQ(app.window_width, expected(c.width, app.work_width, display_width));
    EXPECT_EQ(app.window_height, expected(c.height, app.work_height, display_height));
    EXPECT_EQ(app.log_text().find("[window_height]") != std::string::npos, c.logged);
  }
}

// A file size limit makes every write past `bytes` fail, as a full disk does.
class file_size_limit {
 public:
  explicit file_size_limit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    // Crossing the limit raises SIGXFSZ, whose default action ends the process. With the signal
    // ignored, the write fails with an error instead, which the save can handle. So this comes
    // before the limit is lowered.
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    // Just the soft limit goes down. An ordinary process may raise it again up to the hard limit,
    // but could not raise a lowered hard limit.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The old limit is back before the signal gets its old handling, so no write meets the low limit
  // with the default action in force.
  ~file_size_limit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit old_{};
  void (*previous_)(int) = nullptr;
};

TEST_F(Settings, AFailedSaveKeepsTheOldFileWholeAndSaysSo) {
  struct save_case {
    const char* name;
    mode_t folder_mode, file_mode;
    rlim_t size_limit;  // 0: none
  };
  // The first mode stops new files from being made in the folder. In the second case the folder is
  // writable, which is all a rename asks for, so the save itself has to respect the file's mode.
  // In the third the text written passes 100 bytes.
  const save_case cases[] = {
      {"read-only folder", 0555, 0666, 0},
      {"read-only file", 0777, 0444, 0},
      {"write that fails before the rename", 0777, 0666, 100},
  };
  const std::string old_file = "5\t[sleep_time]\n1\t[window_mode]\n";
  const std::filesystem::path& dir = folder.path();
  for (const save_case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.write("qzt.ini", old_file);
    s.load_settings();
    app.sleep_time = 20;  // a change the failed save loses
    app.clear_log();
    ::chmod((dir / "qzt.ini").c_str(), c.file_mode);
    ::chmod(dir.c_str(), c.folder_mode);
    {
      // Root passes over permission bits, so the modes matter just to an ordinary user. At the end
      // of the scope the limit goes first and then the user, before the modes are put back.
      test_support::as_ordinary_user user;
      std::optional<file_size_limit> limit;
      if (c.size_limit) limit.emplace(c.size_limit);
      s.save_settings();
    }
    ::chmod(dir.c_str(), 0700);
    ::chmod((dir / "qzt.ini").c_str(), 0600);
    EXPECT_EQ(folder.read("qzt.ini"), old_file);
    EXPECT_NE(app.log_text().find("Failed to save qzt.ini"), std::string::npos);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      names.push_back(e.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"qzt.ini"}) << "no temporary file is left";
  }
  // The same save with nothing in its way replaces the file.
  app.clear_log();
  // sleep_time is still the 20 set in the last pass, so the change the failed saves lost now
  // reaches the file.
  s.save_settings();
  EXPECT_NE(folder.read("qzt.ini").find("20\t[sleep_time]\n"), std::string::npos);
  EXPECT_EQ(app.log_text().find("Failed to save"), std::string::npos);
}

TEST_F(Settings, NothingIsWrittenUnlessTheSettingsWereRead) {
  folder.write("qzt.ini", "1\t[use_waves]\n");
  s.save_settings();
  EXPECT_EQ(folder.read("qzt.ini"), "1\t[use_waves]\n");
}

}  // namespace

namespace {

// The number written before `key` in a settings file's text; -1 when the key is missing.
double written_value(const std::string& text, const std::string& key) {
  // The tab is part of the search, so the key is matched in its place after a number. The line's
  // start is found backwards from there, and strtod stops at the tab: 10, a tab and [step_time]
  // give 10.
  const std::size_t at = text.find("\t" + key);
  if (at == std::string::npos) return -1.0;
  const std::size_t line = text.rfind('\n', at);
  return std::strtod(text.c_str() + (line == std::string::npos ? 0 : line + 1), nullptr);
}

// One start of the program with every bounded key set to `value`, and what it must keep.
struct start_case {
  const char* value;
  int sleep_time, step_time;
  float normal_fov;
  bool sleep_logged;
  const char* fov_log_line;
};

const start_case start_cases[] = {
    {"2147483647", 1000, 1000, camera::max_fov, true,
     "[normal_fov] 2.14748e+09 in qzt.ini is out of range: 2 is used\n"},
    {"-2147483648", 0, 1, camera::min_fov, true,
     "[normal_fov] -2.14748e+09 in qzt.ini is out of range: 0.01 is used\n"},
    {"0", 0, 1, camera::min_fov, false,
     "[normal_fov] 0 in qzt.ini is out of range: 0.01 is used\n"},
    // Not a usable number: the value carried from before, 0.
    {"nan", 0, 1, camera::min_fov, false,
     "[normal_fov] 0 in qzt.ini is out of range: 0.01 is used\n"},
    {"inf", 0, 1, camera::min_fov, false,
     "[normal_fov] 0 in qzt.ini is out of range: 0.01 is used\n"},
};

// GoogleTest finds this by the argument's type and prints the value in place of the struct's raw
// bytes.
void PrintTo(const start_case& c, std::ostream* out) {
  *out << c.value;
}

std::string start_case_name(const ::testing::TestParamInfo<start_case>& info) {
  // Test names may hold letters, digits and underscores, so a value such as -2147483648 cannot
  // serve as one. The names go by index and must keep the order and number of start_cases: a sixth
  // case would read past this array.
  const char* names[] = {"Huge", "Negative", "Zero", "NaN", "Inf"};
  return names[info.index];
}

class SettingsAtStartUp : public ::testing::TestWithParam<start_case> {};

// Each case starts the program, so each is a test of its own that can run beside the others.
INSTANTIATE_TEST_SUITE_P(Values, SettingsAtStartUp, ::testing::ValuesIn(start_cases),
                         start_case_name);

TEST_P(SettingsAtStartUp, ValuesThatWouldStopTheProgramAreBoundedAndWrittenBack) {
  const start_case& c = GetParam();
  const char* bounded_keys[] = {"[sleep_time]", "[step_time]", "[normal_fov]", "[window_width]",
                                "[window_height]"};
  std::string settings;
  for (const char* key : bounded_keys) settings += std::string(c.value) + "\t" + key + "\n";
  settings += "1\t[window_mode]\n";
  app.clear_log();
  test_support::program_harness program(settings);
  ASSERT_TRUE(program.started());
  EXPECT_EQ(app.sleep_time, c.sleep_time);
  EXPECT_EQ(app.step_time, c.step_time);
  EXPECT_FLOAT_EQ(world.camera.normal_fov, c.normal_fov);
  EXPECT_EQ(app.window_width, app.work_width);
  EXPECT_EQ(app.window_height, app.work_height);
  const std::string log = app.log_text();
  for (const char* key : bounded_keys) {
    // None of the five values is in range for the other four keys, so those are logged in each
    // case. For [sleep_time] 0 is allowed, and the case says whether a line is due.
    const bool logged = std::string(key) != "[sleep_time]" || c.sleep_logged;
    const std::size_t first = log.find(key);
    EXPECT_EQ(first != std::string::npos, logged) << key;
    if (logged) {
      EXPECT_EQ(log.find(key, first + 1), std::string::npos) << key << " once";
    }
  }
  EXPECT_NE(log.find(c.fov_log_line), std::string::npos) << log;

  // Within a second of the program's clock, whatever pause [sleep_time] asks after a frame.
  const std::uint32_t asked = platform::os::tick_count();
  program.post(platform::os::wm_close);
  program.run_passes(10);
  EXPECT_TRUE(program.ended());
  EXPECT_LT(platform::os::tick_count() - asked, 1000u);
  program.finish();
  const std::string written = program.folder().read("qzt.ini");
  EXPECT_EQ(written_value(written, "[sleep_time]"), c.sleep_time);
  EXPECT_EQ(written_value(written, "[step_time]"), c.step_time);
  EXPECT_NEAR(written_value(written, "[normal_fov]"), c.normal_fov, 1e-6);
  const platform::os::rect work = platform::os::work_area(0);
  for (const char* key : {"[window_width]", "[window_height]"}) {
    // written_value answers -1 for an absent key, which would pass the upper bounds below, so the
    // sign is checked as well.
    EXPECT_GT(written_value(written, key), 0.0) << key;
  }
  EXPECT_LE(written_value(written, "[window_width]"), work.right - work.left);
  EXPECT_LE(written_value(written, "[window_height]"), work.bottom - work.top);
}

}  // namespace
