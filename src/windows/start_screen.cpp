// The start screen: the root window laid out in a centred area as high as the screen and 4:3
// wide, with the picture buttons down its left side.
#include "windows/start_screen.h"

#include <algorithm>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "platform/os/files.h"
#include "platform/os/resources.h"
#include "scene/scene_proxie.h"
#include "windows/situation_windows.h"

namespace {

constexpr int background_picture = 173;
constexpr int version_string = 104;
constexpr int beep_sound = 7;
constexpr int main_menu_command = 1;
constexpr const char* last_position_picture = "situations\\# Last Position.jpg";
constexpr const char* last_position_situation = "situations\\# Last Position.txt";

enum slot {
  load_slot,
  last_position_slot,
  video_slot,
  keys_slot,
  quit_slot,
  picture_slot,
  news_slot,
  check_slot,
};

// The picture buttons from the top: their picture and their height as fractions of sy.
struct picture_button {
  int picture;
  float bottom, top;
  slot where;
};
constexpr picture_button buttons[] = {
    {234, 0.641f, 0.768f, load_slot},  {235, 0.518f, 0.641f, last_position_slot},
    {236, 0.378f, 0.522f, video_slot}, {237, 0.245f, 0.378f, keys_slot},
    {238, 0.118f, 0.247f, quit_slot},
};

// How far the last-position picture has faded in, 0..255; kept from frame to frame.
float fade = 0.0f;

gui_rect* add(gui_window* w, float x1, float y1, float x2, float y2, int kind) {
  gui_rect* r = w->add_rect();
  r->create(x1, y1, x2, y2, kind);
  return r;
}

void set_white_text(gui_rect* r) {
  std::fill(r->text_colour, r->text_colour + 3, 255);
  r->centred = false;
  r->left_middle = true;
}

void show_fade(gui_window* w) {
  auto* picture = static_cast<gui_rect*>(w->handler_slots[picture_slot]);
  picture->fill_colour[3] = static_cast<int>(fade);
  picture->visible = fade > 0.0f;
}

void build(gui_window* w) {
  const float sx = graphics_record.screen_scale_x, sy = graphics_record.screen_scale_y;
  const float s = std::min(sx, sy);
  w->clear();
  w->visible = true;
  app.start_screen = 1;
  w->create(-s, -sy, s, sy, window_root);
  gui_rect* body = w->rect(1);
  graphics::texture_from_resource(background_picture, &body->texture, false);

  gui_rect* picture = add(w, -s, -0.84f * sy, s, 0.83f * sy, rect_note);
  picture->outlined = false;
  // Whatever the file holds, or nothing: a missing or broken picture is only not shown.
  graphics::reload_texture(last_position_picture, &picture->texture);
  w->handler_slots[picture_slot] = picture;
  show_fade(w);

  gui_rect* version = add(w, s - 0.5f, sy - 0.18f, s, sy - 0.1f, rect_caption);
  if (const platform::os::resource_entry* v = platform::os::find_resource("string", version_string))
    version->set_text(reinterpret_cast<const char*>(v->data));
  set_white_text(version);

  for (const picture_button& b : buttons) {
    gui_rect* button = add(w, -0.951f * s, b.bottom * sy, -0.641f * s, b.top * sy, rect_toggle);
    graphics::texture_from_resource(b.picture, &button->texture, false);
    w->handler_slots[b.where] = button;
  }

  // The news page's text goes here when it was fetched.
  gui_rect* news = add(w, 0.0f, -0.8f * sy, 0.95f * s, 0.85f * sy, rect_text_area);
  news->filled = news->outlined = false;
  const int news_ink[3] = {225, 225, 255};
  std::copy(news_ink, news_ink + 3, news->text_colour);
  news->visible = false;
  w->handler_slots[news_slot] = news;

  gui_rect* check = add(w, 0.98f * s - 0.5f, sy - 0.3f, 0.98f * s, sy - 0.2f, rect_check);
  check->set_text("Check the news");
  set_white_text(check);
  check->state = app.check_the_news != 0;
  w->handler_slots[check_slot] = check;

  w->wants_draw = false;
  w->wants_tick = true;
}

void click(gui_window* w) {
  const gui_rect* r = w->rect(w->clicked_rect);
  if (!r) return;
  if (r == w->handler_slots[check_slot]) {
    app.check_the_news = r->state ? 1 : 0;
    return;
  }
  gui_handler_name window = handler_name_count;
  if (r == w->handler_slots[load_slot]) {
    window = load_situation_handler_slot;
  } else if (r == w->handler_slots[video_slot]) {
    window = video_properties_handler_slot;
  } else if (r == w->handler_slots[keys_slot]) {
    window = keys_and_controls_handler_slot;
  } else if (r == w->handler_slots[quit_slot]) {
    window = quit_handler_slot;
  } else if (r != w->handler_slots[last_position_slot]) {
    return;
  }
  proxie.play_sound(beep_sound);
  if (window != handler_name_count) {
    if (gui_handler h = user_interface.named(window)) w->open_dialog(h);
    return;
  }
  // The last position: the scene as the program left it, with the next music track. Before the
  // program has left one, the first scenery's default situation (its middle seen from above)
  // stands as the last position.
  if (!platform::os::path_exists(last_position_situation))
    write_first_scenery_situation(last_position_situation);
  proxie.load_situation(last_position_situation);
  proxie.play_next_music();
  if (app.start_screen) {
    graphics_record.pending_command = main_menu_command;
    app.start_screen = 0;
  }
}

// The last-position picture fades in over two seconds while its button is hovered and out
// over one second otherwise.
void tick(gui_window* w) {
  const bool hovered = w->rect(w->hovered_rect) == w->handler_slots[last_position_slot];
  fade = hovered ? std::min(255.0f, fade + 128.0f * proxie.frame_time)
                 : std::max(0.0f, fade - 256.0f * proxie.frame_time);
  show_fade(w);
}

}  // namespace

void start_screen_handler(gui_window* w, int event) {
  switch (event) {
    case gui_create:
      build(w);
      return;
    case gui_click:
      click(w);
      return;
    case gui_tick:
      tick(w);
      return;
    default:
      return;
  }
}
