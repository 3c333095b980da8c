// The GUI toolkit driven by pointer and key sequences on a test window tree: layouts, presses,
// drags, resizing, releases, keys, lists, sliders, text boxes, dialogs and the command table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "gui_tree.h"
#include "platform/os/keys.h"
#include "platform/os/messages.h"
#include "scene/scene_proxie.h"
#include "support/headless_device.h"
#include "support/temp_folder.h"

namespace os = platform::os;
using gui_test::count;
using gui_test::events;

namespace {

// All tests share the global root window, so SetUp puts back the state an earlier test may have
// left. There is no TearDown: windows stay until the next SetUp clears them, and a test that opens
// a device must close it itself.
class Gui : public ::testing::Test {
 protected:
  void SetUp() override {
    user_interface.clear();
    user_interface.hooks = {};
    user_interface.visible = true;
    user_interface.kind = window_root;
    user_interface.set_screen();
    user_interface.set_scale(1.0f, 1.0f);
    user_interface.set_position(0.0f, 0.0f);
    // Time stands still unless a test adds to clock_ms, which makes the delays for lists and the
    // wheel exact.
    proxie.clock_ms = 10000;
    // These pointers may still name windows of the previous test, some of them locals that no
    // longer exist, so they are cleared before any input is sent.
    proxie.focus_window = proxie.edit_window = nullptr;
    proxie.wheel_until = 0;
    graphics_record.pending_command = 0;
    events().clear();
  }

  // Maps -1..1 to 0..640, so -0.5 becomes pixel 160. Rounding to the nearest pixel keeps the error
  // within half a pixel, or 1/640 of a unit.
  static int px(float x) { return static_cast<int>(std::lround((x + 1.0f) * 320.0f)); }
  // The y axis is flipped: 1 is row 0 at the top and -1 is row 480.
  static int py(float y) { return static_cast<int>(std::lround((1.0f - y) * 240.0f)); }
  // Positions in the root's units, which are the view's at 640 x 480.
  bool press(float x, float y) { return user_interface.on_mouse_down(px(x), py(y)); }
  // Reports the left button as held, so the move counts as part of the press before it. Call it
  // between press and release.
  void drag_to(float x, float y) { user_interface.on_mouse_move(px(x), py(y), os::mk_lbutton); }
  void release() { user_interface.on_mouse_up(); }
  void click(float x, float y) {
    press(x, y);
    release();
  }
  void key(int k) { user_interface.on_message(os::wm_keydown, static_cast<os::wparam>(k)); }
  void type(char c) {
    // The step through unsigned char keeps characters above 127 from being sign-extended into huge
    // message values.
    user_interface.on_message(os::wm_char, static_cast<os::wparam>(static_cast<unsigned char>(c)));
  }

