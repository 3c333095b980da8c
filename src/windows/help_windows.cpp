// "Keys and controls" and the About window: a framed dialog around a text box that holds one
// text resource, with the four tabs along its bottom edge.
#include "windows/help_windows.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "platform/os/launch.h"
#include "platform/os/resources.h"

namespace {

constexpr int about_text = 175;
constexpr int keys_text = 176;
constexpr int version_string = 104;
constexpr int show_keys_command = 26;
constexpr int show_about_command = 27;
enum slot { text_box_slot, keys_tab_slot, about_tab_slot, index_tab_slot, changes_tab_slot };

gui_rect* add_tab(gui_window* w, float x1, float x2, const char* caption) {
  gui_rect* tab = w->add_rect();
  tab->create(x1, -1.1f, x2, -1.0f, rect_tab);
  tab->set_text(caption);
  return tab;
}

void build(gui_window* w, const char* title, int text_id, bool fixed_pitch) {
  w->clear();
  w->visible = true;
  w->create(-0.7f, -1.0f, 0.7f, 1.08f, window_framed);
  w->set_title(title);
  gui_window* box = w->add_window();
  box->create(-0.65f, -0.95f, 0.65f, 0.95f, window_text_box);
  if (gui_rect* area = box->last_rect_of_kind(rect_text_area)) {
    std::string text;  // a missing resource leaves the box empty
    if (graphics::load_text_resource(text_id, text)) area->set_text(text.c_str());
    const std::int32_t pale_yellow[4] = {255, 255, 225, 255};
    std::copy(pale_yellow, pale_yellow + 4, area->fill_colour);
    area->font_2 = fixed_pitch;
  }
  box->refresh();  // the scroll ranges follow the text
  w->handler_slots[text_box_slot] = box;
  w->handler_slots[keys_tab_slot] = add_tab(w, -0.65f, -0.35f, "Keys");
  w->handler_slots[about_tab_slot] = add_tab(w, -0.3f, 0.0f, "About");
  w->handler_slots[index_tab_slot] = add_tab(w, 0.05f, 0.35f, "Index");
  w->handler_slots[changes_tab_slot] = add_tab(w, 0.4f, 0.65f, "Changes");
}

void open_page(const char* path) {
  if (!platform::os::open_document(path)) app.log("Failed to open %s", path);
}

// Each tab hides the window: the keys and about tabs show the window they name on the next
// frame, the others open a page in the browser.
void click(gui_window* w) {
  const gui_rect* r = w->rect(w->clicked_rect);
  if (!r) return;
  if (r == w->handler_slots[keys_tab_slot]) {
    graphics_record.pending_command = show_keys_command;
  } else if (r == w->handler_slots[about_tab_slot]) {
    graphics_record.pending_command = show_about_command;
  } else if (r == w->handler_slots[index_tab_slot]) {
    open_page("help\\index.htm");
  } else if (r == w->handler_slots[changes_tab_slot]) {
    open_page("tools\\change_log.htm");
  } else {
    return;
  }
  w->visible = false;
}

}  // namespace

void keys_and_controls_handler(gui_window* w, int event) {
  if (event == gui_create) build(w, "Keys and controls", keys_text, true);
  if (event == gui_click) click(w);
}

void help_handler(gui_window* w, int event) {
  if (event == gui_create) {
    const platform::os::resource_entry* version =
        platform::os::find_resource("string", version_string);
    char title[256] = {};
    std::snprintf(title, sizeof title, "%s %s", app.title,
                  version ? reinterpret_cast<const char*>(version->data) : "");
    build(w, title, about_text, false);
  }
  if (event == gui_click) click(w);
}
