// "Video properties" in the program running in a copy of the default world, over a fixture of
// two adapters and their modes: what it lists and selects, the quality presets it writes, and
// what "Accept" asks of the next frame for each change: nothing, the window sized to the mode, a
// device reset, the window mode applied, or the move to another adapter.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "program_view.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "windows/settings_windows.h"

namespace {

namespace os = platform::os;
using windows_test::control;
using windows_test::program_view;
using windows_test::shown;

constexpr int desktop_entry = 3;  // the fixture's desktop mode, last in the list
// Sorting puts the 16-bit modes first, so entry 0 is 800 x 600 at 16 bits and differs from the
// desktop's 1024 x 768 at 32 bits in both size and format.
constexpr int other_entry = 0;

// The count has to agree with the bounds in fixture_desktop, which knows adapters 0 and 1.
int two_adapters() {
  return 2;
}
std::string adapter_name(int a) {
  return a == 0 ? "Display A" : "Display B";
}
// The adapter number is ignored, so both adapters offer the same modes. The entries are given out
// of order and with 800 x 600 at 16 bits twice, so that order_modes has to sort them and drop the
// duplicate: five entries become four.
std::vector<os::mode_entry> fixture_modes(int) {
  using os::format_r5g6b5, os::format_x8r8g8b8;
  return os::order_modes({{800, 600, 60, format_x8r8g8b8},
                          {800, 600, 60, format_r5g6b5},
                          {1024, 768, 60, format_r5g6b5},
                          {1024, 768, 60, format_x8r8g8b8},
                          {800, 600, 60, format_r5g6b5}});
}
// Returns false and leaves out untouched for a number outside 0 and 1, which is what the accept
// case with adapter 5 runs into if its desktop mode is asked for.
bool fixture_desktop(int adapter, os::display_mode& out) {
  if (adapter < 0 || adapter > 1) return false;
  out = {1024, 768, 60, os::format_x8r8g8b8};
  return true;
}

// The window's lists in the order they are built: modes, adapters, quality.
gui_window* list(gui_window* w, int n) {
  // The counter moves on only at a list box, because the kind is tested before lists++ is
  // evaluated. With n = 1 the first list box raises the counter to 1 and the second is returned;
  // other children do not count.
  for (int i = 0, lists = 0; i < w->child_count; ++i)
    if (w->children[i]->kind == window_list_box && lists++ == n) return w->children[i];
  return nullptr;
}
// The values are the n of list(), so they must stay in the order in which the window builds its
// list boxes.
enum { modes_list, adapters_list, quality_list };

// The switches of the presets as the settings file names them, with their fields.
const std::map<std::string, std::uint8_t d3d_app::*>& flags() {
  // Built once, on the first call. The values are pointers to members, so the same table can clear
  // or set a switch through app.*field without a branch for each name.
  static const std::map<std::string, std::uint8_t d3d_app::*> all = {
      {"use_waves", &d3d_app::use_waves},
      {"use_refmap", &d3d_app::use_refmap},
      {"use_refrac", &d3d_app::use_refrac},
      {"use_dense_txt", &d3d_app::use_dense_txt},
      {"use_auto_obj", &d3d_app::use_auto_obj},
      {"use_best_ref", &d3d_app::use_best_ref},
      {"use_vhc_shadow", &d3d_app::use_vhc_shadow},
      {"use_obj_shadow", &d3d_app::use_obj_shadow},
      {"use_vhc_shaders", &d3d_app::use_vhc_shaders},
      {"use_plants", &d3d_app::use_plants}};
  return all;
}

// The settings the detection reads, set so that it finds `preset`.
void settings_of(int preset) {
  // The ten switches are cleared first, so nothing from an earlier case is left. Preset 1 stays at
  // that, with everything off; presets 0 and 2 turn six back on. The water's switches end up off
  // in each case, so a caller that wants them on must set them afterwards.
  for (const auto& [key, field] : flags()) app.*field = 0;
  if (preset == 0 || preset == 2) {
    for (const char* key : {"use_dense_txt", "use_auto_obj", "use_vhc_shadow", "use_obj_shadow",
                            "use_vhc_shaders", "use_plants"})
      app.*flags().at(key) = 1;
  }
  // Without plants the settings miss preset 0 by one switch, and that is enough for the detection
  // to fall to entry 2.
  if (preset == 2) app.use_plants = 0;
}

// Puts the two-adapter fixture in place of the display source around each test. The view is a
// member and so is constructed before SetUp runs; the exchange therefore has to come before the
// video window is opened, not before the program is created.
class VideoProperties : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kept before the first assertion, since TearDown runs even when SetUp fails and would
    // otherwise put back an empty source.
    saved = video_displays;
    video_displays = {two_adapters, adapter_name, fixture_modes, fixture_desktop};
    ASSERT_TRUE(view.started());
    view.frames(2);
    app.adapter = 0;
  }
  void TearDown() override { video_displays = saved; }

  // The start screen's video button, which opens the window on the next frame.
  gui_window* open_from_start_screen() {
    view.click(user_interface.rect(6));
    return shown(video_properties_handler);
  }
  // In a running scene: the "Video" tab's command, on a window built anew.
  gui_window* open_in_scene() {
    // A window that is still there would keep the boxes and selections of the case before. Closing
    // it first makes command 6 build a new one from the current settings.
    user_interface.close_dialog(video_properties_handler);
    graphics_record.pending_command = 6;
    view.settle();
    return shown(video_properties_handler);
  }

  video_display_source saved;
  program_view view{1024, 768};
};

