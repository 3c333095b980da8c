// The vehicle picker and Select Vehicle in the running program over a catalogue of 33 vehicles:
// paging within the list, pictures that stay in view kept, the "Empty" fields, where a picked
// vehicle starts, the filters, and the exchange that keeps the old vehicle's state; and the
// default world's own vehicles under the filters.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "app/d3d_app.h"
#include "app/gui.h"
#include "platform/math/math.h"
#include "platform/os/keys.h"
#include "program_view.h"
#include "scene/scene_proxie.h"
#include "vehicles/body_point.h"
#include "vehicles/vehicle.h"
#include "windows/vehicle_windows.h"

namespace {

namespace fs = std::filesystem;
using windows_test::program_view;
using windows_test::shown;

// A text .x model of one box corner triangle, enough for a vehicle to load.
std::string tiny_model() {
  return "xof 0303txt 0032\nMesh hull { 3; -1.0;0.0;-2.0;, 1.0;1.0;2.0;, -1.0;1.0;2.0;; 1; "
         "3;0,1,2;;\n MeshMaterialList { 1; 1; 0;; Material { 0.8;0.8;0.8;1.0;; 0.0; "
         "0.0;0.0;0.0;; 0.0;0.0;0.0;; } }\n}\n";
}

// The program in a scene, without a vehicle.
class ProgramWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(view.started());
    view.frames(2);
    view.click(user_interface.rect(5));  // the last-position button: a scene, no vehicle
    view.settle();
  }

  // The button (or other control) of the text; the window's title does not count.
  static gui_rect* control_with_text(gui_window* w, const char* text) {
    for (int i = 1; i <= w->rect_count; ++i) {
      gui_rect* r = w->rect(i);
      if (r->kind != rect_title && r->text && std::string(r->text) == text) return r;
    }
    return nullptr;
  }
  // The picture field whose centre lies in the grid's cell (column, row), wherever paging put it.
  static gui_rect* field_at(gui_window* w, int column, int row) {
    const float sx = graphics_record.screen_scale_x, sy = graphics_record.screen_scale_y;
    const float gap = 0.02f * sx, width = 0.2f * sx, height = 0.2f * sy;
    const float x = -0.75f * sx + (2.0f * gap + width) * float(column) + width / 2.0f;
    const float y = 0.75f * sy - (2.0f * gap + height) * float(row) - height / 2.0f;
    for (int i = 1; i <= w->rect_count; ++i) {
      gui_rect* r = w->rect(i);
      if (r->kind == rect_note && std::abs((r->x1 + r->x2) / 2.0f - x) < 0.01f &&
          std::abs((r->y1 + r->y2) / 2.0f - y) < 0.01f)
        return r;
    }
    return nullptr;
  }
  // The program's own pause (the menu key) stops every vehicle's step, so the checks read what
  // the windows wrote and not what the physics made of it since.
  void toggle_pause() {
    view.program.post(platform::os::wm_syscommand, platform::os::sc_keymenu);
    view.settle();
  }
  gui_window* open_picker() {
    view.key('Q');
    view.frames(3);
    gui_window* w = shown(vehicle_picker_handler);
    EXPECT_NE(w, nullptr);
    return w;
  }
  gui_window* open() {
    view.key('V');
    view.frames(2);
    gui_window* w = shown(select_vehicle_handler);
    EXPECT_NE(w, nullptr);
    return w;
  }
  // The lists in the order the window makes them: vehicles, types, length, features.
  static gui_window* list(gui_window* w, int n) {
    int seen = 0;
    for (int i = 0; i < w->child_count; ++i)
      if (w->children[i]->kind == window_list_box && seen++ == n) return w->children[i];
    return nullptr;
  }
  // The user's choice in a filter list, committed as the list reports it.
  static void choose(gui_window* w, int n, int item) {
    gui_window* l = list(w, n);
    l->list_select(item);
    w->select_child(l);
    w->send(gui_child_committed);
  }
  static std::string names(gui_window* l) {
    std::string s;
    for (int i = 0; i < l->list_count(); ++i) {
      l->list_select(i);
      s += std::string(l->list_selected_text()) + " ";
    }
    return s;
  }
  program_view view{640, 480};
};

