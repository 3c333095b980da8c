// The message box (six modes: question, notice, text input, two file choices, question with a
// check box) and the quit question, built from the GUI toolkit's framed dialogs.
#include "windows/message_box.h"

#include <strings.h>
#include <algorithm>
#include <cstdio>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "platform/os/messages.h"
#include "scene/scene_proxie.h"

namespace {

// Handler slots the box keeps its extra controls in.
enum slot { input_slot, list_slot, check_slot };

constexpr int question_picture = 177;
constexpr int notice_picture = 178;

// The control is made by the window and then placed. With a null text set_text is not called at
// all, which is how add_picture gets a control with no caption.
gui_rect* add(gui_window* w, float x1, float y1, float x2, float y2, int kind,
              const char* text = nullptr) {
  gui_rect* r = w->add_rect();
  r->create(x1, y1, x2, y2, kind);
  if (text) r->set_text(text);
  return r;
}

// The picture is a note control without its outline. gui_texture_source is a hook that may be
// unset; the control is then still created, but no texture is assigned to it.
void add_picture(gui_window* w, float x1, float y1, float x2, float y2, int id) {
  gui_rect* r = add(w, x1, y1, x2, y2, rect_note);
  r->outlined = false;
  if (gui_texture_source) r->texture = gui_texture_source(id, true);
}

// Rebuilds the whole box from the request in the graphics record each time it is shown, so the
// asker must have filled in mode, caption and texts beforehand. The mode picks the layout here and
// is read again by accept() and store_check(), so it has to stay unchanged until the answer.
void build_box(gui_window* w) {
  graphics& g = graphics_record;
  w->clear();
  w->visible = true;
  const int mode = g.box_mode;
  // Extra half-width for long texts, added on both sides. A longest_line result of 60 gives 0.60 -
  // 0.35 = 0.25, so a question reaches from -0.77 to 0.77; results up to 35 give 0 and keep the
  // basic width.
  const float m =
      std::max(0.0f, 0.01f * static_cast<float>(app.longest_line(g.box_text, 256)) - 0.35f);
  // The controls of the previous showing went with clear(), so their slots are emptied before the
  // mode fills the one it needs. accept() and store_check() test for null.
  w->handler_slots[input_slot] = w->handler_slots[list_slot] = w->handler_slots[check_slot] =
      nullptr;
  auto frame = [&](float x1, float y1, float x2, float y2) {
    w->create(x1, y1, x2, y2, window_framed);
    w->alpha = 255.0f;
    w->fade_in = false;
    w->set_title(g.box_caption);
  };
  auto label = [&](float x1, float y1, float x2, float y2) {
    add(w, x1, y1, x2, y2, rect_caption, g.box_text)->wrapped = true;
  };
  switch (mode) {
    case 0:
    case 1:
      frame(-0.52f - m, -0.23f, 0.52f + m, 0.31f);
      label(-0.49f - m, -0.04f, 0.49f + m, 0.18f);
      if (mode == 0) {
        add(w, -0.49f - m, -0.18f, -0.07f - m, -0.08f, rect_button, "Yes");
        add(w, 0.07f + m, -0.18f, 0.49f + m, -0.08f, rect_button, "No");
      } else {
        add(w, -0.2f, -0.18f, 0.2f, -0.08f, rect_button, "OK");
      }
      add_picture(w, 0.3f + m, -0.04f, 0.49f + m, 0.18f,
                  mode == 0 ? question_picture : notice_picture);
      break;
    // Text input keeps a fixed width: m is not used, and a long prompt has to wrap inside the
    // label.
    case 2: {
      frame(-0.52f, -0.23f, 0.52f, 0.31f);
      label(-0.49f, -0.04f, 0.49f, 0.18f);
      add(w, -0.49f, -0.18f, -0.07f, -0.08f, rect_button, "Accept");
      add(w, 0.07f, -0.18f, 0.49f, -0.08f, rect_button, "Cancel");
      // The second text is the field's initial content, and accept() writes the edited text back
      // to the same buffer.
      gui_rect* input = add(w, -0.49f, -0.03f, 0.49f, 0.07f, rect_input, g.box_second_text);
      input->wrapped = true;
      w->handler_slots[input_slot] = input;
      break;
    }
    case 3:
    case 4: {
      const float e = mode == 3 ? 0.0f : 0.1f;  // mode 4 is wider
      frame(-0.52f - e, -0.75f, 0.52f + e, 0.83f);
      label(-0.49f - e, 0.6f, 0.49f + e, 0.7f);
      add(w, -0.49f - e, -0.7f, -0.07f, -0.58f, rect_button, "Accept");
      add(w, 0.07f, -0.7f, 0.49f + e, -0.58f, rect_button, "Cancel");
      gui_window* list = w->add_window();
      list->create(-0.49f - e, -0.52f, 0.49f + e, 0.55f, window_list_box);
      // The second text goes in as the argument for filling the list and comes out as the chosen
      // entry, because accept() overwrites it. An asker that needs the first value again must keep
      // its own copy.
      list->list_add_files(g.box_second_text, mode == 3);
      list->list_sort();
      w->handler_slots[list_slot] = list;
      break;
    }
    // A question whose frame reaches down to -0.3 instead of -0.23, with the buttons 0.07 lower,
    // to make room for the check box. Here the second text is the check box's caption.
    case 5: {
      frame(-0.52f - m, -0.3f, 0.52f + m, 0.31f);
      label(-0.49f - m, -0.04f, 0.49f + m, 0.18f);
      add(w, -0.49f - m, -0.25f, -0.07f - m, -0.15f, rect_button, "Yes");
      add(w, 0.07f + m, -0.25f, 0.49f + m, -0.15f, rect_button, "No");
      add_picture(w, 0.3f + m, -0.04f, 0.49f + m, 0.18f, question_picture);
      gui_rect* check = add(w, -0.49f, -0.06f, -0.1f, 0.04f, rect_check, g.box_second_text);
      check->centred = false;
      check->left_middle = true;
      check->state = g.box_check;
      w->handler_slots[check_slot] = check;
      break;
    }
    // Any other mode gives a notice without buttons, so no click can answer it; Enter still does
    // when there is an asker.
    default:
      frame(-0.62f - m, -0.23f, 0.62f + m, 0.31f);
      label(-0.59f - m, -0.2f, 0.59f + m, 0.1f);
      add_picture(w, 0.3f + m, -0.04f, 0.59f + m, 0.18f, notice_picture);
      break;
  }
}

// The answer is stored and the box hidden before the asker's handler runs. The handler can
// therefore read box_answer at once, and if it shows the box again for another question, that box
// is not hidden afterwards.
void answer(gui_window* w, int value) {
  graphics& g = graphics_record;
  g.box_answer = value;
  w->visible = false;
  if (g.box_asker && g.box_asker->handler) g.box_asker->handler(g.box_asker, gui_answer);
}

// "Accept" or Enter: the typed or chosen text goes back in the second text and the answer is 1.
// A file list with nothing chosen answers 0, as "Cancel" does, and leaves the second text as it
// was, so that no asker acts on a file without a name.
int accept(gui_window* w) {
  graphics& g = graphics_record;
  if (g.box_mode == 3 || g.box_mode == 4) {
    auto* list = static_cast<gui_window*>(w->handler_slots[list_slot]);
    if (!list || list->list_selected() < 0) return 0;
    // A name longer than the buffer is cut to fit and still ends in a null character.
    std::snprintf(g.box_second_text, sizeof g.box_second_text, "%s", list->list_selected_text());
  } else if (g.box_mode == 2) {
    if (auto* input = static_cast<gui_rect*>(w->handler_slots[input_slot]))
      std::snprintf(g.box_second_text, sizeof g.box_second_text, "%s", input->text);
  }
  return 1;
}

// Called for "Yes" and Enter only, so after "No" box_check still holds the value the asker put
// there.
void store_check(gui_window* w) {
  if (graphics_record.box_mode != 5) return;
  if (auto* check = static_cast<gui_rect*>(w->handler_slots[check_slot]))
    graphics_record.box_check = check->state;
}

// Buttons are recognised by their caption, ignoring case: "OK" from build_box() matches the "Ok"
// tested in the handler. The kind is checked as well, so a label that happens to read "Yes" does
// not count. Renaming a button means changing both places.
bool clicked(const gui_rect* r, const char* text) {
  return r && r->kind == rect_button && r->text && strcasecmp(r->text, text) == 0;
}

}  // namespace

