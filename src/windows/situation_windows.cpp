// "Load Situation" and "Save situation": framed dialogs over the situations folder. A situation
// "name" is the file "situations\<name>.txt" with its picture "situations\<name>.jpg"; names are
// used literally, so '*' and '?' in them are ordinary characters.
#include "windows/situation_windows.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "platform/gfx/device.h"
#include "platform/os/delete_file.h"
#include "platform/os/files.h"
#include "platform/os/library.h"
#include "platform/os/replace_file.h"
#include "platform/os/text.h"
#include "scene/scene_proxie.h"
#include "scenery/land.h"

namespace {

// Both dialogs are event handlers: the create event builds the controls and stores them in the
// window's handler_slots, and later events find them there by slot number. In the load dialog
// control runs as a chain: the scenery list fills the situation list, whose selection then fills
// the title, picture and description. Each link makes a list the active child and calls
// load_situation_handler again with gui_child_changed. Deleting takes two events, the click that
// asks and the answer that acts. The save dialog pauses the program while it is shown and must
// lift that pause on each way out.
constexpr int main_menu_command = 1;
constexpr int create_situation_command = 32;
constexpr int netplay_command = 43;
// A path has to be shorter than this, so its terminator fits too. "situations\" and ".txt" take 15
// characters, which leaves 112 for a name.
constexpr std::size_t max_path = 128;
// This entry has to stay at index 0 after list_sort, because list_situations takes index 0 to mean
// no filter. Its '#' sorts before letters and digits in ASCII.
constexpr const char* all_situations = "# All situations";

enum load_slot {
  scenery_list_slot,
  situation_list_slot,
  description_slot,
  picture_slot,
  start_slot,
  netplay_slot,
  delete_slot,
  new_slot,
};

gui_rect* add(gui_window* w, float x1, float y1, float x2, float y2, int kind, const char* text) {
  gui_rect* r = w->add_rect();
  r->create(x1, y1, x2, y2, kind);
  if (text) r->set_text(text);
  return r;
}

gui_window* add_child(gui_window* w, float x1, float y1, float x2, float y2, int kind) {
  gui_window* c = w->add_window();
  c->create(x1, y1, x2, y2, kind);
  return c;
}

// The slots carry no type and the cast checks nothing, so T must be the type that the build
// function stored under that number.
template <typename T>
T* slot(gui_window* w, int i) {
  return static_cast<T*>(w->handler_slots[i]);
}

std::string file_of(const std::string& name, const char* extension) {
  return "situations\\" + name + extension;
}

// The first whitespace-separated words of a file, at most `count`.
std::vector<std::string> first_words(const std::string& path, int count) {
  std::vector<std::string> words;
  std::string text;
  // An unreadable file gives an empty list, the same as a blank one, so callers check the size
  // before they use a word.
  if (!platform::os::read_file(path, text, 512)) return words;
  std::size_t p = 0;
  while (static_cast<int>(words.size()) < count) {
    p = text.find_first_not_of(" \t\r\n\v\f", p);
    if (p == std::string::npos) break;
    // The last word may run to the end of the text. The search then returns npos, the largest
    // size_t, and min turns it into the text's size.
    const std::size_t end = std::min(text.find_first_of(" \t\r\n\v\f", p), text.size());
    words.push_back(text.substr(p, end - p));
    p = end;
  }
  return words;
}

std::string stream_float(float v) {
  char buf[32];
  // to_chars ignores the locale, so the decimal mark is a point on every system. Six significant
  // digits are kept: 12.5 gives "12.5" and 1234567 gives "1.23457e+06". It writes no terminator,
  // hence the string is cut at r.ptr.
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
  return std::string(buf, r.ptr);
}

// The situation a scenery starts with when it has none: the camera 2000 m above the middle of
// its bounds, everything else from the reader's defaults. Written to the file given, or to the
// scenery's own name.
void write_default_situation(const land& l, int i, std::string file = {}) {
  const std::string name = l.catalogue_names[i];
  if (file.empty()) file = file_of(name, ".txt");
  const std::string text =
      name + "\t[scenery]\n\n" +
      stream_float((l.catalogue_west[i] + l.catalogue_east[i]) / 2.0f) + "\t[camera_east]\n" +
      stream_float((l.catalogue_south[i] + l.catalogue_north[i]) / 2.0f) + "\t[camera_north]\n" +
      "2000\t[camera_alt]\n\n@\nThis situation was saved by the program";
  if (!platform::os::replace_file(file, text)) app.log("Failed to save %s", file.c_str());
}

void list_situations(gui_window* w) {
  auto* sceneries = slot<gui_window>(w, scenery_list_slot);
  auto* situations = slot<gui_window>(w, situation_list_slot);
  const int index = sceneries->list_selected();
  const std::string scenery = sceneries->list_selected_text();
  situations->list_clear();
  for (const std::string& file :
       platform::os::find_entries("situations\\*.txt", platform::os::entry_kind::files)) {
    // The search pattern ends in ".txt", so dropping four characters leaves the situation's name.
    const std::string name = file.substr(0, file.size() - 4);
    // With a scenery chosen, each file is opened for its first word, and files that are unreadable
    // or blank are left out. Index 0 lists every file without opening it.
    if (index != 0) {
      const std::vector<std::string> words = first_words(file_of(name, ".txt"), 1);
      if (words.empty() || words[0] != scenery) continue;
    }
    situations->list_add(name.c_str());
  }
  situations->list_sort();
  // A scenery without situations gets its default one here, so choosing it offers something to
  // start. With the "all" entry selected the text matches no catalogue name unless a scenery is
  // called just that, and the list stays empty.
  if (situations->list_count() == 0) {
    const land& l = proxie.current_land();
    for (int i = 0; i < l.catalogue_count; ++i) {
      if (scenery != l.catalogue_names[i]) continue;
      write_default_situation(l, i);
      situations->list_add(scenery.c_str());
      break;
    }
  }
  situations->list_select(0);
  // The situation list must become the active child before the handler is called. With the scenery
  // list still active, child_changed would come straight back to this function and recurse without
  // end.
  w->select_child(situations);
  load_situation_handler(w, gui_child_changed);
}

void show_situation(gui_window* w) {
  auto* situations = slot<gui_window>(w, situation_list_slot);
  // An empty list can leave nothing selected; the title, picture and description then stay as they
  // were.
  if (situations->list_selected() < 0) return;
  const std::string name = situations->list_selected_text();
  char title[256];
  std::snprintf(title, sizeof title, "Load Situation - %s", name.c_str());
  w->set_title(title);
  graphics::reload_texture(file_of(name, ".jpg").c_str(), &slot<gui_rect>(w, picture_slot)->texture);
  slot<gui_window>(w, description_slot)->text_load(file_of(name, ".txt").c_str());
}

// The scenery filter back to every situation.
void list_all(gui_window* w) {
  auto* sceneries = slot<gui_window>(w, scenery_list_slot);
  sceneries->list_select(0);
  w->select_child(sceneries);
  load_situation_handler(w, gui_child_changed);
}

void build_load(gui_window* w) {
  w->clear();
  w->visible = true;
  w->create(-1.22f, -1.22f, 1.22f, 1.25f, window_framed);
  w->set_title("Load Situation");
  add(w, -1.18f, 0.02f, -0.66f, 0.1f, rect_label, "Scenery");
  w->handler_slots[scenery_list_slot] = add_child(w, -1.18f, -0.9f, -0.66f, 0.02f, window_list_box);
  add(w, -1.18f, 1.02f, -0.02f, 1.1f, rect_label, "Situation");
  w->handler_slots[situation_list_slot] =
      add_child(w, -1.18f, 0.21f, -0.02f, 1.02f, window_list_box);
  add(w, -0.6f, 0.02f, 1.16f, 0.1f, rect_label, "Description");
  w->handler_slots[description_slot] = add_child(w, -0.6f, -0.9f, 1.16f, 0.02f, window_text_box);
  w->handler_slots[picture_slot] = add(w, 0.04f, 0.2f, 1.16f, 1.12f, rect_note, nullptr);
  w->handler_slots[delete_slot] = add(w, -1.18f, -1.15f, -0.68f, -1.0f, rect_button, "Delete");
  w->handler_slots[new_slot] = add(w, -0.6f, -1.15f, -0.1f, -1.0f, rect_button, "New");
  w->handler_slots[netplay_slot] = add(w, 0.08f, -1.15f, 0.58f, -1.0f, rect_button, "NetPlay");
  w->handler_slots[start_slot] = add(w, 0.66f, -1.15f, 1.16f, -1.0f, rect_button, "Start >>");

  auto* sceneries = slot<gui_window>(w, scenery_list_slot);
  sceneries->list_add(all_situations);
  const land& l = proxie.current_land();
  for (int i = 0; i < l.catalogue_count; ++i) sceneries->list_add(l.catalogue_names[i]);
  sceneries->list_sort();
  // This has to come last: it runs the handler at once, which reads both lists, the picture and
  // the description from their slots.
  list_all(w);
}

void click_load(gui_window* w) {
  const gui_rect* r = w->rect(w->clicked_rect);
  if (!r) return;
  // NetPlay and New are answered before the selection check because neither needs a situation, so
  // they work with an empty list.
  if (r == w->handler_slots[netplay_slot]) {
    // Without the network window bound the button does nothing.
    if (!user_interface.named(netplay_handler_slot)) return;
    graphics_record.pending_command = netplay_command;
    w->close();
    return;
  }
  if (r == w->handler_slots[new_slot]) {
    graphics_record.pending_command = create_situation_command;
    w->close();
    return;
  }
  auto* situations = slot<gui_window>(w, situation_list_slot);
  if (situations->list_selected() < 0) {
    user_interface.message_box(w, "Selection Error", "No situation was selected", 1, 0, nullptr);
    return;
  }
  const std::string name = situations->list_selected_text();
  if (r == w->handler_slots[start_slot]) {
    proxie.load_situation(file_of(name, ".txt").c_str());
    proxie.play_next_music();
    // Started from the start screen, the dialog also queues the main menu command. Clearing the
    // flag keeps a later load from queuing it again.
    if (app.start_screen) {
      graphics_record.pending_command = main_menu_command;
      app.start_screen = 0;
    }
    // The window is hidden and keeps its controls; gui_reshow then only has to list the situations
    // again.
    w->visible = false;
  } else if (r == w->handler_slots[delete_slot]) {
    const std::vector<std::string> words = first_words(file_of(name, ".txt"), 2);
    // The mark is looked for inside the file's second word, so "Alps [original]" is refused. A
    // file with fewer than two words, or one that can't be read, counts as deletable.
    if (words.size() == 2 && words[1].find("original") != std::string::npos) {
      user_interface.message_box(w, "Delete Situation",
                                 "This is an original situation and cannot be deleted", 1, 0,
                                 nullptr);
      return;
    }
    char question[256];
    std::snprintf(question, sizeof question, "Ok to delete [%s]", name.c_str());
    // Nothing is deleted yet. The notices pass 1, 0 here and this question 0, 1; answer_load acts
    // only when box_question is 1.
    user_interface.message_box(w, "Delete Situation", question, 0, 1, nullptr);
  }
}

void answer_load(gui_window* w) {
  if (graphics_record.box_question != 1 || graphics_record.box_answer != 1) return;
  auto* situations = slot<gui_window>(w, situation_list_slot);
  // The name was not kept while the question was open, so the selection is read again and has to
  // be checked again.
  if (situations->list_selected() < 0) return;
  const std::string name = situations->list_selected_text();
  // A missing file is no error; read-only files go too.
  platform::os::delete_file(file_of(name, ".jpg"));
  platform::os::delete_file(file_of(name, ".txt"));
  list_all(w);
}

void child_changed(gui_window* w) {
  // active_child counts from 1, so it is tested against both ends before 1 is taken off; 0 would
  // otherwise index before the array.
  const gui_window* child =
      w->active_child >= 1 && w->active_child <= w->child_count ? w->children[w->active_child - 1]
                                                                : nullptr;
  if (!child) return;
  if (child == w->handler_slots[scenery_list_slot]) {
    list_situations(w);
  } else if (child == w->handler_slots[situation_list_slot]) {
    show_situation(w);
  }
}

// ---- Save situation ----

enum save_slot { save_picture_slot, name_slot, text_slot, save_slot, cancel_slot };

// One file name of its own: not empty, no separator, drive colon or control character, not "."
// or "..", and its path short enough for the program's path buffers.
bool is_situation_name(const char* name) {
  // A missing text is treated as an empty name.
  const std::string_view n = name ? name : "";
  if (!platform::os::is_single_component(n)) return false;
  // The cast matters where char is signed: byte 0xE9 would be -23 there, and accented letters
  // would be refused as control characters.
  if (std::any_of(n.begin(), n.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }))
    return false;
  return file_of(std::string(n), ".txt").size() < max_path;
}