  // Opens the shared test dialog and returns it. Opening the same handler again under the root
  // builds the dialog anew, so a pointer from an earlier call must be fetched again.
  gui_window* open_tree() {
    user_interface.open_dialog(gui_test::every_kind_handler);
    gui_window* w = user_interface.last_child();
    // A dialog opened under the root starts at alpha 0 to fade in; this skips the fade.
    w->alpha = 255.0f;
    return w;
  }
};

TEST_F(Gui, FramedDialogLayoutAndAlphaSlider) {
  gui_window w;
  w.create(-0.5f, -0.4f, 0.5f, 0.4f, window_framed);
  // The order matters beyond this test: others take the close button as rects[2] and the maximize
  // button as rects[3].
  const int kinds[] = {rect_body,      rect_title,      rect_close,       rect_maximize,
                       rect_edge_left, rect_edge_right, rect_edge_bottom, rect_edge_top,
                       rect_corner_bl, rect_corner_br,  rect_corner_tl,   rect_corner_tr};
  ASSERT_EQ(w.rect_count, 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(w.rects[i]->kind, kinds[i]) << i;
  // The title bar is 0.08 high, so it starts at 0.4 - 0.08 = 0.32. The close button starts 0.054
  // in from the right edge, at 0.446.
  EXPECT_FLOAT_EQ(w.rects[1]->y1, 0.32f);
  EXPECT_FLOAT_EQ(w.rects[2]->x1, 0.446f);
  EXPECT_TRUE(w.owns_alpha);
  EXPECT_FLOAT_EQ(w.base_width, 1.0f);

  // The slider does not go below 63: an alpha of 20 is shown as 63, while 200 is shown as it is.
  // has_alpha_slider has to be set before create, which is what adds the slider as a child.
  for (auto [alpha, expected] : {std::pair{20.0f, 63.0f}, std::pair{200.0f, 200.0f}}) {
    gui_window d;
    d.has_alpha_slider = true;
    d.alpha = alpha;
    d.create(-0.5f, -0.4f, 0.5f, 0.4f, window_framed);
    ASSERT_EQ(d.child_count, 1);
    EXPECT_EQ(d.children[0]->kind, window_h_slider);
    EXPECT_NEAR(d.children[0]->slider_value(), expected, 0.01f);
  }
  // Creating refreshes nothing: a dialog opened under the root fades in from transparent.
  user_interface.open_dialog([](gui_window* d, int event) {
    if (event != gui_create) return;
    d->has_alpha_slider = true;
    d->create(-0.5f, -0.4f, 0.5f, 0.4f, window_framed);
  });
  // The slider's floor of 63 must not be written back to the dialog here, or the fade would start
  // half visible.
  EXPECT_EQ(user_interface.last_child()->alpha, 0.0f);
}

TEST_F(Gui, SchemesAndKindsSetColoursFlagsAndText) {
  // One row per kind: the three colours as red, green and blue, then the flags. has_text says
  // whether the rect gets a text buffer at all, not whether the buffer holds anything.
  struct scheme_case {
    int kind;
    int fill[3], hover_fill[3], highlight_fill[3];
    bool clickable, hoverable, filled, has_text;
  } cases[] = {
      {rect_body, {255, 255, 255}, {255, 255, 0}, {165, 255, 0}, true, false, false, false},
      {rect_close, {214, 211, 206}, {50, 100, 150}, {255, 255, 255}, true, false, true, false},
      {rect_label, {0, 0, 128}, {255, 255, 150}, {50, 50, 178}, false, false, true, true},
      {rect_button, {255, 255, 255}, {255, 255, 127}, {255, 255, 127}, true, true, false, true},
      {rect_box, {245, 245, 245}, {50, 100, 150}, {255, 255, 255}, false, false, true, false},
      {40, {245, 245, 245}, {50, 100, 150}, {255, 255, 255}, false, false, true, false},
  };
  for (const scheme_case& c : cases) {
    gui_rect r;
    r.create(0.0f, 0.0f, 1.0f, 1.0f, c.kind);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(r.fill_colour[i], c.fill[i]) << c.kind;
      EXPECT_EQ(r.hover_fill[i], c.hover_fill[i]) << c.kind;
      EXPECT_EQ(r.highlight_fill[i], c.highlight_fill[i]) << c.kind;
    }
    EXPECT_EQ(r.clickable, c.clickable) << c.kind;
    EXPECT_EQ(r.hoverable, c.hoverable) << c.kind;
    EXPECT_EQ(r.filled, c.filled) << c.kind;
    EXPECT_EQ(r.text != nullptr, c.has_text) << c.kind;
  }
  gui_rect input;
  input.create(0.0f, 0.0f, 1.0f, 1.0f, rect_input);
  const std::string long_text(2000, 'x');
  input.set_text(long_text.c_str());
  // 1023 characters and the closing zero fill a buffer of 1024 bytes.
  EXPECT_EQ(std::strlen(input.text), 1023u) << "cut at the buffer";
}

TEST_F(Gui, StructureGrowsFindsAndTitles) {
  gui_window w;
  // 65 rects are one more than 64 places hold, so the array must have grown to 128. Numbering the
  // kinds shows that the earlier rects survived the move in their order.
  for (int i = 0; i < 65; ++i) w.add_rect()->kind = i;
  EXPECT_EQ(w.rect_capacity, 128);
  for (int i = 0; i < 65; ++i) ASSERT_EQ(w.rects[i]->kind, i);

  gui_window labelled;
  labelled.add_rect()->create(0, 0, 1, 1, rect_label);
  // The title goes to the label. In the window below, whose only rect is a caption, there is no
  // place for a title and the caption's text stays empty.
  labelled.set_title("Label title");
  EXPECT_STREQ(labelled.rects[0]->text, "Label title");
  gui_window bare;
  bare.add_rect()->create(0, 0, 1, 1, rect_caption);
  bare.set_title("nothing");
  EXPECT_STREQ(bare.rects[0]->text, "");

  gui_window small;
  small.create(0.0f, 0.0f, 0.3f, 0.28f, window_list_box);
  EXPECT_FALSE(small.rects[4]->visible) << "a thumb without travel is hidden";
}

TEST_F(Gui, PressBringsDialogToFrontAndTitleDragMovesIt) {
  gui_window* back = user_interface.add_window();
  back->handler = gui_test::recorder;
  back->create(-0.9f, -0.5f, -0.1f, 0.5f, window_framed);
  gui_window* front = user_interface.add_window();
  front->set_handler(gui_test::every_kind_handler);
  front->set_position(0.5f, 0.0f);
  ASSERT_EQ(user_interface.last_child(), front);

  // The title bar covers y from 0.42 to 0.5, so 0.46 is inside it. The same press both raises the
  // dialog and starts the drag.
  EXPECT_TRUE(press(-0.5f, 0.46f));  // the back dialog's title bar
  EXPECT_EQ(user_interface.last_child(), back) << "pressed dialog comes to the front";
  drag_to(-0.4f, 0.36f);
  release();
  // The pointer moved by (0.1, -0.1) and the dialog must follow by as much; the fourth row of the
  // transform holds the translation. The tolerance of 0.01 is wider than one pixel, which is 1/240
  // of a unit at most.
  EXPECT_NEAR(back->local_transform.m[3][0], 0.1f, 0.01f);
  EXPECT_NEAR(back->local_transform.m[3][1], -0.1f, 0.01f);
}

TEST_F(Gui, ResizeByLeftEdgeStopsAtHalfScaleAndMaximizeFitsTheScreen) {
  gui_window* w = open_tree();
  w->create(-0.5f, -0.5f, 0.5f, 0.5f, window_framed);
  EXPECT_TRUE(press(-0.5f, 0.0f));
  // Moving the left edge 0.7 to the right would leave 0.3 of the width, so the scale stops at 0.5.
  // The second move goes past the right edge and must not shrink or mirror the window. The height
  // is untouched, as a side edge scales only one axis.
  drag_to(0.2f, 0.0f);
  drag_to(0.9f, 0.0f);
  release();
  EXPECT_FLOAT_EQ(w->scale_x(), 0.5f);
  EXPECT_FLOAT_EQ(w->scale_y(), 1.0f);

  // Maximize on an 800 x 600 device: scale min(1.5 * 1.25 / 1, 1.5 * 1.25 / 1) = 1.875.
  ASSERT_NE(test_support::open_headless_device(800, 600, "gui test"), nullptr);
  // The destructor does the cleaning so that it happens however the test is left, and later tests
  // do not find this device still open.
  struct closer {
    ~closer() {
      user_interface.clear();  // the faces made on the device go before it
      app.device.reset();
      os::shutdown_windows();
    }
  } close_device;
  // The root must take up the new device size before the dialog is built. Its half extent is now
  // 800 / 640 = 1.25 units.
  user_interface.set_screen();
  w = open_tree();
  w->create(-0.5f, -0.5f, 0.5f, 0.5f, window_framed);
  const gui_rect* max_button = w->rects[3];
  auto [mx, my] = gui_test::centre(max_button);
  // Turns root units into device pixels. Dividing by 1.25 first brings the value to -1..1, so x =
  // 0 gives 400 and x = 1.25 gives 800, while y = 1.25 gives row 0.
  auto pixel = [](float v, float scale, int size, bool is_y) {
    return static_cast<int>(
        std::lround(is_y ? (1.0f - v / scale) * size / 2 : (v / scale + 1.0f) * size / 2));
  };
  user_interface.on_mouse_down(pixel(mx, 1.25f, 800, false), pixel(my, 1.25f, 600, true));
  user_interface.on_mouse_up();
  EXPECT_FLOAT_EQ(w->scale_x(), 1.875f);
  // The right edge is 0.5 * 1.875 = 0.9375 from the window's origin. The next check uses 0.42, the
  // lower edge of the title bar, so the bar cannot end up above the screen where it could not be
  // grabbed.
  EXPECT_LE(0.5f * 1.875f + w->local_transform.m[3][0], 1.25f + 1e-4f);
  EXPECT_LE(0.42f * 1.875f + w->local_transform.m[3][1], 1.25f + 1e-4f);
  w->dirty = true;
  auto [mx2, my2] = gui_test::centre(max_button);
  const float sx = w->scale_x(), ox = w->local_transform.m[3][0], oy = w->local_transform.m[3][1];
  // The button's centre is in window units, so it is scaled and moved into root units first. One
  // scale serves both axes because maximizing scales them alike.
  user_interface.on_mouse_down(pixel(mx2 * sx + ox, 1.25f, 800, false),
                               pixel(my2 * sx + oy, 1.25f, 600, true));
  user_interface.on_mouse_up();
  EXPECT_FLOAT_EQ(w->scale_x(), 1.0f) << "a second click restores the scale";
}

TEST_F(Gui, ReleaseActionsOfButtonsChecksAndClose) {
  gui_window* w = open_tree();
  gui_rect* check = w->rect(gui_test::index_of(w, rect_check));
  gui_rect* toggle = w->rect(gui_test::index_of(w, rect_toggle));
  toggle->toggleable = true;
  // The centre is in the window's own units. It can be used as a root position here because the
  // dialog is neither moved nor scaled.
  auto [cx, cy] = gui_test::centre(check);
  click(cx, cy);
  EXPECT_TRUE(check->state);
  EXPECT_EQ(count(w, gui_press), 1);
  EXPECT_EQ(count(w, gui_click), 1);
  auto [tx, ty] = gui_test::centre(toggle);
  // Two clicks, on and off again, show that the state flips with each release and is not merely
  // set.
  click(tx, ty);
  click(tx, ty);
  EXPECT_FALSE(toggle->state);
  // 0 means that no rect is pressed, since rect indexes in clicked_rect count from one.
  EXPECT_EQ(w->clicked_rect, 0) << "cleared after the release";

  auto [xx, xy] = gui_test::centre(w->rects[2]);
  click(xx, xy);
  // The close button hides the dialog and leaves it in the tree, so w can still be read after the
  // click.
  EXPECT_FALSE(w->visible);
  EXPECT_EQ(count(w, gui_close), 1);
}

TEST_F(Gui, PressesBesideEveryWindowGoToTheSceneOnlyInAScene) {
  EXPECT_TRUE(press(0.95f, -0.95f)) << "the start screen's body takes every press";
  // Turns the root into a menu bar, which, unlike the start screen, lets presses through where it
  // draws nothing. Halving the dialog keeps it away from the corner that is pressed.
  user_interface.create(-1.0f, -1.0f, 1.0f, 1.0f, window_menu_bar);
  user_interface.add_popup("Situation", gui_test::recorder);
  open_tree()->set_scale(0.5f, 0.5f);
  proxie.key_focus = 1;
  EXPECT_FALSE(press(0.95f, -0.95f));
  // A press that no window takes also ends keyboard focus, so keys stop going to a list.
  EXPECT_EQ(proxie.key_focus, 0);
  EXPECT_TRUE(press(0.0f, 0.0f));
}

TEST_F(Gui, SliderThumbDragAndTrackPress) {
  gui_window* w = open_tree();
  auto* slider = static_cast<gui_window*>(w->handler_slots[2]);
  EXPECT_FLOAT_EQ(slider->slider_value(), 0.0f) << "a fresh slider reads 0";
  slider->set_slider_value(300.0f);
  EXPECT_NEAR(slider->slider_value(), 255.0f, 1e-3f);
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
    // Setting 100 first makes sure that a result of 0 comes from the bad value and not from an
    // earlier one. Positive infinity also gives 0, not the upper end of 255.
    slider->set_slider_value(100.0f);
    slider->set_slider_value(bad);
    EXPECT_EQ(slider->slider_value(), 0.0f) << bad << " counts as 0";
  }
  // The loop left the slider at 0, so the thumb has no offset and the centre of its rect is where
  // it is seen.
  auto [tx, ty] = gui_test::centre(slider->rects[2]);
  EXPECT_TRUE(press(tx, ty));
  drag_to(tx + 0.22f, ty);
  release();
  // The travel is 0.44 units for 255 steps, so a drag of 0.22 gives 127.5. A pixel is worth about
  // 1.8 steps, which the tolerance has to allow for in rounding.
  EXPECT_NEAR(slider->slider_value(), 0.22f * 255.0f / 0.44f, 1.5f);
  // The release stores the offset reached, so that the next drag continues from there.
  EXPECT_FLOAT_EQ(slider->rects[2]->prev_offset_x, slider->rects[2]->offset_x);
  EXPECT_FLOAT_EQ(slider->rects[0]->x2, slider->rects[2]->x1 + slider->rects[2]->offset_x)
      << "the lower track meets the thumb";
  EXPECT_GE(count(w, gui_child_dragged), 1) << "a plain child's drag goes to the parent";