// Pins the order of the controls as well as their texts, because other helpers here find lists by
// their position in the window.
TEST_F(VideoProperties, TheStartScreensButtonOpensItWithItsControlsInOrder) {
  gui_window* w = open_from_start_screen();
  ASSERT_NE(w, nullptr) << "the window on the next frame";
  EXPECT_STREQ(w->rects[1]->text, "Video properties");
  std::vector<std::string> texts;
  // Rect 1 is the title; the comparison starts at rect 12, so what lies before it, the title
  // apart, is not checked here.
  for (int i = 12; i < w->rect_count; ++i) texts.emplace_back(w->rects[i]->text);
  const std::vector<std::string> in_order = {"Full Screen Modes",
                                             "Graphic Adapter",
                                             "Use 24 bit depth buffer",
                                             "Render Inside window",
                                             "Full Scene AntiAliasing",
                                             "External Map",
                                             "External Radar",
                                             "External ATTI",
                                             "Cancel",
                                             "Accept",
                                             "Graphic Quality",
                                             "Video",
                                             "Sound",
                                             "Axes",
                                             "Buttons"};
  EXPECT_EQ(texts, in_order);
  EXPECT_EQ(w->last_rect()->kind, rect_tab);

  // The 16-bit modes first, then the 32-bit ones, each once; the desktop's mode selected.
  const gui_window* modes = list(w, modes_list);
  ASSERT_EQ(modes->list_count(), 4);
  const char* listed[] = {"800 x 600 x 16 x 60 hz", "1024 x 768 x 16 x 60 hz",
                          "800 x 600 x 32 x 60 hz", "1024 x 768 x 32 x 60 hz"};
  // A list's items begin at its rect 5, so item 3 is rect 8. The quality list below is read the
  // same way: its rect 7 is item 2, "Set Defaults".
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(modes->rects[5 + i]->text, listed[i]);
  EXPECT_EQ(modes->list_selected(), desktop_entry);
  EXPECT_EQ(list(w, adapters_list)->list_count(), 2);
  EXPECT_EQ(list(w, adapters_list)->list_selected(), 0);
  EXPECT_STREQ(list(w, quality_list)->rects[7]->text, "Set Defaults");
}

// Presets 0 and 1 treat the water differently. With preset 0 the waves may be on or off and entry
// 0 is still shown; with preset 1 the waves turned on break the match and the list falls to entry
// 2.
TEST_F(VideoProperties, TheQualityListShowsThePresetTheSettingsMatch) {
  const struct {
    int preset;
    bool water;  // the water's effects on
    int shown;
  } cases[] = {{0, false, 0}, {0, true, 0}, {1, false, 1}, {1, true, 2}, {2, false, 2}};
  for (const auto& c : cases) {
    settings_of(c.preset);
    // Has to follow settings_of, which clears use_waves along with the other switches.
    app.use_waves = c.water;
    gui_window* w = open_from_start_screen();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(list(w, quality_list)->list_selected(), c.shown) << c.preset << " " << c.water;
  }
}