class VehicleWindows : public ProgramWindows {
 protected:
  void SetUp() override {
    ProgramWindows::SetUp();
    if (HasFatalFailure()) return;
    const fs::path root = view.program.folder().path();
    fs::remove_all(root / "vehicles");
    // Pick00 is an airplane, Pick01 a sailing boat, the others plain boats.
    for (int i = 0; i < 33; ++i) {
      const std::string name = "Pick" + std::string(i < 10 ? "0" : "") + std::to_string(i);
      const std::string cfg = i == 0   ? "airplane [type]\n10 [wing_span]\n"
                              : i == 1 ? "boat [type]\n5 [boat_length]\n1 [has_sails]\n"
                                       : "boat [type]\n12 [boat_length]\n";
      view.program.folder().write("vehicles/" + name + "/vehicle.cfg", cfg);
      view.program.folder().write("vehicles/" + name + "/vehicle.x", tiny_model());
      fs::copy_file(root / "scenery/coast/map.jpg", root / "vehicles" / name / "vehicle.jpg");
    }
    proxie.index_vehicles();
    ASSERT_EQ(proxie.catalogue_count, 33);
  }
};

TEST_F(VehicleWindows, ThePickerPagesWithinTheListAndKeepsPicturesInView) {
  gui_window* w = open_picker();
  ASSERT_NE(w, nullptr);
  gui_rect* top_left = field_at(w, 0, 0);
  ASSERT_NE(top_left, nullptr);
  EXPECT_STREQ(top_left->text, "Pick00");
  EXPECT_STREQ(field_at(w, 1, 0)->text, "Pick05") << "down each column, then the next";
  EXPECT_STREQ(field_at(w, 0, 1)->text, "Pick01");
  gui_rect* second_column = field_at(w, 1, 0);
  platform::gfx::texture* kept = second_column->texture;
  ASSERT_NE(kept, nullptr) << "the 200 x 150 picture";

  view.click(control_with_text(w, ">"));
  view.frames(3);
  EXPECT_EQ(field_at(w, 0, 0), second_column) << "the picture moved with its vehicle";
  EXPECT_EQ(second_column->texture, kept) << "and was not loaded again";
  EXPECT_STREQ(field_at(w, 5, 0)->text, "Pick30");

  view.click(control_with_text(w, ">>"));  // 5 < 33 - 5: moves, but stops at 33 - 25
  view.frames(3);
  EXPECT_STREQ(field_at(w, 0, 0)->text, "Pick08");
  view.click(control_with_text(w, ">>"));  // 8 is not below 33 - 25: stays
  view.frames(3);
  EXPECT_STREQ(field_at(w, 0, 0)->text, "Pick08");
  EXPECT_STREQ(field_at(w, 5, 4)->text, "Empty");
  view.click(control_with_text(w, "<<"));
  view.frames(3);
  EXPECT_STREQ(field_at(w, 0, 0)->text, "Pick00");
  view.click(control_with_text(w, "<"));  // at 0: stays
  view.frames(3);
  EXPECT_STREQ(field_at(w, 0, 0)->text, "Pick00");
}

TEST_F(VehicleWindows, AnEmptyFieldClosesThePickerAndAddsNothing) {
  gui_window* w = open_picker();
  ASSERT_NE(w, nullptr);
  view.click(control_with_text(w, "Marine"));  // 32 boats: the last fields are empty
  view.frames(3);
  view.click(control_with_text(w, ">>"));
  view.frames(3);
  gui_rect* empty = field_at(w, 5, 4);
  ASSERT_STREQ(empty->text, "Empty");
  view.click(empty);
  view.frames(2);
  EXPECT_EQ(shown(vehicle_picker_handler), nullptr);
  EXPECT_EQ(proxie.vehicles_in_table(), 0);
}

TEST_F(VehicleWindows, APickedAirplaneStartsOnTheSurfaceWhenLowAndAirborneWhenHigh) {
  for (const float altitude : {5.0f, 200.0f}) {
    SCOPED_TRACE(altitude);
    proxie.set_position(1.0, 2.0, altitude);  // over the open sea
    view.frames(2);
    gui_window* w = open_picker();
    ASSERT_NE(w, nullptr);
    toggle_pause();
    ASSERT_EQ(app.paused, 1);
    view.click(field_at(w, 0, 0));  // Pick00, the airplane; the old one goes first
    view.frames(2);
    ASSERT_EQ(proxie.vehicles_in_table(), 1);
    vehicle* v = proxie.vehicle_by_number(0);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v->name, "Pick00");
    EXPECT_EQ(v->autopilot_on, 0);
    if (altitude < 10.0f)
      EXPECT_EQ(v->airspeed, 0.0f) << "settled on the surface";
    else
      EXPECT_GT(v->airspeed, 0.0f) << "airborne at the eye";
    EXPECT_EQ(shown(vehicle_picker_handler), nullptr);
    proxie.remove_vehicle(0);
    toggle_pause();
  }
}

