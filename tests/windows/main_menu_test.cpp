// The menu bar, the tool strip and the status line of a running scene, driven by pointer and
// key messages posted to the program's main window.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "platform/os/keys.h"
#include "program_view.h"
#include "scene/scene_proxie.h"
#include "windows/help_windows.h"
#include "windows/message_box.h"

namespace {

namespace os = platform::os;
using windows_test::program_view;

// Stands in for each window the program does not have yet: records that it was built.
std::vector<int>& built() {
  static std::vector<int> names;
  return names;
}
template <int name>
void stand_in(gui_window* w, int event) {
  if (event != gui_create) return;
  built().push_back(name);
  w->create(-0.2f, -0.2f, 0.2f, 0.2f, window_framed);
}
template <int... names>
void install_stand_ins(std::integer_sequence<int, names...>) {
  gui_handler* handlers = user_interface.hooks.handlers;
  ((handlers[names] = handlers[names] ? handlers[names] : stand_in<names>), ...);
}
template <int... names>
void remove_stand_ins(std::integer_sequence<int, names...>) {
  gui_handler* handlers = user_interface.hooks.handlers;
  ((handlers[names] = handlers[names] == stand_in<names> ? nullptr : handlers[names]), ...);
}
constexpr int name_count = handler_name_count;

class MainMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(view.started());
    view.frames(2);
    // The last-position button: the scene over the world as it is.
    view.click(user_interface.rect(5));
    view.settle();
    ASSERT_EQ(user_interface.kind, window_menu_bar);
    sx = graphics_record.screen_scale_x;
    sy = graphics_record.screen_scale_y;
    x0 = sx - 2.0f;
    built().clear();
  }
  // The program's state outlives each program in this process: what a cell switched on (the
  // chat cell also shows the message history) is switched off for the next test.
  void TearDown() override {
    remove_stand_ins(std::make_integer_sequence<int, name_count>{});
    app.night_vision = 0;
    proxie.show_panel(false);
    proxie.edit_focus = 0;
    proxie.show_message_history = 0;
  }

  void press_cell(float x) {
    view.move(x, sy - 0.16f);  // the strip shows while the pointer is over the band
    view.press(x, sy - 0.16f);
    view.release(x, sy - 0.16f);
  }
  void press_cell(int i) { press_cell(x0 + 0.05f + 0.1f * static_cast<float>(i)); }
  // Opens a drop-down by its title and clicks its item n (from 1).
  void choose(int menu, int item) {
    const float x = -sx + 0.3f * static_cast<float>(menu) + 0.15f;
    view.move(x, sy - 0.05f);
    const float y = sy - 0.05f - 0.1f * static_cast<float>(item);
    view.move(x, y);
    view.press(x, y);
    view.release(x, y);
  }
  int children_with(gui_handler h) const {
    int n = 0;
    for (int i = 0; i < user_interface.child_count; ++i)
      n += user_interface.children[i]->handler == h ? 1 : 0;
    return n;
  }
  gui_window* shown(gui_handler_name name) const {
    gui_window* w = user_interface.find_child(user_interface.named(name));
    return w && w->visible ? w : nullptr;
  }

  program_view view{640, 480};
  float sx = 1.0f, sy = 1.0f, x0 = -1.0f;
};

TEST_F(MainMenu, TheBandHoldsSevenMenusAndTheStripAtTheRightEdge) {
  EXPECT_FLOAT_EQ(user_interface.rects[0]->y1, sy - 0.2f);
  int titles = 0;
  for (int i = 0; i < user_interface.rect_count; ++i)
    titles += user_interface.rects[i]->kind == rect_menu_item ? 1 : 0;
  EXPECT_EQ(titles, 7);
  EXPECT_EQ(user_interface.child_count, 7);
  const gui_rect* strip = user_interface.last_rect();
  EXPECT_EQ(strip->kind, rect_note);
  EXPECT_FLOAT_EQ(strip->x1, -1.0f) << "at 640 x 480 the strip spans the width";
  EXPECT_FLOAT_EQ(strip->y1, sy - 0.22f);
  EXPECT_FALSE(strip->visible);
  view.move(0.0f, sy - 0.16f);
  EXPECT_TRUE(strip->visible) << "shown while the pointer is over the band";
  view.move(0.0f, 0.0f);
  EXPECT_FALSE(strip->visible);
}

