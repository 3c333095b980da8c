// The message box protocol (request, modes, answers through event 9, re-use of the open box)
// and the quit question, driven through the GUI record as the program drives them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "platform/os/keys.h"
#include "platform/os/messages.h"
#include "scene/scene_proxie.h"
#include "support/temp_folder.h"
#include "windows/message_box.h"

namespace os = platform::os;

namespace {

// File-level because the handler is a plain function without state of its own. SetUp zeroes it, so
// each test counts only its own answers.
int answers = 0;
void asker_handler(gui_window*, int event) {
  if (event == gui_answer) ++answers;
}

class MessageBox : public ::testing::Test {
 protected:
  // The GUI record and app are global and outlast a test, so the root is rebuilt here. Hooks are
  // emptied before the message windows are installed, and kind is set before set_screen builds the
  // root.
  void SetUp() override {
    user_interface.clear();
    user_interface.hooks = {};
    install_message_windows(user_interface);
    user_interface.visible = true;
    user_interface.kind = window_root;
    user_interface.set_screen();
    // The title becomes the prefix of every box caption; the caption test relies on its length.
    std::snprintf(app.title, sizeof app.title, "%s", "Kestrune");
    asker.handler = asker_handler;
    answers = 0;
    app.paused = 0;
  }

  gui_window* box() const { return user_interface.find_child(message_box_handler); }
  // Matches the exact spelling, case included, and returns null when no button has that text;
  // click then fails on the null.
  gui_rect* button(gui_window* w, const char* text) const {
    for (int i = 0; i < w->rect_count; ++i)
      if (w->rects[i]->kind == rect_button && std::strcmp(w->rects[i]->text, text) == 0)
        return w->rects[i];
    return nullptr;
  }
  // A press and release in the middle of a control of a window at the root's origin.
  void click(gui_rect* r) {
    ASSERT_NE(r, nullptr);
    const float x = (r->x1 + r->x2) * 0.5f, y = (r->y1 + r->y2) * 0.5f;
    // Maps root coordinates, -1 to 1 with y upwards, to pixels of a 640 x 480 window: x -0.5 and y
    // 0.25 give 160 and 180. The window's own position is not added, hence the limit to windows at
    // the origin.
    user_interface.on_mouse_down(static_cast<int>((x + 1.0f) * 320.0f),
                                 static_cast<int>((1.0f - y) * 240.0f));
    user_interface.on_mouse_up();
  }
  // Requests a box as the program does, with 7 as the question number. No frames run in these
  // tests, so alpha is put at its full value by hand.
  void ask(int mode, const char* text = "Really?", const char* second = "") {
    user_interface.message_box(&asker, "Question", text, mode, 7, second);
    ASSERT_NE(box(), nullptr);
    box()->alpha = 255.0f;
  }

  gui_window asker;
};

TEST_F(MessageBox, RequestFillsTheRecordAndAnswersTheAsker) {
  // Longer than the record's field on purpose. "Kestrune - " takes 11 characters, so 244 of the
  // 300 letters fit into the 255 that remain.
  const std::string caption(300, 'c');
  user_interface.message_box(&asker, caption.c_str(), "Body", 0, 42, "second");
  graphics& g = graphics_record;
  EXPECT_EQ(std::strlen(g.box_caption), 255u);
  EXPECT_EQ(std::strncmp(g.box_caption, "Kestrune - ccc", 14), 0);
  EXPECT_STREQ(g.box_text, "Body");
  EXPECT_EQ(g.box_question, 42);
  EXPECT_EQ(g.box_asker, &asker);
  gui_window* b = box();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->kind, window_framed);
  EXPECT_STREQ(b->rects[1]->text, g.box_caption);
  b->alpha = 255.0f;
  click(button(b, "No"));
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(g.box_answer, 0);
  EXPECT_FALSE(b->visible);

  // The answered box was hidden, not removed, so this request finds the same window and shows it
  // in another mode.
  ask(1);
  EXPECT_EQ(box(), b) << "the box is re-used";
  EXPECT_TRUE(b->visible);
  click(button(b, "OK"));
  EXPECT_EQ(answers, 2);
  EXPECT_EQ(g.box_answer, 1) << "OK answers although it is not spelled Ok";
}

TEST_F(MessageBox, LongLinesWidenTheBox) {
  ask(0, "short");
  EXPECT_FLOAT_EQ(box()->rects[0]->x1, -0.52f);
  // 45 characters move the left edge from -0.52 to -0.62. The box is still open from the first
  // request, so its width must follow the new text.
  ask(0, "123456789012345678901234567890123456789012345");
  EXPECT_NEAR(box()->rects[0]->x1, -0.62f, 1e-5f);
}

