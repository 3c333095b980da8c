// The options windows in the program running in a copy of the default world: "Water Settings"
// with its surface modes, rows and polygon count, "Land Settings" with the terrain and object
// builds it starts, "Atmospheric Settings" with the flow field, the current and the timing,
// "Vehicle Options" and "Vehicle Options Other" with their explanations; the tab strip and the
// keys that reach them, and the settings a user changes kept across a restart.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "environment/sea.h"
#include "environment/sky.h"
#include "program_view.h"
#include "scene/scene_proxie.h"
#include "scene_graph/camera.h"
#include "scenery/land.h"
#include "vehicles/vehicle.h"
#include "windows/options_windows.h"
#include "windows/weather_windows.h"

namespace {

using windows_test::control;
using windows_test::program_view;
using windows_test::shown;

// The window's rect whose text starts with the prefix, as text; empty for none.
std::string label(const gui_window* w, const char* prefix) {
  // The first match in rect order wins, and rects without text are passed over. The result is a
  // copy, so a text taken before a change can be compared with the one shown after it.
  for (int i = 0; i < w->rect_count; ++i)
    if (w->rects[i]->text && std::strncmp(w->rects[i]->text, prefix, std::strlen(prefix)) == 0)
      return w->rects[i]->text;
  return {};
}

// Each test gets its own running program through view, but app, proxie, graphics_record and
// user_interface are globals outside it. That is why several tests end by writing back the values
// they changed.
class OptionsWindows : public ::testing::Test {
 protected:
  // The defaulted sizes let googletest build the fixture without arguments, while a derived
  // fixture passes its own. The program starts here, before SetUp runs.
  explicit OptionsWindows(int width = 800, int height = 600) : view(width, height) {}
  void SetUp() override {
    // A fatal failure here keeps the test body from running. The check can't sit in the
    // constructor, where the ASSERT macros don't compile.
    ASSERT_TRUE(view.started());
    view.frames(2);
    view.click(user_interface.rect(5));  // the last position: the scene over the world
    view.settle();
  }

  // The window built afresh by its command, as after it was closed.
  gui_window* open(int command, gui_handler h) {
    // A window that is still up is closed first, so that its rows, boxes and thumbs are built from
    // the settings as they are now. A test therefore changes app or proxie before calling this,
    // and takes the returned pointer in place of its old one. The result is null when the command
    // showed no such window.
    if (user_interface.find_child(h)) user_interface.close_dialog(h);
    graphics_record.pending_command = command;
    view.settle();
    return shown(h);
  }
  // The slider moved to v as the toolkit reports it: the window's active child, event 12; and
  // its release, event 11.
  static void move(gui_window* w, gui_window* slider, float v) {
    // The handler receives just the window and the event, so the value and the active child must
    // be in place before the call. No message is posted and no frame runs: what a test reads next
    // is the handler's own work, not that of a later tick.
    slider->set_slider_value(v);
    w->select_child(slider);
    w->handler(w, gui_child_dragged);
  }
  // The slider keeps the value that move gave it. Handlers that put off costly work until the drag
  // ends do it on this event.
  static void release(gui_window* w, gui_window* slider) {
    w->select_child(slider);
    w->handler(w, gui_child_committed);
  }
  // The box flipped and clicked as the toolkit does.
  void click_box(gui_window* w, const char* text) {
    // The text must match in full here, unlike in label(). A missing box ends this helper but not
    // the calling test, which goes on to its own checks. The click is three posted messages, a
    // move, a press and a release, with the program settled after each, so frames have run by the
    // time it returns.
    gui_rect* box = control(w, rect_check, text);
    ASSERT_NE(box, nullptr) << text;
    view.click(w, box);
  }

