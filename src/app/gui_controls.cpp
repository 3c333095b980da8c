// The composite controls (lists, sliders, text boxes, menus), the scroll-state refresh, the
// dialogs opened, toggled and closed by their handler, and the message-box request.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "platform/os/files.h"
#include "scene/scene_proxie.h"

namespace {

// Items follow these five rects, so item 0 is rects[5]. The fields selected_item and clicked_rect
// count rects from 1, which makes the same item number 6 there.
constexpr int list_structure = 5;  // list area, track, down arrow, up arrow, thumb
constexpr float row_height = 0.08f;

// Called after dialogs are added or deleted, so that keyboard focus, edit focus and a waiting list
// change do not carry over to the new set of windows.
void clear_focus() {
  proxie.key_focus = proxie.edit_focus = proxie.list_change_pending = 0;
}

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Case-insensitive for ASCII letters only.
int compare_text(const char* a, const char* b) {
  // The loop stops at the first difference or at the common end. A text that is a prefix of the
  // other sorts first, because its terminator compares lowest, and the unsigned casts put bytes
  // above 127 after ASCII. Neither pointer may be null.
  for (;; ++a, ++b) {
    const char ca = lower(*a), cb = lower(*b);
    if (ca != cb || ca == '\0')
      return static_cast<unsigned char>(ca) - static_cast<unsigned char>(cb);
  }
}

// A capital first letter matches its own code and its lowercase code: "Alpha" answers to 65 and to
// 97. Missing or empty text matches no key.
bool starts_with_key(const gui_rect* r, int key) {
  if (!r || !r->text) return false;
  const int first = static_cast<unsigned char>(r->text[0]);
  return first != 0 && (first == key || first + 32 == key);
}

}  // namespace

// ---- refresh ----

void gui_window::refresh() {
  // Such a window takes its alpha from its first horizontal slider child. The lower bound of 31
  // keeps it from fading out completely, and the scroll handling by kind is skipped.
  if (has_alpha_slider) {
    for (int i = 0; i < child_count; ++i) {
      if (children[i]->kind == window_h_slider) {
        alpha = std::clamp(children[i]->slider_value(), 31.0f, 255.0f);
        break;
      }
    }
    return;
  }
  switch (kind) {
    case window_h_slider:
      // The thumb, rects[2], keeps its base coordinates and moves by its offset. The two track
      // parts are stretched to meet its edges, rects[0] on the left and rects[1] on the right.
      if (rect_count >= 3) {
        rects[0]->x2 = rects[2]->x1 + rects[2]->offset_x;
        rects[1]->x1 = rects[2]->x2 + rects[2]->offset_x;
      }
      break;
    case window_v_slider:
      // Here rects[0] is the part below the thumb and rects[1] the part above, since y grows
      // upwards.
      if (rect_count >= 3) {
        rects[0]->y2 = rects[2]->y1 + rects[2]->offset_y;
        rects[1]->y1 = rects[2]->y2 + rects[2]->offset_y;
      }
      break;
    case window_text_box:
      scroll_text();
      break;
    case window_list_box:
      scroll_list();
      break;
    default:
      break;
  }
}

void gui_window::scroll_text() {
  if (rect_count < 10) return;
  gui_rect* area = rects[0];
  gui_rect* v_thumb = rects[6];
  gui_rect* h_thumb = rects[9];
  // The text moves against the thumb: to the left as the horizontal thumb goes right, and up as
  // the vertical thumb goes down. A vertical offset equal to track_length is the top of the text,
  // where the shift is 0.
  area->offset_x = -(h_thumb->offset_x * h_thumb->value_scale);
  area->offset_y = (v_thumb->track_length - v_thumb->offset_y) * v_thumb->value_scale;
  d3d_font* font = graphics_record.fonts[area->font_2 ? 2 : 0];
  text_size text{}, cell{};
  // If there is no font or measuring fails, the scales and the line and column counts keep their
  // earlier values.
  if (!font || !font->measure(area->text, &text) || !font->measure("*", &cell)) return;
  const text_viewport screen = graphics::device_viewport();
  const float w = screen.width, h = screen.height;
  const float tw = static_cast<float>(text.width), th = static_cast<float>(text.height);
  // The scale is the overflow of the text per unit of thumb travel. The factor 2 / w turns pixels
  // into screen units, which span 2 across the viewport. With a text 1500 wide on a 1000 wide
  // screen at scale 1, an area 1.5 wide and a track of 1.2, it is (3.0 - 1.5 + 0.06) / 1.2 = 1.3.
  // Text that fits gives 0 and does not scroll.
  if (h_thumb->track_length > 0.0f)
    h_thumb->value_scale = std::max(
        0.0f, (2.0f * graphics_record.screen_scale_x * tw / w - (area->x2 - area->x1) + 0.06f) /
                  h_thumb->track_length);
  if (v_thumb->track_length > 0.0f)
    v_thumb->value_scale = std::max(
        0.0f, (2.0f * graphics_record.screen_scale_y * th / h - (area->y2 - area->y1) + 0.08f) /
                  v_thumb->track_length);
  // Both counts are in cells the size of "*". text_key divides the track by them to get the size
  // of one step.
  text_columns = static_cast<int>(tw / static_cast<float>(std::max<std::uint32_t>(1, cell.width)));
  text_lines = static_cast<int>(th / static_cast<float>(std::max<std::uint32_t>(1, cell.height)));
}

