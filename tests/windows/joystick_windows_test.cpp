// "Joystick properties" and "Joystick buttons" in the program running in a copy of the default
// world with two software controllers attached before it starts, and with the fake head-tracker
// client or without one: the rows and what each control changes at once, the schemes saved and
// loaded through the message boxes, the monitor's bars, and buttons assigned by pressing them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "app/joystick_input.h"
#include "platform/input/head_tracker.h"
#include "platform/input/virtual_joystick.h"
#include "platform/os/keys.h"
#include "platform/os/settings.h"
#include "program_view.h"
#include "support/temp_folder.h"
#include "windows/message_box.h"
#include "windows/settings_windows.h"

namespace {

namespace fs = std::filesystem;
namespace os = platform::os;
namespace input = platform::input;
using input::virtual_joystick;
using windows_test::control;
using windows_test::program_view;
using windows_test::shown;

constexpr const char* row_captions[] = {"X Axis",     "Y Axis",     "Z Axis",  "X Rotation",
                                        "Y Rotation", "Z Rotation", "Slider 1"};
constexpr int empty_entry = 22;  // "[Empty]", after the 22 functions

// Points the head tracker's settings at the fake client copied into the folder, or at no file.
bool point_tracker_settings(const test_support::temp_folder& folder, bool tracker) {
  if (!tracker) {
    os::set_settings_file((folder.path() / "absent.txt").string());
    return false;
  }
  fs::create_directory(folder.path() / "client");
  const fs::path client = folder.path() / "client" / input::trackir_client_file;
  fs::copy_file(FAKE_TRACKIR_CLIENT, client);
  chmod(client.c_str(), 0755);
  folder.write("registry.txt", "[" + std::string(input::trackir_location_key) +
                                   "]\nPath=" + (folder.path() / "client").string() + "\n");
  os::set_settings_file((folder.path() / "registry.txt").string());
  return true;
}

std::vector<std::unique_ptr<virtual_joystick>> attach(int count) {
  // Controllers speak only to a window with the keyboard focus, which the offscreen one never
  // gets.
  setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
  std::vector<std::unique_ptr<virtual_joystick>> sticks;
  for (int i = 0; i < count; ++i)
    sticks.push_back(std::make_unique<virtual_joystick>(i == 0 ? "Stick A" : "Stick B", 7, 8, 1));
  return sticks;
}

// The program started with `controllers` complete controllers (seven axes, eight buttons, a
// hat) attached, in a scene, and "Joystick properties" opened by Options > "Joystick".
class Controllers : public ::testing::Test {
 protected:
  explicit Controllers(int controllers = 2, bool tracker = false, int width = 1024,
                       int height = 768)
      : tracker(point_tracker_settings(folder, tracker)),
        sticks(attach(controllers)),
        view(width, height) {}
  ~Controllers() override { os::set_settings_file(""); }

  void SetUp() override {
    ASSERT_TRUE(view.started());
    ASSERT_EQ(joysticks.device_count, static_cast<int>(sticks.size()))
        << "another controller is attached to this machine";
    view.program.click_last_position();
    view.settle();
    ASSERT_EQ(user_interface.kind, window_menu_bar);
    open();
    properties = shown(joystick_properties_handler);
    ASSERT_NE(properties, nullptr);
  }
  virtual void open() { choose(5, 3); }
  void TearDown() override { joysticks.reset_actions(); }

