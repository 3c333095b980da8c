// The windows' shared helpers: angles and steps as the windows show them, and the drop-down's
// shown text and picked item, the pick made by a click through the GUI as a user makes it.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/gui.h"
#include "scene/scene_proxie.h"
#include "windows/window_helpers.h"

namespace {

TEST(WindowHelpers, DegreesComeWithinATurnByOneCorrection) {
  const struct {
    float radians, degrees;
  } cases[] = {{0.0f, 0.0f},
               {-0.1f, 354.2704f},
               {2.0f * std::numbers::pi_v<float> + 0.1f, 5.7296f},
               {7.0f, 41.0705f},
               {-7.0f, -41.0705f}};  // beyond a turn below zero one correction is not enough
  for (const auto& c : cases)
    EXPECT_NEAR(radians_to_degrees(c.radians), c.degrees, 1e-3f) << c.radians;
}

TEST(WindowHelpers, WholeStepsCountAQuarterStepShortAsTheStep) {
  const struct {
    float value, step;
    int steps;
  } cases[] = {{0.99f, 0.25f, 4}, {-0.76f, 0.25f, -3}, {0.0f, 1.0f, 0}, {0.74f, 0.25f, 3}};
  for (const auto& c : cases) EXPECT_EQ(whole_steps(c.value, c.step), c.steps) << c.value;
}

// The picked item as the window that holds the drop-down sees it when the choice is committed.
bool picked_ref = false;
bool picked_other = false;
void holder_handler(gui_window* w, int event) {
  if (event != gui_child_committed) return;
  auto* drop = static_cast<gui_window*>(w->handler_slots[0]);
  picked_ref = dropdown_picked_is(drop, "ref+ref");
  picked_other = dropdown_picked_is(drop, "Other");
}

class DropDown : public ::testing::Test {
 protected:
  void SetUp() override {
    user_interface.clear();
    user_interface.hooks = {};
    user_interface.visible = true;
    user_interface.kind = window_root;
    user_interface.set_screen();
    user_interface.rects[0]->visible = false;
    holder = user_interface.add_window();
    holder->create(-0.8f, -0.8f, 0.8f, 0.8f, window_plain);
    holder->handler = holder_handler;
    drop = holder->add_window();
    drop->create(-0.5f, 0.3f, 0.3f, 0.4f, window_drop_down);
    holder->handler_slots[0] = drop;
    list = drop->last_child();
    for (const char* item : {"Plain", "Ref+Ref", "Other"}) list->list_add(item);
    picked_ref = picked_other = false;
  }
  void TearDown() override { user_interface.clear(); }

  // A press and release at a point of the root's units (the view's at 640 x 480).
  static void click_at(float x, float y) {
    const int px = static_cast<int>(std::lround((x + 1.0f) * 320.0f));
    const int py = static_cast<int>(std::lround((1.0f - y) * 240.0f));
    user_interface.on_mouse_down(px, py);
    user_interface.on_mouse_up();
  }
  static void click(const gui_rect* r) {
    click_at((r->x1 + r->x2) * 0.5f + r->offset_x, (r->y1 + r->y2) * 0.5f + r->offset_y);
  }

  gui_window* holder = nullptr;
  gui_window* drop = nullptr;
  gui_window* list = nullptr;
};

TEST_F(DropDown, OnlyAClickedItemIsPickedAndItsTextIsComparedWithoutCase) {
  EXPECT_FALSE(dropdown_picked_is(drop, "Ref+Ref")) << "nothing clicked yet";
  click(drop->rects[1]);  // the arrow opens the list
  ASSERT_TRUE(list->visible);
  click(list->rects[6]);  // "Ref+Ref"
  EXPECT_TRUE(picked_ref);
  EXPECT_FALSE(picked_other);
  EXPECT_STREQ(drop->rects[0]->text, "Ref+Ref");

  gui_window bare;
  bare.create(0.0f, 0.0f, 0.2f, 0.1f, window_plain);
  EXPECT_FALSE(dropdown_picked_is(&bare, "Ref+Ref")) << "no list to pick from";
}

TEST_F(DropDown, ShownTextFollowsTheListAndAnUnknownTextKeepsTheChoice) {
  proxie.set_status("%s", "a status message");
  dropdown_show_text(drop, "nothing like it");
  EXPECT_STREQ(drop->rects[0]->text, "") << "nothing chosen: an empty field";
  dropdown_show_text(drop, "other");
  EXPECT_STREQ(drop->rects[0]->text, "Other");
  dropdown_show_text(drop, "nothing like it");
  EXPECT_STREQ(drop->rects[0]->text, "Other");
  proxie.status_line[0] = '\0';
}

}  // namespace
