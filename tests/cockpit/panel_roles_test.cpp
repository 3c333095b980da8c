// The roles of a panel's instruments as the designer adds and removes them: which radio is the
// ADF, the ILS and NAV 1 and 2, how many read-outs it prints, and which embedded window each
// window kind gets from the program's named handlers.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

#include "app/gui.h"
#include "cockpit/panel.h"
#include "scene/scene_proxie.h"
#include "support/panel_fixture.h"
#include "support/temp_folder.h"

namespace {

namespace k = kind_code;

struct window_event {
  gui_window* window;
  int event;
};
std::vector<window_event> events;

// A stand-in for the program's window of one name.
template <gui_handler_name name>
void fake_window(gui_window* w, int event) {
  events.push_back({w, event});
  if (event == gui_create) w->create(-0.5f, -0.5f, 0.5f, 0.5f, window_framed);
}

class panel_roles : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = user_interface.hooks;
    user_interface.hooks = {};
    for (gui_handler_name n : {map_handler, mfd_radar_handler, marine_radar_handler,
                               aviation_autopilot_handler, marine_autopilot_handler})
      user_interface.hooks.handlers[n] = handler_of(n);
    events.clear();
    const std::string radio =
        "2 needles 0 x 0 y 0 z 1 s -4 a 4 b -4 c 4 d 0 x 0 y 0 z 1 s -4 a 4 b -4 c 4 d";
    for (const char* name : {"vor", "hsi", "adf", "rmi", "ils"})
      test_support::write_instrument(folder_, name, radio, 2);
    test_support::write_instrument(folder_, "dgspeed",
                                   "0 x 0 y 0 z 0.05 s 255 r 255 g 255 b 255 a 1 b");
    fresh_panel();
  }
  void TearDown() override {
    user_interface.hooks = saved_;
    proxie.surface_panel = 0;
  }
  static gui_handler handler_of(gui_handler_name n) {
    switch (n) {
      case map_handler:
        return fake_window<map_handler>;
      case mfd_radar_handler:
        return fake_window<mfd_radar_handler>;
      case marine_radar_handler:
        return fake_window<marine_radar_handler>;
      case aviation_autopilot_handler:
        return fake_window<aviation_autopilot_handler>;
      case marine_autopilot_handler:
        return fake_window<marine_autopilot_handler>;
      default:
        return nullptr;
    }
  }
  // A new empty panel in the designer, as a panel without instruments loads.
  void fresh_panel() {
    owned_ = std::make_unique<panel>();
    test_support::make_panel_root(*owned_, nullptr);
  }
  void add(std::initializer_list<const char*> names) {
    for (const char* n : names) owned_->add_instrument(n);
  }
  std::vector<int> receivers() const {
    return {std::begin(owned_->receivers), std::end(owned_->receivers)};
  }
  int closes_of(const gui_window* w) const {
    return static_cast<int>(std::count_if(events.begin(), events.end(), [w](const window_event& e) {
      return e.window == w && e.event == gui_close;
    }));
  }

  test_support::temp_folder folder_;
  std::unique_ptr<panel> owned_;

 private:
  gui_hooks saved_;
};