  // Opens menu `menu` of the bar by its title and clicks its item (from 1).
  void choose(int menu, int item) {
    const float sx = graphics_record.screen_scale_x, sy = graphics_record.screen_scale_y;
    const float x = -sx + 0.3f * static_cast<float>(menu) + 0.15f;
    view.move(x, sy - 0.05f);
    const float y = sy - 0.05f - 0.1f * static_cast<float>(item);
    view.click(x, y);
  }
  // The children of "Joystick properties": the dead-zone slider, each row's gain slider and
  // drop-down, then the device list.
  gui_window* gain(int row) const { return properties->children[1 + 2 * row]; }
  gui_window* functions(int row) const { return properties->children[2 + 2 * row]; }
  gui_window* devices() const { return properties->children[15]; }
  gui_rect* axis_box(int row) const { return control(properties, rect_check, row_captions[row]); }
  gui_rect* reverse_box(int row) const { return control(properties, rect_check, "Reverse", row); }
  const char* function_shown(int row) const { return functions(row)->rects[0]->text; }
  // Row `row`'s drop-down opened by its arrow, its list scrolled to the end that holds the item
  // (it opens scrolled to the item shown), and the item clicked. A list covers the rows below
  // its own, whose controls take the clicks first: only the slider's row has none below.
  void choose_function(int row, int item) {
    gui_window* dropdown = functions(row);
    view.click(dropdown, dropdown->rects[1]);
    gui_window* list = dropdown->last_child();
    view.drag_thumb(list, list->rects[4], 0.0f, item < empty_entry / 2 ? 1.0f : -1.0f);
    view.click_item(list, item);
  }
  gui_window* open_by_tab(gui_window* from, const char* tab, gui_handler h) {
    view.click(from, control(from, rect_tab, tab));
    view.settle();
    return shown(h);
  }