// What "Accept" asks of the next frame, by what the user changed.
struct accept_case {
  const char* what;
  // 0 is full screen, 1 a window and 2 a maximised window.
  int window_mode;       // before
  // This is the state wanted, not a flip: the test clicks the box only if it differs from
  // window_mode > 0. The two below are flips and are clicked whenever they are true.
  bool inside;           // "Render Inside window" as accepted
  bool depth, aliasing;  // flipped
  int adapter_setting;   // [video_adapter]
  int adapter_item;      // clicked, or -1
  int mode_item;         // clicked
  bool in_scene;
  int found, preset;  // the preset found at the build and the one accepted
  // Expected:
  int command;
  // The reset is a flag of its own beside the command, so a case can expect command 0 and still a
  // reset. The rebuild is seen through the loading message.
  bool reset, rebuild;
  int window_mode_after;
  unsigned adapter_after;
};

// Command 5 sizes the window to the mode, 3 answers a flipped depth buffer or a full screen
// change, 4 moves to another adapter and 0 asks nothing. Compare the anti-aliasing rows: flipped
// in a window it gives 0 with the reset flag, in full screen it gives 3, and together with a new
// adapter just 4. The row for the start screen must stay first, because the test cannot go back
// there from the scene.
const accept_case accept_cases[] = {
    {"nothing to rebuild on the start screen", 1, true, false, false, 0, -1, desktop_entry, false,
     1, 0, 5, false, false, 1, 0},
    {"a window, nothing changed: sized to the mode", 1, true, false, false, 0, -1, desktop_entry,
     true, 2, 2, 5, false, false, 1, 0},
    {"a window, anti-aliasing flipped: reset at once", 1, true, false, true, 0, -1, desktop_entry,
     true, 2, 2, 0, true, false, 1, 0},
    {"a window, depth flipped", 1, true, true, false, 0, -1, desktop_entry, true, 2, 2, 3, false,
     false, 1, 0},
    {"a window goes full screen", 1, false, false, false, 0, -1, desktop_entry, true, 2, 2, 3,
     false, false, 0, 0},
    {"full screen in the desktop's mode: nothing", 0, false, false, false, 0, -1, desktop_entry,
     true, 2, 2, 0, false, false, 0, 0},
    {"full screen in another mode", 0, false, false, false, 0, -1, other_entry, true, 2, 2, 3,
     false, false, 0, 0},
    {"full screen, anti-aliasing flipped", 0, false, false, true, 0, -1, desktop_entry, true, 2, 2,
     3, false, false, 0, 0},
    {"maximised, ticked: a window sized to the mode", 2, true, false, false, 0, -1, desktop_entry,
     true, 2, 2, 5, false, false, 1, 0},
    {"another adapter wins over every change", 1, true, false, true, 0, 1, desktop_entry, true, 2,
     2, 4, false, false, 1, 1},
    {"an adapter beyond the list is kept", 1, true, false, false, 5, -1, other_entry, true, 2, 2, 5,
     false, false, 1, 5},
    {"a new preset in a scene rebuilds the objects", 1, true, false, false, 0, -1, desktop_entry,
     true, 1, 0, 5, false, true, 1, 0},
    {"the preset found already: no rebuild", 1, true, false, false, 0, -1, desktop_entry, true, 1,
     1, 5, false, false, 1, 0},
    {"the defaults never rebuild", 1, true, false, false, 0, -1, desktop_entry, true, 0, 2, 5,
     false, false, 1, 0},
};