void gui_window::scroll_list() {
  if (rect_count < list_structure) return;
  const gui_rect* area = rects[0];
  gui_rect* thumb = rects[4];
  // With the thumb at the top, offset_y equals track_length and the shift is 0. Lowering the thumb
  // raises the items.
  const float shift = (thumb->track_length - thumb->offset_y) * thumb->value_scale;
  for (int i = list_structure; i < rect_count; ++i) {
    gui_rect* item = rects[i];
    item->offset_y = shift;
    // A row shows only when it lies wholly inside the area, so no row is drawn partly over the
    // edge.
    item->visible = item->y1 + shift >= area->y1 && item->y2 + shift <= area->y2;
  }
  // For 20 items and a track of 0.72 the scale is (18 * 0.08 - 0.72) / 0.72 = 1. A short list
  // gives 0, so its thumb moves nothing.
  const float n = static_cast<float>(rect_count - list_structure);
  thumb->value_scale =
      thumb->track_length > 0.0f
          ? std::max(0.0f, ((n - 2.0f) * row_height - thumb->track_length) / thumb->track_length)
          : 0.0f;
}

// ---- lists ----

void gui_window::list_add(const char* text) {
  if (kind == window_list_box && rect_count >= list_structure) {
    const gui_rect* area = rects[0];
    // Rows grow downwards: a new one hangs from the bottom of the last item, or from the top of
    // the area when the list is empty. With the area's top at 0.5, the first row spans 0.42 to 0.5
    // and the second 0.34 to 0.42.
    const float top = rect_count > list_structure ? rects[rect_count - 1]->y1 : area->y2;
    add_rect()->create(area->x1, top - row_height, area->x2, top, rect_item);
    rects[rect_count - 1]->set_text(text);
  }
  refresh();
}

void gui_window::list_add_files(const char* pattern, bool with_extension) {
  if (!pattern) return;
  const std::vector<std::string> names = platform::os::find_entries(pattern);
  char name[256];
  for (const std::string& n : names) {
    // This leaves out the "." and ".." entries, along with any other name of one or two
    // characters.
    if (n.size() <= 2) continue;
    std::snprintf(name, sizeof name, "%s", n.c_str());
    if (!with_extension) {
      // Only the part from the last dot is cut, so "a.b.txt" is listed as "a.b".
      if (char* dot = std::strrchr(name, '.')) *dot = '\0';
    }
    list_add(name);
  }
}

void gui_window::list_clear() {
  if (kind == window_list_box) {
    for (int i = list_structure; i < rect_count; ++i) delete rects[i];
    // The minimum keeps rect_count from rising when the box has fewer than its five structural
    // rects.
    rect_count = std::min(rect_count, list_structure);
  }
  clicked_rect = selected_item = 0;
  refresh();
}

int gui_window::list_count() const {
  return kind == window_list_box ? std::max(0, rect_count - list_structure) : 0;
}

int gui_window::list_selected() const {
  // Returns an index from 0, or -1 for no item: selected_item 6 gives 0, while 5 and below mean a
  // structural rect or nothing.
  if (kind != window_list_box || selected_item <= list_structure) return -1;
  return selected_item - list_structure - 1;
}

// A clicked item takes precedence over the selected one. The pointer is to the rect's own text, so
// it must not be kept past a change to the list.
const char* gui_window::list_selected_text() const {
  const gui_rect* c = rect(clicked_rect);
  if (c && c->kind == rect_item) return c->text;
  const gui_rect* s = rect(selected_item);
  if (s && s->text) return s->text;
  return "";
}

