// "Netplay": this machine's address and the session's port and player name, the remote address
// and port to join, and the buttons that host, join and close. Its captions follow the session's
// state, and the window hides itself when that state changes.
#include <cstring>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "net/session.h"
#include "platform/net/machine.h"
#include "scene/scene_proxie.h"
#include "windows/network_windows.h"

namespace {

constexpr int main_menu_command = 1;
// These captions also identify the buttons: click() compares the pressed button's text with them,
// so both uses must keep sharing the same constants.
constexpr const char* host_caption = "Host a new session";
constexpr const char* join_caption = "Join an existing session";
constexpr const char* close_caption = "Disconnect and close session";

// Indices into the window's handler_slots. The two list slots hold a gui_window, the others a
// gui_rect, and at() must be called with the matching type.
enum slot {
  own_port_slot,
  name_slot,
  remote_address_slot,
  remote_port_slot,
  router_slot,
  publish_slot,
  host_slot,
  join_slot,
  find_slot,
  session_heading_slot,
  session_list_slot,
  tracker_list_slot,
};

// Written by build() and draw() together with the captions, so that draw() can notice a change.
bool shown_active = false;  // the session's state when the captions were last written

// The cast is unchecked, and the slot must already have been filled by build().
template <typename T>
T* at(gui_window* w, int i) {
  return static_cast<T*>(w->handler_slots[i]);
}

gui_rect* add(gui_window* w, float x1, float y1, float x2, float y2, int kind, const char* text) {
  gui_rect* r = w->add_rect();
  r->create(x1, y1, x2, y2, kind);
  r->set_text(text);
  return r;
}

gui_window* add_list(gui_window* w, float x1, float y1, float x2, float y2) {
  gui_window* c = w->add_window();
  c->create(x1, y1, x2, y2, window_list_box);
  return c;
}

// While a session is active both buttons carry the close caption, so either of them ends it. Reads
// the host and join slots, which must be filled first.
void write_captions(gui_window* w, bool active) {
  w->set_title(active ? "Netplay session is active" : "Start a netplay session");
  at<gui_rect>(w, host_slot)->set_text(active ? close_caption : host_caption);
  at<gui_rect>(w, join_slot)->set_text(active ? close_caption : join_caption);
}

void build(gui_window* w) {
  w->clear();
  w->visible = true;
  w->create(-0.65f, -1.04f, 0.65f, 1.24f, window_framed);
  const bool active = net_session.is_active();
  add(w, -0.59f, 0.98f, -0.2f, 1.08f, rect_caption, "My IP & Port");
  // The address given here is only a placeholder, replaced at once by the machine's own address.
  // The player name below is handled the same way.
  add(w, -0.17f, 0.98f, 0.25f, 1.08f, rect_field, "127.0.0.1")
      ->set_text(platform::net::local_ipv4_address().c_str());
  w->handler_slots[own_port_slot] = add(w, 0.29f, 0.98f, 0.59f, 1.08f, rect_input, "2502");
  gui_rect* router = add(w, 0.29f, 0.83f, 0.59f, 0.93f, rect_check, "Set Router");
  router->centred = false;
  router->state = net_session.set_router != 0;
  w->handler_slots[router_slot] = router;
  add(w, -0.59f, 0.83f, -0.2f, 0.93f, rect_caption, "My Name");
  add(w, -0.59f, 0.48f, -0.2f, 0.58f, rect_caption, "Remote IP & Port");
  w->handler_slots[name_slot] = add(w, -0.17f, 0.83f, 0.25f, 0.93f, rect_input, "This Player");
  at<gui_rect>(w, name_slot)->set_text(platform::net::user_name().c_str());
  w->handler_slots[remote_address_slot] =
      add(w, -0.17f, 0.48f, 0.25f, 0.58f, rect_input, "127.0.0.1");
  w->handler_slots[remote_port_slot] = add(w, 0.29f, 0.48f, 0.59f, 0.58f, rect_input, "2502");
  w->handler_slots[host_slot] = add(w, -0.17f, 0.66f, 0.59f, 0.78f, rect_button, host_caption);
  gui_rect* publish = add(w, -0.63f, 0.67f, -0.2f, 0.77f, rect_check, "Publish IP");
  publish->state = net_session.publish != 0;
  w->handler_slots[publish_slot] = publish;
  w->handler_slots[join_slot] = add(w, -0.17f, 0.3f, 0.59f, 0.42f, rect_button, join_caption);
  w->handler_slots[session_heading_slot] = add(w, -0.59f, 0.17f, 0.59f, 0.25f, rect_label,
                                               "Sessions on tracker - Select session to join");
  w->handler_slots[session_list_slot] = add_list(w, -0.59f, -0.34f, 0.59f, 0.17f);
  w->handler_slots[find_slot] = add(w, -0.59f, 0.3f, -0.2f, 0.42f, rect_button, "Find sessions");
  add(w, -0.59f, -0.48f, 0.59f, -0.4f, rect_label, "Available trackers - Select to check sessions");
  w->handler_slots[tracker_list_slot] = add_list(w, -0.59f, -0.95f, 0.59f, -0.48f);
  // Comes after the buttons are created, since it looks them up in their slots; it replaces their
  // initial captions if a session is already running.
  write_captions(w, active);
  w->wants_draw = true;
  // Must match the captions just written. If it were still false while a session is active, the
  // first draw would take that for a change and hide the window that was just opened.
  shown_active = active;
}

// The pointer leads into the control's own text and is not a copy, so it should be used before the
// control changes or goes away.
const char* text_of(gui_window* w, int i) {
  return at<gui_rect>(w, i)->text;
}

// Host or join; a session that did not open is closed again. From the start screen the empty
// world loads and the main menu comes.
void start(gui_window* w, bool host) {
  // Hosting passes the port from the top row, joining the one beside the remote address. With
  // untouched fields both are "2502". The remote address is passed in either case.
  const bool opened = net_session.open(host, text_of(w, name_slot), text_of(w, remote_address_slot),
                                       text_of(w, host ? own_port_slot : remote_port_slot));
  if (!opened) net_session.close();
  at<gui_window>(w, session_list_slot)->list_clear();
  // Inside a running scene there is nothing more to do; the window is then hidden by draw() once
  // it sees the session's new state.
  if (!app.start_screen) return;
  proxie.load_scenery(0.0, 0.0, 10.0f, 0.0f, "NULL", "NULL");
  proxie.play_next_music();
  graphics_record.pending_command = main_menu_command;
  app.start_screen = 0;
  w->visible = false;
}

void click(gui_window* w) {
  const gui_rect* r = w->rect(w->clicked_rect);
  // Anything but a button gives an empty caption, which equals none of the three, so the click
  // goes straight on to the check boxes.
  const char* caption = r && r->kind == rect_button ? r->text : "";
  // Read once, before anything is opened or closed. Checking it along with the caption covers
  // captions that are out of date: if the session has ended but the button still says close, no
  // branch is taken.
  const bool active = net_session.is_active();
  if (!active && std::strcmp(caption, host_caption) == 0) {
    start(w, true);
  } else if (!active && std::strcmp(caption, join_caption) == 0) {
    start(w, false);
  } else if (active && std::strcmp(caption, close_caption) == 0) {
    // The captions are not touched here. The next draw finds the state changed from true to false,
    // rewrites them and hides the window.
    net_session.close();
    proxie.set_status("Session is closed");
    at<gui_window>(w, session_list_slot)->list_clear();
  }
  // The boxes take effect at once, whatever was clicked.
  net_session.publish = at<gui_rect>(w, publish_slot)->state ? 1 : 0;
  net_session.set_router = at<gui_rect>(w, router_slot)->state ? 1 : 0;
}

// The window closes itself when the session starts or ends.
void draw(gui_window* w) {
  const bool active = net_session.is_active();
  if (active == shown_active) return;
  write_captions(w, active);
  w->visible = false;
  // Remembering the new state makes this happen once per change; otherwise each later draw would
  // hide the window again.
  shown_active = active;
}

}  // namespace

void netplay_handler(gui_window* w, int event) {
  switch (event) {
    case gui_create:
      build(w);
      return;
    case gui_click:
      click(w);
      return;
    case gui_draw:
      draw(w);
      return;
    default:
      return;
  }
}

// Fills only empty entries, so a handler bound earlier stays in place, unlike
// install_message_windows(), which overwrites. The chat line's handler is bound here too.
void install_network_windows(gui& g) {
  if (!g.hooks.handlers[netplay_handler_slot])
    g.hooks.handlers[netplay_handler_slot] = netplay_handler;
  if (!g.hooks.handlers[chat_input_handler_slot])
    g.hooks.handlers[chat_input_handler_slot] = chat_input_handler;
}