void message_box_handler(gui_window* w, int event) {
  switch (event) {
    case gui_create:
    case gui_reshow:
      build_box(w);
      return;
    case gui_click: {
      // Without an asker nobody could receive the answer, so clicks and Enter are ignored.
      if (!graphics_record.box_asker) return;
      const gui_rect* r = w->rect(w->clicked_rect);
      if (clicked(r, "No") || clicked(r, "Cancel")) {
        answer(w, 0);
      } else if (clicked(r, "Yes")) {
        store_check(w);
        answer(w, 1);
      } else if (clicked(r, "Accept")) {
        // accept() runs first, as an argument, so the second text is already in place when
        // answer() calls the asker.
        answer(w, accept(w));
      } else if (clicked(r, "Ok")) {
        answer(w, 1);
      }
      return;
    }
    case gui_enter:
      if (!graphics_record.box_asker) return;
      // Enter stands for the affirmative button in each mode: store_check() does nothing outside
      // mode 5, and accept() returns 1 unless a file list has no selection.
      store_check(w);
      answer(w, accept(w));
      return;
    default:
      return;
  }
}

namespace {

enum quit_slot { no_slot, yes_slot };

// On the start screen the program ends; in a scene the scene ends and the start screen follows.
void quit_now() {
  if (app.start_screen) {
    app.minimised = 1;  // no further frame is drawn
    platform::os::post_quit_message(0);
  } else {
    proxie.close_scene();
  }
}

}  // namespace