TEST_F(MessageBox, TextInputReturnsTheTypedText) {
  ask(2, "Name?", "default");
  // rect() counts from 1, unlike the rects array, so rect_count names the last control.
  gui_rect* input = box()->rect(box()->rect_count);
  ASSERT_EQ(input->kind, rect_input);
  EXPECT_STREQ(input->text, "default");
  // The click gives the field the focus; the character that follows is appended to the default
  // text.
  click(input);
  user_interface.on_message(os::wm_char, 'X');
  click(button(box(), "Accept"));
  EXPECT_STREQ(graphics_record.box_second_text, "defaultX");
  EXPECT_EQ(graphics_record.box_answer, 1);
}

TEST_F(MessageBox, FileChoiceAnswersYesWithTheChosenNameAndNoWithoutOne) {
  test_support::temp_folder folder;
  // Written in reverse order, so that finding Alpha first shows the list is sorted.
  folder.write("zeta.sit", "");
  folder.write("Alpha.sit", "");
  ask(4, "Choose", "*.sit");
  auto* list = static_cast<gui_window*>(box()->children[0]);
  ASSERT_EQ(list->list_count(), 2);
  // Entries start at index 5 and are shown without their extension; the answer further down
  // carries the full name, zeta.sit.
  EXPECT_STREQ(list->rects[5]->text, "Alpha");
  user_interface.on_message(os::wm_keydown, os::vk_return);  // Enter, nothing selected
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(graphics_record.box_answer, 0) << "no file chosen";
  EXPECT_STREQ(graphics_record.box_second_text, "*.sit") << "left as it was";

  ask(4, "Choose", "*.sit");
  click(button(box(), "Accept"));  // likewise
  EXPECT_EQ(answers, 2);
  EXPECT_EQ(graphics_record.box_answer, 0);
  EXPECT_STREQ(graphics_record.box_second_text, "*.sit");

  ask(3, "Choose", "*.sit");
  list = static_cast<gui_window*>(box()->children[0]);
  click(list->rects[6]);
  click(button(box(), "Accept"));
  EXPECT_EQ(graphics_record.box_answer, 1);
  EXPECT_STREQ(graphics_record.box_second_text, "zeta.sit");
}

TEST_F(MessageBox, CheckBoxStateCarriesToTheNextBox) {
  // The record outlives the box and the test, so the starting state is set explicitly.
  graphics_record.box_check = false;
  ask(5, "Sure?", "Do not ask again");
  gui_rect* check = nullptr;
  for (int i = 0; i < box()->rect_count; ++i)
    if (box()->rects[i]->kind == rect_check) check = box()->rects[i];
  ASSERT_NE(check, nullptr);
  click(check);
  click(button(box(), "Yes"));
  EXPECT_TRUE(graphics_record.box_check);
  // Nothing passes the state along with this request: it comes from the record, where the click on
  // the first box left it.
  ask(5, "Again?", "Do not ask again");
  for (int i = 0; i < box()->rect_count; ++i) {
    if (box()->rects[i]->kind == rect_check) {
      EXPECT_TRUE(box()->rects[i]->state);
    }
  }
}

TEST_F(MessageBox, NoOwnerLeavesTheBoxOpenAndCloseSendsNoAnswer) {
  ask(0);
  graphics_record.box_asker = nullptr;
  click(button(box(), "Yes"));
  EXPECT_TRUE(box()->visible);
  // With the asker back in place, a count of 0 after closing shows that the close button sent
  // nothing, not that nobody was there to receive it.
  graphics_record.box_asker = &asker;
  click(box()->rects[2]);  // close button
  EXPECT_FALSE(box()->visible);
  EXPECT_EQ(answers, 0);
}

TEST_F(MessageBox, QuitQuestionPausesAndYesQuitsOnTheStartScreen) {
  user_interface.on_message(os::wm_keydown, os::vk_escape);  // no framed window: the question
  gui_window* quit = user_interface.find_child(quit_handler);
  ASSERT_NE(quit, nullptr);
  quit->alpha = 255.0f;
  EXPECT_EQ(app.paused, 1);
  EXPECT_STREQ(quit->rects[quit->rect_count - 2]->text, "Do you really want to quit");
  click(button(quit, "No"));
  EXPECT_EQ(app.paused, 0);
  EXPECT_FALSE(quit->visible);

  user_interface.open_dialog(quit_handler);
  quit = user_interface.find_child(quit_handler);
  quit->alpha = 255.0f;
  // The meaning of Yes depends on this flag: on the start screen it quits, while in a running
  // scene it goes back to the start screen.
  ASSERT_EQ(app.start_screen, 1);
  // Cleared first so that the 1 checked below can only come from the click, and cleared again
  // afterwards because app is shared with later tests.
  app.minimised = 0;
  click(button(quit, "Yes"));
  EXPECT_EQ(app.minimised, 1);
  EXPECT_EQ(app.paused, 0);
  app.minimised = 0;
  os::shutdown_windows();  // the quit message it posted goes with the window system
}

}  // namespace