void gui_window::list_select(int index) {
  // Brings the scale and the item offsets up to date, because the visibility test and the thumb
  // position below are worked out from them.
  refresh();
  if (kind != window_list_box || index < 0 || index >= list_count()) return;
  const int r = list_structure + index + 1;
  clicked_rect = selected_item = r;
  const gui_rect* area = rects[0];
  gui_rect* thumb = rects[4];
  const gui_rect* item = rects[r - 1];
  if (item->y1 + item->offset_y >= area->y1 && item->y2 + item->offset_y <= area->y2) return;
  const float s = thumb->value_scale;
  float t = 0.0f;
  // Solves for the thumb's distance from the top of its track that puts the item 0.008 inside the
  // upper edge when scrolling up, or the lower edge when scrolling down. With scale 2, the area's
  // top at 0.5 and the item's at 0.1, t is 0.392 / 2 = 0.196. A zero scale leaves the thumb at the
  // top.
  if (s != 0.0f)
    t = scroll_up ? (area->y2 - item->y2 - 0.008f) / s : (area->y1 + 0.008f - item->y1) / s;
  thumb->offset_y = thumb->prev_offset_y = std::max(0.0f, thumb->track_length - std::max(t, 0.0f));
  refresh();
}

void gui_window::list_select_text(const char* text) {
  refresh();
  if (kind != window_list_box || !text) return;
  // Takes the first match, ignoring ASCII case, and leaves the selection alone if there is none.
  // Unlike list_select, it scrolls towards the top edge even when the item is already in view.
  for (int i = list_structure; i < rect_count; ++i) {
    const gui_rect* item = rects[i];
    if (compare_text(item->text, text) != 0) continue;
    clicked_rect = selected_item = i + 1;
    gui_rect* thumb = rects[4];
    const float s = thumb->value_scale;
    const float t = s != 0.0f ? (rects[0]->y2 - item->y2 - 0.008f) / s : 0.0f;
    thumb->offset_y = thumb->prev_offset_y =
        std::max(0.0f, thumb->track_length - std::max(t, 0.0f));
    refresh();
    return;
  }
}

void gui_window::list_sort() {
  if (kind != window_list_box) return;
  bool exchanged = true;
  while (exchanged) {
    exchanged = false;
    for (int i = list_structure; i + 1 < rect_count; ++i) {
      // Only the texts trade places. The rects keep their positions, so the selection stays on its
      // row and not with its text. The strict comparison leaves equal texts alone, without which
      // the loop would not end.
      if (compare_text(rects[i]->text, rects[i + 1]->text) > 0) {
        std::swap(rects[i]->text, rects[i + 1]->text);
        exchanged = true;
      }
    }
  }
}

void gui_window::list_layout() {
  if (kind != window_list_box || rect_count < list_structure) return;
  // These are copied out now because the rects they come from are deleted below.
  const float x1 = rects[0]->x1, x2 = rects[0]->x2 + 0.06f, y2 = rects[0]->y2;
  // The top edge stays fixed and the box grows downwards, with room for at least four rows: 10
  // items give a height of 0.8, and 2 items give 0.32.
  const int rows = std::max(4, list_count());
  const float y1 = y2 - row_height * static_cast<float>(rows);
  base_width = x2 - x1;
  base_height = y2 - y1;
  // The five structural rects are made again after the items, then moved back in front.
  for (int i = 0; i < list_structure; ++i) delete rects[i];
  std::copy(rects + list_structure, rects + rect_count, rects);
  rect_count -= list_structure;
  const int items = rect_count;
  lay_out(x1, y1, x2, y2);
  // lay_out adds the structural rects behind the items, so the saved item count marks where they
  // begin. The rotation restores the order the other list methods index by and keeps the items in
  // sequence.
  std::rotate(rects, rects + items, rects + rect_count);
  gui_rect* thumb = rects[4];
  thumb->track_length = (y2 - y1) - 0.272f;
  // A full offset is the top of the list, so a new layout starts unscrolled.
  thumb->offset_y = thumb->prev_offset_y = thumb->track_length;
  refresh();
}

