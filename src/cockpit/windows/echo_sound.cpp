// The echo sounder: a sensor looking straight down draws the water in white, the bottom as a band
// of graded colours and the echoes of animals, objects and vehicles below it as dark marks, one
// column of a shared 128 x 128 trace at a time.
#include "cockpit/windows/echo_sound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/d3d_app.h"
#include "app/d3d_font.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "platform/gfx/device.h"
#include "platform/gfx/resources.h"
#include "platform/os/random.h"
#include "scene/scene_proxie.h"
#include "scene_graph/camera.h"
#include "scene_graph/frame.h"
#include "vehicles/vehicle.h"

// Keeps one scrolling depth trace for all sounder windows. Drawing an unlocked window sets
// `pending`; a later tick uses that request up to scroll the image and write one new column, so a
// locked window asks for none. The ZOOM button and the slider both set the shared depth_scale,
// which places the bottom, the echoes and the labels alike. The window's slots must be filled by
// the create event before other events read them.
echo_trace echo;

namespace {

namespace gfx = platform::gfx;

enum slot { trace_slot, zoom_slot, lock_slot, slider_slot };

constexpr int side = echo_trace::side;
constexpr std::uint32_t white = 0xFFFFFFFFu;
constexpr std::uint32_t black = 0xFF000000u;
constexpr int max_labels = 100;  // a sensor far above the bottom would want ever more

platform::math::vector3 sensor() {
  if (const vehicle* v = proxie.vehicle_by_number(0); v && v->mass_frame)
    return v->mass_frame->world_position();
  return proxie.scene_camera().world_position();
}

float read_bottom() {
  const auto p = sensor();
  float h = 0.0f;
  proxie.get_ground_height(p.x, p.z, h);
  return h;
}

// Fits the range to 1.25 times the depth, which puts the bottom four fifths of the way down: 40 m
// of water gives a range of 50 m. The 1 m minimum keeps the division valid when the sensor is at
// or below the bottom.
void auto_range() {
  echo.bottom_height = read_bottom();
  echo.depth_scale = 1.0f / std::max(1.0f, 1.25f * (echo_position_y() - echo.bottom_height));
}

template <typename T>
T* at(gui_window* w, int i) {
  return static_cast<T*>(w->handler_slots[i]);
}

// The slider holds half the range in metres, so a 50 m range sets it to 25; the drag event applies
// the inverse. Clearing the lock lets columns at the new scale come in.
void zoom(gui_window* w) {
  auto_range();
  if (gui_window* s = at<gui_window>(w, slider_slot)) s->set_slider_value(0.5f / echo.depth_scale);
  if (gui_rect* lock = at<gui_rect>(w, lock_slot)) lock->state = false;
}

gui_rect* add(gui_window* w, float x1, float y1, float x2, float y2, int kind, const char* text) {
  gui_rect* r = w->add_rect();
  r->create(x1, y1, x2, y2, kind);
  if (text) r->set_text(text);
  return r;
}

void build(gui_window* w) {
  w->clear();
  w->visible = true;
  w->create(-0.73f, -0.69f, 0.73f, 0.77f, window_framed);
  for (auto [kind, c] : {std::pair{rect_body, 63}, std::pair{rect_title, 127}}) {
    if (gui_rect* r = w->first_rect_of_kind(kind)) {
      std::fill(r->fill_colour, r->fill_colour + 3, c);
      r->fill_colour[3] = kind == rect_body ? 191 : 255;
    }
  }
  w->set_title("ECHO SOUND");
  w->handler_slots[trace_slot] = add(w, -0.69f, -0.65f, 0.45f, 0.65f, rect_note, nullptr);
  gui_rect* zoom_button = add(w, 0.5f, 0.55f, 0.7f, 0.65f, rect_toggle, "ZOOM");
  gui_rect* lock = add(w, 0.5f, 0.4f, 0.7f, 0.5f, rect_toggle, "LOCK");
  lock->toggleable = true;
  for (gui_rect* r : {zoom_button, lock})
    if (gui_texture_source) r->texture = gui_texture_source(227, true);
  w->handler_slots[zoom_slot] = zoom_button;
  w->handler_slots[lock_slot] = lock;
  gui_window* slider = w->add_window();
  slider->create(0.5f, -0.4f, 0.63f, 0.3f, window_v_slider);
  w->handler_slots[slider_slot] = slider;
  gui_rect* caption = add(w, 0.5f, -0.6f, 0.7f, -0.5f, rect_caption, "DEPTH");
  caption->bold = true;
  std::fill(caption->text_colour, caption->text_colour + 4, 255);
  // Must follow the filling of the slots, because it sets the slider and the lock through them.
  zoom(w);
  w->wants_draw = true;
  w->wants_tick = true;
}

void draw(gui_window* w) {
  const gui_rect* lock = at<gui_rect>(w, lock_slot);
  const gui_rect* trace = at<gui_rect>(w, trace_slot);
  if (!lock || !trace) return;
  // Asked for before the device check, so the request stands even when nothing can be drawn.
  if (!lock->state) echo.pending = true;
  gfx::device* d = app.device.get();
  if (!d) return;
  graphics& g = graphics_record;
  const float x1 = trace->x1, y1 = trace->y1, x2 = trace->x2, y2 = trace->y2, h = y2 - y1;
  if (proxie.echo_trace) {
    graphics::draw_texture(*d, x1, y1, x2, y2, g.window_colour, proxie.echo_trace);
    g.submit(*d, g.draw_rect(x1, y1, x2, y2, black));
  }

  const float scale = echo.depth_scale;
  float step = 1.0f;
  const int n = echo_label_steps(scale, step);
  // Two vertices for the axis and two for each tick; echo_label_steps caps the count at
  // max_labels, so the ticks always fit.
  coloured_vertex lines[2 + 2 * max_labels];
  int count = 0;
  lines[count++] = {x2 - 0.05f, y1 + 0.02f, 0.0f, black};
  lines[count++] = {x2 - 0.05f, y2 - 0.02f, 0.0f, black};
  g.begin_text(1);
  g.begin_text(3);
  for (int i = 1; i < n; ++i) {
    const float y = y2 - static_cast<float>(i) * step * scale * h;
    lines[count++] = {x2 - 0.08f, y, 0.0f, black};
    lines[count++] = {x2 - 0.02f, y, 0.0f, black};
    char label[16];
    std::snprintf(label, sizeof label, "%d", static_cast<int>(static_cast<float>(i) * step));
    g.queue_text_at(x2 - 0.16f, y - 0.03f, label, black, 1.0f, 1.0f, 1);
  }
  graphics::submit_lines(*d, std::span(lines, static_cast<std::size_t>(count)));
  char depth[32];
  std::snprintf(depth, sizeof depth, "%3.1f m",
                static_cast<double>(echo_position_y() - echo.bottom_height));
  g.queue_text(x1 + 0.05f, y2 - 0.25f, x1 + 0.6f, y2, depth, black, 2.0f, 2.0f, 3, 0);
  g.submit_text(*d, 1, g.end_text(1));
  g.submit_text(*d, 3, g.end_text(3));
}

void release_trace() {
  platform::gfx::release(proxie.echo_trace);
}

}  // namespace