TEST_F(VideoProperties, AcceptAsksForWhatTheChangeNeeds) {
  bool in_scene = false;
  for (const accept_case& c : accept_cases) {
    SCOPED_TRACE(c.what);
    // The scene is entered once, at the first row that needs it, and the rows after it share it.
    // The menu bar as the root's kind shows that the scene is up before a window is opened in it.
    if (c.in_scene && !in_scene) {
      view.program.click_last_position();
      view.settle();
      ASSERT_EQ(user_interface.kind, window_menu_bar);
      in_scene = true;
    }
    ASSERT_EQ(in_scene, c.in_scene) << "the start screen's rows come first";
    // The settings are written before the window is opened, since its boxes and selections are
    // taken from them at the build. windowed must agree with window_mode, which is 0 for full
    // screen alone.
    app.window_mode = c.window_mode;
    app.windowed = c.window_mode != 0;
    app.want_stencil = 1;
    app.use_anti_aliasing = 0;
    app.adapter = static_cast<unsigned>(c.adapter_setting);
    settings_of(c.found);
    gui_window* w = in_scene ? open_in_scene() : open_from_start_screen();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(control(w, rect_check, "Render Inside window")->state, c.window_mode > 0);
    // For the maximised row, mode 2 already ticks the box, so nothing is clicked and Accept alone
    // turns 2 into 1. For "a window goes full screen" the box is ticked and false is wanted, so it
    // is clicked.
    if (c.inside != (c.window_mode > 0))
      view.click(w, control(w, rect_check, "Render Inside window"));
    if (c.depth) view.click(w, control(w, rect_check, "Use 24 bit depth buffer"));
    if (c.aliasing) view.click(w, control(w, rect_check, "Full Scene AntiAliasing"));
    // With -1 the adapter list is left alone, which lets the stored number 5 reach Accept although
    // the list has two entries.
    if (c.adapter_item >= 0) view.click_item(list(w, adapters_list), c.adapter_item);
    view.click_item(list(w, modes_list), c.mode_item);
    view.click_item(list(w, quality_list), c.preset);

    // A marker: loading the objects writes its own messages over it, so a text other than "before"
    // afterwards means that the scene's objects were rebuilt.
    proxie.loading_message("%s", "before");
    // click_now leaves the request pending, so the command and the flag can be read below before a
    // frame acts on them.
    view.click_now(w, control(w, rect_button, "Accept"));
    EXPECT_EQ(graphics_record.pending_command, c.command);
    EXPECT_EQ(graphics_record.pending_windowed_reset != 0, c.reset);
    EXPECT_EQ(proxie.loading_text_copy() != "before", c.rebuild) << "the objects loaded again";
    EXPECT_EQ(app.window_mode, c.window_mode_after);
    EXPECT_EQ(app.windowed != 0, c.window_mode_after != 0);
    EXPECT_EQ(app.adapter, c.adapter_after);
    EXPECT_FALSE(w->visible);
    // Checked where the mode differs from the desktop's, as the desktop's mode could be in
    // display_mode without Accept having stored it.
    if (c.mode_item == other_entry) {
      EXPECT_EQ(app.display_mode, fixture_modes(0)[other_entry].mode);
    }
    // What the window asked is looked at, not run: this display is the fixture's.
    graphics_record.pending_command = 0;
    // Both requests are dropped, or the frames run for the next row would carry them out.
    graphics_record.pending_windowed_reset = 0;
  }
}