  auto* vslider = static_cast<gui_window*>(w->handler_slots[4]);
  EXPECT_EQ(vslider->kind, window_v_slider);
  EXPECT_EQ(vslider->rects[0]->fill_colour[0], 255);
  EXPECT_EQ(vslider->rects[1]->fill_colour[1], 255);
}

TEST_F(Gui, ListKeysTypeAheadAndThePendingChange) {
  gui_window* w = open_tree();
  auto* list = static_cast<gui_window*>(w->handler_slots[0]);
  for (const char* t : {"apple", "banana", "Berry", "cherry", "bob", "date"}) list->list_add(t);
  // Sorting ignores case and gives apple, banana, Berry, bob, cherry, date. The first five rects
  // are the list's own structure, so item 0 is rects[5].
  list->list_sort();
  EXPECT_STREQ(list->rects[5]->text, "apple");
  EXPECT_STREQ(list->rects[6]->text, "banana");
  EXPECT_STREQ(list->rects[7]->text, "Berry");
  EXPECT_STREQ(list->rects[8]->text, "bob");

  auto [ix, iy] = gui_test::centre(list->rects[5]);
  click(ix, iy);
  EXPECT_EQ(list->list_selected(), 0);
  EXPECT_EQ(proxie.key_focus, 1);
  EXPECT_EQ(proxie.focus_window, list);
  // The click has reported events of its own; clearing them lets the counts below cover the keys
  // alone.
  events().clear();

  // Both steps fall into one waiting period, so the parent hears of a single change, for the item
  // finally reached.
  key(os::vk_down);
  key(os::vk_down);
  EXPECT_EQ(list->list_selected(), 2);
  user_interface.update();
  EXPECT_EQ(count(w, gui_child_changed), 0) << "not before 500 ms";
  // 501 ms is just past the delay of 500 ms, counted on the clock that the test moves by hand.
  proxie.clock_ms += 501;
  user_interface.update();
  EXPECT_EQ(count(w, gui_child_changed), 1);
  EXPECT_EQ(count(w, gui_child_committed), 1);
  user_interface.update();
  EXPECT_EQ(count(w, gui_child_changed), 1) << "reported once";

  type('b');  // selected is Berry; the next item, bob, starts with b
  EXPECT_STREQ(list->list_selected_text(), "bob");
  type('b');  // date does not: back to the first b
  EXPECT_STREQ(list->list_selected_text(), "banana");
  // An index beyond the items leaves the selection as it was.
  list->list_select(99);
  EXPECT_STREQ(list->list_selected_text(), "banana");

  key(os::vk_return);
  EXPECT_EQ(proxie.key_focus, 0);

  gui_window three;
  three.create(0.0f, 0.0f, 1.0f, 1.0f, window_list_box);
  for (const char* t : {"x", "y", "z"}) three.list_add(t);
  // The layout fits the height to the items, so a window created one unit high shrinks to 0.32 for
  // three of them.
  three.list_layout();
  EXPECT_NEAR(three.base_height, 0.32f, 1e-5f);
  ASSERT_EQ(three.list_count(), 3);
  EXPECT_EQ(three.rects[4]->kind, rect_v_thumb);
  EXPECT_STREQ(three.rects[5]->text, "x") << "items keep their place after the structure";
  EXPECT_STREQ(three.rects[7]->text, "z");
  // A status message is written first to show that the empty result does not depend on text
  // formatted elsewhere.
  proxie.set_status("%s", "a status message");
  EXPECT_STREQ(three.list_selected_text(), "") << "nothing chosen gives an empty text";
}