  program_view view;
};

// ---- Water Settings ----

struct water_case {
  // An index into the window's children, where 0 is the surface drop-down. Child 4, the water
  // level, has no row because its effect depends on earlier drags; it has a test of its own.
  int child;  // the sliders after the drop-down, in the order built
  float v;
  // A function rather than a pointer: the table is filled before a program runs, and the sea is
  // looked up when the row is checked.
  float (*field)();
  float want;
  // Null where the row checks the value alone.
  const char* label;
};
sea& water() {
  return proxie.scene_sea();
}
// Most rows are plain scales of the 0 to 255 slider. The range is 16 per unit, so 127.5 gives
// 2040. Swelling is v / 255, so 130 gives 0.5098, and its label cuts 50.98 down to 50%. Brightness
// runs backwards in k_fresn: 130 gives 1 - 0.5098 = 0.4902 while the label still reads 50%.
// Visibility and size_min have floors, 1 and 0.1, which a slider at 0 meets.
const water_case water_cases[] = {
    {1, 0.0f, [] { return water().range; }, 0.0f, nullptr},
    {1, 255.0f, [] { return water().range; }, 4080.0f, nullptr},
    {1, 127.5f, [] { return water().range; }, 2040.0f, nullptr},
    {2, 0.0f, [] { return water().swelling; }, 0.0f, "Wave Swelling 0%"},
    {2, 130.0f, [] { return water().swelling; }, 0.5098f, "Wave Swelling 50%"},
    {2, 255.0f, [] { return water().swelling; }, 1.0f, nullptr},
    {3, 0.0f, [] { return proxie.fog_sea; }, 1.0f, "Underwater Visibility   1"},
    {3, 255.0f, [] { return proxie.fog_sea; }, 255.0f, "Underwater Visibility 255"},
    {5, 0.0f, [] { return water().size_min; }, 0.1f, nullptr},
    {5, 255.0f, [] { return water().size_min; }, 25.5f, nullptr},
    {6, 0.0f, [] { return water().k_fresn; }, 1.0f, "Brightness 0%"},
    {6, 130.0f, [] { return water().k_fresn; }, 0.4902f, "Brightness 50%"},
    {6, 255.0f, [] { return water().k_fresn; }, 0.0f, nullptr},
    {7, 255.0f, [] { return water().k_bump; }, 1.0f, nullptr},
    {7, 130.0f, [] { return water().k_bump; }, 0.5098f, "Water Bump 50%"},
    {8, 255.0f, [] { return proxie.sea_color[0]; }, 1.0f, "Water Red 255"},
    {9, 0.0f, [] { return proxie.sea_color[1]; }, 0.0f, "Water Green 0"},
    {10, 130.4f, [] { return proxie.sea_color[2]; }, 0.5114f, "Water Blue 130"},
};

// The table is run through one window in order, so the last row of a slider is the state that
// later checks find.
TEST_F(OptionsWindows, WaterRowsSetTheSeaShowItAndRebuildWhatFollows) {
  proxie.sea_color[0] = 0.0f;
  gui_window* w = open(14, water_settings_handler);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->rects[1]->text, "Water Settings");
  // control() compares whole texts, so this finds the caption only while it carries no number.
  EXPECT_NE(control(w, rect_caption, "Water Red"), nullptr) << "no number until moved";
  EXPECT_EQ(label(w, "Wave Polygons"), "") << "empty until the first tick";
  for (const water_case& c : water_cases) {
    move(w, w->children[c.child], c.v);
    // The tolerance grows with the value: about 0.001 for the fractions and 0.042 for a range of
    // 4080.
    EXPECT_NEAR(c.field(), c.want, 1e-3f + 1e-5f * c.want) << "child " << c.child << " at " << c.v;
    if (c.label) {
      EXPECT_NE(control(w, rect_caption, c.label), nullptr) << c.label;
    }
    // The handler may clamp what it stores but must leave the slider alone. At 0 the wave size
    // becomes 0.1, yet the thumb stays at 0 and doesn't jump under the pointer.
    EXPECT_NEAR(w->children[c.child]->slider_value(), c.v, 1e-3f) << "the thumb stays";
  }

  // The extent builds the mesh on every move; the wave length resets the waves, whose patch
  // the label shows.
  move(w, w->children[1], 100.0f);
  // Slider 100 is a range of 1600 and slider 20 one of 320, at 16 per unit. The index count is
  // read between the two moves, with no release in between.
  const int far_at_1600 = water().far_index_count;
  move(w, w->children[1], 20.0f);
  EXPECT_NE(water().far_index_count, far_at_1600) << "the far mesh built for 320 m";
  move(w, w->children[5], 100.0f);
  EXPECT_NEAR(water().size_min, 10.0f, 1e-4f);
  const float patch = water().patch_size;
  // The label shows a quarter of the patch, cut to whole metres, and not size_min itself. It has
  // to be written after the waves are reset, or it would show the old patch.
  EXPECT_EQ(label(w, "Wave Length"),
            "Wave Length " + std::to_string(static_cast<int>(patch * 0.25f)) + " m");
  move(w, w->children[5], 10.0f);
  EXPECT_LT(water().patch_size, patch) << "the waves reset to the shorter length";

  // Moved red paints the swatch.
  const gui_rect* swatch = w->first_rect_of_kind(rect_field);
  ASSERT_NE(swatch, nullptr);
  EXPECT_STREQ(swatch->text, "Water Color");
  // These come from the last three rows of the table: red 255, green 0, and blue 130.4, which the
  // byte colour holds as 130.
  EXPECT_EQ(swatch->fill_colour[0], 255);
  EXPECT_EQ(swatch->fill_colour[1], 0);
  EXPECT_EQ(swatch->fill_colour[2], 130);
}

// The level slider is relative. Its middle, 127.5, stands for the level at which the drag began,
// and a unit is 0.25, so a drag reaches 31.875 up or down. The release makes the reached level the
// new start and centres the thumb.
TEST_F(OptionsWindows, WaterLevelDragsFromWhereTheLastEndedAndTheShoreFollowsOnRelease) {
  proxie.tide_alt = 3.0f;
  gui_window* w = open(14, water_settings_handler);
  ASSERT_NE(w, nullptr);
  gui_window* level = w->children[4];
  EXPECT_FLOAT_EQ(level->slider_value(), 127.5f) << "a build starts from the sea as it is";
  EXPECT_EQ(label(w, "Water Level"), "Water Level 3.0");
  // The triangle count stands in for a rebuild: it must hold while the slider is dragged and
  // differ after the release.
  const std::int32_t triangles = proxie.scene_land().terrain.count_triangles();
  // 3 + (255 - 127.5) * 0.25 = 34.875, shown with one decimal as 34.9.
  move(w, level, 255.0f);
  EXPECT_FLOAT_EQ(proxie.tide_alt, 34.875f);
  EXPECT_EQ(label(w, "Water Level"), "Water Level 34.9");
  EXPECT_EQ(proxie.scene_land().terrain.count_triangles(), triangles) << "not while dragged";
  release(w, level);
  EXPECT_FLOAT_EQ(level->slider_value(), 127.5f);
  EXPECT_NE(proxie.scene_land().terrain.count_triangles(), triangles)
      << "the terrain built again for the risen sea";
  // 34.875 + (0 - 127.5) * 0.25 = 3. Had the release kept the old start of 3, this drag would end
  // at -28.875.
  move(w, level, 0.0f);
  EXPECT_FLOAT_EQ(proxie.tide_alt, 3.0f) << "the next drag starts from 34.875";
  release(w, level);

  // Another scenery's sea level: the next build starts from it, not from this run's first.
  proxie.tide_alt = -2.0f;
  w = open(14, water_settings_handler);
  // Four units above the middle add 1 to -2. A start left over from the drags above would give
  // another level.
  move(w, w->children[4], 131.5f);
  EXPECT_FLOAT_EQ(proxie.tide_alt, -1.0f);
}