using SelectVehicle = VehicleWindows;

TEST_F(SelectVehicle, TheFiltersListOnlyWhatPasses) {
  gui_window* w = open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(list(w, 0)->list_count(), 33);
  choose(w, 1, 11);  // Boat
  choose(w, 3, 1);   // Has Sails
  EXPECT_EQ(names(list(w, 0)), "Pick01 ");
  choose(w, 3, 0);
  choose(w, 2, 1);  // Less than 20 ft: 5 m passes, 12 m does not
  EXPECT_EQ(names(list(w, 0)), "Pick01 ");
  choose(w, 2, 2);  // 20 to 50 ft
  EXPECT_EQ(list(w, 0)->list_count(), 31);
}

TEST_F(SelectVehicle, AnExchangeKeepsTheOldVehiclesStateAndAddKeepsTheOldVehicle) {
  gui_window* w = open();
  ASSERT_NE(w, nullptr);
  choose(w, 1, 11);  // boats: Pick01 selected first
  view.click(control_with_text(w, "Add Vehicle"));
  ASSERT_EQ(proxie.vehicles_in_table(), 1);
  vehicle* boat = proxie.vehicle_by_number(0);
  // The lights on with their key (Shift+L).
  view.program.post(platform::os::wm_keydown, platform::os::vk_shift);
  view.program.post(platform::os::wm_keydown, 'L');
  view.program.post(platform::os::wm_keyup, platform::os::vk_shift);
  view.settle();
  ASSERT_EQ(boat->cockpit_light, 1);
  boat->set_speed(5.0f);
  view.frames(1);  // the step makes the airspeed of the velocity
  toggle_pause();
  ASSERT_EQ(app.paused, 1);
  const float speed = boat->airspeed;
  ASSERT_GT(speed, 1.0f);
  boat->engine_on = 1;
  boat->autopilot_on = 1;
  boat->autopilot_heading = 1.25f;
  boat->throttle[0] = 0.6f;

  list(w, 0)->list_select(1);  // Pick02
  view.click(control_with_text(w, "Select Vehicle"));
  ASSERT_EQ(proxie.vehicles_in_table(), 1) << "the old vehicle went";
  vehicle* v = proxie.vehicle_by_number(0);
  EXPECT_STREQ(v->name, "Pick02");
  EXPECT_EQ(v->engine_on, 1);
  EXPECT_EQ(v->autopilot_on, 1);
  EXPECT_EQ(v->cockpit_light, 1);
  EXPECT_NE(v->cockpit_lamp, nullptr) << "the lights switched on with the kept state";
  EXPECT_FLOAT_EQ(v->autopilot_heading, 1.25f);
  EXPECT_FLOAT_EQ(v->throttle[0], 0.6f);
  ASSERT_NE(v->root_point, nullptr);
  EXPECT_NEAR(platform::math::length(v->root_point->velocity), speed, 1e-3f) << "going on as fast";

  view.click(control_with_text(w, "Add Vehicle"));
  EXPECT_EQ(proxie.vehicles_in_table(), 2) << "Add keeps the old vehicle";
  EXPECT_NE(shown(select_vehicle_handler), nullptr) << "the window stays";
}

// The default world's own vehicles: every type and every feature of the filters has one.
using DefaultVehicles = ProgramWindows;

TEST_F(DefaultVehicles, EveryTypeAndFeatureListsAVehicle) {
  gui_window* w = open();
  ASSERT_NE(w, nullptr);
  for (int type = 1; type <= 14; ++type) {
    choose(w, 1, type);
    EXPECT_GT(list(w, 0)->list_count(), 0) << list(w, 1)->list_selected_text();
  }
  choose(w, 1, 0);
  for (int feature = 1; feature <= 4; ++feature) {
    choose(w, 3, feature);
    EXPECT_GT(list(w, 0)->list_count(), 0) << list(w, 3)->list_selected_text();
  }
  choose(w, 3, 2);  // Amphibian
  EXPECT_EQ(names(list(w, 0)), "amphib ");
}

}  // namespace