TEST_F(Gui, InputLineEditingIsCutAtItsCapacity) {
  gui_window* w = open_tree();
  gui_rect* input = w->rect(gui_test::index_of(w, rect_input));
  input->set_text("ab");
  auto [x, y] = gui_test::centre(input);
  click(x, y);
  // The click started the editing; without the focus the characters below would not reach the
  // line.
  ASSERT_EQ(proxie.edit_focus, 1);
  type('\b');
  type('\b');
  // The third backspace meets an empty line and must leave it alone.
  type('\b');
  EXPECT_STREQ(input->text, "");
  type('\t');
  EXPECT_STREQ(input->text, "\n");
  for (int i = 0; i < 1100; ++i) type('x');
  // The newline and 1100 letters overrun both buffers, and each is cut at its own length: the edit
  // buffer keeps 1024 characters, one more than the line. Further typing is dropped without ending
  // the edit.
  EXPECT_EQ(std::strlen(proxie.edit_buffer), 1024u);
  EXPECT_EQ(std::strlen(input->text), 1023u) << "the line holds its capacity";
  // Return ends the edit and reports gui_enter to the window; no character is added for it.
  key(os::vk_return);
  EXPECT_EQ(proxie.edit_focus, 0);
  EXPECT_EQ(count(w, gui_enter), 1);
}