void gui_window::list_key(int key) {
  if (kind != window_list_box) return;
  // A non-zero step moves the selection. scroll_up tells list_select which edge the new item
  // should be brought to.
  int step = 0;
  switch (key) {
    case 0x21:
      step = -10, scroll_up = true;
      break;
    case 0x22:
      step = 10, scroll_up = false;
      break;
    case 0x25:
    case 0x26:
      step = -1, scroll_up = true;
      break;
    case 0x27:
    case 0x28:
      step = 1, scroll_up = false;
      break;
    default:
      break;
  }
  if (step != 0) {
    const int count = list_count();
    if (count == 0) return;
    // With nothing selected, list_selected is -1, so a step of 1 picks item 0 and a step of 10
    // picks item 9. Steps past either end stop at that end.
    list_select(std::clamp(list_selected() + step, 0, count - 1));
    return;
  }
  // Pressing the same letter again moves on: since selected_item counts from 1, adding 1 names the
  // item after the selected one.
  if (selected_item > 0 && starts_with_key(rect(selected_item + 1), key) &&
      rect(selected_item + 1)->kind == rect_item) {
    list_select_text(rect(selected_item + 1)->text);
    return;
  }
  // Otherwise the search starts from the top, which also takes the selection back to the first
  // item with that letter after the last of a group.
  for (int i = 0; i < list_count(); ++i) {
    if (starts_with_key(rects[list_structure + i], key)) {
      list_select(i);
      return;
    }
  }
}

// ---- sliders ----

float gui_window::slider_value() const {
  // The value is the thumb's travel times its scale. A window that is not a slider, or has no
  // thumb, reads as 0.
  if (rect_count < 3) return 0.0f;
  if (kind == window_h_slider) return rects[2]->offset_x * rects[2]->value_scale;
  if (kind == window_v_slider) return rects[2]->offset_y * rects[2]->value_scale;
  return 0.0f;
}

void gui_window::set_slider_value(float value) {
  if (!std::isfinite(value)) value = 0.0f;  // a setting read from a file may be anything
  if ((kind == window_h_slider || kind == window_v_slider) && rect_count >= 3) {
    gui_rect* thumb = rects[2];
    // The inverse of slider_value, held within the track. With scale 500 and a track of 0.5, the
    // value 100 gives an offset of 0.2, while 400 is limited to 0.5 and reads back as 250. The
    // zero test avoids a division by zero.
    const float offset = thumb->value_scale != 0.0f
                             ? std::clamp(value / thumb->value_scale, 0.0f, thumb->track_length)
                             : 0.0f;
    if (kind == window_h_slider)
      thumb->offset_x = thumb->prev_offset_x = offset;
    else
      thumb->offset_y = thumb->prev_offset_y = offset;
  }
  refresh();
}

// ---- text boxes ----

void gui_window::text_set(const char* text) {
  if (kind == window_text_box && rect_count > 0) rects[0]->set_text(text);
  refresh();
}

void gui_window::text_append(const char* text) {
  if (kind == window_text_box && rect_count > 0 && text && rects[0]->text) {
    char* t = rects[0]->text;
    const std::size_t cap = static_cast<std::size_t>(rects[0]->text_capacity());
    std::size_t used = std::strlen(t);
    // The line break goes in only if there is room for it and the terminator.
    if (used + 1 < cap) t[used++] = '\n';
    // Cuts the addition to what fits: with cap 16 and 11 characters used, 4 more may follow and
    // the terminator lands on index 15. The unsigned subtraction relies on the held text and its
    // terminator fitting in cap.
    const std::size_t n = std::min(std::strlen(text), cap - 1 - used);
    std::memcpy(t + used, text, n);
    t[used + n] = '\0';
  }
  refresh();
}

void gui_window::text_load(const char* path) {
  if (!path) return;
  std::ifstream in(platform::os::native_path(path), std::ios::binary);
  if (!in) return;  // the box keeps what it held
  constexpr std::size_t limit = 16382;
  std::string out;
  int c = 0;
  // Everything up to and including the first "@" is skipped. A file without one is read to its end
  // and leaves the box empty.
  while ((c = in.get()) != EOF && c != '@') {
  }
  // The rest of the "@" line: its end, in either form.
  if (in.peek() == '\r') in.get();
  if (in.peek() == '\n') in.get();
  int column = 0;
  while (out.size() < limit && (c = in.get()) != EOF) {
    if (c == '\r' || c == '\n') {
      out.push_back(static_cast<char>(c));
      column = 0;
    } else if (c == '\t') {
      // Tabs become spaces up to the next multiple of 16 columns, and at least one: column 3 gets
      // 13 spaces and column 16 gets 16. The limit is tested here too, since one tab can add many
      // characters.
      do {
        out.push_back(' ');
        ++column;
      } while (column % 16 != 0 && out.size() < limit);
    } else {
      out.push_back(static_cast<char>(c));
      ++column;
    }
  }
  text_set(out.c_str());
}

