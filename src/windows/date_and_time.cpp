// "Date and Time": the calendar date (which turns the sun and the stars with the season), the
// time of day, how many stars show, and both date and time from the computer's clock. The
// simulation keeps the date as 24 units a year from 2005, in years of 365 days.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/gui.h"
#include "environment/sky.h"
#include "platform/os/time.h"
#include "scene/scene_proxie.h"
#include "windows/weather_windows.h"
#include "windows/weather_windows_local.h"

namespace {

constexpr int month_lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int first_year = 2005;
constexpr int year_reach = 127;  // years either side of the first that the slider reaches

// The date as the window last chose it, kept for the run: a year's change keeps the day and
// the month.
struct calendar {
  int day_of_year = 0;  // 0..365
  int day_of_month = 1;
  int month = 0;  // 0..11
  int year_offset = 0;
};
calendar chosen;

enum slot {
  date_label_slot,
  date_slider_slot,
  year_label_slot,
  year_slider_slot,
  time_label_slot,
  time_slider_slot,
  stars_label_slot,
  stars_slider_slot,
  now_slot,
  first_tab_slot,
};

gui_rect* label_at(gui_window* w, int s) {
  return static_cast<gui_rect*>(w->handler_slots[s]);
}
gui_window* slider_at(gui_window* w, int s) {
  return static_cast<gui_window*>(w->handler_slots[s]);
}

// The day of the year as a day of a month; day 0 reads as the first of January.
void walk_months(int day_of_year) {
  int day = std::max(1, day_of_year), month = 0;
  while (day > month_lengths[month] && month < 11) day -= month_lengths[month++];
  chosen.day_of_month = day;
  chosen.month = month;
}

void show_date(gui_window* w, int day, int month, int year) {
  char text[64] = {};
  std::snprintf(text, sizeof text, "Date = %02d / %02d / %04d", day, month, year);
  label_at(w, date_label_slot)->set_text(text);
}
void show_chosen_date(gui_window* w) {
  show_date(w, chosen.day_of_month, chosen.month + 1, first_year + chosen.year_offset);
}
void show_year(gui_window* w, int year) {
  char text[32] = {};
  std::snprintf(text, sizeof text, "Year = %d", year);
  label_at(w, year_label_slot)->set_text(text);
}

void set_day_from_chosen() {
  proxie.day = static_cast<float>(chosen.day_of_year) * 24.0f / 365.0f +
               static_cast<float>(chosen.year_offset * 24);
}

// The simulation's date as a year and a day of the year. A date that is not finite reads as
// the first day; one beyond the slider's years as its last year either side.
void read_date() {
  const double date = std::isfinite(proxie.day) ? static_cast<double>(proxie.day) : 0.0;
  double part = std::fmod(date, 24.0);
  if (part < 0.0) part += 24.0;
  const double years = std::clamp((date - part) / 24.0, double{-year_reach}, double{year_reach});
  chosen.year_offset = static_cast<int>(std::lround(years));
  chosen.day_of_year = std::clamp(static_cast<int>(part * 365.0 / 24.0 + 0.5), 0, 365);
  walk_months(chosen.day_of_year);
}

float date_slider_of(int day_of_year) {
  return static_cast<float>(day_of_year) * 255.0f / 365.0f;
}
float year_slider_of(int year_offset) {
  return static_cast<float>(year_offset) + 127.5f;
}
float time_slider_of(float hours) {
  return weather_scales[time_of_day_row].to_v(hours);
}

void build(gui_window* w) {
  create_weather_window(w, "Date and Time");
  const auto label = [w](int s, float y, const char* text) {
    w->handler_slots[s] = add_control(w, -0.7f, y, 0.7f, y + 0.1f, rect_caption, text);
  };
  const auto slider = [w](int s, float y1, float y2, float v) {
    gui_window* child = add_child(w, -0.7f, y1, 0.7f, y2, window_h_slider);
    child->set_slider_value(v);
    w->handler_slots[s] = child;
  };
  read_date();
  label(date_label_slot, 0.68f, "");
  show_chosen_date(w);
  slider(date_slider_slot, 0.59f, 0.68f, date_slider_of(chosen.day_of_year));
  label(year_label_slot, 0.46f, "");
  show_year(w, first_year + chosen.year_offset);
  slider(year_slider_slot, 0.36f, 0.46f, year_slider_of(chosen.year_offset));
  label(time_label_slot, 0.24f, "");
  show_time_of_day(label_at(w, time_label_slot), proxie.hour);
  slider(time_slider_slot, 0.14f, 0.24f, time_slider_of(proxie.hour));
  label(stars_label_slot, 0.02f, "Visible Stars");
  slider(stars_slider_slot, -0.1f, 0.0f,
         static_cast<float>(proxie.scene_sky().stars.visible_limit) / 6.0f);
  w->handler_slots[now_slot] =
      add_control(w, 0.2f, -0.35f, 0.7f, -0.23f, rect_button, "Set time to Now");
  add_tab_strip(w, weather_tabs, weather_tabs_y1, weather_tabs_y2, first_tab_slot);
  fit_to_screen(w);
}

void move(gui_window* w) {
  const gui_window* moved = w->active_child >= 1 && w->active_child <= w->child_count
                                ? w->children[w->active_child - 1]
                                : nullptr;
  if (!moved) return;
  const float v = moved->slider_value();
  if (moved == slider_at(w, date_slider_slot)) {
    chosen.day_of_year = static_cast<int>(v * 365.0f / 255.0f + 0.5f);
    walk_months(chosen.day_of_year);
    show_chosen_date(w);
    set_day_from_chosen();
  } else if (moved == slider_at(w, year_slider_slot)) {
    chosen.year_offset = static_cast<int>(v - 127.5f);  // toward zero either side of 2005
    show_year(w, first_year + chosen.year_offset);
    show_chosen_date(w);
    set_day_from_chosen();
  } else if (moved == slider_at(w, time_slider_slot)) {
    proxie.hour = weather_scales[time_of_day_row].from_v(v);
    show_time_of_day(label_at(w, time_label_slot), proxie.hour);
  } else if (moved == slider_at(w, stars_slider_slot)) {
    stars& field = proxie.scene_sky().stars;
    const int n = slider_count(v * 6.0f);
    field.visible_limit = n;
    field.draw_vertex_count = stars::vertices_per_star * std::min(n, field.star_count);
    char text[32] = {};
    std::snprintf(text, sizeof text, "Visible Stars %d", n);
    label_at(w, stars_label_slot)->set_text(text);
  }
}

// "Set time to Now": the date and the time of day of the computer's clock. A date the clock
// cannot have is taken into the month table; 29 February is day 60, as 1 March.
void set_to_now(gui_window* w) {
  const platform::os::local_date_time now = platform::os::local_time();
  const int month = std::clamp(now.month, 1, 12), day = std::clamp(now.day, 1, 31);
  const int hour = std::clamp(now.hour, 0, 23), minute = std::clamp(now.minute, 0, 59);
  chosen.day_of_year = day;
  for (int m = 0; m + 1 < month; ++m) chosen.day_of_year += month_lengths[m];
  chosen.month = month - 1;
  chosen.day_of_month = day;
  chosen.year_offset = now.year - first_year;
  proxie.hour = static_cast<float>(hour) + static_cast<float>(minute) / 60.0f;
  set_day_from_chosen();
  slider_at(w, date_slider_slot)->set_slider_value(date_slider_of(chosen.day_of_year));
  slider_at(w, year_slider_slot)->set_slider_value(year_slider_of(chosen.year_offset));
  slider_at(w, time_slider_slot)->set_slider_value(time_slider_of(proxie.hour));
  show_date(w, day, month, now.year);
  show_year(w, now.year);
  show_time_label(label_at(w, time_label_slot), hour, minute);
}

void click(gui_window* w) {
  if (click_weather_tab(w, first_tab_slot)) return;
  const gui_rect* r = w->rect(w->clicked_rect);
  if (r && r == w->handler_slots[now_slot]) set_to_now(w);
}

}  // namespace

void date_and_time_handler(gui_window* w, int event) {
  switch (event) {
    case gui_create:
      build(w);
      return;
    case gui_click:
      click(w);
      return;
    case gui_close:
      send_weather();
      return;
    case gui_child_dragged:
      move(w);
      return;
    default:
      return;
  }
}