TEST_F(OptionsWindows, SurfaceShowsTheFlagsAndAPickInAnyCaseSetsThem) {
  const struct {
    bool reflect, refract;
    const char* item;
  } modes[] = {{false, false, "Shaded"},
               {false, true, "Refract"},
               {true, false, "Reflect"},
               {true, true, "Ref+Ref"}};
  // The flags are set before the window is built, because the drop-down takes its shown text from
  // them at that moment.
  for (const auto& m : modes) {
    app.use_refmap = m.reflect;
    app.use_refrac = m.refract;
    gui_window* w = open(14, water_settings_handler);
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->children[0]->rect(1)->text, m.item);
  }
  // The loop leaves its last window up, the one built with both flags on. The picks below work on
  // it without building it again.
  gui_window* w = shown(water_settings_handler);
  gui_window* surface = w->children[0];
  gui_window* list = surface->last_child();
  // The pick as the list reports it: its item lower-cased, clicked, the drop-down released.
  const auto pick = [&](int item, const char* text) {
    // The items begin at rect 5 of the list, and clicked_rect is one more than the item's index in
    // rects, so item 2 is rects[7] and clicked_rect 8. The new text stays in the list, and a later
    // pick of the same item writes over it.
    list->rects[5 + item]->set_text(text);
    list->clicked_rect = 6 + item;
    release(w, surface);
  };
  pick(0, "shaded");
  EXPECT_EQ(app.use_refmap + app.use_refrac, 0);
  pick(2, "REFLECT");
  EXPECT_EQ(app.use_refmap, 1);
  EXPECT_EQ(app.use_refrac, 0);
  pick(1, "refract");
  EXPECT_EQ(app.use_refmap, 0);
  EXPECT_EQ(app.use_refrac, 1);
  pick(3, "ref+REF");
  EXPECT_EQ(app.use_refmap + app.use_refrac, 2);
  pick(3, "Mirror");
  // Item 3 is a valid position, the one that has just set both flags. That nothing changes shows
  // the handler goes by the text and not by the position.
  EXPECT_EQ(app.use_refmap + app.use_refrac, 2) << "an unknown text changes nothing";
}

// ---- Land Settings ----

TEST_F(OptionsWindows, LandRowsSetTheirSettingsAndTheTerrainFollowsItsDetail) {
  gui_window* w = open(15, land_settings_handler);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->rects[1]->text, "Land Settings");
  terrain& t = proxie.scene_land().terrain;
  // The scales differ by row: 20 per unit for the update step, 100 for the visibility, 1 / 255 for
  // the complexity and 1 / 50 for the detail, so 255 gives 5.1. Labels cut fractions off: 25000.5
  // reads 25000, and 255 m is 836.6 ft, shown as 836. The detail rows come last and end at 0, the
  // state that the checks after the loop start from.
  const struct {
    int child;
    float v;
    float* field;
    float want;
    const char* label;
  } rows[] = {{1, 0.0f, &proxie.shadow_alt, 0.0f, "Shadow Altitude 0 ft"},
              {1, 255.0f, &proxie.shadow_alt, 255.0f, "Shadow Altitude 836 ft"},
              {2, 127.51f, &proxie.objects_step, 2550.2f, "Update Step 2550"},
              {2, 255.0f, &proxie.objects_step, 5100.0f, nullptr},
              {3, 250.005f, &proxie.objects_max, 25000.5f, "Object Visibility 25000"},
              {4, 130.0f, &proxie.objects_complexity, 0.5098f, "Object Complexity 50 %"},
              {5, 0.0f, &proxie.objects_density, 0.0f, "Object Density 0 %"},
              {0, 255.0f, &t.land_res, 5.1f, nullptr},
              {0, 127.5f, &t.land_res, 2.55f, nullptr},
              {0, 0.0f, &t.land_res, 0.0f, nullptr}};
  for (const auto& r : rows) {
    move(w, w->children[r.child], r.v);
    EXPECT_NEAR(*r.field, r.want, 1e-3f + 1e-5f * r.want) << r.child << " at " << r.v;
    if (r.label) {
      EXPECT_EQ(label(w, r.label), r.label);
    }
    EXPECT_NEAR(w->children[r.child]->slider_value(), r.v, 1e-3f);
  }
  // The detail of 0 is written; the terrain uses its own factor and the label its count.
  EXPECT_GT(t.lod(), 0.0f);
  const std::int32_t at_zero = t.count_triangles();
  EXPECT_EQ(label(w, "Land Polygons"), "Land Polygons " + std::to_string(at_zero));
  move(w, w->children[0], 255.0f);
  EXPECT_NE(t.count_triangles(), at_zero) << "the terrain rebuilt while dragged";

  // A value from outside that is no number: label 0, thumb 0.
  proxie.objects_max = std::numeric_limits<float>::quiet_NaN();
  // Far beyond the slider's range, so the thumb is held at its end, 255. Both odd values are set
  // before the build, which is where they are read.
  proxie.shadow_alt = 1e30f;
  w = open(15, land_settings_handler);
  EXPECT_EQ(label(w, "Object Visibility"), "Object Visibility 0");
  EXPECT_FLOAT_EQ(w->children[3]->slider_value(), 0.0f);
  EXPECT_FLOAT_EQ(w->children[1]->slider_value(), 255.0f);
  // Ordinary values again, so that the frames still to run don't work with the odd ones.
  proxie.objects_max = 5000.0f;
  proxie.shadow_alt = 50.0f;
}