void gui_window::text_key(int key) {
  if (kind != window_text_box || rect_count < 10) return;
  gui_rect* v = rects[6];
  gui_rect* h = rects[9];
  const float lines = static_cast<float>(std::max(1, text_lines));
  const float columns = static_cast<float>(std::max(1, text_columns));
  // Sets the current and previous offsets together and keeps the thumb on its track, for either
  // axis.
  auto move = [](gui_rect* thumb, float& offset, float& prev, float by) {
    offset = prev = std::clamp(offset + by, 0.0f, thumb->track_length);
  };
  switch (key) {
    case 0x21:
      // Vertical offsets grow towards the top, so moving up adds. With 40 lines and a track of
      // 0.8, one line is 0.02 and this key moves five lines, 0.1.
      move(v, v->offset_y, v->prev_offset_y, 5.0f * v->track_length / lines);
      break;
    case 0x22:
      move(v, v->offset_y, v->prev_offset_y, -5.0f * v->track_length / lines);
      break;
    case 0x26:
      move(v, v->offset_y, v->prev_offset_y, v->track_length / lines);
      break;
    case 0x28:
      move(v, v->offset_y, v->prev_offset_y, -v->track_length / lines);
      break;
    case 0x25:
      move(h, h->offset_x, h->prev_offset_x, -h->track_length / columns);
      break;
    case 0x27:
      move(h, h->offset_x, h->prev_offset_x, h->track_length / columns);
      break;
    default:
      break;
  }
  refresh();
}

// ---- menus ----

void gui_window::add_popup(const char* title, gui_handler h) {
  if (kind != window_menu_bar || rect_count < 2) return;
  int n = 0;
  // Counted before the new title is added, so the first title gets n = 0 and sits at the left
  // edge. With screen_scale_x 1, the third spans -0.4 to -0.1.
  for (int i = 0; i < rect_count; ++i) n += rects[i]->kind == rect_menu_item ? 1 : 0;
  const float sx = graphics_record.screen_scale_x, sy = graphics_record.screen_scale_y;
  const float x1 = 0.3f * static_cast<float>(n) - sx, x2 = x1 + 0.3f;
  gui_rect* t = add_rect();
  t->create(x1, sy - 0.1f, x2, sy, rect_menu_item);
  t->set_text(title);
  t->visible = false;
  gui_window* menu = add_window();
  menu->create(x1, sy - 0.1f, x2, sy, window_drop_menu);
  menu->handler = h;
  // The rest of the bar is pushed along to begin where the last title ends.
  rects[1]->x1 = x2;
}

void gui_window::menu_add(const char* text) {
  if (kind != window_drop_menu) return;
  gui_rect* frame = first_rect_of_kind(rect_menu_frame);
  gui_rect* panel = first_rect_of_kind(rect_box);
  if (!frame || !panel) return;
  // Starting from 1 puts the first item one row of 0.1 below the frame, the second 0.2 below, and
  // so on.
  int n = 1;
  for (int i = 0; i < rect_count; ++i) n += rects[i]->kind == rect_menu_item ? 1 : 0;
  const float drop = 0.1f * static_cast<float>(n);
  gui_rect* item = add_rect();
  item->create(frame->x1, frame->y1 - drop, frame->x2, frame->y2 - drop, rect_menu_item);
  item->set_text(text);
  item->visible = false;
  // Keep the panel behind the items' tops: it moves to the end and reaches the new bottom.
  for (int i = 0; i < rect_count; ++i) {
    if (rects[i] == panel) {
      std::rotate(rects + i, rects + i + 1, rects + rect_count);
      break;
    }
  }
  panel->y1 = item->y1;
}

void gui_window::copy_edit_buffer() {
  // A text that would not fit with its terminator is refused whole, and the rect keeps what it
  // had.
  if (std::strlen(proxie.edit_buffer) >= static_cast<std::size_t>(edit_capacity)) return;
  gui_rect* r = rect(selected_item);
  if (!r || !r->text) return;
  r->set_text(proxie.edit_buffer);
  if (r->wrapped)
    for (char* c = r->text; *c; ++c)
      if (*c == '\r') *c = '\n';
}

// ---- dialogs ----

