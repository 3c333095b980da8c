// "GPS MAP" in the running program: opened with G in the boat situation and used by clicks on its
// buttons, its pages drawn at 320 x 240, and a panel's window with a record of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "app/gui.h"
#include "cockpit/windows/gps.h"
#include "cockpit/windows/gps_window.h"
#include "platform/math/math.h"
#include "platform/os/keys.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "scenery/land.h"
#include "vehicles/vehicle.h"
#include "windows/program_view.h"

namespace {

using windows_test::control;
using windows_test::program_view;
using windows_test::shown;

// The route's markers in the scene: the land's generated blinkers that are lit.
int lit_markers() {
  const frame* f = world.land.transps_frame;
  int n = 0;
  for (int i = 0; f && i < f->child_count; ++i)
    n += f->children[i]->generated && f->children[i]->active ? 1 : 0;
  return n;
}

class gps_window : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(view.started());
    global_gps = gps{};
    ASSERT_TRUE(view.program.start_situation("Boat - reef"));
    view.settle();
    ASSERT_NE(world.current_vehicle, nullptr);
    view.key('G');
    w = shown(gps_map_handler);
    ASSERT_NE(w, nullptr);
  }
  void press(const char* text, int times = 1) {
    gui_rect* r = control(w, rect_button, text);
    ASSERT_NE(r, nullptr) << text;
    for (int i = 0; i < times; ++i) view.click_now(w, r);
    view.settle();
  }
  // The pixel under a point of the window's own units.
  std::uint32_t pixel_at(float x, float y) const {
    const auto p = platform::math::vec3_transform_coord({x, y, 0.0f}, w->world_transform);
    return view.pixel(view.px(p.x), view.py(p.y));
  }
  // Whether a pixel within two of the window point is of the colour.
  bool colour_near(float x, float y, std::uint32_t rgb) const {
    const auto p = platform::math::vec3_transform_coord({x, y, 0.0f}, w->world_transform);
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const std::uint32_t c = view.pixel(view.px(p.x) + dx, view.py(p.y) + dy);
        bool close = true;
        for (int s : {16, 8, 0})
          close = close && std::abs(int((c >> s) & 255) - int((rgb >> s) & 255)) < 60;
        if (close) return true;
      }
    return false;
  }

  program_view view{640, 480};  // the window's whole face on the screen
  gui_window* w = nullptr;
};

TEST_F(gps_window, ButtonsStepThePagesAndTheMapsZoomStopsAtItsLimits) {
  EXPECT_STREQ(w->first_rect_of_kind(rect_title)->text, "GPS MAP");
  EXPECT_EQ(w->handler_slots[0], &global_gps);  // under the GUI root: the global record
  const struct {
    const char* button;
    int page, return_page;
  } flow[] = {{"NAV", 1, 1},  {"NAV", 2, 2},  {"GOTO", 4, 2}, {"QUIT", 2, 2},
              {"MENU", 6, 2}, {"MARK", 5, 6}, {"QUIT", 6, 6}, {"NAV", 3, 3},
              {"NAV", 0, 0},  {"NAV", 1, 1},  {"NAV", 2, 2}};
  for (const auto& f : flow) {
    press(f.button);
    EXPECT_EQ(global_gps.page, f.page) << f.button;
    EXPECT_EQ(global_gps.return_page, f.return_page) << f.button;
  }
  press("Z IN", 30);
  EXPECT_LT(global_gps.zoom, 1000000.0f);
  press("Z IN");
  EXPECT_EQ(global_gps.zoom, 1000000.0f);
  global_gps.zoom = 1024.0f;
  press("Z OUT", 24);
  EXPECT_GT(global_gps.zoom, 1.0f);
  press("Z OUT");
  EXPECT_EQ(global_gps.zoom, 1.0f);
  press("NAV");  // Time: the zoom buttons do nothing there
  press("Z IN");
  EXPECT_EQ(global_gps.zoom, 1.0f);
}