int echo_label_steps(float depth_scale, float& step) {
  constexpr float steps[] = {5000, 2000, 1000, 500, 200, 100, 50, 20, 10, 5, 2};
  step = 1.0f;
  // Takes the largest step that covers less than a fifth of the range, or 1 m if none does. For a
  // 32 m range, 10 m covers 0.3125 and 5 m covers 0.156, so the step is 5 and n is 7, with labels
  // 5 to 30.
  for (float s : steps) {
    if (s * depth_scale < 0.2f) {
      step = s;
      break;
    }
  }
  const float n = std::ceil(1.0f / (step * depth_scale));
  // Capped while still a float, so an infinite quotient from a zero scale never reaches the cast;
  // a negative one gives 0.
  return n >= 1.0f ? static_cast<int>(std::min(static_cast<float>(max_labels), n)) : 0;
}

float echo_position_x() {
  return sensor().x;
}

float echo_position_y() {
  return sensor().y;
}

float echo_position_z() {
  return sensor().z;
}

int echo_find_targets(float* heights, int capacity) {
  const auto p = sensor();
  // Animals take their places first; the ray hits below get only the capacity left over.
  int n = proxie.animal_echo_heights(p.x, p.z, heights, capacity);
  const platform::math::vector3 down{0.0f, -1.0f, 0.0f};
  const auto hit_below = [&](frame* f) {
    frame* hit = nullptr;
    float distance = 0.0f;
    if (n < capacity && f && f->hit_ray(down, p, hit, distance)) heights[n++] = p.y + distance;
  };
  hit_below(proxie.objects_root());
  const vehicle* current = proxie.vehicle_by_number(0);
  // Number 0 is the current vehicle, which also has its own number in the table; it is skipped so
  // that the sounder does not mark its own hull.
  for (int i = 1; i <= proxie.vehicles_in_table(); ++i)
    if (vehicle* v = proxie.vehicle_by_number(i); v && v != current) hit_below(v->body_frame);
  return n;
}