  test_support::temp_folder folder;
  bool tracker;
  std::vector<std::unique_ptr<virtual_joystick>> sticks;
  program_view view;
  gui_window* properties = nullptr;
};

using JoystickProperties = Controllers;

TEST_F(JoystickProperties, OptionsOpensTheRowsOfTheFirstController) {
  EXPECT_STREQ(properties->rects[1]->text, "Joystick properties");
  EXPECT_EQ(devices()->list_count(), 2);
  EXPECT_STREQ(devices()->rects[5]->text, "Stick A");
  EXPECT_STREQ(devices()->rects[6]->text, "Stick B");
  EXPECT_EQ(devices()->list_selected(), 0);
  EXPECT_NE(control(properties, rect_check, "POV Hat"), nullptr) << "no head tracker";
  for (int row = 0; row < 7; ++row) {
    EXPECT_TRUE(axis_box(row)->state) << row_captions[row];
    EXPECT_FALSE(reverse_box(row)->state) << row_captions[row];
    EXPECT_FLOAT_EQ(gain(row)->slider_value(), 150.0f) << "a scale of 1";
    ASSERT_EQ(functions(row)->last_child()->list_count(), 23);
    EXPECT_STREQ(functions(row)->last_child()->rects[5 + empty_entry]->text, "[Empty]");
  }
  const char* defaults[] = {"Ailerons", "Elevator", "Engine", "[Empty]",
                            "[Empty]",  "Rudder",   "[Empty]"};
  for (int row = 0; row < 7; ++row) EXPECT_STREQ(function_shown(row), defaults[row]);

  // The on/off button latches; pressed means off.
  gui_rect* on_off = control(properties, rect_button, "Joystick OFF");
  ASSERT_NE(on_off, nullptr) << "the qzt.ini leaves joysticks off";
  for (int use : {1, 0}) {
    view.click(properties, on_off);
    EXPECT_EQ(app.use_joystick, use);
    EXPECT_STREQ(on_off->text, use ? "Joystick ON" : "Joystick OFF");
    EXPECT_EQ(on_off->state, use == 0);
  }
}

TEST_F(JoystickProperties, TheOptionsItemsAndTheTabsOpenTheSettingsWindows) {
  // Each window covers the menu's items: it is closed by its close button before the next.
  gui_window* open = properties;
  const gui_handler opens[] = {video_properties_handler, sound_properties_handler,
                               joystick_properties_handler};
  for (int item = 1; item <= 3; ++item) {
    view.click(open, open->first_rect_of_kind(rect_close));
    ASSERT_FALSE(open->visible);
    choose(5, item);
    open = shown(opens[item - 1]);
    ASSERT_NE(open, nullptr) << "Options item " << item;
  }
  const struct {
    const char* tab;
    gui_handler from, opens;
  } walk[] = {{"Buttons", joystick_properties_handler, joystick_buttons_handler},
              {"Video", joystick_buttons_handler, video_properties_handler},
              {"Sound", video_properties_handler, sound_properties_handler},
              {"Axes", sound_properties_handler, joystick_properties_handler}};
  for (const auto& w : walk) {
    gui_window* from = shown(w.from);
    ASSERT_NE(from, nullptr) << w.tab;
    EXPECT_NE(open_by_tab(from, w.tab, w.opens), nullptr) << w.tab;
    EXPECT_FALSE(from->visible) << w.tab << ": the window left hides";
  }
}

TEST_F(JoystickProperties, SetDefaultsMapsTheFirstControllersAxesAndItsScales) {
  // A first controller with X, Y, the slider and X rotation only.
  joysticks.axis_present[0] = input::has_x | input::has_y | input::has_slider | input::has_rx;
  std::fill(std::begin(joysticks.action_axis), std::end(joysticks.action_axis), 0x0105);
  joysticks.axis_scales[0][0] = -0.5f;
  joysticks.axis_scales[1][0] = -0.5f;
  joysticks.dead_zone = 0.3f;
  view.click(properties, control(properties, rect_button, "Set Defaults"));
  EXPECT_EQ(joysticks.axis_enabled[0], joysticks.axis_present[0]);
  EXPECT_EQ(joysticks.axis_enabled[1], joysticks.axis_present[1]);
  const std::uint16_t mapped[] = {1, 2, 7, 4};  // ailerons, elevator, engine, rudder
  for (int f = 0; f < 64; ++f)
    EXPECT_EQ(joysticks.action_axis[f], f < 4 ? mapped[f] : 0) << "function " << f;
  EXPECT_EQ(joysticks.axis_scales[0][0], 1.0f);
  EXPECT_EQ(joysticks.axis_scales[1][0], -0.5f) << "only the shown device's scales";
  EXPECT_EQ(joysticks.dead_zone, 0.0f);
  EXPECT_STREQ(function_shown(6), "Engine");
  EXPECT_STREQ(function_shown(3), "Rudder");
  EXPECT_FALSE(axis_box(2)->state) << "no Z axis";
}

TEST_F(JoystickProperties, EachRowsControlsActOnItsAxisAtOnce) {
  enum act { reverse, gain_up, gain_down, axis_off };
  const struct {
    int row;
    act what;
    int scale_index;  // the slider row keeps its scale fourth, the rotations after it
    float scale;
  } cases[] = {{0, reverse, 0, -1.0f}, {6, reverse, 3, -1.0f},   {3, reverse, 4, -1.0f},
               {3, gain_up, 4, -1.7f}, {6, gain_down, 3, -0.0f}, {1, axis_off, 1, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(row_captions[c.row]);
    if (c.what == reverse) view.click(properties, reverse_box(c.row));
    if (c.what == axis_off) view.click(properties, axis_box(c.row));
    if (c.what == gain_up || c.what == gain_down)
      view.drag_thumb(gain(c.row), gain(c.row)->rects[2], c.what == gain_up ? 2.0f : -2.0f, 0.0f);
    EXPECT_FLOAT_EQ(joysticks.axis_scales[0][c.scale_index], c.scale);
    EXPECT_EQ((joysticks.axis_enabled[0] >> c.row) & 1, c.what == axis_off ? 0 : 1);
  }
  EXPECT_EQ(joysticks.axis_scales[1][0], 1.0f) << "the other device untouched";
  EXPECT_EQ(joysticks.axis_enabled[0] & 128, 128) << "the hat as it was";
  view.click(properties, control(properties, rect_check, "POV Hat"));
  EXPECT_EQ(joysticks.axis_enabled[0] & 128, 0);
  EXPECT_EQ(joysticks.use_head_tracker, 1);

  // The dead zone: the box follows the slider; unticked it means none.
  view.drag_thumb(properties->children[0], properties->children[0]->rects[2], 2.0f, 0.0f);
  EXPECT_FLOAT_EQ(joysticks.dead_zone, 1.0f);
  gui_rect* dead_zone = control(properties, rect_check, "Dead Zone");
  EXPECT_TRUE(dead_zone->state);
  view.click(properties, dead_zone);
  EXPECT_EQ(joysticks.dead_zone, 0.0f);
}

TEST_F(JoystickProperties, AFunctionFollowsItsLastAxisAndTheDeviceListChoosesTheDevice) {
  // The slider's row: nothing below its drop-down's list takes the list's clicks.
  choose_function(6, 1);  // the slider drives "Elevator", which Y loses
  EXPECT_EQ(joysticks.action_axis[joystick_input::axis_elevator], 7);
  EXPECT_STREQ(function_shown(6), "Elevator");
  EXPECT_STREQ(function_shown(1), "[Empty]");
  choose_function(0, 1);  // X drives "Elevator": the later choice wins, "Ailerons" loses X
  EXPECT_EQ(joysticks.action_axis[joystick_input::axis_elevator], 1);
  EXPECT_EQ(joysticks.action_axis[joystick_input::axis_ailerons], 0);
  EXPECT_STREQ(function_shown(0), "Elevator");
  EXPECT_STREQ(function_shown(6), "[Empty]");
  choose_function(6, 1);
  choose_function(6, empty_entry);
  EXPECT_EQ(joysticks.action_axis[joystick_input::axis_elevator], 0);
  EXPECT_EQ(joysticks.action_axis[empty_entry], 7) << "parked after the functions";
  EXPECT_STREQ(function_shown(6), "[Empty]");

  joysticks.axis_enabled[1] = input::has_x;
  view.click_item(devices(), 1);
  EXPECT_TRUE(axis_box(0)->state);
  EXPECT_FALSE(axis_box(1)->state) << "Stick B's tables";
  EXPECT_STREQ(function_shown(0), "[Empty]") << "nothing on Stick B";
  choose_function(6, 0);
  EXPECT_EQ(joysticks.action_axis[joystick_input::axis_ailerons], 0x0107);
}

class JoystickWithTracker : public Controllers {
 protected:
  JoystickWithTracker() : Controllers(2, true) {}
};

TEST_F(JoystickWithTracker, ThePovBoxSwitchesTheTrackerAndItsEntrySelectsTheLastController) {
  ASSERT_EQ(joysticks.tracking, 1);
  gui_rect* box = control(properties, rect_check, "TrackIR");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->state);
  ASSERT_EQ(devices()->list_count(), 3);
  EXPECT_STREQ(devices()->rects[7]->text, "NaturalPoint TrackIR version 5.02");
  view.click(properties, box);
  EXPECT_EQ(joysticks.use_head_tracker, 0);
  view.click(properties, box);
  EXPECT_EQ(joysticks.use_head_tracker, 1);

  joysticks.axis_enabled[1] = input::has_y;
  view.click_item(devices(), 2);
  EXPECT_FALSE(axis_box(0)->state) << "Stick B's tables";
  EXPECT_TRUE(axis_box(1)->state);
  choose_function(6, 1);
  EXPECT_EQ(joysticks.action_axis[joystick_input::axis_elevator], 0x0107);
}

// Types into the message box's input, first clearing it.
void type_name(program_view& view, const char* name) {
  gui_window* box = shown(message_box_handler);
  ASSERT_NE(box, nullptr);
  gui_rect* input = box->rect(box->rect_count);
  view.click(box, input);
  for (std::size_t i = std::strlen(input->text); i > 0; --i) view.program.post(os::wm_char, '\b');
  for (const char* c = name; *c; ++c) view.program.post(os::wm_char, static_cast<os::wparam>(*c));
  view.settle();
  view.click(box, control(box, rect_button, "Accept"));
}

TEST_F(JoystickProperties, SchemesAreSavedAndLoadedByTheNamesInTheMessageBoxes) {
  gui_rect* save = control(properties, rect_button, "Save Scheme");
  const struct {
    const char* name;
    const char* file;
  } saves[] = {{"pilot", "pilot.cfg"}, {"", "defaults.cfg"}};
  const test_support::temp_folder& here = view.program.folder();
  const std::string scheme = joysticks.scheme_text();
  for (const auto& s : saves) {
    view.click(properties, save);
    EXPECT_NE(std::strstr(graphics_record.box_caption, "Save Joysctick Scheme"), nullptr);
    EXPECT_STREQ(graphics_record.box_text, "Save scheme to file");
    type_name(view, s.name);
    EXPECT_EQ(here.read(s.file), scheme) << s.file;
  }

  // A scheme whose name holds a dot, listed without its extension only.
  joysticks.axis_scales[0][0] = -0.5f;
  here.write("a.b.cfg", joysticks.scheme_text());
  joysticks.axis_scales[0][0] = 1.0f;
  view.click_item(devices(), 1);
  view.click(properties, control(properties, rect_button, "Load Scheme"));
  gui_window* box = shown(message_box_handler);
  ASSERT_NE(box, nullptr);
  gui_window* files = box->children[0];
  std::vector<std::string> listed;
  for (int i = 0; i < files->list_count(); ++i) listed.emplace_back(files->rects[5 + i]->text);
  EXPECT_EQ(listed, (std::vector<std::string>{"a.b", "defaults", "pilot"}));
  view.click_item(files, 0);
  view.click(box, control(box, rect_button, "Accept"));
  EXPECT_EQ(joysticks.axis_scales[0][0], -0.5f);
  EXPECT_EQ(devices()->list_selected(), 0) << "the first device shown again";
  EXPECT_TRUE(reverse_box(0)->state);
}

class JoystickWithoutController : public Controllers {
 protected:
  JoystickWithoutController() : Controllers(0) {}
};

TEST_F(JoystickWithoutController, SavingLeavesTheOldSchemeAsItWas) {
  EXPECT_EQ(devices()->list_count(), 0);
  const test_support::temp_folder& here = view.program.folder();
  here.write("old.cfg", std::string("old\0scheme\n", 11));
  app.clear_log();
  view.click(properties, control(properties, rect_button, "Save Scheme"));
  type_name(view, "old");
  EXPECT_EQ(here.read("old.cfg"), std::string("old\0scheme\n", 11));
  EXPECT_NE(app.log_text().find("No joystick connected: old.cfg not saved"), std::string::npos);
}

// "Joystick buttons", opened by the "Buttons" tab, with Stick B's buttons pressed.
class JoystickButtons : public Controllers {
 protected:
  void SetUp() override {
    Controllers::SetUp();
    ASSERT_NE(properties, nullptr);
    buttons = open_by_tab(properties, "Buttons", joystick_buttons_handler);
    ASSERT_NE(buttons, nullptr);
    actions = buttons->children[0];
  }
  const char* item(int i) const { return actions->rects[5 + i]->text; }
  void hold(int button, bool down) {
    sticks[1]->set_button(button, down);
    view.frames(2);
  }
  gui_window* buttons = nullptr;
  gui_window* actions = nullptr;
};

TEST_F(JoystickButtons, ASelectedActionTakesTheNextButtonPressed) {
  EXPECT_STREQ(buttons->rects[1]->text, "Joystick buttons");
  ASSERT_EQ(actions->list_count(), 54);
  EXPECT_STREQ(item(0), "FIRE           - Button 1 - Joystick 1");
  EXPECT_STREQ(item(8), "GPS           ");
  EXPECT_TRUE(actions->rects[5]->font_2);

  hold(2, true);  // nothing selected: nothing assigned
  EXPECT_EQ(joysticks.action_button[0], 1);
  hold(2, false);

  joysticks.action_button[10] = 0x0103;  // "CABLE" on the same button, cleared by the capture
  view.click_item(actions, 0);
  hold(2, true);
  EXPECT_EQ(joysticks.action_button[0], 0x0103);
  EXPECT_EQ(joysticks.action_button[10], 0);
  EXPECT_STREQ(item(0), "FIRE           - Button 3 - Joystick 2");
  EXPECT_EQ(actions->list_selected(), -1) << "one press, one action";

  // Held while "Ignore Pressed" is clicked, a button is passed over; the next one is taken.
  view.click(buttons, control(buttons, rect_button, "Ignore Pressed"));
  view.click_item(actions, 1);
  view.frames(2);
  EXPECT_EQ(joysticks.action_button[1], 2) << "WEAPONS keeps its button";
  hold(4, true);
  EXPECT_EQ(joysticks.action_button[1], 0x0105);
  EXPECT_EQ(joysticks.action_button[0], 0x0103);
}

TEST_F(JoystickButtons, TheButtonsClearAndRestoreTheAssignments) {
  const struct {
    const char* button;
    int select;  // the action selected first, or -1
    std::uint16_t first_three[3];
    std::uint16_t ninth;
  } cases[] = {{"Clear Selected", 1, {1, 0, 3}, 0x0203},
               {"Clear Selected", -1, {1, 0, 3}, 0x0203},
               {"Defaults", -1, {1, 2, 3}, 0},
               {"Clear All", -1, {0, 0, 0}, 0}};
  joysticks.action_button[8] = 0x0203;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    if (c.select >= 0) view.click_item(actions, c.select);
    view.click(buttons, control(buttons, rect_button, c.button));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(joysticks.action_button[i], c.first_three[i]) << i;
    EXPECT_EQ(joysticks.action_button[8], c.ninth);
    EXPECT_EQ(std::strstr(item(1), "Button") != nullptr, c.first_three[1] != 0);
  }
}