TEST_F(OptionsWindows, LandObjectsBuildOnReleaseAndTheBoxesRebuildWhatTheyName) {
  gui_window* w = open(15, land_settings_handler);
  ASSERT_NE(w, nullptr);
  land& l = proxie.scene_land();
  gui_window* visibility = w->children[3];
  const float start = visibility->slider_value();
  move(w, visibility, 1.0f);
  // Read after the move and before the release, this is still the count of the old visibility.
  // Slider 1 stands for 100 m, and the label says so at once, ahead of the objects.
  const std::int32_t built = l.visible_count;
  EXPECT_EQ(label(w, "Object Visibility"), "Object Visibility 100");
  release(w, visibility);
  EXPECT_LT(l.visible_count, built) << "the objects within 100 m built on release";
  EXPECT_EQ(label(w, "Objects "), "Objects " + std::to_string(l.object_count) + " - Visible " +
                                      std::to_string(l.visible_count));
  // Back to the old value in the same two steps. An equal count shows that the build depends on
  // the visibility alone and not on the one before it.
  move(w, visibility, start);
  release(w, visibility);
  EXPECT_EQ(l.visible_count, built) << "the visibility it had, the objects it had";

  // "Maximal Distance" overrides the detail, thumb included.
  app.use_offset = 0;
  terrain& t = l.terrain;
  // This click runs no frame, so the checks below see what the handler itself did: the switch, the
  // detail, the thumb and the polygon label. The thumb follows from the detail, 2.75 * 50 = 137.5.
  view.click_now(w, control(w, rect_check, "Maximal Distance"));
  EXPECT_EQ(app.use_offset, 1);
  EXPECT_FLOAT_EQ(t.land_res, 2.75f);
  EXPECT_NEAR(w->children[0]->slider_value(), 137.5f, 1e-3f);
  EXPECT_EQ(label(w, "Land Polygons"), "Land Polygons " + std::to_string(t.count_triangles()));
  // Lets a frame take up what the click left pending before the next one, whose click_box runs
  // frames of its own.
  view.settle();
  click_box(w, "Maximal Distance");
  EXPECT_FLOAT_EQ(t.land_res, 1.75f);

  // Vegetation off: the trees go in the next frame.
  app.use_plants = 1;
  // Frames with the vegetation on come first, so that there are trees for the box to take away.
  view.frames(2);
  click_box(w, "Vegetation");
  EXPECT_EQ(app.use_plants, 0);
  view.frames(1);
  EXPECT_EQ(l.arrays_active, 0);
  click_box(w, "Vegetation");

  // Any other box copies its five switches and nothing more: here back to their boxes.
  app.use_obj_shadow = app.use_mipmaps = app.use_dense_txt = 1;
  app.use_scn_scan = app.dynamic_shadows = 0;
  // The boxes are built from the switches set just above, and the next two lines then turn four of
  // those switches round behind the window. After the click a sum of 3 and a scan of 0 can come
  // only from the boxes. use_bump is not among the five and must keep its value.
  w = open(15, land_settings_handler);
  app.use_obj_shadow = app.use_mipmaps = app.use_dense_txt = 0;
  app.use_scn_scan = 1;
  const std::uint8_t bump = app.use_bump;
  click_box(w, "Dynamic Shadows");
  EXPECT_EQ(app.dynamic_shadows, 1);
  EXPECT_EQ(app.use_obj_shadow + app.use_mipmaps + app.use_dense_txt, 3);
  EXPECT_EQ(app.use_scn_scan, 0);
  EXPECT_EQ(app.use_bump, bump);
  app.use_obj_shadow = app.use_mipmaps = app.use_dense_txt = 1;
  app.use_scn_scan = app.dynamic_shadows = 0;
}

// ---- Atmospheric Settings ----

