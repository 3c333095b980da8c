// "Sound properties" in the program running in a copy of the default world, here without a
// sound device: the volume sliders and their scales, dragged as a user drags them, and the
// switches that cannot go on without their devices. With a device: tests/windows/sound.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/gui.h"
#include "app/sound_device.h"
#include "app/speech.h"
#include "program_view.h"
#include "windows/settings_windows.h"

namespace {

using windows_test::control;
using windows_test::program_view;
using windows_test::shown;

std::vector<std::string> commands;
void record_command(const char* c) {
  commands.emplace_back(c);
}

class SoundWithoutDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(view.started());
    view.frames(2);
    // However this machine is equipped: no sound device and no speech.
    narrator.release();
    sound_card.release();
    sound_card.command_recorder = record_command;
    commands.clear();
  }
  void TearDown() override { sound_card.command_recorder = nullptr; }

  gui_window* open() {
    graphics_record.pending_command = 7;  // as the "Sound" tab asks
    view.settle();
    return shown(sound_properties_handler);
  }
  // Slider n from the top (the wind, water, engine, sounds and music volumes).
  static gui_window* slider(gui_window* w, int n) { return w->children[n]; }
  // The slider's thumb dragged well past one end of the track.
  void drag_to_end(gui_window* w, int n, bool right) {
    view.drag_thumb(slider(w, n), slider(w, n)->rects[2], right ? 1.5f : -1.5f, 0.0f);
  }

  program_view view{1024, 768};
};

TEST_F(SoundWithoutDevice, SlidersShowTheVolumesAndSetThemFromTheirEnds) {
  sound_card.volume_wind = -1275;
  sound_card.volume_music = 510;
  gui_window* w = open();
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->rects[1]->text, "Sound properties");
  EXPECT_NEAR(slider(w, 0)->slider_value(), 127.5f, 1e-3f) << "-1275 in the middle";
  EXPECT_NEAR(slider(w, 4)->slider_value(), 127.5f, 1e-3f) << "510 in the middle";

  // Each move applies the volumes, the music's by its command, limited to 1000.
  const struct {
    int n;
    bool right;
    std::int32_t* volume;
    std::int32_t set;
    const char* music_command;
  } ends[] = {{0, false, &sound_card.volume_wind, -2550, "setaudio MediaFile volume to 510"},
              {0, true, &sound_card.volume_wind, 0, "setaudio MediaFile volume to 510"},
              {2, false, &sound_card.volume_engine, -2550, "setaudio MediaFile volume to 510"},
              {4, true, &sound_card.volume_music, 1020, "setaudio MediaFile volume to 1000"},
              {4, false, &sound_card.volume_music, 0, "setaudio MediaFile volume to 0"}};
  for (const auto& e : ends) {
    drag_to_end(w, e.n, e.right);
    EXPECT_EQ(*e.volume, e.set) << "slider " << e.n << (e.right ? " right" : " left");
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), e.music_command);
  }

  // The middle of the track, where the toolkit reports the slider as the moving child.
  slider(w, 3)->set_slider_value(127.5f);
  w->select_child(slider(w, 3));
  sound_properties_handler(w, gui_child_dragged);
  EXPECT_EQ(sound_card.volume_sounds, -1275);
  for (const std::string& c : commands)
    EXPECT_EQ(c.rfind("setaudio MediaFile volume to ", 0), 0u) << c << ": a volume plays nothing";
}

TEST_F(SoundWithoutDevice, SwitchesStayOffWithoutTheirDevices) {
  sound_card.sound_on = sound_card.music_on = narrator.speech_on = 1;
  gui_window* w = open();
  ASSERT_NE(w, nullptr);
  for (const char* box : {"Play Speech", "Play Music", "Play Sound"})
    EXPECT_FALSE(control(w, rect_check, box)->state) << box << ": on, but no device";
  EXPECT_EQ(w->children[5]->list_count(), 0) << "no voices";

  view.click(w, control(w, rect_check, "Play Music"));
  EXPECT_FALSE(control(w, rect_check, "Play Music")->state);
  EXPECT_EQ(sound_card.music_on, 0);
  EXPECT_EQ(sound_card.sound_on, 0);
  EXPECT_EQ(narrator.speech_on, 0);
  view.click(w, control(w, rect_button, "Play >>", 1));  // the music's
  EXPECT_EQ(sound_card.music_on, 0);
  EXPECT_EQ(commands, (std::vector<std::string>{"stop MediaFile", "close MediaFile"}))
      << "nothing opened without a device";
  view.click(w, control(w, rect_button, "Play >>", 0));  // the speech's
  EXPECT_EQ(narrator.speech_on, 0);
  EXPECT_FALSE(control(w, rect_check, "Play Speech")->state);
}

}  // namespace
