// The windows that act on the current vehicle, in the program running a shipped situation:
// "Lights Panel", "Sails Panel", "Vehicle Parts" and "Vehicle Views", opened by their keys and
// driven by clicks and slider drags as a user drives them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "cockpit/windows/vehicle_panels.h"
#include "platform/os/keys.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "vehicles/vehicle.h"
#include "windows/program_view.h"

namespace {

namespace os = platform::os;

using windows_test::control;
using windows_test::program_view;
using windows_test::shown;
constexpr float pi = 3.14159265f;

class VehiclePanels : public ::testing::Test {
 protected:
  void start(const char* situation) {
    ASSERT_TRUE(view.started());
    ASSERT_TRUE(view.program.start_situation(situation));
    v = world.current_vehicle;
    ASSERT_NE(v, nullptr);
    view.frames(2);
  }
  gui_window* open(int key, gui_handler h, bool with_shift = false) {
    if (with_shift) {
      view.program.key(key, true);
    } else {
      view.key(key);
    }
    return shown(h);
  }
  gui_rect* button(gui_window* w, const char* text) { return control(w, rect_button, text); }

  program_view view{1024, 768};
  vehicle* v = nullptr;
};

TEST_F(VehiclePanels, LightsGroupsTurnTheMasterOnAndTheMasterSwitchesEveryLamp) {
  start("Airplane - coast circuit");
  gui_window* w = open('L', lights_panel_handler);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->rects[1]->text, "Lights Panel");
  ASSERT_NE(button(w, "Strobe Light"), nullptr);
  ASSERT_NE(button(w, "Nav Light"), nullptr);
  ASSERT_GT(v->light_count, 0);

  // The master switches every lamp and every group with it.
  for (const std::uint8_t master : {1, 0}) {
    view.click(w, button(w, "Master"));
    EXPECT_EQ(v->cockpit_light, master);
    EXPECT_EQ(button(w, "Master")->state, master != 0);
    EXPECT_EQ(v->nav_lights, master);
    for (int i = 0; i < v->light_count; ++i) EXPECT_EQ(v->light_on[i], master) << i;
  }
  // A group switched on turns the master on; switched off it leaves the master on.
  view.click(w, button(w, "Nav Light"));
  EXPECT_EQ(v->nav_lights, 1);
  EXPECT_EQ(v->cockpit_light, 1);
  EXPECT_TRUE(button(w, "Master")->state);
  EXPECT_FALSE(button(w, "Strobe Light")->state);
  for (int i = 0; i < v->light_count; ++i)
    EXPECT_EQ(v->light_on[i], v->light_angle[i] < pi ? 1 : 0) << i;
  view.click(w, button(w, "Nav Light"));
  EXPECT_EQ(v->nav_lights, 0);
  EXPECT_EQ(v->cockpit_light, 1);
}

TEST_F(VehiclePanels, LightsRelabelForAnotherKindOfVehicleAtTheNextDraw) {
  start("Boat - reef");
  gui_window* w = open('L', lights_panel_handler);
  ASSERT_NE(w, nullptr);
  EXPECT_NE(button(w, "Anchor Light"), nullptr);
  EXPECT_NE(button(w, "Running Light"), nullptr);
  // The trainer picked as the "Select vehicle" window picks one.
  proxie.leave_vehicle(false);
  ASSERT_TRUE(proxie.add_vehicle("trainer"));
  vehicle* trainer = proxie.vehicle_by_number(proxie.vehicles_in_table());
  proxie.place_new_vehicle(*trainer);
  proxie.select_vehicle(trainer->index, 0);
  view.frames(1);
  ASSERT_EQ(world.current_vehicle, trainer);
  EXPECT_NE(button(w, "Strobe Light"), nullptr);
  EXPECT_NE(button(w, "Nav Light"), nullptr);
  EXPECT_EQ(button(w, "Anchor Light"), nullptr);
}

