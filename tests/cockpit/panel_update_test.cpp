// The panel's periodic update: at most every 30 ms by the program clock (a clock gone back runs
// at once), only the instruments the last render saw, a tick to the embedded windows, and the
// received stations published by the one panel whose radios are shown.
#include <gtest/gtest.h>

#include "app/gui.h"
#include "cockpit/panel.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "support/panel_fixture.h"
#include "support/temp_folder.h"

namespace {

namespace k = kind_code;

int ticks = 0;
void ticking_window(gui_window* w, int event) {
  if (event == gui_create) w->wants_tick = true;
  if (event == gui_tick) ++ticks;
}

class panel_update : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::write_dial(folder_);
    test_support::make_panel_root(panel_, nullptr);
    link_input<link_airspeed>(panel_.inputs, &airspeed_);
    speed_ = test_support::mount_instrument(panel_, k::speed, 0.0f, 0.0f, 1.0f);
    test_support::add_needle(*speed_, 100.0f, 1.0f);
    proxie.clock_ms = 1000;
    panel_.last_update = 0;
  }
  void TearDown() override { proxie.clock_ms = 0; }
  // Sets the airspeed and runs an update at the clock's time; the needle's angle after it.
  float update_at(std::uint32_t clock, float airspeed) {
    proxie.clock_ms = clock;
    airspeed_ = airspeed;
    panel_.update();
    return speed_->needles[0].angle;
  }

  test_support::temp_folder folder_;
  panel panel_;
  panel_instrument* speed_ = nullptr;
  float airspeed_ = 0.0f;
};

TEST_F(panel_update, NeedlesMoveAtMostEvery30Milliseconds) {
  EXPECT_FLOAT_EQ(update_at(1000, 50.0f), 0.5f);
  EXPECT_FLOAT_EQ(update_at(1029, 60.0f), 0.5f);  // 29 ms on: not yet
  EXPECT_FLOAT_EQ(update_at(1030, 70.0f), 0.7f);
  EXPECT_FLOAT_EQ(update_at(1011, 80.0f), 0.7f);  // 19 ms back: not yet
  EXPECT_FLOAT_EQ(update_at(1000, 90.0f), 0.9f);  // 30 ms back, a clock that went round
}

TEST_F(panel_update, OnlyWhatTheLastRenderSawMoves) {
  const struct {
    bool panel_seen;
    bool instrument_seen;
    float angle;
  } cases[] = {{true, true, 0.4f}, {true, false, 0.0f}, {false, true, 0.0f}};
  gui_window* window = new gui_window;
  window->set_handler(ticking_window);
  panel_.windows[0] = window;
  panel_.window_count = 1;
  std::uint32_t clock = 1000;
  for (const auto& c : cases) {
    panel_.root->visible = c.panel_seen ? 1 : 0;
    speed_->root->visible = c.instrument_seen ? 1 : 0;
    speed_->needles[0] = {speed_->needles[0].root, 0, 0, 0, 1, 0, 100, 0, 1, 0.01f};
    ticks = 0;
    EXPECT_FLOAT_EQ(update_at(clock += 100, 40.0f), c.angle);
    EXPECT_EQ(ticks, c.panel_seen ? 1 : 0);
  }
}

// The external panel shown and a second panel with a tuned radio: the shown one publishes.
TEST_F(panel_update, OnlyThePanelWhoseRadiosAreShownPublishesStations) {
  test_support::place_station(navaid::vor, 0.0f, 100.0f, 1000.0f);

  panel& shown = world.external_panel;
  test_support::make_panel_root(shown, nullptr);
  proxie.show_panel(true);
  for (panel* p : {&shown, &panel_}) {
    panel_instrument* vor = test_support::mount_instrument(*p, k::vor, 0.0f, 0.0f, 0.0f);
    test_support::add_needle(*vor, 1.0f, 1.0f);
    vor->tuned_navaid = 0;
    vor->offset = 0.3f;
    p->last_update = 0;
  }
  proxie.tuned_vor = 5;
  shown.update();
  EXPECT_EQ(proxie.tuned_vor, 0);
  EXPECT_FLOAT_EQ(proxie.vor_course, 0.3f);
  panel_.instruments[1]->offset = 0.9f;
  panel_.update();  // receives too, but neither wipes nor publishes
  EXPECT_EQ(proxie.tuned_vor, 0);
  EXPECT_FLOAT_EQ(proxie.vor_course, 0.3f);
  EXPECT_EQ(panel_.instruments[1]->receiving, 1);

  proxie.show_panel(false);  // nothing shown: the stations stay as they were
  EXPECT_EQ(shown.root->active, 0);
  proxie.clock_ms += 100;
  panel_.update();
  EXPECT_EQ(proxie.tuned_vor, 0);
  shown.clear();
  proxie.navaid_count = 0;
  proxie.tuned_vor = -1;
}

}  // namespace