// Changes boxes and both lists, then leaves by a button and by a tab. Starting from preset 0,
// picking entry 1 would clear use_dense_txt if it were applied, so the 1 expected below shows that
// the choice was dropped.
TEST_F(VideoProperties, CancelAndTheTabsChangeNothing) {
  app.window_mode = 1;
  app.use_anti_aliasing = 0;
  app.use_external_map = 0;
  settings_of(0);
  const std::uint8_t waves = app.use_waves;
  for (const char* button : {"Cancel", "Sound"}) {
    gui_window* w = open_from_start_screen();
    ASSERT_NE(w, nullptr);
    view.click(w, control(w, rect_check, "Render Inside window"));
    view.click(w, control(w, rect_check, "Full Scene AntiAliasing"));
    view.click(w, control(w, rect_check, "External Map"));
    view.click_item(list(w, quality_list), 1);
    view.click_item(list(w, adapters_list), 1);
    // "Cancel" is a button and "Sound" a tab, so the lookup falls back to the tabs when no button
    // has that text.
    const gui_rect* r = control(w, rect_button, button);
    if (!r) r = control(w, rect_tab, button);
    view.click_now(w, r);
    EXPECT_FALSE(w->visible) << button;
    // Leaving by the "Sound" tab asks for command 7, the next window; "Cancel" asks for nothing.
    EXPECT_EQ(graphics_record.pending_command, std::strcmp(button, "Sound") == 0 ? 7 : 0);
    EXPECT_EQ(app.window_mode, 1) << button;
    EXPECT_EQ(app.use_anti_aliasing, 0) << button;
    EXPECT_EQ(app.use_external_map, 0) << button;
    EXPECT_EQ(app.adapter, 0u) << button;
    EXPECT_EQ(app.use_dense_txt, 1) << button;
    EXPECT_EQ(app.use_waves, waves) << button;
    graphics_record.pending_command = 0;
  }
}

// The settings file after a preset accepted on the start screen, from settings that are each
// the opposite of what the preset writes.
class Presets : public ::testing::TestWithParam<int> {};

struct preset_case {
  // Names of switches as they stand in the settings file, expected as 1 and 0 after the preset.
  std::vector<std::string> on, off;
  std::map<std::string, double> values;
  std::string left_alone;  // set to 1 beforehand, not written by the preset
};

// The index is the preset's number and also its item in the quality list. Preset 0 leaves
// use_waves alone while preset 1 writes it as 0, which fits the detection above: waves turned on
// still match the first but no longer the second.
const preset_case preset_cases[] = {
    {{"use_glow", "use_layered", "use_dense_txt", "use_auto_obj", "use_plants", "use_vhc_shadow",
      "use_obj_shadow", "use_vhc_shaders", "panels_outside", "see_heat_plume"},
     {},
     {{"step_time", 10}, {"sleep_time", 10}},
     "use_waves"},
    {{},
     {"use_waves", "use_refmap", "use_refrac", "use_layered", "use_dense_txt", "use_auto_obj",
      "use_best_ref", "use_vhc_shadow", "use_obj_shadow", "use_plants", "use_vhc_shaders",
      "panels_outside", "see_heat_plume"},
     {{"step_time", 50}, {"sleep_time", 10}},
     "use_glow"},
    {{"use_glow",        "use_caustics",     "use_mipmaps",    "use_bump",       "use_layered",
      "use_dense_txt",   "use_auto_obj",     "use_vhc_shadow", "use_obj_shadow", "use_vhc_shaders",
      "use_plants",      "use_photos",       "collision_horn", "use_dampening",  "check_collision",
      "check_limits",    "round_waypoints",  "free_view_hud",  "see_labels",     "see_waypoints",
      "see_tips",        "see_g_effect",     "see_navaids",    "panels_outside", "see_controls",
      "prevent_reverse", "see_weapon_smoke", "hide_water",     "use_full_color"},
     {"use_waves", "use_refmap", "use_refrac", "use_scn_scan", "use_best_ref", "use_offset",
      "dynamic_shadows", "use_buffet", "use_forecast", "use_wind_shadow", "loop_waypoints",
      "limited_ammo", "see_thermals", "see_field", "real_effects", "see_heat_plume",
      "use_simple_mesh", "hit_to_attach"},
     {{"step_time", 10},
      {"sleep_time", 10},
      {"sea_res", 2000},
      {"objects_max", 5000},
      {"objects_step", 1000},
      {"objects_complexity", 0.5},
      {"objects_density", 0.5},
      {"shadow_alt", 50},
      {"land_res", 2.8}},
     "use_tiles"},
};

// A line holds the value, a tab and the key in brackets. For "10\t[step_time]" the search finds
// the tab, steps back to the start of the line and strtod reads 10, stopping at the tab. The tab
// and brackets keep a key from matching inside a longer one. A missing key gives -1, a value no
// preset expects.
double value_in(const std::string& file, const std::string& key) {
  const std::size_t at = file.find("\t[" + key + "]");
  if (at == std::string::npos) return -1.0;
  const std::size_t start = file.rfind('\n', at);
  return std::strtod(file.c_str() + (start == std::string::npos ? 0 : start + 1), nullptr);
}

