// The settings file: the round trip, the reader's rules and bad input.
#include <gtest/gtest.h>

#include <string>

#include "app/d3d_app.h"
#include "app/joystick_input.h"
#include "app/sound_device.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "support/temp_folder.h"

namespace {

using test_support::temp_folder;

// A scene whose settings have been read, so its shutdown write happens.
std::string write_settings(scene& s) {
  s.save_settings();
  std::FILE* f = std::fopen("qzt.ini", "rb");
  std::string text;
  if (!f) return text;
  char buffer[8192];
  text.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
  std::fclose(f);
  return text;
}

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

TEST_F(Settings, ReaderFindsKeysAnywhereAndCarriesTheLastValue) {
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
  folder.write("qzt.ini", "5\t[sleep_time]\n" + std::string(256, 'x') + "\n6\t[step_time]\n");
  s.load_settings();
  EXPECT_EQ(app.sleep_time, 5);
  EXPECT_EQ(app.step_time, 10);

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
  const bad_case cases[] = {
      {"", 10},
      {std::string("\0\1\2\3\xff\xfe[use_glow]\0\0", 14), 10},
      {"1e999\t[sleep_time]\n", 0},  // no usable number: the value before, initially 0
      {"nan\t[window_width]\n5\t[sleep_time]\n", 5},
      {"12\t[sleep_ti", 10},  // truncated key
      {"1\t[joysticks_num]\n", 10},  // names cut short
      {"0\t[joysticks_num]\n64\t[joystick_actions]\n1 2 3", 10},  // tables cut short
      {"0\t[joysticks_num]\n9999\t[joystick_axes]\n" + std::string(2000, '1') + "\n", 10},
      {"99999999999\t[sleep_time]\n", 2147483647},  // out-of-range numbers saturate
  };
  for (const bad_case& c : cases) {
    folder.write("qzt.ini", c.text);
    app.sleep_time = 10;
    scene t;
    t.load_settings();
    EXPECT_EQ(app.sleep_time, c.sleep_time) << c.text.substr(0, 40);
  }
}

TEST_F(Settings, JoystickTablesApplyOnlyForTheSameControllersAndAreBounded) {
  std::string actions = "0\t[joysticks_num]\n\n70\t[joystick_actions]\n";
  for (int i = 0; i < 70; ++i) actions += std::to_string(i + 300) + "\t" + std::to_string(i) + "\n";
  actions += "\n9\t[joystick_axes]\n";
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

TEST_F(Settings, NothingIsWrittenUnlessTheSettingsWereRead) {
  folder.write("qzt.ini", "1\t[use_waves]\n");
  s.save_settings();
  EXPECT_EQ(folder.read("qzt.ini"), "1\t[use_waves]\n");
}

}  // namespace