TEST_F(panel_roles, RadiosTakeTheReceiversInTheOrderTheyCome) {
  const struct {
    std::initializer_list<const char*> names;
    std::vector<int> receivers;  // ADF, ILS, NAV 1, NAV 2
  } cases[] = {
      {{"vor", "vor"}, {-1, -1, 0, 1}},
      {{"hsi", "vor"}, {-1, 0, 0, 1}},  // the HSI holds the ILS and NAV 1
      {{"vor", "hsi"}, {-1, 1, 0, 1}},
      {{"adf", "rmi"}, {0, -1, -1, -1}},
      {{"rmi", "adf"}, {0, -1, -1, -1}},
      {{"ils", "hsi", "vor"}, {-1, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    fresh_panel();
    add(c.names);
    EXPECT_EQ(receivers(), c.receivers) << *c.names.begin() << " first";
    EXPECT_EQ(owned_->window_count, 0);
  }
}

TEST_F(panel_roles, WindowKindsBindTheirNamedWindowsFramelessAndANullHandlerGivesNone) {
  // The radar follows the service's surface flag at that moment, the autopilot the panel's own.
  for (const bool surface : {false, true}) {
    SCOPED_TRACE(surface);
    fresh_panel();
    proxie.surface_panel = surface ? 1 : 0;
    owned_->marine = surface ? 0 : 1;
    add({"dgradar", "dgap", "dgmap", "dgecho", "dgspeed"});
    ASSERT_EQ(owned_->window_count, 3);  // no echo sounder window in this program
    EXPECT_EQ(owned_->windows[0]->handler,
              handler_of(surface ? marine_radar_handler : mfd_radar_handler));
    EXPECT_EQ(owned_->windows[1]->handler,
              handler_of(surface ? aviation_autopilot_handler : marine_autopilot_handler));
    EXPECT_EQ(owned_->windows[2]->handler, handler_of(map_handler));
    EXPECT_EQ((std::vector<int>{owned_->window_instruments, owned_->window_instruments + 3}),
              (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(owned_->digital_count, 1);
    EXPECT_EQ(owned_->instrument_count, 5);
    const gui_rect* title = owned_->windows[2]->first_rect_of_kind(rect_title);
    ASSERT_NE(title, nullptr);
    EXPECT_FALSE(title->visible);
  }
}

TEST_F(panel_roles, RemovingKeepsRolesWindowsAndCountsWithTheInstrumentsLeft) {
  add({"hsi", "vor", "dgmap", "dgspeed", "dgradar"});
  ASSERT_EQ(owned_->window_count, 2);
  gui_window* map = owned_->windows[0];
  gui_window* radar = owned_->windows[1];

  owned_->remove_instrument(0);  // the HSI: the VOR becomes NAV 1
  EXPECT_EQ(receivers(), (std::vector<int>{-1, -1, 0, -1}));
  EXPECT_EQ(owned_->window_instruments[0], 1);
  EXPECT_EQ(owned_->window_instruments[1], 3);

  owned_->remove_instrument(1);  // the map instrument: its window closes and goes
  EXPECT_EQ(closes_of(map), 1);
  ASSERT_EQ(owned_->window_count, 1);
  EXPECT_EQ(owned_->windows[0], radar);
  EXPECT_EQ(owned_->windows[1], nullptr);
  EXPECT_EQ(owned_->window_instruments[0], 2);
  EXPECT_EQ(owned_->digital_count, 1);

  owned_->remove_instrument(1);  // the read-out
  EXPECT_EQ(owned_->digital_count, 0);
  EXPECT_EQ(owned_->window_instruments[0], 1);
  EXPECT_STREQ(owned_->instruments[owned_->window_instruments[0]]->name, "dgradar");
  EXPECT_EQ(closes_of(radar), 0);

  owned_->remove_instrument(7);  // past the end: nothing
  EXPECT_EQ(owned_->instrument_count, 2);
  owned_->clear();
  EXPECT_EQ(closes_of(radar), 1);
}

TEST_F(panel_roles, TheDesignerAddsAtTheCombinedScaleAndRefusesBadNames) {
  owned_->combined_scale = 2.0f;
  add({"vor", "../vor", "missing"});
  ASSERT_EQ(owned_->instrument_count, 2);
  EXPECT_FLOAT_EQ(owned_->instruments[0]->scale, 2.0f);
  EXPECT_EQ(owned_->instruments[0]->needle_count, 2);
  EXPECT_EQ(owned_->instruments[1]->kind,
            k::none);  // its folder is missing: a dial that never moves
  for (int i = owned_->instrument_count; i < panel::max_instruments; ++i) add({"dgspeed"});
  add({"dgspeed"});
  EXPECT_EQ(owned_->instrument_count, panel::max_instruments);
}

}  // namespace