TEST_P(Presets, WriteEachOfTheirSettingsAndLeaveTheOthers) {
  const preset_case& c = preset_cases[GetParam()];
  std::string settings;
  // Everything starts at a value the preset must change: switches inverted, numbers at 3, which
  // none of the tables expects. A setting that the preset fails to write therefore shows up in the
  // file.
  for (const std::string& key : c.on) settings += "0\t[" + key + "]\n";
  for (const std::string& key : c.off) settings += "1\t[" + key + "]\n";
  for (const auto& [key, value] : c.values) settings += "3\t[" + key + "]\n";
  settings += "1\t[" + c.left_alone + "]\n";
  const video_display_source saved = video_displays;
  video_displays = {two_adapters, adapter_name, fixture_modes, fixture_desktop};
  {
    // The view lives in an inner block, so the program is gone before the display source is put
    // back. Here the fixture source is in place before the program is created, unlike in
    // VideoProperties.
    program_view view(1024, 768, settings);
    ASSERT_TRUE(view.started());
    view.frames(2);
    view.click(user_interface.rect(6));
    gui_window* w = shown(video_properties_handler);
    ASSERT_NE(w, nullptr);
    view.click_item(list(w, quality_list), GetParam());
    view.click(w, control(w, rect_button, "Accept"));
    // The program is finished before the file is read, so that what is compared is the file as the
    // program leaves it.
    view.program.finish();
    const std::string written = view.program.folder().read("qzt.ini");
    for (const std::string& key : c.on) EXPECT_EQ(value_in(written, key), 1.0) << key;
    for (const std::string& key : c.off) EXPECT_EQ(value_in(written, key), 0.0) << key;
    // Numbers get a small tolerance because a value such as 2.8 has no exact binary form; the
    // switches are compared exactly.
    for (const auto& [key, value] : c.values)
      EXPECT_NEAR(value_in(written, key), value, 1e-6) << key;
    EXPECT_EQ(value_in(written, c.left_alone), 1.0) << c.left_alone << " is not the preset's";
  }
  video_displays = saved;
}

// Each parameter picks both the table row and the list item, so the values must stay within the
// three rows.
INSTANTIATE_TEST_SUITE_P(BestQualityBestSpeedDefaults, Presets, ::testing::Values(0, 1, 2));

// The window on the real displays, in a window: only anti-aliasing flipped resets the device
// once on the next frame, which builds the start screen again without the window.
TEST(VideoPropertiesOnThisDisplay, AntiAliasingFlippedResetsTheDeviceOnce) {
  program_view view(1024, 768);
  ASSERT_TRUE(view.started());
  view.frames(2);
  // In full screen the same flip asks for command 3 instead of the immediate reset, so the test
  // makes sense in a window alone.
  ASSERT_NE(app.window_mode, 0);
  view.click(user_interface.rect(6));
  gui_window* w = shown(video_properties_handler);
  ASSERT_NE(w, nullptr);
  ASSERT_GT(list(w, modes_list)->list_count(), 0) << "this display's modes";
  view.click(w, control(w, rect_check, "Full Scene AntiAliasing"));
  // Read just before Accept, so restores made while the program started are not counted.
  const std::uint32_t restores = world.device_restores;
  view.click(w, control(w, rect_button, "Accept"));
  EXPECT_EQ(world.device_restores, restores + 1);
  EXPECT_EQ(user_interface.find_child(video_properties_handler), nullptr)
      << "the root built again, without the window";
  EXPECT_EQ(user_interface.kind, window_root);
  EXPECT_GT(user_interface.rect_count, 6) << "the start screen's buttons";
  // Two more frames show that the request was cleared when it was served; if it stayed set, the
  // count would go on rising.
  view.frames(2);
  EXPECT_EQ(world.device_restores, restores + 1) << "once";
  EXPECT_FALSE(view.program.ended());
}

}  // namespace
