// "Chat Input": one line near the lower right corner that takes the keys while it is shown;
// Enter sends it to every player, shows it here and closes the window.
#include <cstdio>

#include "app/graphics.h"
#include "app/gui.h"
#include "net/session.h"
#include "scene/scene_proxie.h"
#include "windows/network_windows.h"

namespace {

enum slot { line_slot };

gui_rect* line_of(gui_window* w) {
  return static_cast<gui_rect*>(w->handler_slots[line_slot]);
}

// Typing goes to the line, and the recent chat stays on screen meanwhile.
void take_keys(gui_window* w) {
  proxie.edit_buffer[0] = '\0';
  proxie.edit_focus = 1;
  proxie.edit_window = w;
  for (int i = 1; i <= w->rect_count; ++i)
    if (w->rect(i) == line_of(w)) w->selected_item = i;
  proxie.show_message_history = 1;
  proxie.focus_window = w;
  proxie.network_list_shown = 1;
}

void build(gui_window* w) {
  w->clear();
  w->visible = true;
  w->create(-0.8f, -0.1f, 0.8f, 0.18f, window_framed);
  w->set_position(graphics_record.screen_scale_x - 0.85f, 0.15f - graphics_record.screen_scale_y);
  w->set_title("Chat Input");
  gui_rect* line = w->add_rect();
  line->create(-0.78f, -0.08f, 0.78f, 0.08f, rect_input);
  line->centred = false;
  w->handler_slots[line_slot] = line;
}

void close(gui_window* w) {
  line_of(w)->set_text("");
  proxie.edit_buffer[0] = '\0';
  if (proxie.edit_window == w) proxie.edit_focus = 0;
  w->visible = false;
}

void send(gui_window* w) {
  text_message& chat = net_session.chat;
  std::snprintf(chat.text, sizeof chat.text, "%s", line_of(w)->text);  // at most 127 characters
  net_session.send(net_message_kind::chat, all_players);
  proxie.set_status("%s (me) - %s", net_session.own_name, chat.text);
  close(w);
}

}  // namespace

void chat_input_handler(gui_window* w, int event) {
  switch (event) {
    case gui_create:
      build(w);
      take_keys(w);
      return;
    case gui_reshow:
      take_keys(w);
      return;
    case gui_enter:
      send(w);
      return;
    case gui_close:
      close(w);
      return;
    default:
      return;
  }
}
