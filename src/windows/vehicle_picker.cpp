// The vehicle picker: a grid of vehicle pictures paged by columns, filtered by six category
// buttons; pressing a picture replaces the current vehicle with that one. Its category and
// paging live for the whole run.
#include "windows/vehicle_windows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "scene/scene_proxie.h"
#include "vehicles/vehicle.h"

namespace {

constexpr int columns = 6;
constexpr int rows = 5;
constexpr int cells = columns * rows;
// Paging counts in catalogue entries, and a column holds five of them, so a step of 25 moves five
// of the six columns.
constexpr int five_columns = 5 * rows;  // the long paging step
constexpr int all_vehicles = 7;
constexpr int remove_picture = 257;
constexpr int picture_width = 200;
constexpr int picture_height = 150;
constexpr int category_pictures[columns] = {247, 254, 251, 249, 253, 250};
constexpr const char* category_names[columns] = {"Fixed Wing", "Rotary Wing", "Marine",
                                                 "Land",       "Flex wing",   "Balloon"};
// The category of each catalogue type (the vehicle type + 1; 0 none).
constexpr int category_of_type[15] = {0, 5, 5, 1, 1, 1, 5, 5, 2, 2, 4, 3, 3, 6, 2};

// One state serves the window through the whole run. The control pointers belong to the rects of
// the latest create. A click only raises the paging and refresh flags; the tick acts on them and
// clears them.
struct picker_state {
  float x0 = 0.0f, y0 = 0.0f, w = 0.0f, h = 0.0f, gap = 0.0f;
  int category = all_vehicles;  // never reset: 7 is shown only until a button is pressed
  // The position in the shown list of the entry in the top left cell.
  int first = 0;
  int step = rows;
  bool refresh = false, page_forward = false, page_back = false;
  int hover = 0;  // the grown control, 1-based; 0 none
  int list_count[8] = {};
  // The lists hold catalogue indexes, one list for each category value from 0 to 7. Each has room
  // for the full catalogue, since list 7 takes every entry.
  int lists[8][scene_proxie::catalogue_capacity] = {};
  gui_rect* pictures[cells] = {};
  gui_rect* categories[columns] = {};
  gui_rect* back_one = nullptr;
  gui_rect* back_five = nullptr;
  gui_rect* forward_one = nullptr;
  gui_rect* forward_five = nullptr;
  gui_rect* remove = nullptr;
};
picker_state picker;

int category(int type) {
  return type >= 0 && type < static_cast<int>(std::size(category_of_type)) ? category_of_type[type]
                                                                           : 0;
}

gui_rect* add(gui_window* w, float x1, float y1, float x2, float y2, int kind) {
  gui_rect* r = w->add_rect();
  r->create(x1, y1, x2, y2, kind);
  return r;
}

gui_rect* add_button(gui_window* w, float x1, float y1, float x2, float y2, const char* text) {
  gui_rect* r = add(w, x1, y1, x2, y2, rect_note);
  r->outlined = r->clickable = r->hoverable = true;
  r->set_text(text);
  return r;
}

void set_fill(gui_rect* r, int red, int green, int blue, int alpha) {
  if (!r) return;
  const int c[4] = {red, green, blue, alpha};
  std::copy(c, c + 4, r->fill_colour);
}

// A negative amount undoes an earlier growth. An index that gives no rect is ignored, so shrinking
// is harmless when no control is grown.
void grow(gui_window* w, int index, float by) {
  gui_rect* r = w->rect(index);
  if (!r) return;
  r->x1 -= by;
  r->y1 -= by;
  r->x2 += by;
  r->y2 += by;
}

void shrink_hover(gui_window* w) {
  grow(w, picker.hover, -picker.gap);
  picker.hover = 0;
}

// An entry of category 0 goes into list 0, which no button selects, and into list 7, so it shows
// only in the unfiltered view.
void rebuild_lists() {
  std::fill(std::begin(picker.list_count), std::end(picker.list_count), 0);
  for (int i = 0; i < proxie.catalogue_count; ++i) {
    const int c = category(proxie.catalogue_types[i]);
    picker.lists[c][picker.list_count[c]++] = i;
    if (c != all_vehicles) picker.lists[all_vehicles][picker.list_count[all_vehicles]++] = i;
  }
}

// Lays the window out afresh and starts at the first entry, but keeps the category chosen earlier.
// The pictures are left without names or images here; the refresh flag has the first tick fill
// them.
void create(gui_window* w) {
  const float sx = graphics_record.screen_scale_x, sy = graphics_record.screen_scale_y;
  picker.gap = 0.02f * sx;
  picker.x0 = -0.75f * sx;
  picker.y0 = 0.75f * sy;
  picker.w = 0.2f * sx;
  picker.h = 0.2f * sy;
  picker.hover = picker.first = 0;
  picker.refresh = true;
  picker.page_forward = picker.page_back = false;

  w->clear();
  w->visible = true;
  w->create(-0.9f * sx, -0.8f * sy, 0.9f * sx, 0.85f * sy, window_framed);
  set_fill(w->first_rect_of_kind(rect_body), 63, 63, 63, 191);
  set_fill(w->first_rect_of_kind(rect_title), 127, 127, 127, 255);
  const struct {
    const char* text;
    float y1, y2;
  } labels[] = {{"Press image to select your vehicle", 0.8f, 0.82f},
                {"Press image to select type of vehicle", -0.52f, -0.42f}};
  for (const auto& l : labels) {
    gui_rect* label = add(w, -0.9f * sx, l.y1 * sy, 0.9f * sx, l.y2 * sy, rect_caption);
    label->set_text(l.text);
    std::fill(label->text_colour, label->text_colour + 3, 255);
  }
  picker.remove = add_button(w, 0.7f * sx, -0.75f * sy, 0.86f * sx, -0.55f * sy, "Remove\nVehicle");
  if (gui_texture_source) picker.remove->texture = gui_texture_source(remove_picture, false);
  const float left = -0.88f * sx, right = 0.88f * sx;
  picker.back_one = add_button(w, left, 0.5f * sy, left + 0.2f, 0.7f * sy, "<");
  picker.back_five = add_button(w, left, 0.28f * sy, left + 0.2f, 0.48f * sy, "<<");
  picker.forward_one = add_button(w, right - 0.2f, 0.5f * sy, right, 0.7f * sy, ">");
  picker.forward_five = add_button(w, right - 0.2f, 0.28f * sy, right, 0.48f * sy, ">>");
  for (gui_rect* r : {picker.back_one, picker.back_five, picker.forward_one, picker.forward_five})
    set_fill(r, 255, 255, 255, 192);

  // Neighbouring pictures lie two gaps apart, so one that has grown by a gap on each side still
  // leaves a gap to the next. At a scale of 1 the pitch is 0.24: the five rows run from 0.75 down
  // to -0.41, and the category buttons from -0.55 to -0.75.
  const float dx = 2.0f * picker.gap + picker.w, dy = 2.0f * picker.gap + picker.h;
  for (int i = 0; i < cells; ++i) {
    const float x = picker.x0 + dx * static_cast<float>(i % columns);
    const float y = picker.y0 - dy * static_cast<float>(i / columns);
    picker.pictures[i] = add_button(w, x, y - picker.h, x + picker.w, y, "");
  }
  for (int j = 0; j < columns; ++j) {
    const float x = picker.x0 + dx * static_cast<float>(j);
    const float top = picker.y0 - 5.0f * dy - 0.1f;
    gui_rect* r = add_button(w, x, top - picker.h, x + picker.w, top, category_names[j]);
    if (gui_texture_source) r->texture = gui_texture_source(category_pictures[j], false);
    picker.categories[j] = r;
  }
  rebuild_lists();
  w->wants_tick = true;
}

int shown_count() {
  return picker.list_count[picker.category];
}

// Only the pointers change places. The rects stay where they are on screen until refresh_pictures
// gives them the x of their new column; their y needs no change, as each swap stays within a row.
void swap_columns(int a, int b) {
  for (int r = 0; r < rows; ++r)
    std::swap(picker.pictures[r * columns + a], picker.pictures[r * columns + b]);
}

// Must run with no control grown: it sets x1 and x2 to their plain values, and a later shrink
// would then make the picture too narrow. The click ends with shrink_hover before the tick gets
// here.
void refresh_pictures() {
  const float dx = 2.0f * picker.gap + picker.w;
  for (int i = 0; i < cells; ++i) {
    gui_rect* field = picker.pictures[i];
    // Entries run down the columns while cells are numbered along the rows. Cell 7 is column 1,
    // row 1, so it shows entry 1 * 5 + 1 = 6, counted from the first one shown.
    const int k = (i % columns) * rows + i / columns + picker.first;
    if (k < shown_count()) {
      const char* name = proxie.catalogue_names[picker.lists[picker.category][k]];
      // A picture that already carries the right name keeps its texture, so after a page of one
      // column only the column that came into view has to load files.
      if (std::strcmp(field->text, name) != 0) {
        char path[96];
        std::snprintf(path, sizeof path, "vehicles\\%s\\vehicle.jpg", name);
        if (field->texture) field->texture->release();
        field->texture = nullptr;
        app.load_texture_scaled(path, picture_width, picture_height, &field->texture);
        field->set_text(name);
      }
    } else {
      if (field->texture) field->texture->release();
      field->texture = nullptr;
      field->set_text("Empty");
    }
    field->x1 = picker.x0 + dx * static_cast<float>(i % columns);
    field->x2 = field->x1 + picker.w;
  }
  picker.refresh = false;
}

// Does one thing a tick: page, else refresh, else follow the pointer. Paging therefore shows its
// result on the next tick, and nothing grows while pictures are being moved.
void tick(gui_window* w) {
  const int s = picker.step / rows;
  if (picker.page_forward) {
    // With a step of one column the swaps rotate the grid to the left: column 1 becomes column 0,
    // and the old column 0 ends on the right to be refilled. With five columns only columns 0 and
    // 5 change places.
    for (int c = 0; c <= columns - 1 - s; ++c) swap_columns(c, c + s);
    // Stops a step short of the list's end. With 32 vehicles, a long step from 0 gives min(25, 7)
    // = 7: entries 7 to 31 fill five columns and the sixth is empty.
    picker.first = std::max(0, std::min(picker.first + picker.step, shown_count() - picker.step));
    picker.page_forward = false;
    picker.refresh = true;
  } else if (picker.page_back) {
    // Runs from the right so that the rotation goes the other way, the last column coming round to
    // the left.
    for (int c = columns - 1; c >= s; --c) swap_columns(c, c - s);
    picker.first = std::max(0, picker.first - picker.step);
    picker.page_back = false;
    picker.refresh = true;
  } else if (picker.refresh) {
    refresh_pictures();
  } else if (w->hovered_rect == 0) {
    if (picker.hover) shrink_hover(w);
  } else if (w->hovered_rect != picker.hover) {
    proxie.play_sound(scene_proxie::click_sound);
    // The old control has to shrink before hover takes the new index, as shrink_hover finds it
    // through hover.
    shrink_hover(w);
    picker.hover = w->hovered_rect;
    grow(w, picker.hover, picker.gap);
  }
}

// The current vehicle goes unless a network player drives it.
void remove_current() {
  vehicle* v = proxie.vehicle_by_number(0);
  if (v && v->network_player == 0) proxie.remove_vehicle(v->index);
}

int index_of(const gui_rect* const* controls, int count, const gui_rect* r) {
  for (int i = 0; i < count; ++i)
    if (controls[i] == r) return i;
  return -1;
}

// The paging and remove buttons are matched by the clicked rect, but pictures and categories by
// the grown one, so the choice is the control the user sees enlarged.
void click(gui_window* w) {
  const gui_rect* clicked = w->rect(w->clicked_rect);
  const gui_rect* grown = w->rect(picker.hover);
  const bool forward_room = picker.first < shown_count() - picker.step;
  if (clicked && (clicked == picker.back_one || clicked == picker.back_five)) {
    if (picker.first > 0) {
      picker.step = clicked == picker.back_one ? rows : five_columns;
      picker.page_back = true;
    }
  } else if (clicked && (clicked == picker.forward_one || clicked == picker.forward_five)) {
    if (forward_room) {
      picker.step = clicked == picker.forward_one ? rows : five_columns;
      picker.page_forward = true;
    }
  } else if (clicked && clicked == picker.remove) {
    remove_current();
  } else if (const int p = index_of(picker.pictures, cells, grown); grown && p >= 0) {
    // An empty cell closes the window and leaves the current vehicle in place.
    if (std::strcmp(grown->text, "Empty") == 0) {
      w->close();
      return;
    }
    const std::string name = grown->text;
    remove_current();
    if (proxie.add_vehicle(name.c_str())) {
      // The new vehicle is looked up under the highest number in the table, so this relies on
      // add_vehicle putting it last.
      vehicle* v = proxie.vehicle_by_number(proxie.vehicles_in_table());
      proxie.place_new_vehicle(*v);
      proxie.select_vehicle(v->index, 0);
      w->close();
    }
    return;
  } else if (const int c = index_of(picker.categories, columns, grown); grown && c >= 0) {
    // The old position may lie beyond the end of a shorter list, so a new category starts at its
    // first entry.
    picker.first = 0;
    picker.category = c + 1;
    picker.refresh = true;
  }
  // Also needed before the refresh or paging just asked for. If the pointer is still on a control,
  // a later tick grows it again.
  shrink_hover(w);
}

}  // namespace

void vehicle_picker_handler(gui_window* w, int event) {
  if (event == gui_create) create(w);
  if (event == gui_tick) tick(w);
  if (event == gui_click) click(w);
}
