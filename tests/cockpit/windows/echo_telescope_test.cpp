// The echo sounder and the telescope in the running program's boat situation: the shared trace
// as its columns come, LOCK, ZOOM and the range slider, the image freed by a close; the
// telescope's knob, its night-vision switch, OFF and the darkened border.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/d3d_app.h"
#include "app/gui.h"
#include "cockpit/windows/echo_sound.h"
#include "cockpit/windows/telescope.h"
#include "platform/gfx/resources.h"
#include "platform/os/keys.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "windows/program_view.h"

namespace {

using windows_test::control;
using windows_test::program_view;
using windows_test::shown;

// Copies the shared trace row by row, so row r, column c lies at r * side + c. A missing image or
// a failed lock gives an empty vector, so callers check the size before indexing.
std::vector<std::uint32_t> trace_texels() {
  std::vector<std::uint32_t> out;
  platform::gfx::locked_rect lr;
  if (!proxie.echo_trace || proxie.echo_trace->lock_rect(0, lr, nullptr, 0) != 0) return out;
  for (int r = 0; r < echo_trace::side; ++r) {
    // The pitch is in bytes and may exceed the texels' width, so the row start is reckoned on a
    // char pointer.
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(static_cast<const char*>(lr.bits) + r * lr.pitch);
    out.insert(out.end(), row, row + echo_trace::side);
  }
  proxie.echo_trace->unlock_rect(0);
  return out;
}

class boat_situation : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(view.started());
    ASSERT_TRUE(view.program.start_situation("Boat - reef"));
    view.settle();
  }
  // Runs frames until the trace has taken a new column.
  bool next_column() {
    const unsigned last = echo.last_column;
    // Ten settles bound the wait: a trace that takes no column gives false instead of hanging the
    // test.
    for (int i = 0; i < 10; ++i) {
      view.settle();
      if (echo.last_column != last) return true;
    }
    return false;
  }

  program_view view{320, 240};
};

TEST_F(boat_situation, TheTraceScrollsLeftWithWaterWhiteAndLockFreezesIt) {
  ASSERT_TRUE(user_interface.toggle_dialog(user_interface.named(echo_sound_handler_slot)));
  gui_window* w = shown(echo_sound_handler);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->first_rect_of_kind(rect_title)->text, "ECHO SOUND");
  ASSERT_TRUE(next_column());
  ASSERT_TRUE(next_column());
  const std::vector<std::uint32_t> before = trace_texels();
  ASSERT_TRUE(next_column());
  const std::vector<std::uint32_t> after = trace_texels();
  ASSERT_EQ(after.size(), 128u * 128u);
  int moved = 0;
  // A scroll by one column puts the old column c + 1 at c. Column 127 is new and has no
  // counterpart, so 128 rows of 127 pairs are compared.
  for (int r = 0; r < 128; ++r)
    for (int c = 0; c < 127; ++c) moved += after[r * 128 + c] == before[r * 128 + c + 1] ? 1 : 0;
  EXPECT_EQ(moved, 128 * 127);
  // The bottom lies at four fifths of the trace after the auto-range: water above it.
  const float depth = echo_position_y() - echo.bottom_height;
  ASSERT_GT(depth, 1.0f);
  // depth_scale is one over the range, so depth times it is the fraction of the trace's height. At
  // four fifths, 0.8 * 127 = 101.6 is cut to row 101.
  const int bottom_row = static_cast<int>(depth * echo.depth_scale * 127.0f);
  EXPECT_NEAR(bottom_row, 101, 3);
  int white = 0;
  for (int r = 0; r < bottom_row; ++r) white += after[r * 128 + 127] == 0xFFFFFFFFu ? 1 : 0;
  EXPECT_GE(white, bottom_row - 3);  // an echo or two may mark the water
  EXPECT_NE(after[(bottom_row + 2) * 128 + 127], 0xFFFFFFFFu);

  view.click(w, control(w, rect_toggle, "LOCK"));
  const unsigned frozen = echo.last_column;
  const float frozen_bottom = echo.bottom_height;
  const std::vector<std::uint32_t> locked = trace_texels();
  view.frames(5);
  EXPECT_EQ(echo.last_column, frozen);
  EXPECT_EQ(echo.bottom_height, frozen_bottom);
  EXPECT_EQ(trace_texels(), locked);
  view.click(w, control(w, rect_toggle, "ZOOM"));  // ZOOM releases LOCK
  EXPECT_FALSE(control(w, rect_toggle, "LOCK")->state);
  EXPECT_TRUE(next_column());
}