TEST_F(MainMenu, EachCellActsOnItsPressAndTheRightEdgeOnNothing) {
  // The situation, sails and navigation windows cover the strip at this size: small stand-ins
  // take their cells.
  gui_handler* handlers = user_interface.hooks.handlers;
  const gui_handler_name covering[] = {load_situation_handler_slot, save_situation_handler_slot,
                                       sails_panel_handler_slot,    gps_map_handler_slot,
                                       telescope_handler_slot,      echo_sound_handler_slot};
  gui_handler kept[std::size(covering)];
  for (std::size_t i = 0; i < std::size(covering); ++i) {
    kept[i] = handlers[covering[i]];
    handlers[covering[i]] = nullptr;
  }
  install_stand_ins(std::make_integer_sequence<int, name_count>{});
  const gui_handler_name toggled[20] = {load_situation_handler_slot,
                                        save_situation_handler_slot,
                                        weather_and_time_handler_slot,
                                        water_settings_handler_slot,
                                        vehicle_picker_handler_slot,
                                        sails_panel_handler_slot,
                                        gps_map_handler_slot,
                                        map_handler,
                                        hud_handler,
                                        telescope_handler_slot,
                                        handler_name_count,
                                        echo_sound_handler_slot,
                                        marine_radar_handler,
                                        mfd_radar_handler,
                                        aviation_autopilot_handler,
                                        script_manager_handler,
                                        instant_replay_handler,
                                        handler_name_count,
                                        chat_input_handler_slot,
                                        keys_and_controls_handler_slot};
  for (int i = 0; i < 20; ++i) {
    const bool panel = proxie.panel_shown(), night = app.night_vision;
    press_cell(i);
    if (toggled[i] == handler_name_count) {
      EXPECT_EQ(proxie.panel_shown(), i == 10 ? !panel : panel) << i;
      EXPECT_EQ(app.night_vision != 0, i == 17 ? !night : night) << i;
      continue;
    }
    EXPECT_NE(shown(toggled[i]), nullptr) << "cell " << i << " opens its window";
    if (i == 18) {
      EXPECT_TRUE(proxie.edit_focus) << "typing goes to the chat line";
    }
    proxie.edit_focus = 0;
    if (toggled[i] == vehicle_picker_handler_slot || toggled[i] == weather_and_time_handler_slot ||
        toggled[i] == water_settings_handler_slot) {
      // The picker's, the weather's and the water settings' frames cover the strip: the key
      // that toggles each closes it.
      view.key(toggled[i] == vehicle_picker_handler_slot     ? 'Q'
               : toggled[i] == weather_and_time_handler_slot ? 'W'
                                                             : 'O');
      EXPECT_EQ(shown(toggled[i]), nullptr) << "cell " << i << ": its key closes it again";
      continue;
    }
    press_cell(i);
    EXPECT_EQ(shown(toggled[i]), nullptr) << "cell " << i << " closes it again";
  }

  const int children = user_interface.child_count;
  press_cell(x0 + 2.0f);
  EXPECT_EQ(user_interface.child_count, children);
  user_interface.set_screen();  // the flags outlive a rebuild of the band
  EXPECT_TRUE(proxie.panel_shown());
  EXPECT_TRUE(app.night_vision);
  remove_stand_ins(std::make_integer_sequence<int, name_count>{});
  for (std::size_t i = 0; i < std::size(covering); ++i) handlers[covering[i]] = kept[i];
}