TEST_F(Gui, RaysPickWindowsInThreeDimensions) {
  gui_window panel;
  panel.create(-0.5f, -0.5f, 0.5f, 0.5f, window_list_box);
  panel.list_add("first");
  panel.set_position(0.0f, 0.0f);
  const gui_rect* item = panel.rects[5];
  const float y = (item->y1 + item->y2) * 0.5f;
  // The first argument is the ray's direction and the second its origin. From z = -2 towards the
  // panel at z = 0 the distance is 2.
  EXPECT_TRUE(panel.on_mouse_down_3d({0.0f, 0.0f, 1.0f}, {-0.3f, y, -2.0f}));
  // selected_item counts from one, so the item in rects[5] is 6.
  EXPECT_EQ(panel.selected_item, 6);
  EXPECT_NEAR(panel.pick_distance, 2.0f, 1e-5f);
  EXPECT_NEAR(panel.pointer_x, -0.3f, 1e-5f);
  // Ends the first press, so that the second ray starts from a window with nothing held.
  panel.on_click();
  EXPECT_FALSE(panel.on_mouse_down_3d({0.0f, 0.0f, -1.0f}, {-0.3f, y, 2.0f}))
      << "back faces are not hit";
}

TEST_F(Gui, WheelReachesThePadWindowForTwoSeconds) {
  gui_window* w = open_tree();
  // The wheel's movement sits in the high word of the message value, 120 for one notch forward.
  const os::wparam forward = static_cast<os::wparam>(120) << 16;
  user_interface.on_message(os::wm_mousewheel, forward);
  EXPECT_EQ(count(gui_wheel_forward), 0);
  gui_rect* pad = w->rect(gui_test::index_of(w, rect_pad));
  // The click makes this window the receiver of the wheel and records the pointer's place relative
  // to the pad's left edge, hence the offset of 0.01.
  click(pad->x1 + 0.01f, pad->y1 + 0.02f);
  EXPECT_NEAR(pad->offset_x, 0.01f, 0.005f);
  user_interface.on_message(os::wm_mousewheel, forward);
  // 0xFF88 is -120 as a signed 16-bit number, one notch backward. Read as unsigned it would count
  // as forward.
  user_interface.on_message(os::wm_mousewheel, static_cast<os::wparam>(0xFF88) << 16);
  EXPECT_EQ(count(w, gui_wheel_forward), 1);
  EXPECT_EQ(count(w, gui_wheel_backward), 1);
  // One millisecond past the two seconds the notch is no longer delivered, so the count stays at
  // 1.
  proxie.clock_ms += 2001;
  user_interface.on_message(os::wm_mousewheel, forward);
  EXPECT_EQ(count(w, gui_wheel_forward), 1);
}