TEST_F(VehiclePanels, SailsSheetsKeepTheirSideAndTheRefreshWaitsWhileDragged) {
  start("Boat - reef");
  view.program.set_frame_time(0.05f);
  // Paused as the menu key pauses, so that the boat's own sail handling moves nothing.
  view.program.post(os::wm_syscommand, os::sc_keymenu);
  view.settle();
  ASSERT_TRUE(app.paused);
  v->auto_sail_on = 0;
  v->main_sail = -0.3f;
  gui_window* w = open('S', sails_panel_handler);
  ASSERT_NE(w, nullptr);
  view.frames(2);
  gui_window* main_sheet = w->children[2];
  EXPECT_NEAR(main_sheet->slider_value(), 0.3f * 255.0f / (pi / 2.0f), 0.1f) << "48.7";
  EXPECT_FALSE(button(w, "Auto Sail")->state);
  const gui_rect* wind = w->rects[w->rect_count - 2];
  EXPECT_EQ(std::string(wind->text).rfind("Apparent\nWind\n\n", 0), 0u) << wind->text;

  // Dragged to its right end: the sheet all the way out on the side it was on.
  view.drag_thumb(main_sheet, main_sheet->rects[2], 1.5f, 0.0f);
  EXPECT_NEAR(v->main_sail, -pi / 2.0f, 1e-3f);
  // The refresh holds off 200 ms from the last change: a value set now shows only after that.
  v->main_reef = 0.0f;
  view.frames(1);  // 50 ms
  EXPECT_GT(w->children[0]->slider_value(), 1.0f);
  view.program.run_for(0.3f);
  EXPECT_NEAR(w->children[0]->slider_value(), 0.0f, 0.5f);
}

TEST_F(VehiclePanels, HandCompassShowsTheCompassPanel) {
  start("Boat - reef");
  gui_window* w = open('S', sails_panel_handler);
  ASSERT_NE(w, nullptr);
  view.click(w, button(w, "Hand Compass"));
  EXPECT_TRUE(world.panel_on);
  EXPECT_STREQ(world.external_panel.name, "compass");
}

TEST_F(VehiclePanels, PartsCycleFlapsAndSpoilersAndFollowTheGear) {
  start("Boat - reef");
  gui_window* w = open('P', vehicle_parts_handler, true);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->rects[1]->text, "Vehicle Parts");
  v->flaps = 0;
  for (int want : {1, 2, 3, 4, 0}) {
    view.click(w, button(w, "Toggle Flaps"));
    EXPECT_EQ(v->flaps, want);
    EXPECT_EQ(button(w, "Toggle Flaps")->state, want != 0) << want;
  }
  v->spoilers = 5;
  view.click(w, button(w, "Toggle Spoilers"));
  EXPECT_EQ(v->spoilers, 6);
  view.click(w, button(w, "Toggle Spoilers"));
  EXPECT_EQ(v->spoilers, 0);
  // The gear moved by other means shows at the next tick.
  v->gear_down = v->gear_down ? 0 : 1;
  view.frames(1);
  EXPECT_EQ(button(w, "Toggle Gear")->state, v->gear_down != 0);
}

TEST_F(VehiclePanels, ViewsListThePointsAndTheXSliderMovesTheEyeIntoTheSelectedPoint) {
  start("Airplane - coast circuit");
  gui_window* w = open('V', vehicle_views_handler, true);
  ASSERT_NE(w, nullptr);
  view.frames(1);
  EXPECT_EQ(std::string(w->rects[1]->text), std::string("Views for - ") + v->name);
  gui_window* list = w->children[0];
  ASSERT_EQ(list->list_count(), v->view_point_count);
  ASSERT_GE(list->list_count(), 2);
  EXPECT_STREQ(list->rects[6]->text, "Viewpoint 2");
  EXPECT_EQ(proxie.show_vehicle_points, 1);
  view.click_item(list, 1);

  // The X slider held at its right end moves the eye at 10 m/s of the frames' time, then
  // springs back and stores the eye in the second view point.
  gui_window* x = w->children[1];
  const float start_x = v->view_frame->local_position().x;
  const platform::math::vector3 thumb = program_view::centre_of(x, x->rects[2]);
  view.move(thumb.x, thumb.y);
  view.press(thumb.x, thumb.y);
  view.drag_to(thumb.x + 1.5f, thumb.y);
  const float held_from = v->view_frame->local_position().x;
  float expected = 0.0f;
  for (int i = 0; i < 30; ++i) {
    view.frames(1);
    expected += proxie.frame_time * 10.0f;
  }
  EXPECT_NEAR(v->view_frame->local_position().x - held_from, expected, 0.01f);
  view.release(thumb.x + 1.5f, thumb.y);
  EXPECT_NEAR(x->slider_value(), 127.5f, 0.5f);
  EXPECT_GT(v->view_frame->local_position().x, start_x + 9.0f);
  EXPECT_FLOAT_EQ(v->view_points[1].x, v->view_frame->local_position().x);

  view.key(os::vk_escape);
  EXPECT_EQ(proxie.show_vehicle_points, 0) << "closing clears the marker";
}

}  // namespace
