// The sounds of the start screen and the tool strip, heard through the wave-file backend: a
// start-screen button beeps and the news switch is silent; every press of the strip clicks
// once, on the press.
#include <gtest/gtest.h>

#include <vector>

#include "app/gui.h"
#include "app/sound_device.h"
#include "program_view.h"
#include "scene/scene.h"
#include "wave_output.h"
#include "windows/situation_windows.h"

namespace {

using windows_test::program_view;

TEST(WindowSounds, StartScreenButtonsBeepAndEveryPressOfTheStripClicks) {
  audio_test::use_wave_output();
  {
    program_view view(640, 480,
                      "1\t[sound_on]\n0\t[music_on]\n0\t[speech_on]\n-10000\t[volume_wind]\n"
                      "-10000\t[volume_wave]\n0\t[volume_sounds]\n");
    ASSERT_TRUE(view.started());
    ASSERT_TRUE(sound_card.initialised);
    view.click(user_interface.first_rect_of_kind(rect_check));  // silent
    view.run_ms(200);
    view.click(user_interface.rect(4));  // "Load": a beep and its window, closed again
    view.run_ms(300);
    if (gui_window* load = user_interface.find_child(load_situation_handler)) load->close();
    // The situation windows would cover the strip at this size: its first cells open nothing.
    gui_handler* handlers = user_interface.hooks.handlers;
    handlers[load_situation_handler_slot] = handlers[save_situation_handler_slot] = nullptr;

    test_support::enter_running_scene();
    world.apply_volumes();  // as a loaded scene has them: the wind and the waves silent
    // The strip's own clicks only: the picker's, the weather's, the options', the sails' and
    // the navigation windows' frames would cover the strip and click on hover.
    for (const gui_handler_name covering :
         {vehicle_picker_handler_slot, weather_and_time_handler_slot, water_settings_handler_slot,
          sails_panel_handler_slot, gps_map_handler_slot, telescope_handler_slot,
          echo_sound_handler_slot})
      handlers[covering] = nullptr;
    const float x0 = graphics_record.screen_scale_x - 2.0f;
    const float y = graphics_record.screen_scale_y - 0.16f;
    for (int i = 0; i < 20; ++i) {
      const float x = x0 + 0.05f + 0.1f * static_cast<float>(i);
      view.move(x, y);
      view.press(x, y);
      view.run_ms(60);
      view.release(x, y);
      view.run_ms(40);
    }
    view.program.finish();
    handlers[load_situation_handler_slot] = load_situation_handler;
    handlers[save_situation_handler_slot] = save_situation_handler;
  }
  audio_test::capture sound;
  ASSERT_TRUE(audio_test::read_output(sound));
  const std::vector<audio_test::segment> heard = audio_test::find_segments(sound);
  ASSERT_EQ(heard.size(), 21u) << "one beep, then twenty clicks";
  EXPECT_GT(heard[0].seconds(), 0.1) << "the beep is the long one";
  for (std::size_t i = 1; i < heard.size(); ++i) EXPECT_LT(heard[i].seconds(), 0.05) << i;
}

}  // namespace