// At 800 x 600 the taller settings windows would reach beyond the screen.
class SettingsOnASmallScreen : public Controllers {
 protected:
  SettingsOnASmallScreen() : Controllers(2, false, 800, 600) {}
};

TEST_F(SettingsOnASmallScreen, EachWindowIsScaledUntilItsTitleAndTabsLieOnTheScreen) {
  const struct {
    int command;
    gui_handler handler;
    bool scaled;
  } cases[] = {{6, video_properties_handler, true},
               {7, sound_properties_handler, false},
               {8, joystick_properties_handler, true},
               {9, joystick_buttons_handler, false}};
  const float sx = graphics_record.screen_scale_x, sy = graphics_record.screen_scale_y;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    graphics_record.pending_command = c.command;
    view.frames(2);
    gui_window* w = shown(c.handler);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->scale_x() < 1.0f, c.scaled);
    for (int i = 0; i < w->rect_count; ++i) {
      const gui_rect* r = w->rects[i];
      for (const auto& [x, y] : {std::pair{r->x1, r->y1}, std::pair{r->x2, r->y2}}) {
        const auto p = platform::math::vec3_transform_coord({x, y, 0.0f}, w->world_transform);
        EXPECT_LE(std::fabs(p.x), sx + 1e-4f) << i;
        EXPECT_LE(std::fabs(p.y), sy + 1e-4f) << i;
      }
    }
  }
}

