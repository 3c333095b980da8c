// The scene's message distribution in the running program: a click on a window's button
// reaches its handler through the real message loop, either button's release ends the press,
// and keys reach the GUI before the camera.
#include <gtest/gtest.h>

#include <cstring>

#include "app/d3d_app.h"
#include "app/gui.h"
#include "platform/os/keys.h"
#include "platform/os/messages.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "support/program_harness.h"

namespace os = platform::os;

namespace {

int clicks_on_ok = 0;

// A dialog with one "OK" button and one list, at the root's centre.
void dialog_handler(gui_window* w, int event) {
  if (event == gui_create) {
    w->create(-0.5f, -0.5f, 0.5f, 0.5f, window_framed);
    gui_rect* ok = w->add_rect();
    ok->create(-0.2f, -0.4f, 0.2f, -0.25f, rect_button);
    ok->set_text("OK");
    gui_window* list = w->add_window();
    list->create(-0.4f, -0.2f, 0.4f, 0.3f, window_list_box);
    for (const char* t : {"one", "two", "three"}) list->list_add(t);
    w->handler_slots[0] = list;
  } else if (event == gui_click) {
    const gui_rect* r = w->rect(w->clicked_rect);
    if (r && r->text && std::strcmp(r->text, "OK") == 0) ++clicks_on_ok;
  }
}

class SceneMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program.started());
    app.start_screen = 0;  // the hot keys of a running scene
    user_interface.open_dialog(dialog_handler);
    dialog = user_interface.find_child(dialog_handler);
    ASSERT_NE(dialog, nullptr);
    dialog->alpha = 255.0f;
    const os::rect c = os::client_rect(app.main_window);
    width = c.right - c.left;
    height = c.bottom - c.top;
  }

  // The client pixel of a point in the root's units, through the GUI's screen projection.
  os::lparam pixel(float x, float y) const {
    const float vx = x * proxie.screen_projection.m[0][0];
    const float vy = y * proxie.screen_projection.m[1][1];
    return os::make_lparam(static_cast<int>((vx + 1.0f) * static_cast<float>(width) / 2.0f),
                           static_cast<int>((1.0f - vy) * static_cast<float>(height) / 2.0f));
  }
  void click(float x, float y) {
    program.post(os::wm_lbuttondown, os::mk_lbutton, pixel(x, y));
    program.post(os::wm_lbuttonup, 0, pixel(x, y));
    ASSERT_TRUE(program.settle());
  }

  test_support::program_harness program;
  gui_window* dialog = nullptr;
  int width = 0, height = 0;
};

TEST_F(SceneMessages, ClickOnAButtonReachesItsHandler) {
  clicks_on_ok = 0;
  click(0.0f, -0.33f);
  EXPECT_EQ(clicks_on_ok, 1);
  EXPECT_EQ(proxie.gui_pressed, 0) << "cleared by the release";
  click(0.9f, 0.9f);  // beside the dialog: the start-screen root's body, no button
  EXPECT_EQ(clicks_on_ok, 1);
}

TEST_F(SceneMessages, ARightReleaseEndsThePressTheGuiHolds) {
  const os::lparam ok = pixel(0.0f, -0.33f);
  program.post(os::wm_lbuttondown, os::mk_lbutton, ok);
  program.run_passes(1);
  ASSERT_EQ(proxie.gui_pressed, 1);
  program.post(os::wm_rbuttondown, os::mk_lbutton | os::mk_rbutton, ok);
  program.post(os::wm_rbuttonup, os::mk_lbutton, ok);
  program.run_passes(2);
  EXPECT_EQ(proxie.gui_pressed, 0) << "released with the right button as with the left";
  program.post(os::wm_lbuttonup, 0, ok);
  ASSERT_TRUE(program.settle());
}

TEST_F(SceneMessages, KeysReachTheGuiBeforeTheCamera) {
  auto* list = static_cast<gui_window*>(dialog->handler_slots[0]);
  // One pass handles one message and runs no frame, so the camera's move stays as set.
  float up = world.camera.move[1];
  program.post(os::wm_keydown, os::vk_prior);
  program.run_passes(1);
  EXPECT_FLOAT_EQ(world.camera.move[1], up + 2.0f) << "no focus: the camera key acts";

  const gui_rect* first = list->rects[5];
  click(first->x1 + 0.05f, (first->y1 + first->y2) * 0.5f);
  ASSERT_EQ(proxie.key_focus, 1);
  up = world.camera.move[1];
  program.post(os::wm_keydown, os::vk_down);
  program.post(os::wm_keydown, os::vk_prior);
  program.run_passes(2);
  EXPECT_EQ(list->list_selected(), 0) << "down, then page up, both taken by the list";
  EXPECT_FLOAT_EQ(world.camera.move[1], up) << "the camera never saw Page Up";
}

}  // namespace