TEST_F(Gui, DropDownChoiceGoesToTheField) {
  gui_window* w = open_tree();
  auto* drop = static_cast<gui_window*>(w->handler_slots[3]);
  gui_window* list = drop->children[0];
  list->list_add("first");
  list->list_add("second");
  // In a drop-down, rects[0] is the field and rects[1] the button that shows the list. The list is
  // its first child and also takes the keyboard when it opens.
  auto [ax, ay] = gui_test::centre(drop->rects[1]);
  click(ax, ay);
  ASSERT_TRUE(list->visible);
  EXPECT_EQ(proxie.focus_window, list);
  auto [ix, iy] = gui_test::centre(list->rects[6]);
  click(ix, iy);
  EXPECT_FALSE(list->visible);
  EXPECT_STREQ(drop->rects[0]->text, "second");
  // The choice is reported to the dialog that holds the drop-down, so its handler need not know
  // about the inner list.
  EXPECT_GE(count(w, gui_child_committed), 1);
}

TEST_F(Gui, DialogsOpenToggleAndClose) {
  gui_window bar;
  bar.create(-1.0f, -1.0f, 1.0f, 1.0f, window_menu_bar);
  bar.open_dialog(gui_test::every_kind_handler);
  // Under a menu bar, opening a dialog that is already there adds no second child; the existing
  // one gets gui_reshow instead.
  bar.open_dialog(gui_test::every_kind_handler);
  EXPECT_EQ(bar.child_count, 1);
  EXPECT_EQ(count(gui_reshow), 1);
  gui_window* d = bar.children[0];
  // The return value tells whether the dialog is shown afterwards. Hiding sends gui_close but
  // keeps the window, which is why the next toggle can bring back the same one.
  EXPECT_FALSE(bar.toggle_dialog(gui_test::every_kind_handler));
  EXPECT_FALSE(d->visible);
  EXPECT_EQ(count(d, gui_close), 1);
  bar.add_window();  // another child in front
  EXPECT_TRUE(bar.toggle_dialog(gui_test::every_kind_handler));
  EXPECT_EQ(bar.last_child(), d) << "shown again in front";
  bar.close_dialog(gui_test::every_kind_handler);
  EXPECT_EQ(bar.find_child(gui_test::every_kind_handler), nullptr);
  // The single close is the one from the toggle; a handler cannot count on gui_close when its
  // dialog is removed.
  EXPECT_EQ(count(d, gui_close), 1) << "removal sends no close";

  user_interface.open_dialog(gui_test::every_kind_handler);
  gui_window* first = user_interface.last_child();
  EXPECT_TRUE(first->fade_in);
  EXPECT_FLOAT_EQ(first->alpha, 0.0f);
  // Unlike the menu bar, the root in its start state replaces the dialog, so the window returned
  // before must not be used any more.
  user_interface.open_dialog(gui_test::every_kind_handler);
  EXPECT_EQ(user_interface.child_count, 1) << "built anew under the root";
}

TEST_F(Gui, EscClosesFramedDialogsThenAsksToQuit) {
  int quit_opened = 0;
  // The handler is a plain function pointer, so the lambda cannot capture the local count and
  // reaches it through this static pointer instead.
  static int* counter = nullptr;
  counter = &quit_opened;
  user_interface.hooks.handlers[quit_handler_slot] = [](gui_window* w, int e) {
    if (e == gui_create) {
      ++*counter;
      w->create(-0.5f, -0.2f, 0.5f, 0.3f, window_framed);
    }
  };
  gui_window* a = user_interface.add_window();
  a->set_handler(gui_test::every_kind_handler);
  gui_window* b = user_interface.add_window();
  b->set_handler(gui_test::every_kind_handler);
  b->visible = false;
  // The hidden dialog lies in front. It is removed without using up the key, so one Esc gets rid
  // of both, and only the next one finds nothing to close and asks to quit.
  key(os::vk_escape);
  EXPECT_EQ(user_interface.child_count, 0) << "the hidden one, then the visible one";
  EXPECT_EQ(quit_opened, 0);
  key(os::vk_escape);
  EXPECT_EQ(quit_opened, 1);
}

TEST_F(Gui, TextBoxLoadsAfterTheHeaderAndScrolls) {
  test_support::temp_folder folder;
  folder.write("help.txt", "header @\r\nline\tone\r\nsecond");
  // The path is relative, so it is found only while the temporary folder is the current one.
  const std::string path = "help.txt";
  gui_window box;
  box.create(-0.5f, -0.5f, 0.5f, 0.5f, window_text_box);
  box.text_load(path.c_str());
  // Everything up to the @ and its line break is skipped, and the tab is widened to spaces. Line
  // breaks are kept as they stand in the file.
  EXPECT_STREQ(box.rects[0]->text, "line            one\r\nsecond");
  box.text_load("missing.txt");
  EXPECT_STREQ(box.rects[0]->text, "line            one\r\nsecond") << "kept";
  // With the line count set to 4, one key press moves the thumb by a quarter of its track. The
  // offset falls because y points up.
  box.text_lines = 4;
  gui_rect* thumb = box.rects[6];
  const float top = thumb->offset_y;
  box.text_key(os::vk_down);
  EXPECT_NEAR(thumb->offset_y, top - thumb->track_length / 4.0f, 1e-5f);

  const std::string big(20000, 'a');
  box.text_set(big.c_str());
  // 16383 characters and the closing zero make 16384 bytes; the rest of the text is dropped.
  EXPECT_EQ(std::strlen(box.rects[0]->text), 16383u);
}