TEST_F(OptionsWindows, AtmosRowsSetTheFieldTheCurrentAndTheTiming) {
  proxie.current_x = 0.0f;
  proxie.current_z = 0.0f;
  app.see_field = 0;
  rain& field = proxie.scene_sky().wind_field;
  // With the field hidden, its density slider must change nothing. The row below that moves it to
  // 255 still expects 25 %, the value set here.
  field.set_density(0.25f);
  gui_window* w = open(20, atmospheric_settings_handler);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->rects[1]->text, "Atmospheric Settings");
  EXPECT_EQ(label(w, "Current From"), "Current From 180") << "no current flows north";
  // The step is 0.4 ms per unit, held to at most 100: 127.6 gives 51, and 255 would give 102. The
  // field size is the slider's value in metres. Current speed is v / 25 in m/s, so 255 is 10.2 m/s
  // or 19.8 kt, and the direction spreads 360 degrees over 255. The last row leaves the current
  // coming from 180 at full speed for the checks that follow.
  const struct {
    int child;
    float v;
    const char* label;
  } rows[] = {{4, 0.0f, "Frame Rate Limit 125"},  {4, 255.0f, "Frame Rate Limit 11"},
              {5, 12.0f, "Simulation Step 5 ms"}, {5, 127.6f, "Simulation Step 51 ms"},
              {5, 255.0f, "Simulation Step 100 ms"}, {0, 200.5f, "Field Size 200 m"},
              {1, 255.0f, "Field Density 25 %"},  {3, 255.0f, "Current Speed 19.8 kt"},
              {2, 0.0f, "Current From 0"},         {2, 127.5f, "Current From 180"}};
  for (const auto& r : rows) {
    move(w, w->children[r.child], r.v);
    EXPECT_EQ(label(w, r.label), r.label) << r.child << " at " << r.v;
  }
  EXPECT_EQ(app.step_time, 100);
  EXPECT_NEAR(field.radius, 200.5f, 1e-3f);
  EXPECT_FLOAT_EQ(field.density(), 0.25f) << "the field is not shown: the density stays";
  move(w, w->children[4], 0.0f);
  // The frame rate label is 1000 divided by this sleep in milliseconds and cut to a whole number:
  // 1000 / 8 = 125, and 1000 / 84 = 11.9 shows as 11.
  EXPECT_EQ(app.sleep_time, 8);
  move(w, w->children[4], 255.0f);
  EXPECT_EQ(app.sleep_time, 84);
  // From 180 flows north at 10.2 m/s; from 0 flows south; no speed keeps the bearing.
  EXPECT_NEAR(proxie.current_z, 10.2f, 1e-3f);
  move(w, w->children[2], 0.0f);
  EXPECT_NEAR(proxie.current_z, -10.2f, 1e-3f);
  EXPECT_NEAR(proxie.current_x, 0.0f, 1e-3f);
  // At speed 0 both components are 0 and no longer hold a direction, so the bearing has to be kept
  // apart from them. The next move, 25 / 25 = 1 m/s, must still come from 0 and give z = -1.
  move(w, w->children[3], 0.0f);
  move(w, w->children[3], 25.0f);
  EXPECT_NEAR(proxie.current_z, -1.0f, 1e-4f);
  // 63.75 is a quarter of 255, so a bearing of 90.
  move(w, w->children[2], 63.75f);  // from 90: flows west
  EXPECT_NEAR(proxie.current_x, -1.0f, 1e-4f);

  // Shown, the field takes the density, scattered at once, and shows it read back.
  click_box(w, "Show Flow Field");
  EXPECT_EQ(app.see_field, 1);
  // 127.5 / 255 = 0.5. The same slider was without effect while the field was hidden.
  move(w, w->children[1], 127.5f);
  EXPECT_NEAR(field.density(), 0.5f, 0.001f);
  EXPECT_EQ(label(w, "Field Density"), "Field Density 50 %");
  click_box(w, "Show Flow Field");

  // A current from a situation that is no number builds as none, from 180.
  proxie.current_x = std::numeric_limits<float>::infinity();
  w = open(20, atmospheric_settings_handler);
  EXPECT_EQ(label(w, "Current From"), "Current From 180");
  EXPECT_EQ(label(w, "Current Speed"), "Current Speed 0.0 kt");
  proxie.current_x = proxie.current_z = 0.0f;
  app.sleep_time = app.step_time = 10;
}

// ---- Vehicle Options ----

struct box_case {
  const char* text;
  std::uint8_t* setting;
};
// One row for each of the window's 24 boxes. The count checked in the test fails when a box is
// added to the window without a row here.
const box_case vehicle_box_cases[] = {
    {"Vehicle Shadow", &app.use_vhc_shadow},   {"Vehicle Shaders", &app.use_vhc_shaders},
    {"Vehicle Labels", &app.see_labels},       {"Show Waypoint", &app.see_waypoints},
    {"Tool Tips", &app.see_tips},              {"G Effects", &app.see_g_effect},
    {"Check Limits", &app.check_limits},       {"Check Collision", &app.check_collision},
    {"Helicopter Effects", &app.real_effects}, {"Show Flight Path", &proxie.show_path},
    {"Loop Waypoints", &app.loop_waypoints},   {"See Radio Beacons", &app.see_navaids},
    {"See Panel Outside", &app.panels_outside}, {"Camera Upright", &app.camera_upright},
    {"Dampen Rotations", &app.use_dampening},  {"Land On Objects", &app.check_interface},
    {"Heat Plume", &app.see_heat_plume},       {"See Controls", &app.see_controls},
    {"Full Color", &app.use_full_color},       {"Simple Chase", &app.use_simple_chase},
    {"Collision Horn", &app.collision_horn},   {"Wind Shadows", &app.use_wind_shadow},
    {"Positive Throttle", &app.prevent_reverse}, {"Simple Mesh", &app.use_simple_mesh},
};

