// "GPS MAP": the handheld GPS's face, its display and twelve buttons. A window under the GUI root
// shows the one global record; a window without a parent (a panel's) owns a record of its own.
#include "cockpit/windows/gps_window.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "cockpit/windows/gps.h"
#include "scene/scene_proxie.h"

namespace {

enum slot { record_slot };

// The text is also the button's command: click() compares it with fixed strings, so a changed
// label needs the same change there.
struct button {
  const char* text;
  float x1, y1, x2, y2;
};
constexpr button buttons[] = {
    {"^", 0.45f, 0.50f, 0.58f, 0.63f},       {"v", 0.45f, 0.23f, 0.58f, 0.36f},
    {"<", 0.32f, 0.36f, 0.45f, 0.49f},       {">", 0.58f, 0.36f, 0.71f, 0.49f},
    {"Z OUT", 0.32f, 0.05f, 0.50f, 0.18f},   {"Z IN", 0.53f, 0.05f, 0.71f, 0.18f},
    {"NAV", 0.32f, -0.20f, 0.50f, -0.07f},   {"GOTO", 0.53f, -0.20f, 0.71f, -0.07f},
    {"MENU", 0.32f, -0.38f, 0.50f, -0.25f},  {"QUIT", 0.53f, -0.38f, 0.71f, -0.25f},
    {"ENTER", 0.32f, -0.56f, 0.50f, -0.43f}, {"MARK", 0.53f, -0.56f, 0.71f, -0.43f}};

// Null before attach, after detach, or when the allocation failed, so the event handlers test it
// before use.
gps* record(gui_window* w) {
  return static_cast<gps*>(w->handler_slots[record_slot]);
}

void set_colour(gui_rect* r, int red, int green, int blue, int alpha) {
  if (!r) return;
  r->fill_colour[0] = red, r->fill_colour[1] = green, r->fill_colour[2] = blue;
  r->fill_colour[3] = alpha;
}

// Does nothing when a record is already there, so repeated reshow events keep the GPS state.
void attach(gui_window* w) {
  if (record(w)) return;
  w->handler_slots[record_slot] = w->parent ? &global_gps : new (std::nothrow) gps;
}

// Only a window without a parent owns its record; the global one must not be deleted. The parent
// therefore has to be the same, set or null, as when attach ran. The cleared slot lets a later
// reshow attach again.
void detach(gui_window* w) {
  if (!w->parent) delete record(w);
  w->handler_slots[record_slot] = nullptr;
}

void build(gui_window* w) {
  w->clear();
  w->visible = true;
  w->create(-0.73f, -0.69f, 0.73f, 0.77f, window_framed);
  set_colour(w->first_rect_of_kind(rect_body), 63, 63, 63, 191);
  set_colour(w->first_rect_of_kind(rect_title), 127, 127, 127, 255);
  w->set_title("GPS MAP");
  gui_rect* face = w->add_rect();
  face->create(-0.69f, -0.65f, 0.3f, 0.65f, rect_box);
  set_colour(face, 255, 255, 255, 255);
  for (const button& b : buttons) {
    gui_rect* r = w->add_rect();
    r->create(b.x1, b.y1, b.x2, b.y2, rect_button);
    r->set_text(b.text);
  }
  w->wants_draw = true;
  w->wants_tick = true;
  // Goes through the reshow event to attach the record, so creating and reshowing share one path.
  gps_map_handler(w, gui_reshow);
}

// A step is 60 / zoom degrees, a quarter of the map's half width of 240 / zoom, so a press moves
// the picture equally far at every zoom.
void pan(gps& g, float dx, float dy) {
  if (g.page != gps::map_page) return;
  g.pan_longitude += dx * 60.0f / g.zoom;
  g.pan_latitude += dy * 60.0f / g.zoom;
}

void open_sub_page(gps& g, int page) {
  g.return_page = g.page;
  g.page = page;
  g.cursor = 0;
}

void click(gui_window* w) {
  gps* g = record(w);
  const gui_rect* r = w->rect(w->clicked_rect);
  if (!g || !r || !r->text) return;
  const auto is = [r](const char* text) { return std::strcmp(r->text, text) == 0; };
  // Relies on the enum order, in which Goto, Mark and Menu come after the four pages that NAV
  // cycles.
  const bool list_page = g->page >= gps::goto_page;
  if (is("NAV")) {
    g->page = (g->page + 1) % 4;
    g->return_page = g->page;
    g->pan_longitude = g->pan_latitude = 0.0f;
  } else if (is("GOTO")) {
    open_sub_page(*g, gps::goto_page);
  } else if (is("MARK")) {
    open_sub_page(*g, gps::mark_page);
  } else if (is("MENU")) {
    open_sub_page(*g, gps::menu_page);
  } else if (is("ENTER")) {
    // The action runs before the cursor is cleared and the page changed, so it still finds the row
    // that was chosen.
    if (g->page == gps::goto_page) g->enter_goto();
    if (g->page == gps::mark_page) g->enter_mark();
    if (g->page == gps::menu_page) g->enter_menu();
    g->cursor = 0;
    g->page = g->return_page;
  } else if (is("QUIT")) {
    g->cursor = 0;
    g->pan_longitude = g->pan_latitude = 0.0f;
    g->page = g->return_page;
  } else if (is("v")) {
    pan(*g, 0.0f, -1.0f);
    // There is no upper limit here because the length of the list is known to the page, which
    // clamps the cursor when it draws.
    if (list_page) ++g->cursor;
  } else if (is("^")) {
    pan(*g, 0.0f, 1.0f);
    if (list_page) g->cursor = std::max(0, g->cursor - 1);
  } else if (is("<")) {
    pan(*g, -1.0f, 0.0f);
  } else if (is(">")) {
    pan(*g, 1.0f, 0.0f);
  } else if (is("Z IN")) {
    // In and out are not inverse steps: 1024 goes to 1280 and then back to 960. The limits keep
    // the zoom from reaching 0, by which pan() divides.
    if (g->page == gps::map_page) g->zoom = std::min(1000000.0f, g->zoom * 1.25f);
  } else if (is("Z OUT")) {
    if (g->page == gps::map_page) g->zoom = std::max(1.0f, g->zoom * 0.75f);
  }
}

}  // namespace

void gps_map_handler(gui_window* w, int event) {
  switch (event) {
    case gui_create:
      build(w);
      return;
    case gui_click:
      click(w);
      return;
    case gui_draw:
      if (gps* g = record(w); g && app.device) g->draw_page(*app.device, graphics_record);
      return;
    case gui_tick:
      // Ticks can come more often than a fix is wanted; the record is updated only when its last
      // update is more than 30 ms old.
      if (gps* g = record(w); g && proxie.clock_ms - g->last_update > 30) g->update();
      return;
    case gui_reshow:
      attach(w);
      return;
    case gui_close:
      detach(w);
      return;
    default:
      return;
  }
}