// Sets app.paused when the question is built and clears it on each way out: "No", "Yes", Enter and
// the close event. A new way to dismiss the window must clear it too, or the program stays paused.
void quit_handler(gui_window* w, int event) {
  switch (event) {
    case gui_create: {
      w->clear();
      w->visible = true;
      w->create(-0.52f, -0.23f, 0.52f, 0.31f, window_framed);
      w->set_title(app.title);
      w->handler_slots[no_slot] = add(w, 0.07f, -0.18f, 0.49f, -0.08f, rect_button, "No");
      w->handler_slots[yes_slot] = add(w, -0.49f, -0.18f, -0.07f, -0.08f, rect_button, "Yes");
      add(w, -0.49f, -0.04f, 0.49f, 0.18f, rect_caption, "Do you really want to quit");
      add_picture(w, 0.3f, -0.04f, 0.49f, 0.18f, question_picture);
      app.paused = 1;
      return;
    }
    case gui_click: {
      const gui_rect* r = w->rect(w->clicked_rect);
      // These buttons are told apart by the pointers kept in the slots, not by caption as in the
      // message box.
      if (r == w->handler_slots[no_slot]) {
        app.paused = 0;
        w->visible = false;
      } else if (r == w->handler_slots[yes_slot]) {
        quit_now();
        app.paused = 0;
        w->visible = false;
      }
      return;
    }
    case gui_enter:
      quit_now();
      app.paused = 0;
      w->visible = false;
      return;
    case gui_close:
      app.paused = 0;
      return;
    default:
      return;
  }
}

void install_message_windows(gui& g) {
  g.hooks.handlers[message_box_handler_slot] = message_box_handler;
  g.hooks.handlers[quit_handler_slot] = quit_handler;
}