TEST_F(Gui, ListFilesTakesLongNamesCutAtTheLastDot) {
  test_support::temp_folder folder;
  for (const char* n : {"a.b.txt", "readme", "ab"}) folder.write(n, "x");
  gui_window list;
  list.create(-0.5f, -0.5f, 0.5f, 0.5f, window_list_box);
  list.list_add_files("*", false);
  // Three files give two items: the two-letter name ab is left out, and readme is listed whole
  // because it has no dot to cut at.
  ASSERT_EQ(list.list_count(), 2);
  EXPECT_STREQ(list.rects[5]->text, "a.b") << "a name with dots loses its extension only";
  EXPECT_STREQ(list.rects[6]->text, "readme");
  list.list_clear();
  list.list_add_files("nowhere\\*", true);
  EXPECT_EQ(list.list_count(), 0) << "an unreadable folder gives an empty list";
}

TEST_F(Gui, TicksReachVisibleWindowsAfterTheirChildren) {
  gui_window* w = open_tree();
  w->wants_tick = true;
  gui_window* hidden = w->add_window();
  hidden->visible = false;
  // The grandchild is visible itself and asks for ticks, yet gets none: a hidden parent stops the
  // whole branch below it.
  gui_window* grandchild = hidden->add_window();
  grandchild->handler = gui_test::recorder;
  grandchild->wants_tick = true;
  user_interface.update();
  EXPECT_EQ(count(w, gui_tick), 1);
  EXPECT_EQ(count(grandchild, gui_tick), 0);
  user_interface.visible = false;
  // A command stored while the root is hidden is neither run nor dropped; it stays until an update
  // with the root visible.
  graphics_record.pending_command = 44;
  user_interface.update();
  EXPECT_EQ(graphics_record.pending_command, 44) << "waits while the root is hidden";
}

// Every named handler records which name it stands for.
std::vector<int>& opened() {
  // A log shared by all the handlers, which are plain functions and can carry no state. It
  // outlives a test, so clear it before counting.
  static std::vector<int> names;
  return names;
}

// Each name yields a function with its own address, which matters because find_child tells dialogs
// apart by their handler. Both creation and reshowing are logged. The main menu builds the menu
// bar, the start screen builds nothing, and the others build a small plain window.
template <int name>
void named_handler(gui_window* w, int event) {
  if (event == gui_create || event == gui_reshow) opened().push_back(name);
  if (event == gui_create && name != main_menu_handler_slot && name != start_screen_handler_slot)
    w->create(-0.2f, -0.2f, 0.2f, 0.2f, window_plain);
  if (event == gui_create && name == main_menu_handler_slot)
    w->create(-1, -1, 1, 1, window_menu_bar);
}

// Unfolds into one assignment per name, so slot n gets named_handler<n>. SetUp empties the hooks,
// so this has to be repeated after each call to it.
template <int... names>
void install(std::integer_sequence<int, names...>) {
  ((user_interface.hooks.handlers[names] = named_handler<names>), ...);
}