TEST_F(MainMenu, ItemsOpenOrToggleTheirWindowsOnTheRoot) {
  choose(1, 5);  // Change > Scripts: not in the program yet
  EXPECT_EQ(user_interface.child_count, 7) << "an item without a window opens nothing";
  choose(1, 1);  // Change > Weather
  EXPECT_NE(shown(weather_and_time_handler_slot), nullptr);
  user_interface.close_dialog(user_interface.named(weather_and_time_handler_slot));

  choose(6, 1);  // Help > Keys
  choose(6, 1);
  EXPECT_EQ(children_with(keys_and_controls_handler), 1) << "open keeps the one window";
  press_cell(19);
  EXPECT_EQ(shown(keys_and_controls_handler_slot), nullptr) << "the cell toggles it";
  press_cell(19);
  EXPECT_NE(shown(keys_and_controls_handler_slot), nullptr);
  press_cell(19);  // at 480 lines the window covers the band

  install_stand_ins(std::make_integer_sequence<int, name_count>{});
  user_interface.open_dialog(user_interface.named(date_and_time_handler_slot));
  // At this size the window covers the menu bar: closed by its box, it is hidden, not removed.
  gui_window* date = user_interface.find_child(user_interface.named(date_and_time_handler_slot));
  for (int i = 0; i < date->rect_count; ++i)
    if (date->rects[i]->kind == rect_close) view.click(date, date->rects[i]);
  ASSERT_EQ(shown(date_and_time_handler_slot), nullptr);
  choose(1, 1);  // Change > Weather replaces Date and Time
  EXPECT_EQ(user_interface.find_child(user_interface.named(date_and_time_handler_slot)), nullptr);
  EXPECT_NE(shown(weather_and_time_handler_slot), nullptr);
  view.key('W');  // closed again: at this size it covers the menu bar

  proxie.show_panel(true);
  choose(3, 1);  // Design > Textures
  EXPECT_NE(shown(texture_design_handler), nullptr);
  EXPECT_FALSE(proxie.panel_shown());
  proxie.show_panel(true);
  choose(3, 1);
  EXPECT_EQ(shown(texture_design_handler), nullptr);
  EXPECT_FALSE(proxie.panel_shown()) << "also when the window closes";
  choose(3, 4);  // Design > Vehicle: without a vehicle, a new one
  EXPECT_NE(shown(new_vehicle_handler), nullptr);
  choose(2, 11);  // Tools > Auto Pilot: without a vehicle, the aviation one
  EXPECT_NE(shown(aviation_autopilot_handler), nullptr);

  // A reset of the device rebuilds the band: every window is gone.
  const os::rect r = os::window_rect(app.main_window);
  os::set_window_rect(app.main_window, r.left, r.top, r.right - r.left + 32, r.bottom - r.top);
  view.settle();
  EXPECT_EQ(user_interface.child_count, 7);
}

TEST_F(MainMenu, ExitAndYesReturnToTheStartScreen) {
  choose(0, 3);  // Situation > Exit
  gui_window* quit = user_interface.find_child(quit_handler);
  ASSERT_NE(quit, nullptr);
  EXPECT_TRUE(app.paused) << "the question pauses the scene";
  const gui_rect* yes = nullptr;
  for (int i = 0; i < quit->rect_count; ++i)
    if (quit->rects[i]->text && std::strcmp(quit->rects[i]->text, "Yes") == 0) yes = quit->rects[i];
  ASSERT_NE(yes, nullptr);
  view.click(yes);
  EXPECT_EQ(user_interface.kind, window_root) << "the start screen on the next frame";
  EXPECT_TRUE(app.start_screen);
  EXPECT_FALSE(app.paused);
  EXPECT_FALSE(view.program.ended());
}

TEST_F(MainMenu, TheTooltipNamesTheCellUnderThePointer) {
  const float x = x0 + 0.35f, y = sy - 0.16f;  // cell 3
  view.move(x, y);
  view.settle();
  // The cell's outline along its top edge, dark against the lit bar above and the strip below.
  std::uint32_t darkest = 0xFFFFFF;
  for (int row = view.py(sy - 0.1f) - 1; row <= view.py(sy - 0.1f) + 1; ++row) {
    const std::uint32_t p = view.pixel(view.px(x0 + 0.35f), row);
    if (((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255) <
        ((darkest >> 16) & 255) + ((darkest >> 8) & 255) + (darkest & 255))
      darkest = p;
  }
  windows_test::expect_near_colour(darkest, 0x000000, 40, "the cell's outline");
  const std::uint32_t tip = view.pixel(view.px(x - 0.195f), view.py(y - 0.1f));
  EXPECT_GT((tip >> 16) & 255, 150u) << std::hex << tip;
  EXPECT_GT((tip >> 8) & 255, 150u) << std::hex << tip;
  EXPECT_LT(tip & 255, 140u) << std::hex << tip;
}

TEST_F(MainMenu, TheStatusLineShowsTheNavigationRowAndTheHistory) {
  proxie.status_detail = 2;
  view.frames(2);
  EXPECT_GT(view.yellow_pixels(0, view.py(sy - 0.08f)), 30) << "the navigation row";
  const int top = view.py(-0.5f * sy + 1.3f), bottom = view.py(-0.5f * sy);
  EXPECT_EQ(view.yellow_pixels(top, bottom), 0);
  for (int i = 0; i < 24; ++i) push_message("a line of the history");
  view.key(platform::os::vk_f1 + 8);  // F9
  EXPECT_TRUE(proxie.show_message_history);
  view.frames(1);
  EXPECT_GT(view.yellow_pixels(top, bottom), 200) << "13 lines at 480 lines";
  EXPECT_EQ(view.yellow_pixels(view.py(0.9f * sy), top), 0) << "no 14th line";
  proxie.status_detail = 1;
}

}  // namespace