TEST_F(OptionsWindows, VehicleBoxesShowTheirSwitchesAndAClickRewritesTheOthers) {
  // All switches are cleared and one is set before the build, so exactly one box may come up
  // ticked.
  for (const box_case& c : vehicle_box_cases) *c.setting = 0;
  app.check_limits = 1;
  gui_window* w = open(18, vehicle_options_handler);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->rects[1]->text, "Vehicle Options");
  int boxes = 0;
  for (int i = 0; i < w->rect_count; ++i) boxes += w->rects[i]->kind == rect_check ? 1 : 0;
  EXPECT_EQ(boxes, 24);
  for (const box_case& c : vehicle_box_cases) {
    const gui_rect* b = control(w, rect_check, c.text);
    ASSERT_NE(b, nullptr) << c.text;
    EXPECT_EQ(b->state, std::strcmp(c.text, "Check Limits") == 0) << c.text;
    EXPECT_TRUE(b->hoverable) << c.text;
    // The blue of the hover fill. With red and green at full it makes the pale yellow that the
    // small screen test measures in pixels.
    EXPECT_EQ(b->hover_fill[2], 192) << c.text;
  }
  // Ticking one writes all the others back from their boxes, here what a user changed
  // meanwhile elsewhere.
  app.see_tips = 1;
  // The box of "Tool Tips" was built unticked, so the click writes see_tips back to 0 although it
  // is 1 by now. check_limits stays 1 because its box is ticked.
  click_box(w, "Simple Mesh");
  EXPECT_EQ(app.use_simple_mesh, 1);
  EXPECT_EQ(app.see_tips, 0);
  EXPECT_EQ(app.check_limits, 1);
  click_box(w, "Show Flight Path");
  // This switch belongs to proxie and not to app, yet it is written along with the rest.
  EXPECT_EQ(proxie.show_path, 1);
  proxie.show_path = 0;

  gui_window* other = nullptr;
  view.click(w, control(w, rect_button, "Other Options >>"));
  view.settle();
  other = shown(vehicle_options_other_handler);
  ASSERT_NE(other, nullptr);
  EXPECT_STREQ(other->rects[1]->text, "Vehicle Options Other");
  for (const char* text : {"Wide FOV", "Auto Zoom", "Free View HUD", "Limited Ammo",
                           "Weapon Smoke", "Round Waypoints", "Hide Water in Cabin",
                           "Hit Vehicle To Tow"})
    EXPECT_NE(control(other, rect_check, text), nullptr) << text;
  view.click(other, control(other, rect_button, "Other Options >>"));
  view.settle();
  EXPECT_NE(shown(vehicle_options_handler), nullptr) << "and back";
}

TEST_F(OptionsWindows, WideFovAndAutoZoomSetTheCamera) {
  camera& c = proxie.scene_camera();
  // The box is ticked from a normal_fov above 0.8; the two values lie just either side of that
  // limit.
  for (float fov : {0.79f, 0.81f}) {
    c.normal_fov = fov;
    gui_window* w = open(19, vehicle_options_other_handler);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(control(w, rect_check, "Wide FOV")->state, fov > 0.8f) << fov;
  }
  gui_window* w = shown(vehicle_options_other_handler);
  // The loop ended at 0.81 with the box ticked, so this click clears it and gives the narrow view,
  // pi / 4. The second click gives 1.0. Both fov and normal_fov are written, so the view changes
  // at once and a later zoom returns to it.
  click_box(w, "Wide FOV");
  EXPECT_FLOAT_EQ(c.fov, 0.785398f);
  EXPECT_FLOAT_EQ(c.normal_fov, 0.785398f);
  click_box(w, "Wide FOV");
  EXPECT_FLOAT_EQ(c.fov, 1.0f);
  EXPECT_FLOAT_EQ(c.normal_fov, 1.0f);
  // Puts the current view apart from the normal one, as a zoom would, so that the return to 1.0
  // can be seen.
  c.fov = 0.3f;
  const bool zoom = c.auto_zoom != 0;
  click_box(w, "Auto Zoom");
  EXPECT_EQ(c.auto_zoom != 0, !zoom);
  EXPECT_FLOAT_EQ(c.fov, 1.0f) << "the zoom back to the normal view";
  click_box(w, "Auto Zoom");
  c.fov = c.normal_fov = 0.785398f;
}

TEST_F(OptionsWindows, CameraUprightLevelsTheCameraOnlyInABoat) {
  const struct {
    const char* vehicle;  // null: the free camera
    bool level;
  } cases[] = {{"jeep", false}, {"launch", true}, {nullptr, false}};
  for (const auto& k : cases) {
    // Leaving first gives the null row its free camera and takes the vehicle of the row before out
    // of use.
    proxie.leave_vehicle(false);
    if (k.vehicle) {
      ASSERT_TRUE(proxie.add_vehicle(k.vehicle)) << k.vehicle;
      // The added vehicle is taken to be the last in the table, hence the count less one.
      proxie.select_vehicle(proxie.vehicles_in_table() - 1, 0);
    }
    view.settle();
    camera& c = proxie.scene_camera();
    // Cleared after the frames have run and before the click, so that a set flag comes from the
    // box. The setting itself is stored in all three cases; the camera follows it only in the
    // launch.
    c.level_parent = 0;
    app.camera_upright = 0;
    gui_window* w = open(18, vehicle_options_handler);
    ASSERT_NE(w, nullptr);
    click_box(w, "Camera Upright");
    EXPECT_EQ(app.camera_upright, 1);
    EXPECT_EQ(c.level_parent != 0, k.level) << (k.vehicle ? k.vehicle : "free camera");
  }
}