void gui_window::open_dialog(gui_handler h) {
  // Only the menu bar and a root own dialogs. On other windows the call just clears the focus.
  if (kind != window_menu_bar && kind != window_root) {
    clear_focus();
    return;
  }
  // The menu bar shows an existing dialog again, while a root does so only for the message box.
  // For other handlers a root first closes the framed windows at the end of its children, then
  // builds a new one.
  const bool reuse = kind == window_menu_bar || h == user_interface.named(message_box_handler_slot);
  if (!reuse) close_framed_tail();
  if (reuse) {
    for (int i = 0; i < child_count; ++i) {
      if (children[i]->handler != h) continue;
      // The pointer is taken before bring_to_front, which reorders the children and makes the
      // index stale.
      gui_window* w = children[i];
      if (w->kind == window_framed) bring_to_front(i);
      w->visible = true;
      w->idle_time = 0.0f;
      h(w, gui_reshow);
      return;
    }
  }
  gui_window* w = add_window();
  if (kind == window_root) {
    w->alpha = 0.0f;
    w->fade_in = true;
  }
  w->set_handler(h);
  clear_focus();
}

bool gui_window::toggle_dialog(gui_handler h) {
  for (int i = 0; i < child_count; ++i) {
    gui_window* w = children[i];
    if (w->handler != h) continue;
    w->visible = !w->visible;
    w->idle_time = 0.0f;
    // A hidden dialog is told gui_close but not deleted, so the next toggle finds it and shows it
    // again. The result is false only when the window was just hidden.
    if (!w->visible) {
      h(w, gui_close);
      return false;
    }
    if (w->kind == window_framed) bring_to_front(i);
    h(w, gui_reshow);
    return true;
  }
  open_dialog(h);
  return true;
}

void gui_window::close_dialog(gui_handler h) {
  for (int i = 0; i < child_count;) {
    if (children[i]->handler != h) {
      ++i;
      continue;
    }
    // Moving the window to the end lets it be removed by shortening the array. The index does not
    // advance, because another child now holds this slot, and the loop goes on to delete every
    // child with the handler. No gui_close is sent here.
    bring_to_front(i);
    delete children[--child_count];
    clear_focus();
  }
}

void gui_window::close() {
  if (!handler) return;
  // The handler hears of the close while the window is still visible. The window is hidden, not
  // deleted, and one without a handler stays as it is.
  handler(this, gui_close);
  visible = false;
}

void gui_window::close_last_child() {
  if (child_count == 0) return;
  gui_window* w = children[child_count - 1];
  // The handler gets gui_close before the window is deleted, so it can still use it.
  if (w->handler) w->handler(w, gui_close);
  delete children[--child_count];
  clear_focus();
}

void gui_window::close_framed_tail() {
  // Closing stops at the first child from the end that is not framed, so a framed window further
  // down the array stays open.
  if (kind != window_menu_bar && kind != window_root) return;
  while (child_count > 0 && children[child_count - 1]->kind == window_framed) close_last_child();
}

void gui_window::hide_frame() {
  for (int i = 0; i < rect_count; ++i) {
    const int k = rects[i]->kind;
    // The range test relies on the corner and edge kinds being consecutive in their enum. The
    // rects are hidden and not removed, so the indexes of the others hold.
    if (k == rect_title || k == rect_close || k == rect_maximize ||
        (k >= rect_corner_tl && k <= rect_edge_top))
      rects[i]->visible = false;
  }
}

// ---- message box ----

void gui::message_box(gui_window* asker, const char* caption, const char* text, int mode,
                      int question, const char* second_text) {
  graphics& g = graphics_record;
  const std::string title = std::string(app.title) + " - " + (caption ? caption : "");
  // Each text is cut to its buffer, and a null one becomes empty. The request is stored in full
  // before open_dialog, since reopening an existing box calls its handler at once.
  std::snprintf(g.box_caption, sizeof g.box_caption, "%s", title.c_str());
  std::snprintf(g.box_text, sizeof g.box_text, "%s", text ? text : "");
  std::snprintf(g.box_second_text, sizeof g.box_second_text, "%s", second_text ? second_text : "");
  g.box_mode = mode;
  g.box_question = question;
  g.box_asker = asker;
  // Cleared so that the answer to an earlier question is not taken for this one.
  g.box_answer = 0;
  proxie.play_sound(7);
  if (gui_handler h = named(message_box_handler_slot)) open_dialog(h);
}