TEST_F(gps_window, MarkStoresThePannedPointAndTheMenuRowsActOnTheSharedRoute) {
  press("NAV", 2);  // Map
  press(">", 2);
  press("^");
  const float lon = global_gps.longitude, lat = global_gps.latitude;
  EXPECT_FLOAT_EQ(global_gps.pan_longitude, 2 * 60.0f / 1024.0f);
  press("MARK");
  press("ENTER");
  EXPECT_EQ(global_gps.page, gps::map_page);
  ASSERT_EQ(proxie.route.count, 1);
  EXPECT_NEAR(proxie.route.longitude[0], lon + 120.0f / 1024.0f, 1e-3f);
  EXPECT_NEAR(proxie.route.latitude[0], lat + 60.0f / 1024.0f, 1e-3f);
  press("NAV");  // NAV recentres
  EXPECT_EQ(global_gps.pan_longitude, 0.0f);
  press("MARK");
  press("ENTER");
  press("GOTO");
  press("ENTER");  // MOB: 100 m back along the course, made the target
  ASSERT_EQ(proxie.route.count, 3);
  EXPECT_EQ(global_gps.goto_waypoint, 3);
  EXPECT_EQ(world.current_vehicle->next_waypoint, 3);
  EXPECT_EQ(lit_markers(), 3);

  const auto menu = [this](int row) {
    press("MENU");
    press("v", row);
    press("ENTER");
  };
  const float first_longitude = proxie.route.longitude[0];
  menu(1);  // BACKTRACK
  EXPECT_EQ(proxie.route.longitude[2], first_longitude);
  EXPECT_EQ(world.current_vehicle->route.longitude[2], first_longitude);
  menu(2);  // DELETE WPT: the shared route, which the pages list, loses it too
  EXPECT_EQ(proxie.route.count, 2);
  EXPECT_EQ(world.current_vehicle->route.count, 2);
  EXPECT_LE(global_gps.goto_waypoint, 2);
  EXPECT_EQ(lit_markers(), 2);
  menu(0);  // CLEAR GOTO
  EXPECT_EQ(world.current_vehicle->next_waypoint, 0);
  EXPECT_EQ(global_gps.goto_waypoint, 0);
  global_gps.trip = 5000.0f;
  menu(4);  // TRIP RESET: what the frames since add is the boat's drift
  EXPECT_LT(global_gps.trip, 1.0f);
  menu(9);  // counted past the last row: ENTER takes the last, CLEAR ALL
  EXPECT_EQ(proxie.route.count, 0);
  EXPECT_EQ(world.current_vehicle->route.count, 0);
  EXPECT_EQ(global_gps.track_end, 0);
  EXPECT_EQ(lit_markers(), 0);
}

TEST_F(gps_window, WithoutAVehicleDeleteDropsTheSharedRoutesLastWaypoint) {
  view.key(platform::os::vk_f1 + 1);
  view.key(platform::os::vk_f1 + 1);  // F2 twice: the boat is let go
  ASSERT_EQ(world.current_vehicle, nullptr);
  // Two waypoints marked on the map panned away from the camera, so that the GPS, which without
  // a vehicle moves on past a waypoint it reaches, keeps the second as its target.
  press("NAV", 2);  // Map
  press(">", 2);
  press("MARK");
  press("ENTER");
  press("^");
  press("MARK");
  press("ENTER");
  ASSERT_EQ(proxie.route.count, 2);
  press("GOTO");
  press("v", 2);
  press("ENTER");
  ASSERT_EQ(global_gps.goto_waypoint, 2);
  press("MENU");
  press("v", 2);
  press("ENTER");
  EXPECT_EQ(proxie.route.count, 1);
  EXPECT_EQ(global_gps.goto_waypoint, 1);
  EXPECT_EQ(lit_markers(), 1);
}