// ---- the road ----

// Each window's captions, boxes, button and tabs lie apart, and no caption under a slider.
TEST_F(OptionsWindows, NoControlOfAWindowCoversAnother) {
  const struct {
    int command;
    gui_handler handler;
  } windows[] = {{14, water_settings_handler},
                 {15, land_settings_handler},
                 {20, atmospheric_settings_handler},
                 {18, vehicle_options_handler},
                 {19, vehicle_options_other_handler}};
  struct box {
    float x1, y1, x2, y2;
  };
  const auto overlap = [](const box& a, const box& b) {
    // Two boxes overlap when they do so on both axes by more than this margin. Neighbours that
    // share an edge, such as one ending at 0.5 where the next begins, pass.
    const float e = 0.001f;
    return a.x1 < b.x2 - e && b.x1 < a.x2 - e && a.y1 < b.y2 - e && b.y1 < a.y2 - e;
  };
  for (const auto& k : windows) {
    gui_window* w = open(k.command, k.handler);
    ASSERT_NE(w, nullptr);
    std::vector<box> boxes;
    std::vector<std::string> names;
    for (int i = 0; i < w->rect_count; ++i) {
      const gui_rect* r = w->rects[i];
      if (r->kind != rect_caption && r->kind != rect_check && r->kind != rect_button &&
          r->kind != rect_tab && r->kind != rect_field)
        continue;
      boxes.push_back({r->x1, r->y1, r->x2, r->y2});
      // A std::string must not be built from a null pointer, and a rect may have no text.
      names.emplace_back(r->text ? r->text : "");
    }
    // A slider's track and thumb lie in the lower part of its rectangle.
    for (int i = 0; i < w->child_count; ++i) {
      const gui_window* c = w->children[i];
      if (c->kind != window_h_slider) continue;
      // A slider's rects are in its own coordinates, so two corners go through its local transform
      // to be comparable with the window's rects. The box runs from the track's left end to the
      // thumb's right edge, and 0.025 below and above the track.
      const gui_rect* track = c->rects[0];
      const platform::math::vector3 lo = platform::math::vec3_transform_coord(
          {track->x1, track->y1 - 0.025f, 0.0f}, c->local_transform);
      const platform::math::vector3 hi = platform::math::vec3_transform_coord(
          {c->rects[1]->x2, track->y2 + 0.025f, 0.0f}, c->local_transform);
      boxes.push_back({lo.x, lo.y, hi.x, hi.y});
      names.push_back("slider " + std::to_string(i));
    }
    // Starting j after i checks each pair once and never a box against itself. A failure names the
    // window and both controls.
    for (std::size_t i = 0; i < boxes.size(); ++i)
      for (std::size_t j = i + 1; j < boxes.size(); ++j)
        EXPECT_FALSE(overlap(boxes[i], boxes[j]))
            << w->rects[1]->text << ": " << names[i] << " and " << names[j];
  }
}

TEST_F(OptionsWindows, TheKeyOpensWaterAndTheTabsCycleOneFrameEach) {
  graphics_record.pending_command = 15;
  view.settle();
  ASSERT_NE(shown(land_settings_handler), nullptr);
  // The key must also replace another options window: Land is gone from the interface, not merely
  // covered.
  view.key('O');
  gui_window* w = shown(water_settings_handler);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(user_interface.find_child(land_settings_handler), nullptr) << "O closes Land";

  // Each row starts in the window the row before has opened, and the last one returns to Water, so
  // the order of the rows is the path of the tabs.
  const struct {
    const char* tab;
    gui_handler from, to;
  } cycle[] = {{"Land", water_settings_handler, land_settings_handler},
               {"Atmos", land_settings_handler, atmospheric_settings_handler},
               {"Vehicle", atmospheric_settings_handler, vehicle_options_handler},
               {"Water", vehicle_options_handler, water_settings_handler}};
  for (const auto& c : cycle) {
    gui_window* from = shown(c.from);
    ASSERT_NE(from, nullptr) << c.tab;
    view.click(from, control(from, rect_tab, c.tab));
    EXPECT_FALSE(from->visible) << c.tab;
    EXPECT_NE(shown(c.to), nullptr) << c.tab << " opens in the next frame";
  }

  // Atmos leads on to the advanced weather, which leads back.
  graphics_record.pending_command = 20;
  view.settle();
  gui_window* atmos = shown(atmospheric_settings_handler);
  ASSERT_NE(atmos, nullptr);
  view.click(atmos, control(atmos, rect_button, "Other Options >>"));
  EXPECT_FALSE(atmos->visible);
  gui_window* advanced = shown(advanced_weather_handler);
  ASSERT_NE(advanced, nullptr);
  view.click(advanced, control(advanced, rect_button, "Other Options >>"));
  EXPECT_NE(shown(atmospheric_settings_handler), nullptr);
  user_interface.close_dialog(atmospheric_settings_handler);
  view.key('O');
  view.key('O');

  // "Maximal Waves" switches the count the next tick shows.
  w = shown(water_settings_handler);
  // A tick has to write the count first; until then label() finds nothing and returns an empty
  // text.
  view.settle();
  const std::string before = label(w, "Wave Polygons");
  EXPECT_NE(before, "");
  click_box(w, "Maximal Waves");
  EXPECT_EQ(app.use_tiles, 1);
  // The click sets the switch, but the caption changes with the next tick, so a frame is waited
  // for before the comparison.
  view.settle();
  EXPECT_NE(label(w, "Wave Polygons"), before);
  click_box(w, "Maximal Waves");
  EXPECT_EQ(app.use_tiles, 0);
}