TEST_F(boat_situation, TheSliderSetsTheRangeBetweenFiveAnd510Metres) {
  ASSERT_TRUE(user_interface.toggle_dialog(user_interface.named(echo_sound_handler_slot)));
  gui_window* w = shown(echo_sound_handler);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->child_count, 1);
  gui_window* slider = w->children[0];
  gui_rect* thumb = slider->first_rect_of_kind(rect_v_thumb);
  ASSERT_NE(thumb, nullptr);
  view.drag_thumb(slider, thumb, 0.0f, 2.0f);
  EXPECT_FLOAT_EQ(1.0f / echo.depth_scale, 510.0f);
  view.drag_thumb(slider, thumb, 0.0f, -2.0f);
  EXPECT_FLOAT_EQ(1.0f / echo.depth_scale, 5.0f);
}

TEST(echo_labels, StepsAndCounts) {
  const struct {
    float range;
    float step;
    // The count is range over step rounded up: 37 / 5 = 7.4 gives 8, 510 / 100 = 5.1 gives 6, and
    // an exact 5 / 1 stays 5. The last range would need 2500 labels and is held at 100.
    int count;
  } cases[] = {{37.0f, 5.0f, 8}, {5.0f, 1.0f, 5}, {510.0f, 100.0f, 6}, {1.25e7f, 5000.0f, 100}};
  for (const auto& c : cases) {
    float step = 0.0f;
    EXPECT_EQ(echo_label_steps(1.0f / c.range, step), c.count) << c.range;
    EXPECT_EQ(step, c.step) << c.range;
  }
  float step = 0.0f;
  // A NaN scale must give zero labels; comparisons with NaN are false, so it could slip past a
  // plain limit.
  EXPECT_EQ(echo_label_steps(std::nanf(""), step), 0);
}

TEST_F(boat_situation, ClosingOneOfTwoEchoWindowsFreesTheSharedImage) {
  ASSERT_TRUE(user_interface.toggle_dialog(user_interface.named(echo_sound_handler_slot)));
  ASSERT_TRUE(next_column());
  ASSERT_NE(proxie.echo_trace, nullptr);
  {
    gui_window panel_window;  // a panel's, without a parent
    panel_window.set_handler(echo_sound_handler);
    // The handler is called directly, so the image goes while the dialog opened above is still
    // showing. The trace must then cope with the null pointer at its next column.
    panel_window.handler(&panel_window, gui_close);
  }
  EXPECT_EQ(proxie.echo_trace, nullptr);
  ASSERT_TRUE(next_column());
  const std::vector<std::uint32_t> fresh = trace_texels();
  ASSERT_FALSE(fresh.empty());
  // Texel 0 is in the leftmost column, while new columns come in at the right, so its white comes
  // from the new image's fill.
  EXPECT_EQ(fresh[0], 0xFFFFFFFFu);  // a new white image took the column
}

TEST_F(boat_situation, TheTelescopeMagnifiesSwitchesNightVisionAndRestoresTheView) {
  ::camera& c = world.camera;
  const float normal = c.normal_fov;
  // Kept and put back at the end, because app outlives this test.
  const bool night_vision = app.night_vision != 0;
  view.frames(2);
  const std::uint32_t corner_open_before = view.pixel(2, view.height() / 4);
  view.program.key('T', true);  // Shift+T
  gui_window* w = shown(telescope_handler);
  ASSERT_NE(w, nullptr);
  gui_rect* knob = w->first_rect_of_kind(rect_knob);
  ASSERT_NE(knob, nullptr);
  EXPECT_STREQ(knob->text, "X 1.0");
  view.settle();
  const std::uint32_t corner = view.pixel(2, view.height() / 4);
  for (int s : {16, 8, 0}) {
    // Here open is the channel with the telescope showing and closed the one before it. The border
    // halves it: 200 becomes about 100, within 12.
    const int open = int((corner >> s) & 255), closed = int((corner_open_before >> s) & 255);
    EXPECT_NEAR(open, closed / 2, 12) << s;
  }

  view.drag_thumb(w, knob, 2.0f, 0.0f);  // turned to its stop
  EXPECT_FLOAT_EQ(knob->offset_x, 1.0f);
  // The field of view is normal * (1 - 0.9 * offset), so the stop at 1 leaves a tenth, which reads
  // as X 10.0.
  EXPECT_FLOAT_EQ(c.fov, normal * 0.1f);
  EXPECT_STREQ(knob->text, "X 10.0");
  // A field of view changed by the zoom keys moves the knob at the next draw.
  view.key('X');
  view.settle();
  // The same relation solved for the offset: a field of half the normal would put the knob at 0.5
  // / 0.9, about 0.556.
  EXPECT_NEAR(knob->offset_x, (1.0f - c.fov / normal) / 0.9f, 1e-5f);

  view.click(w, control(w, rect_button, "Night Vis"));
  EXPECT_EQ(app.night_vision != 0, !night_vision);
  view.click(w, control(w, rect_button, "OFF"));
  EXPECT_EQ(shown(telescope_handler), nullptr);
  EXPECT_EQ(c.fov, normal);
  app.night_vision = night_vision;
}

}  // namespace