TEST_F(gps_window, PagesDrawTheBandThePointerTheTrackAndAScrolledGotoList) {
  const gps& g = global_gps;
  view.settle();
  windows_test::expect_near_colour(pixel_at(g.left + 0.1f, g.top + 0.04f), 0x0064D7, 40, "band");

  // A waypoint east of the fix made the target: the compass pointer turns toward it.
  press("NAV", 2);
  press(">", 3);
  press("MARK");
  press("ENTER");
  press("GOTO");
  press("v");
  press("ENTER");
  ASSERT_EQ(g.goto_waypoint, 1);
  press("NAV", 3);  // Compass
  ASSERT_EQ(g.page, gps::compass_page);
  view.settle();
  const float a = g.course - g.goto_bearing;
  const float cx = g.centre_x, cy = g.bottom + 0.4f;
  EXPECT_TRUE(colour_near(cx - std::sin(a) * 0.18f * 0.75f, cy + std::cos(a) * 0.18f, 0xFF0000));
  EXPECT_FALSE(colour_near(cx + std::cos(a) * 0.15f * 0.75f, cy + std::sin(a) * 0.15f, 0xFF0000));

  // The track where its points lie, placed in double, near and far in.
  press("NAV");  // Map
  for (const float zoom : {1024.0f, 100000.0f}) {
    SCOPED_TRACE(zoom);
    global_gps.zoom = zoom;
    const double step = 20.0 / zoom;
    const double lon = g.longitude, lat = g.latitude;
    global_gps.track[0] = {static_cast<float>(lon - step), static_cast<float>(lat), 0, 0xFF00FF00u};
    global_gps.track[1] = {static_cast<float>(lon - step), static_cast<float>(lat + step), 0,
                           0xFF00FF00u};
    global_gps.track_end = 2;
    view.settle();
    const double sx = zoom * 0.75 * (g.right - g.left) / 360.0,
                 sy = zoom * (g.top - g.bottom) / 360.0;
    const double mid_lat = (static_cast<double>(g.track[0].y) + g.track[1].y) * 0.5;
    const auto x =
        static_cast<float>(g.centre_x + (g.track[0].x - static_cast<double>(g.longitude)) * sx);
    const auto y = static_cast<float>(g.centre_y + (mid_lat - g.latitude) * sy);
    EXPECT_TRUE(colour_near(x, y, 0x00FF00));
  }

  // Twenty waypoints: the cursor row stays inside the display.
  for (int i = 0; i < 19; ++i) {
    press("MARK");
    press("ENTER");
  }
  ASSERT_EQ(proxie.route.count, 20);
  press("GOTO");
  press("v", 15);
  EXPECT_EQ(g.cursor, 15);
  const float row = g.goto_row_top(15);
  EXPECT_GE(row, g.bottom);
  EXPECT_LE(row, g.top - 0.15f);
  windows_test::expect_near_colour(pixel_at(g.left + 0.05f, row + 0.04f), 0x7F7F7F, 30, "cursor");
}

TEST_F(gps_window, APanelsWindowOwnsARecordFreedOnCloseWhileTheGlobalOneKeepsItsState) {
  press("NAV", 2);
  gui_window panel_window;  // as a panel embeds it: no parent
  panel_window.set_handler(gps_map_handler);
  auto* own = static_cast<gps*>(panel_window.handler_slots[0]);
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, &global_gps);
  EXPECT_EQ(own->page, gps::position_page);
  view.program.run_for(1.0f);
  panel_window.tick();
  EXPECT_NE(own->last_update, 0u);
  panel_window.handler(&panel_window, gui_close);
  EXPECT_EQ(panel_window.handler_slots[0], nullptr);
  // The menu's window closed and opened again keeps the global record's page.
  view.key('G');
  ASSERT_EQ(shown(gps_map_handler), nullptr);
  view.key('G');
  ASSERT_NE(shown(gps_map_handler), nullptr);
  EXPECT_EQ(global_gps.page, gps::map_page);
  EXPECT_NE(global_gps.last_update, 0u);
}

}  // namespace