TEST_F(Gui, CommandCodesOpenTheirWindows) {
  install(std::make_integer_sequence<int, handler_name_count>{});
  // Static so that the hook, a lambda without captures, can read it. The hook sees the value at
  // the moment a command runs.
  static int build = -1;
  user_interface.hooks.current_vehicle_build = [] { return build; };

  // The entry for a code is at code - 1, and handler_name_count marks codes that open no window.
  // With the build at -1, codes 34 and 35 both lead to the new vehicle window.
  const gui_handler_name expected[gui::command_count] = {main_menu_handler_slot,
                                                         start_screen_handler_slot,
                                                         handler_name_count,
                                                         handler_name_count,
                                                         handler_name_count,
                                                         video_properties_handler_slot,
                                                         sound_properties_handler_slot,
                                                         joystick_properties_handler_slot,
                                                         joystick_buttons_handler_slot,
                                                         weather_and_time_handler,
                                                         date_and_time_handler,
                                                         advanced_weather_handler,
                                                         forecast_weather_handler,
                                                         water_settings_handler,
                                                         land_settings_handler,
                                                         select_vehicle_handler_slot,
                                                         manage_vehicles_handler,
                                                         vehicle_options_handler,
                                                         vehicle_options_other_handler,
                                                         atmospheric_settings_handler,
                                                         vehicle_views_handler,
                                                         objects_design_handler,
                                                         objects_management_handler,
                                                         scenery_files_handler,
                                                         instant_replay_handler,
                                                         keys_and_controls_handler_slot,
                                                         help_handler_slot,
                                                         vehicle_properties_handler,
                                                         vehicle_elements_handler,
                                                         vehicle_components_handler,
                                                         panel_design_handler,
                                                         create_situation_handler_slot,
                                                         adjust_vehicles_handler,
                                                         new_vehicle_handler,
                                                         new_vehicle_handler,
                                                         script_manager_handler,
                                                         cargo_status_handler,
                                                         cargo_points_handler,
                                                         dock_and_anchor_handler,
                                                         dock_points_handler,
                                                         mfd_radar_handler,
                                                         mfd_weapons_handler,
                                                         netplay_handler_slot,
                                                         remote_camera_handler,
                                                         lights_panel_handler,
                                                         sails_panel_handler,
                                                         vehicle_parts_handler};
  for (int code = 1; code <= gui::command_count; ++code) {
    if (code >= 3 && code <= 5) continue;  // the window and the device: the program's tests
    // A fresh root for every code keeps a dialog left by the previous one from being toggled or
    // swapped. This also clears the hooks, so they are set again below.
    SetUp();
    install(std::make_integer_sequence<int, handler_name_count>{});
    user_interface.hooks.current_vehicle_build = [] { return build; };
    opened().clear();
    graphics_record.pending_command = code;
    user_interface.update();
    EXPECT_EQ(graphics_record.pending_command, 0) << code;
    if (expected[code - 1] == handler_name_count) {
      EXPECT_TRUE(opened().empty()) << code;
      continue;
    }
    ASSERT_FALSE(opened().empty()) << code;
    // The last name counts, so a command may open another window before its own.
    EXPECT_EQ(opened().back(), expected[code - 1]) << code;
  }

  // Command 1 leaves the start screen for the menu bar, 2 comes back.
  SetUp();
  install(std::make_integer_sequence<int, handler_name_count>{});
  app.start_screen = 1;
  graphics_record.pending_command = 1;
  user_interface.update();
  EXPECT_EQ(app.start_screen, 0);
  EXPECT_EQ(user_interface.kind, window_menu_bar);
  graphics_record.pending_command = 2;
  user_interface.update();
  EXPECT_EQ(app.start_screen, 1);

  // The vehicle designer fits the vehicle; a swap closes its sibling; a toggle hides again.
  for (auto [b, name] :
       {std::pair{2, vehicle_components_handler}, std::pair{1, vehicle_elements_handler},
        std::pair{0, vehicle_properties_handler}}) {
    SetUp();
    install(std::make_integer_sequence<int, handler_name_count>{});
    user_interface.hooks.current_vehicle_build = [] { return build; };
    // Code 34 depends on the build: 2 opens the components, 1 the elements and 0 the properties,
    // where -1 gave the new vehicle window in the table above.
    build = b;
    opened().clear();
    graphics_record.pending_command = 34;
    user_interface.update();
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_EQ(opened()[0], name);
  }
  SetUp();
  install(std::make_integer_sequence<int, handler_name_count>{});
  graphics_record.pending_command = 10;
  user_interface.update();
  // Code 11 runs with the window of code 10 still open and must remove it, not just hide it, as
  // the search for it finds nothing.
  graphics_record.pending_command = 11;
  user_interface.update();
  EXPECT_EQ(user_interface.find_child(user_interface.named(weather_and_time_handler)), nullptr);
  EXPECT_NE(user_interface.find_child(user_interface.named(date_and_time_handler)), nullptr);
  graphics_record.pending_command = 44;
  user_interface.update();
  graphics_record.pending_command = 44;
  user_interface.update();
  gui_window* camera = user_interface.find_child(user_interface.named(remote_camera_handler));
  ASSERT_NE(camera, nullptr);
  // The second 44 only hides the camera window; it stays a child and can be shown again.
  EXPECT_FALSE(camera->visible);
  // Valid codes run from 1 to 47, so these lie outside on both sides. They must be cleared all the
  // same, or they would be looked at again in each update.
  for (int code : {0, 48, -3}) {
    graphics_record.pending_command = code;
    user_interface.update();
    EXPECT_EQ(graphics_record.pending_command, 0);
  }
}

TEST_F(Gui, ACommandStoredWhileOneRunsIsDroppedWithIt) {
  install(std::make_integer_sequence<int, handler_name_count>{});
  // The video window's build asks for the sound window, as a tab would.
  user_interface.hooks.handlers[video_properties_handler_slot] = [](gui_window* w, int event) {
    // Calling the usual handler keeps the window logged and built, so the nested request is the
    // only difference from a normal command.
    named_handler<video_properties_handler_slot>(w, event);
    if (event == gui_create) graphics_record.pending_command = 7;
  };
  opened().clear();
  graphics_record.pending_command = 6;
  user_interface.update();
  // The pending command is cleared after the handler has run, so the 7 stored meanwhile is wiped
  // along with the 6. The second update proves that it was not kept elsewhere: the log still holds
  // the video window alone.
  EXPECT_EQ(graphics_record.pending_command, 0);
  user_interface.update();
  EXPECT_EQ(opened(), std::vector<int>{video_properties_handler_slot});
}

}  // namespace