void show_save(gui_window* w) {
  // The picture is rendered at half the back buffer each way, so 1920 by 1080 gives 960 by 540.
  // Without a device the old texture stays.
  if (app.device) {
    const auto& p = app.device->parameters();
    proxie.render_thumbnail(&slot<gui_rect>(w, save_picture_slot)->texture,
                            p.back_buffer_width / 2, p.back_buffer_height / 2);
  }
  char text[64];
  std::snprintf(text, sizeof text, "Situation number %03d", 0);
  slot<gui_rect>(w, name_slot)->set_text(text);
  std::snprintf(text, sizeof text, "This is situation number %03d.", 0);
  slot<gui_rect>(w, text_slot)->set_text(text);
  // click_save and the gui_close event both clear this; a new way of leaving the dialog must do so
  // too.
  app.paused = 1;
}

void build_save(gui_window* w) {
  w->clear();
  w->visible = true;
  w->create(-0.7f, -1.25f, 0.7f, 1.33f, window_framed);
  w->set_title("Save situation");
  w->handler_slots[save_picture_slot] = add(w, -0.65f, -0.2f, 0.65f, 1.2f, rect_note, nullptr);
  gui_rect* label = add(w, -0.65f, -0.34f, -0.27f, -0.24f, rect_caption, "Situation name");
  label->centred = false;
  label->left_middle = true;
  w->handler_slots[name_slot] = add(w, -0.25f, -0.34f, 0.65f, -0.24f, rect_input, nullptr);
  gui_rect* text = add(w, -0.65f, -1.0f, 0.65f, -0.4f, rect_input, nullptr);
  text->centred = false;
  text->wrapped = true;
  w->handler_slots[text_slot] = text;
  w->handler_slots[save_slot] = add(w, -0.65f, -1.2f, -0.05f, -1.06f, rect_button, "Save");
  w->handler_slots[cancel_slot] = add(w, 0.05f, -1.2f, 0.65f, -1.06f, rect_button, "Cancel");
  // show_save writes into the picture and both inputs, so their slots must be filled by now.
  show_save(w);
}