void echo_update_trace() {
  // The unsigned difference stays right when the clock wraps. Several windows ticking together
  // still add only one column, as the first clears the request.
  if (!(proxie.clock_ms - echo.last_column > 20 && echo.pending)) return;
  echo.pending = false;
  echo.last_column = proxie.clock_ms;
  if (!proxie.echo_trace && !app.create_filled_texture(&proxie.echo_trace, side, side, true, white))
    return;

  std::uint32_t palette[64];
  palette[0] = 0xFF3F3F3Fu;
  // Runs from yellow at 1 to dark red at 63; the largest subtraction, 4 * 62 = 248, still fits in
  // a byte.
  for (std::uint32_t i = 1; i < 64; ++i)
    palette[i] = 0xFF000000u | (255 - 2 * (i - 1)) << 16 | (255 - 4 * (i - 1)) << 8;
  float targets[echo_trace::max_targets];
  const int target_count = echo_find_targets(targets, echo_trace::max_targets);

  const float y = echo_position_y();
  // A height of exactly 0 counts as not yet measured and fits the range. Otherwise only the bottom
  // is read again and the chosen range stands.
  if (echo.bottom_height == 0.0f)
    auto_range();
  else
    echo.bottom_height = read_bottom();
  // The bottom's row: 25.6 m of water on a 32 m range gives 101.6, so rows 0 to 101 are white and
  // the band starts at 102.
  const float b = (y - echo.bottom_height) * echo.depth_scale * 127.0f;

  gfx::locked_rect lr;
  if (proxie.echo_trace->lock_rect(0, lr, nullptr, 0) != 0 || !lr.bits) return;
  // A pitch too small for a row of 128 texels would let the rows overlap: the column is dropped.
  if (lr.pitch < side * 4) {
    proxie.echo_trace->unlock_rect(0);
    return;
  }
  auto* bytes = static_cast<unsigned char*>(lr.bits);
  const auto texel = [&](int column, int row) {
    // The pitch counts bytes, so the row is stepped on the byte pointer before the column is added
    // in texels.
    return reinterpret_cast<std::uint32_t*>(bytes + static_cast<std::ptrdiff_t>(row) * lr.pitch) +
           column;
  };
  int k = 0;
  for (int r = 0; r < side; ++r) {
    // Moves the row one texel left, freeing the last column; source and destination overlap, hence
    // memmove.
    std::memmove(texel(0, r), texel(1, r), (side - 1) * 4);
    if (b > static_cast<float>(r)) {
      *texel(side - 1, r) = white;
    } else {
      *texel(side - 1, r) = palette[k];
      // The band starts with the dark entry 0, then moves on by 0 to 7 entries a row and stays at
      // 63, so its grain varies between columns.
      k = std::min(63, k + (platform::os::random_int() & 7));
    }
  }
  for (int i = 0; i < target_count; ++i) {
    const float r = (y - targets[i]) * echo.depth_scale * 127.0f;
    // The range test comes before the cast and keeps the write inside the image. Echoes are
    // written last, so they show over water and bottom.
    if (r > 0.0f && r < static_cast<float>(side))
      *texel(side - 1, static_cast<int>(r)) = palette[0];
  }
  proxie.echo_trace->unlock_rect(0);
}

void echo_sound_handler(gui_window* w, int event) {
  switch (event) {
    case gui_create:
      build(w);
      return;
    case gui_click:
      if (w->rect(w->clicked_rect) == w->handler_slots[zoom_slot]) zoom(w);
      return;
    case gui_draw:
      draw(w);
      return;
    case gui_tick:
      echo_update_trace();
      return;
    case gui_close:
      release_trace();
      return;
    case gui_child_dragged:
      // The range slider is the window's one child.
      if (const gui_window* s = at<gui_window>(w, slider_slot)) {
        // A slider value of 16 gives a 32 m range; the minimum of 2.5 keeps it at 5 m or more.
        // Columns already drawn keep their old scale.
        echo.depth_scale = 0.5f / std::max(2.5f, s->slider_value());
        if (gui_rect* lock = at<gui_rect>(w, lock_slot)) lock->state = false;
      }
      return;
    default:
      return;
  }
}