// At 320 x 240 the window, fitted to the screen when built, is given its full size again and
// moved down to show its monitor, whose top bar is "Ailerons" on Stick A's X axis.
class JoystickMonitor : public Controllers {
 protected:
  JoystickMonitor() : Controllers(2, false, 320, 240) {}
  // The menu bar's "Options" lies beyond this width: the "Axes" tab's command opens the window.
  void open() override {
    graphics_record.pending_command = 8;
    view.settle();
  }

  // Overlay pixels of a point of the window.
  std::pair<int, int> pixel_of(float x, float y) const {
    const platform::math::vector3 p =
        platform::math::vec3_transform_coord({x, y, 0.0f}, properties->world_transform);
    return {view.px(p.x), view.py(p.y)};
  }
  bool red_at(float x, float y) const {
    const auto [px, py] = pixel_of(x, y);
    const std::uint32_t c = view.pixel(px, py);
    return (c >> 16 & 255) > 200 && (c >> 8 & 255) < 100 && (c & 255) < 100;
  }
  // The box's left edge, a pixel either side of it.
  bool outlined() const {
    const auto [px, py] = pixel_of(0.3f, 1.30f);
    int dark = 0;
    for (int x = px - 1; x <= px + 1; ++x) {
      const std::uint32_t c = view.pixel(x, py);
      dark += (c >> 16 & 255) < 90 && (c >> 8 & 255) < 90 && (c & 255) < 90 ? 1 : 0;
    }
    return dark > 0;
  }
};

TEST_F(JoystickMonitor, TheBarFollowsTheAxisFromTheMiddleOfItsBox) {
  properties->set_scale(1.0f, 1.0f);
  properties->set_position(-0.4f, -1.0f);
  properties->alpha = 255.0f;
  const struct {
    int axis;
    bool red_near_end, red_near_start;
  } cases[] = {{1000, true, true}, {-1000, false, false}, {0, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.axis);
    sticks[0]->set_axis(input::axis_x, c.axis);
    view.frames(40);
    EXPECT_EQ(red_at(0.66f, 1.30f), c.red_near_end);
    EXPECT_EQ(red_at(0.34f, 1.30f), c.red_near_start);
    EXPECT_FALSE(red_at(0.74f, 1.30f)) << "beyond the box";
    EXPECT_TRUE(outlined());
  }
}

}  // namespace
