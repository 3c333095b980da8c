// "Navigation Settings" in the program running the trainer's coast circuit: the navaid list, the
// search line, tuning the trainer's ADF and VOR from it, the DME read-outs, Reset and Calibrate,
// and the tunings a saved situation keeps.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "cockpit/panel.h"
#include "cockpit/windows/navigation_windows.h"
#include "platform/os/keys.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "vehicles/vehicle.h"
#include "windows/program_view.h"

namespace {

namespace os = platform::os;

using windows_test::control;
using windows_test::program_view;
using windows_test::shown;

class NavigationSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(view.started());
    ASSERT_TRUE(view.program.start_situation("Airplane - coast circuit"));
    ASSERT_NE(world.current_vehicle, nullptr);
    ASSERT_NE(world.current_vehicle->panel, nullptr);
    view.frames(2);
    view.key('N');
    w = shown(navigation_settings_handler);
    ASSERT_NE(w, nullptr);
  }
  gui_window* list() const { return w->children[0]; }
  // Item i of the list, as its text reads.
  std::string line(int i) const { return list()->rects[5 + i]->text; }
  // The text typed into the search line as a user types it: the hint erased first.
  void search(const std::string& text) {
    gui_rect* field = w->first_rect_of_kind(rect_input);
    view.click(w, field);
    for (std::size_t i = std::string("Type here to search").size(); i > 0; --i)
      view.program.post(os::wm_char, '\b');
    for (char c : text) view.program.post(os::wm_char, static_cast<os::wparam>(c));
    view.key(os::vk_return);
  }
  gui_rect* button(const char* text, int nth = 0) const {
    return control(w, rect_button, text, nth);
  }
  std::int32_t tuned(int receiver) const {
    std::int32_t index = -1;
    return proxie.get_tuned_navaid(index, receiver) ? index : -1;
  }

  program_view view{1024, 768};
  gui_window* w = nullptr;
};

TEST_F(NavigationSettings, ListsTheCoastNavaidsAndFindsTheFirstVorLine) {
  ASSERT_EQ(list()->list_count(), 3);
  EXPECT_EQ(line(0), "ADF  coast_NDB  350.00");
  EXPECT_EQ(line(1), "VOR  coast_VOR  113.90");
  EXPECT_EQ(line(2), "ILS  coast_ILS  110.30");
  EXPECT_STREQ(w->rects[1]->text, "Navigation Settings");
  search("vor");
  EXPECT_STREQ(w->first_rect_of_kind(rect_input)->text, "VOR") << "capitalised in place";
  EXPECT_EQ(list()->list_selected(), 1);
  // The frequency is searched too, not the kind in front of the name.
  search("110.3");
  EXPECT_EQ(list()->list_selected(), 2);
  search("ADF");
  EXPECT_EQ(list()->list_selected(), 2) << "no match changes nothing";
  search("");
  EXPECT_EQ(list()->list_selected(), 0) << "an empty text matches the first navaid";
}

TEST_F(NavigationSettings, SelectTunesTheReceiversAndResetAndCalibrateActOnThePanel) {
  gui_rect* adf = control(w, rect_caption, "000.00", 0);
  ASSERT_NE(adf, nullptr);
  gui_rect* nav_1 = control(w, rect_caption, "000.00", 1);
  gui_rect* nav_2 = control(w, rect_caption, "000.00", 2);
  gui_rect* dme_1 = control(w, rect_caption, "0.0 nm", 0);
  ASSERT_NE(dme_1, nullptr);

  view.click_item(list(), 2);  // the ILS: the trainer has no ILS receiver
  view.click(w, button("<< Select", 1));
  EXPECT_STREQ(nav_1->text, "000.00");
  view.click_item(list(), 1);  // the VOR on NAV 1, then on NAV 2, which the trainer lacks
  view.click(w, button("<< Select", 1));
  EXPECT_STREQ(nav_1->text, "113.90");
  view.click(w, button("<< Select", 2));
  EXPECT_STREQ(nav_2->text, "000.00");
  view.click(w, button("<< Select", 0));
  EXPECT_STREQ(adf->text, "000.00") << "a VOR is no ADF station";
  view.click_item(list(), 0);
  view.click(w, button("<< Select", 0));
  EXPECT_STREQ(adf->text, "350.00");
  EXPECT_EQ(tuned(1), 0);
  EXPECT_EQ(tuned(2), 1);
  EXPECT_EQ(tuned(3), -1);

  // The DME of NAV 1 follows the VOR's distance at the panel's updates.
  view.frames(3);
  float metres = 0.0f;
  ASSERT_TRUE(proxie.get_dme_distance(metres, 2));
  char expected[32];
  std::snprintf(expected, sizeof expected, "%3.1f nm", static_cast<double>(metres / 1852.0f));
  EXPECT_STREQ(dme_1->text, expected);
  EXPECT_STRNE(dme_1->text, "0.0 nm");

  // Calibrate: the ADF's card to the heading.
  panel& p = *world.current_vehicle->panel;
  panel_instrument* adf_card = p.instruments[p.receivers[panel::adf_receiver]];
  adf_card->offset = 1.0f;
  view.click(w, button("Calibrate Gyro/ADF"));
  EXPECT_FLOAT_EQ(adf_card->offset, *static_cast<const float*>(p.inputs.slots[link_heading]));

  view.click(w, button("Reset"));
  for (const gui_rect* r : {adf, nav_1, nav_2}) EXPECT_STREQ(r->text, "000.00");
  EXPECT_EQ(tuned(1), -1);
  EXPECT_EQ(tuned(2), -1);
  view.frames(1);
  EXPECT_STREQ(dme_1->text, "0.0 nm");
}

TEST_F(NavigationSettings, ASavedSituationKeepsTheTunings) {
  ASSERT_TRUE(proxie.tune_navaid(0, 1));
  ASSERT_TRUE(proxie.tune_navaid(1, 2));
  ASSERT_TRUE(proxie.save_situation("situations\\tuned.txt", "tuned"));
  const std::string saved = view.program.folder().read("situations/tuned.txt");
  EXPECT_NE(saved.find("0\t[nav1]\n1\t[nav2]\n"), std::string::npos);
  EXPECT_EQ(saved.find("[nav3]"), std::string::npos);
  proxie.reset_panel_radios();
  proxie.load_situation("situations\\tuned.txt");
  view.frames(2);
  ASSERT_NE(world.current_vehicle, nullptr);
  EXPECT_EQ(tuned(1), 0);
  EXPECT_EQ(tuned(2), 1);
  EXPECT_EQ(tuned(3), -1);
}

}  // namespace