void click_save(gui_window* w) {
  const gui_rect* r = w->rect(w->clicked_rect);
  if (!r) return;
  if (r == w->handler_slots[save_slot]) {
    const char* name = slot<gui_rect>(w, name_slot)->text;
    // The name becomes part of two paths, so it is checked before either file is written. A
    // refused name leaves the dialog open and the program paused.
    if (!is_situation_name(name)) {
      user_interface.message_box(w, "Save situation", "Invalid situation name", 1, 0, nullptr);
      return;
    }
    app.save_texture(slot<gui_rect>(w, save_picture_slot)->texture,
                     file_of(name, ".jpg").c_str(), image_file::jpeg);
    proxie.save_situation(file_of(name, ".txt").c_str(), slot<gui_rect>(w, text_slot)->text);
  } else if (r != w->handler_slots[cancel_slot]) {
    // Clicks on anything but the two buttons, such as the input fields, must not reach the lines
    // below that hide the window and end the pause.
    return;
  }
  w->visible = false;
  app.paused = 0;
}

}  // namespace

// The file must not be null, as it is turned into a std::string. The writer returns nothing, so
// the result comes from whether the file exists afterwards.
bool write_first_scenery_situation(const char* file) {
  const land& l = proxie.current_land();
  if (l.catalogue_count <= 0) return false;
  write_default_situation(l, 0, file);
  return platform::os::path_exists(file);
}

// list_situations and list_all also call this directly, so it can be entered again while an
// earlier call is still running.
void load_situation_handler(gui_window* w, int event) {
  switch (event) {
    case gui_create:
      build_load(w);
      return;
    case gui_click:
      click_load(w);
      return;
    case gui_reshow:
      list_all(w);
      return;
    case gui_answer:
      answer_load(w);
      return;
    case gui_child_changed:
      child_changed(w);
      return;
    default:
      return;
  }
}

void save_situation_handler(gui_window* w, int event) {
  switch (event) {
    case gui_create:
      build_save(w);
      return;
    case gui_reshow:
      show_save(w);
      return;
    case gui_click:
      click_save(w);
      return;
    // Covers a window closed without Save or Cancel, which would otherwise leave the program
    // paused.
    case gui_close:
      app.paused = 0;
      return;
    default:
      return;
  }
}
