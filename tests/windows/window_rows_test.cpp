// The table-built rows the windows share: value sliders whose labels show the setting in its
// format, the tab strips, and whole numbers for labels from any float.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "app/graphics.h"
#include "app/gui.h"
#include "windows/window_rows.h"

namespace {

// Infinity does not saturate: 3e9 gives the largest int, but infinity gives 0, as NaN does. The
// bounds are not symmetric either: 2147483648.0f is one past the largest int and has to be
// clamped, while -2147483648.0f is exactly the smallest int.
TEST(WindowRows, LabelIntegersTruncateSaturateAndTakeNonFiniteAsZero) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  constexpr int most = std::numeric_limits<int>::max(), least = std::numeric_limits<int>::min();
  const struct {
    float value;
    int shown;
  } cases[] = {{2.9f, 2},
               {-2.9f, -2},
               {0.0f, 0},
               {3e9f, most},
               {-3e9f, least},
               {2147483648.0f, most},
               {-2147483648.0f, least},
               {std::numeric_limits<float>::quiet_NaN(), 0},
               {inf, 0},
               {-inf, 0}};
  for (const auto& c : cases) EXPECT_EQ(label_int(c.value), c.shown) << c.value;
}

// The lambdas in the rows capture nothing, so what they set and read has to live outside the
// fixture. These values outlast a test, which is why SetUp sets all three again.
float speed = 0.0f;  // m/s, shown in knots
float level = 0.0f;  // m
int moves = 0;

// The first lambda of a row takes the slider's value, stores the setting and returns the number
// for the label; the second turns the setting back into a slider value, so the two must stay
// inverses. In the first row 100 stores 10 m/s and returns 19.45.
constexpr slider_row rows[] = {
    {{-0.5f, 0.3f, 0.0f, 0.4f},
     "Wind Speed",
     {0.0f, 0.3f, 0.5f, 0.4f},
     "Wind Speed %d knots",
     [](float v) { return (speed = v / 10.0f) * 1.945f; },
     [] { return speed * 10.0f; },
     [] { ++moves; }},
    {{-0.5f, 0.1f, 0.0f, 0.2f},
     "Water Level",
     {0.0f, 0.1f, 0.5f, 0.2f},
     "Water Level %3.1f",
     [](float v) { return level = v - 100.0f; },
     [] { return level + 100.0f; }},
    {{-0.5f, -0.1f, 0.0f, 0.0f},
     "Fixed",
     {0.0f, -0.1f, 0.5f, 0.0f},
     nullptr,
     [](float v) { return v; },
     [] { return 0.0f; }},
};
// Each row takes two slots, the slider and then its label, so row 1 has slots 5 and 6.
constexpr int first_slot = 3;

class Rows : public ::testing::Test {
 protected:
  void SetUp() override {
    speed = 12.0f;
    level = 0.0f;
    moves = 0;
    // The settings come first because the sliders take their places from them as the rows are
    // built: 12 m/s puts the first slider at 120.
    w.create(-0.8f, -0.8f, 0.8f, 0.8f, window_framed);
    add_slider_rows(&w, rows, first_slot);
  }
  gui_window* slider(int row) {
    return static_cast<gui_window*>(w.handler_slots[first_slot + 2 * row]);
  }
  const char* label(int row) {
    return static_cast<gui_rect*>(w.handler_slots[first_slot + 2 * row + 1])->text;
  }
  // The toolkit names the dragged slider as the window's active child, then the handler moves.
  bool drag(int row, float v) {
    // The value and the active child must both be in place before the move, which finds its row by
    // the active child.
    slider(row)->set_slider_value(v);
    w.select_child(slider(row));
    return move_slider_row(&w, rows, first_slot);
  }
  gui_window w;
};

TEST_F(Rows, SlidersShowTheirSettingsAndLabelsTheirTextsWhenBuilt) {
  EXPECT_NEAR(slider(0)->slider_value(), 120.0f, 1e-3f);
  EXPECT_NEAR(slider(1)->slider_value(), 100.0f, 1e-3f);
  // The label holds the plain name until a move puts a number into it.
  EXPECT_STREQ(label(0), "Wind Speed");
  EXPECT_EQ(slider(0)->kind, window_h_slider);
  EXPECT_EQ(static_cast<gui_rect*>(w.handler_slots[first_slot + 1])->kind, rect_caption);
  speed = 20.0f;
  show_slider_rows(&w, rows, first_slot);
  EXPECT_NEAR(slider(0)->slider_value(), 200.0f, 1e-3f);
}

TEST_F(Rows, AMoveSetsTheSettingAndShowsItInTheLabelsFormat) {
  ASSERT_TRUE(drag(0, 100.0f));
  EXPECT_NEAR(speed, 10.0f, 1e-3f);
  EXPECT_STREQ(label(0), "Wind Speed 19 knots") << "19.45 knots, truncated";
  EXPECT_EQ(moves, 1);
  ASSERT_TRUE(drag(1, 112.5f));
  EXPECT_STREQ(label(1), "Water Level 12.5") << "a format with decimals keeps them";
  EXPECT_EQ(moves, 1) << "a row without an after-move runs none";
  ASSERT_TRUE(drag(2, 50.0f));
  EXPECT_STREQ(label(2), "Fixed") << "no format: the label stays";

  // This slider is a child of the same window but stands in no row's slot, so the move is refused.
  gui_window* other = w.add_window();
  other->create(0.0f, -0.5f, 0.5f, -0.4f, window_h_slider);
  w.select_child(other);
  EXPECT_FALSE(move_slider_row(&w, rows, first_slot)) << "a slider of no row";
}

TEST(TabStrips, ATabSetsItsCommandAndHidesTheWindow) {
  constexpr tab_row tabs[] = {{"One", -0.5f, -0.2f, 14}, {"Two", -0.1f, 0.2f, 15}};
  gui_window w;
  w.create(-0.8f, -0.8f, 0.8f, 0.8f, window_framed);
  add_tab_strip(&w, tabs, -0.9f, -0.8f, 0);
  auto* second = static_cast<gui_rect*>(w.handler_slots[1]);
  EXPECT_EQ(second->kind, rect_tab);
  EXPECT_STREQ(second->text, "Two");
  EXPECT_FLOAT_EQ(second->x1, -0.1f);
  EXPECT_FLOAT_EQ(second->y2, -0.8f);

  graphics_record.pending_command = 0;
  // The miss is tried first, since a hit hides the window.
  w.select_rect(w.rect(1));  // the body
  EXPECT_FALSE(click_tab_strip(&w, tabs, 0));
  EXPECT_TRUE(w.visible);
  w.select_rect(second);
  EXPECT_TRUE(click_tab_strip(&w, tabs, 0));
  EXPECT_EQ(graphics_record.pending_command, 15);
  EXPECT_FALSE(w.visible);
  // The record is shared beyond this test, so the command is not left pending.
  graphics_record.pending_command = 0;
}

}  // namespace