// The explanations drawn at 320 x 240, and the swatch in its colour.
class OptionsAtSmallScreen : public OptionsWindows {
 protected:
  OptionsAtSmallScreen() : OptionsWindows(320, 240) {}
};

TEST_F(OptionsAtSmallScreen, HoverExplainsUnderTheBoxAndTheSwatchShowsTheColour) {
  gui_window* w = open(18, vehicle_options_handler);
  ASSERT_NE(w, nullptr);
  const gui_rect* box = control(w, rect_check, "Check Limits");
  // The centre goes through the transform of the last drawn frame, which open() has already run.
  const platform::math::vector3 at = program_view::centre_of(w, box);
  view.move(at.x, at.y);
  view.settle();
  // The square of the box turns pale yellow; under it the explanation's box, whose right edge
  // is 0.1 inside the check box's.
  const auto pixel_at = [&](float x, float y) {
    const platform::math::vector3 p =
        platform::math::vec3_transform_coord({x, y, 0.0f}, w->world_transform);
    return view.pixel(view.px(p.x), view.py(p.y));
  };
  const std::uint32_t face = pixel_at(box->x2 - 0.04f, (box->y1 + box->y2) * 0.5f);
  const std::uint32_t red = face >> 16 & 255, green = face >> 8 & 255, blue = face & 255;
  EXPECT_GT(red, 200u) << std::hex << face;
  EXPECT_EQ(red, green) << std::hex << face;
  // The ratio of blue to red is compared with 192 / 255 = 0.753, which holds even if the whole
  // face is drawn somewhat darker.
  EXPECT_NEAR(static_cast<double>(blue) / red, 192.0 / 255.0, 0.03) << "pale yellow";
  // The explanation ends 0.1 inside the box's right edge, so 0.15 lies within it and 0.05 beyond
  // it, both at the same height just under the box. Once the pointer has left, the inner point
  // must look like the outer one.
  const std::uint32_t inside = pixel_at(box->x2 - 0.15f, box->y1 - 0.03f);
  const std::uint32_t past = pixel_at(box->x2 - 0.05f, box->y1 - 0.03f);
  EXPECT_GT((inside >> 8) & 255, 200u) << "the explanation's pale face ends before the edge";
  EXPECT_NE(inside, past);
  view.move(0.95f, 0.95f);  // off the window: no explanation
  EXPECT_EQ(pixel_at(box->x2 - 0.15f, box->y1 - 0.03f), past);

  // Set before the window is built, so the swatch gets its colour from the build and not from a
  // moved slider.
  proxie.sea_color[0] = 1.0f;
  proxie.sea_color[1] = proxie.sea_color[2] = 0.0f;
  gui_window* water_window = open(14, water_settings_handler);
  ASSERT_NE(water_window, nullptr);
  view.settle();
  const gui_rect* swatch = water_window->first_rect_of_kind(rect_field);
  const platform::math::vector3 s =
      platform::math::vec3_transform_coord({swatch->x1 + 0.02f, swatch->y1 + 0.02f, 0.0f},
                                           water_window->world_transform);
  windows_test::expect_near_colour(view.pixel(view.px(s.x), view.py(s.y)), 0xFF0000, 24,
                                   "the swatch");
  proxie.sea_color[0] = 0.0f;
  proxie.sea_color[1] = 0.25f;
  proxie.sea_color[2] = 0.375f;
}

// What a user sets is in qzt.ini at the end and back after a restart.
TEST(OptionsAcrossARestart, WhatTheWindowsWriteIsReadBack) {
  std::string written;
  {
    program_view view(800, 600);
    ASSERT_TRUE(view.started());
    view.frames(2);
    view.click(user_interface.rect(5));
    view.settle();
    graphics_record.pending_command = 20;
    view.settle();
    gui_window* a = shown(atmospheric_settings_handler);
    ASSERT_NE(a, nullptr);
    // 50 * 0.4 = 20 ms. These three lines do what the fixture's move() does.
    a->children[5]->set_slider_value(50.0f);  // the step: 20 ms
    a->select_child(a->children[5]);
    a->handler(a, gui_child_dragged);
    graphics_record.pending_command = 18;
    view.settle();
    gui_window* v = shown(vehicle_options_handler);
    ASSERT_NE(v, nullptr);
    app.see_heat_plume = 0;
    view.click(v, control(v, rect_check, "Heat Plume"));
    ASSERT_EQ(app.see_heat_plume, 1);
    // The program has to finish before the file is read, since the settings are written at its
    // end. The read goes through view and so must stay inside the block.
    view.program.finish();
    written = view.program.folder().read("qzt.ini");
  }
  // The saved text is passed in as extra settings, added after those of the small test window.
  program_view again(800, 600, written);
  ASSERT_TRUE(again.started());
  EXPECT_EQ(app.step_time, 20);
  EXPECT_EQ(app.see_heat_plume, 1);
  app.step_time = 10;
  app.see_heat_plume = 0;
}

}  // namespace
