// GUI records: construction of windows and rects, the standard layouts of the window kinds,
// the colour schemes and flags of the control kinds, and the structural operations.
#include "app/gui.h"

#include <algorithm>
#include <cstring>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "platform/gfx/resources.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"

namespace math = platform::math;

// The drawing record outlives the GUI, whose windows let go of it when they are deleted.
graphics graphics_record;
gui user_interface;
// Null until gui::init installs gui_resource_texture, unless a source was set before that, which
// init keeps. Rects created while it is null get no face texture.
platform::gfx::texture* (*gui_texture_source)(int id, bool keyed) = nullptr;

namespace {

// Colour of one scheme: fill, line, text (alphas last).
struct scheme_colours {
  int fill[4];
  int line[4];
  int text[4];
};

// Indexed by scheme number, so the 0..8 bound in gui_rect::set_scheme has to match the number of
// rows here.
constexpr scheme_colours scheme_table[9] = {
    {{225, 245, 255, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}},
    {{0, 0, 128, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}},
    {{214, 211, 206, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}},
    {{255, 255, 255, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}},
    {{245, 245, 245, 225}, {0, 0, 0, 255}, {0, 0, 0, 255}},
    {{127, 127, 127, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}},
    {{255, 255, 255, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}},
    {{255, 255, 255, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}},
    {{255, 255, 255, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}},
};

// Writes three components, so it fits both the three-element highlight arrays and the four-element
// colours, whose alpha it leaves alone.
void set3(std::int32_t* out, int r, int g, int b) {
  out[0] = r;
  out[1] = g;
  out[2] = b;
}

// Copies the pointers, not the rects, so a gui_rect* handed out earlier stays valid when the array
// moves. The old array is freed here, so the caller must store the result. Capacity goes up
// through the reference, for example from 64 to 128, and the unused slots are null.
gui_rect** grow(gui_rect** old, int count, int& capacity) {
  auto** fresh = new gui_rect*[capacity + gui_window::capacity_step]();
  std::copy(old, old + count, fresh);
  delete[] old;
  capacity += gui_window::capacity_step;
  return fresh;
}

// The same growth for child windows: ownership stays with the window that holds the array, and the
// children keep their addresses.
gui_window** grow(gui_window** old, int count, int& capacity) {
  auto** fresh = new gui_window*[capacity + gui_window::capacity_step]();
  std::copy(old, old + count, fresh);
  delete[] old;
  capacity += gui_window::capacity_step;
  return fresh;
}

}  // namespace

// ---- gui_rect ----

gui_rect::~gui_rect() {
  // Gives back one reference for each texture field that is set, so a texture placed in two fields
  // must carry two references.
  delete[] text;
  for (platform::gfx::texture* t : {texture, pressed_texture, icon_texture})
    if (t) t->release();
}

// The order of the tests is the precedence: a rect that is both bold and medium gets 4, not 1.
int gui_rect::font() const {
  if (large) return 3;
  if (medium) return 4;
  if (bold) return 1;
  if (font_2) return 2;
  return 0;
}

// Loads the three base colours, then derives the highlight and hover colours from them. Schemes 6,
// 7 and 8 return early after setting one pair by hand, and their other highlight and hover colours
// keep the values they had. A number outside 0..8 skips the table and derives from the colours
// already in the rect.
void gui_rect::set_scheme(int scheme) {
  if (scheme >= 0 && scheme <= 8) {
    const scheme_colours& s = scheme_table[scheme];
    std::copy(s.fill, s.fill + 4, fill_colour);
    std::copy(s.line, s.line + 4, line_colour);
    std::copy(s.text, s.text + 4, text_colour);
  }
  switch (scheme) {
    case 6:
      set3(highlight_text, 255, 255, 255);
      set3(hover_text, 255, 255, 255);
      return;
    case 7:
      set3(highlight_fill, 165, 255, 0);
      set3(hover_fill, 255, 255, 0);
      return;
    case 8:
      set3(highlight_fill, 255, 255, 127);
      set3(hover_fill, 255, 255, 127);
      return;
    default:
      break;
  }
  // Hover inverts a colour, and the floor keeps an inverted bright fill from going nearly black.
  // Scheme 2 with fill 214, 211, 206 inverts to 41, 44, 49 and is raised to 50, 100, 150, while
  // its highlight, 50 brighter, is capped at 255 in each channel. Scheme 1 with fill 0, 0, 128
  // gives highlight 50, 50, 178 and hover 255, 255, 150.
  static constexpr int hover_floor[3] = {50, 100, 150};
  for (int c = 0; c < 3; ++c) {
    highlight_fill[c] = std::min(255, fill_colour[c] + 50);
    hover_fill[c] = std::max(hover_floor[c], 255 - fill_colour[c]);
    highlight_line[c] = line_colour[c];
    hover_line[c] = 255 - line_colour[c];
    highlight_text[c] = text_colour[c];
    hover_text[c] = 255 - text_colour[c];
  }
}

// A null string leaves the old text in place; pass an empty one to erase it.
void gui_rect::set_text(const char* s) {
  if (!text || !s) return;
  // One byte is kept for the terminator, so a 256-byte buffer holds 255 characters.
  std::size_t n = std::min(std::strlen(s), static_cast<std::size_t>(text_size_ - 1));
  std::memcpy(text, s, n);
  text[n] = '\0';
}

// Expects a freshly constructed rect. Each kind sets just the flags that differ from the member
// defaults, and the text and texture pointers are overwritten without freeing what they held.
void gui_rect::create(float ax1, float ay1, float ax2, float ay2, int k) {
  x1 = ax1;
  y1 = ay1;
  x2 = ax2;
  y2 = ay2;
  kind = k;
  int scheme = 4;
  int text_bytes = 0;
  int face = 0;
  int pressed_face = 0;
  switch (k) {
    case rect_body:
      scheme = 7, highlightable = false, outlined = true, face = 239;
      break;
    case rect_title:
      scheme = 7, highlightable = false, outlined = true, left_middle = true, bold = true;
      face = 241, text_bytes = 256;
      break;
    case rect_close:
    case rect_maximize:
    case rect_h_thumb:
    case rect_v_thumb:
      scheme = 2, filled = true, bevelled = true;
      break;
    case rect_up:
    case rect_down:
    case rect_left:
    case rect_right:
      scheme = 2, filled = true, bevelled = true, text_bytes = 256;
      break;
    case rect_check:
      scheme = 3, text_bytes = 256;
      break;
    case rect_button:
      scheme = 8, hoverable = true, bold = true, face = 227, pressed_face = 243;
      text_bytes = 256;
      break;
    case rect_text_area:
      scheme = 3, filled = true, outlined = true, centred = false, text_bytes = 16384;
      break;
    case rect_caption:
      scheme = 5, clickable = false, text_bytes = 256;
      break;
    case rect_track:
      scheme = 4, filled = true, outlined = true;
      break;
    case rect_list_area:
      scheme = 3, clickable = false, filled = true, outlined = true;
      break;
    case rect_item:
      scheme = 3, left_middle = true, text_bytes = 256;
      break;
    case rect_note:
      scheme = 3, clickable = false, outlined = true, centred = false, bold = true;
      text_bytes = 256;
      break;
    case rect_menu_frame:
      scheme = 4, hoverable = true;
      break;
    case rect_label:
      scheme = 1, clickable = false, filled = true, outlined = true, left_middle = true;
      bold = true, text_bytes = 256;
      break;
    case rect_menu_item:
      scheme = 4, filled = true, hoverable = true, centred = false, text_bytes = 256;
      break;
    case rect_field:
      scheme = 3, clickable = false, filled = true, outlined = true, text_bytes = 256;
      break;
    // The pad's offsets start at half its size, which is its middle: a pad 0.4 wide starts with
    // offset_x 0.2. shift_x and shift_y ignore them for this kind, so the rect itself does not
    // move.
    case rect_pad:
      scheme = 1, on_top = true;
      offset_x = (x2 - x1) * 0.5f;
      offset_y = (y2 - y1) * 0.5f;
      break;
    case rect_knob:
      scheme = 7, hoverable = true, bold = true, face = 174, text_bytes = 256;
      break;
    case rect_input:
      scheme = 3, filled = true, outlined = true, caret = true, text_bytes = 1024;
      break;
    case rect_hot:
      scheme = 6, filled = false, outlined = false, hoverable = true;
      break;
    case rect_tab:
      scheme = 6, hoverable = true, bold = true, text_bytes = 256;
      break;
    case rect_gradient:
      scheme = 0, highlightable = false, outlined = true, filled = false;
      break;
    case rect_toggle:
      scheme = 7, hoverable = true, bold = true, text_bytes = 256;
      break;
    default:
      // This range test relies on the eight corner and edge kinds being numbered without a gap in
      // gui_rect_kind. They become hoverable and stay unfilled, while the remaining kinds, such as
      // rect_box, become a plain filled panel that takes no clicks.
      if (k >= rect_corner_tl && k <= rect_edge_top) {
        scheme = 0, hoverable = true;
      } else {
        scheme = 4, clickable = false, filled = true, outlined = true;
      }
      break;
  }
  set_scheme(scheme);
  // Has to follow set_scheme, which writes the black text of scheme 7.
  if (k == rect_title) set3(text_colour, 255, 255, 255);  // white on the dark title face
  if (text_bytes > 0) {
    // The buffer is zeroed, so the text starts out as an empty string. Kinds without text keep a
    // null pointer, which set_text checks for.
    text = new char[text_bytes]();
    text_size_ = text_bytes;
  }
  if (face != 0 && gui_texture_source) texture = gui_texture_source(face, true);
  if (pressed_face != 0 && gui_texture_source)
    pressed_texture = gui_texture_source(pressed_face, true);
}

bool gui_rect::hover_test(float x, float y) const {
  if (!visible || !hoverable) return false;
  const float sx = shift_x(), sy = shift_y();
  // The slack is 2/640 and 2/480: one pixel of a 640 by 480 screen when the view spans -1..1.
  constexpr float px = 0.003125f, py = 0.004166f;
  return x >= x1 + sx - px && x <= x2 + sx + px && y >= y1 + sy - py && y <= y2 + sy + py;
}

// With strict comparisons and no slack, a point exactly on the edge shared by two neighbours
// belongs to neither, so one press cannot hit both.
bool gui_rect::contains(float x, float y) const {
  if (!visible || !clickable) return false;
  const float sx = shift_x(), sy = shift_y();
  return x > x1 + sx && x < x2 + sx && y > y1 + sy && y < y2 + sy;
}

// The Möller–Trumbore test. u and v are left multiplied by det and compared with det instead of 1,
// which puts off the division until a hit is certain. On a miss distance is not written.
bool ray_triangle(const math::vector3& origin, const math::vector3& direction,
                  const math::vector3& a, const math::vector3& b, const math::vector3& c,
                  float& distance) {
  const math::vector3 e1 = b - a, e2 = c - a;
  const math::vector3 p = math::cross(direction, e2);
  const float det = math::dot(e1, p);
  // A negative det means the ray meets the back of the triangle, and one near zero means it runs
  // almost parallel to the plane; both count as a miss.
  if (det < 1e-5f) return false;
  const math::vector3 t = origin - a;
  const float u = math::dot(t, p);
  if (u < 0.0f || u > det) return false;
  const math::vector3 q = math::cross(t, e1);
  const float v = math::dot(direction, q);
  if (v < 0.0f || u + v > det) return false;
  // Measured in lengths of direction, so it is a true distance only when direction has length 1.
  distance = math::dot(e2, q) / det;
  return true;
}

// Splits the rect along the diagonal from a to c and tests both halves.
bool gui_rect::pick_3d(const math::vector3& origin, const math::vector3& direction,
                       const math::matrix& world, float& distance) const {
  if (!visible || !clickable) return false;
  const float sx = shift_x(), sy = shift_y();
  auto at = [&](float x, float y) {
    return math::vec3_transform_coord(math::vector3{x + sx, y + sy, 0.0f}, world);
  };
  // The corners run a, b, c, d around the rect, so both triangles have the same winding and face
  // the same way. With an identity world matrix a ray heading towards +z meets their front.
  const math::vector3 a = at(x1, y1), b = at(x1, y2), c = at(x2, y2), d = at(x2, y1);
  return ray_triangle(origin, direction, a, b, c, distance) ||
         ray_triangle(origin, direction, a, c, d, distance);
}

// ---- gui_window: structure ----

gui_window::gui_window()
    : local_transform(math::matrix_identity()),
      world_transform(math::matrix_identity()),
      screen_inverse(math::matrix_identity()),
      world_inverse(math::matrix_identity()),
      rects(new gui_rect*[capacity_step]()),
      children(new gui_window*[capacity_step]()) {}

gui_window::~gui_window() {
  // Comes before the arrays are deleted, because clear reads the owned pointers from them.
  // Deleting the children runs this destructor for the whole subtree, so each window drops its own
  // references below.
  clear();
  // The input routing and the message box must not keep a window that is gone.
  if (proxie.focus_window == this) proxie.focus_window = nullptr;
  if (proxie.edit_window == this) proxie.edit_window = nullptr;
  if (graphics_record.box_asker == this) graphics_record.box_asker = nullptr;
  delete[] rects;
  delete[] children;
}

// The window owns the new rect until clear. Adding the 65th rect is what first makes the array
// grow.
gui_rect* gui_window::add_rect() {
  if (rect_count == rect_capacity) rects = grow(rects, rect_count, rect_capacity);
  rects[rect_count] = new gui_rect();
  return rects[rect_count++];
}

gui_window* gui_window::add_window() {
  if (child_count == child_capacity) children = grow(children, child_count, child_capacity);
  auto* w = new gui_window();
  // The parent link is what update_transforms and send follow upwards, so it is set before the
  // child is handed out.
  w->parent = this;
  children[child_count++] = w;
  return w;
}

// Frees the rects and children but keeps both arrays and their capacity for reuse. Pointers to
// them held elsewhere are dead afterwards, and the stored positions such as clicked_rect are not
// reset here; create and create_plain do that.
void gui_window::clear() {
  for (int i = 0; i < child_count; ++i) delete children[i];
  for (int i = 0; i < rect_count; ++i) delete rects[i];
  child_count = 0;
  rect_count = 0;
}

gui_rect* gui_window::put(float x1, float y1, float x2, float y2, int rect_kind) {
  gui_rect* r = add_rect();
  r->create(x1, y1, x2, y2, rect_kind);
  return r;
}

namespace {

// A thumb whose travel is below 0.02 cannot scroll anything and is hidden.
void set_travel(gui_rect* thumb, float travel, bool at_top) {
  thumb->track_length = travel;
  if (at_top) thumb->offset_y = thumb->prev_offset_y = travel;
  if (travel < 0.02f) thumb->visible = false;
}

}  // namespace

// Appends the standard controls of the kind, so the window must be empty. y grows upwards: y2 is
// the top edge, and the title strip of a framed window lies just below it.
void gui_window::lay_out(float x1, float y1, float x2, float y2) {
  const float w = x2 - x1, h = y2 - y1;
  switch (kind) {
    case window_framed: {
      put(x1, y1, x2, y2 - 0.08f, rect_body);
      put(x1, y2 - 0.08f, x2, y2, rect_title);
      put(x2 - 0.054f, y2 - 0.072f, x2 - 0.006f, y2 - 0.008f, rect_close);
      put(x2 - 0.114f, y2 - 0.072f, x2 - 0.066f, y2 - 0.008f, rect_maximize);
      // The resize grips straddle the border, reaching 0.02 to each side, so they can be caught
      // from slightly outside the window.
      put(x1 - 0.02f, y1 + 0.02f, x1 + 0.02f, y2 - 0.08f, rect_edge_left);
      put(x2 - 0.02f, y1 + 0.02f, x2 + 0.02f, y2 - 0.08f, rect_edge_right);
      put(x1 + 0.02f, y1 - 0.02f, x2, y1 + 0.02f, rect_edge_bottom);
      put(x1 + 0.02f, y2 - 0.02f, x2, y2 + 0.02f, rect_edge_top);
      auto corner = [&](float cx, float cy, int k) {
        put(cx - 0.02f, cy - 0.02f, cx + 0.02f, cy + 0.02f, k);
      };
      corner(x1, y1, rect_corner_bl);
      corner(x2, y1, rect_corner_br);
      corner(x1, y2, rect_corner_tl);
      corner(x2, y2, rect_corner_tr);
      owns_alpha = true;
      // Read during layout, so the flag has to be set before create is called.
      if (has_alpha_slider) {
        gui_window* s = add_window();
        s->create(x2 - 0.36f, y2 - 0.08f, x2 - 0.06f, y2, window_h_slider);
        // Only the thumb is held at 63 or more; alpha itself is not changed here.
        s->set_slider_value(std::max(63.0f, alpha));
      }
      break;
    }
    case window_text_box: {
      put(x1, y1 + 0.08f, x2 - 0.06f, y2, rect_text_area);
      put(x1, y1, x2 - 0.06f, y1 + 0.08f, rect_track);
      put(x2 - 0.06f, y1 + 0.08f, x2, y2, rect_track);
      put(x2 - 0.06f, y1, x2, y1 + 0.08f, rect_box);
      put(x2 - 0.054f, y1 + 0.088f, x2 - 0.006f, y1 + 0.168f, rect_down);
      put(x2 - 0.054f, y2 - 0.088f, x2 - 0.006f, y2 - 0.008f, rect_up);
      // The travel is what is left between the thumb's top at y1 + 0.256 and a 0.008 gap under the
      // up button, at y2 - 0.096. A box 1.0 high leaves 0.648.
      set_travel(put(x2 - 0.054f, y1 + 0.176f, x2 - 0.006f, y1 + 0.256f, rect_v_thumb), h - 0.352f,
                 true);
      put(x1 + 0.006f, y1 + 0.008f, x1 + 0.066f, y1 + 0.072f, rect_left);
      put(x2 - 0.126f, y1 + 0.008f, x2 - 0.066f, y1 + 0.072f, rect_right);
      // Worked out the same way between the left and right buttons with gaps of 0.006: a box 1.0
      // wide leaves 0.736. This thumb starts at the left, so its offset stays 0.
      set_travel(put(x1 + 0.072f, y1 + 0.008f, x1 + 0.132f, y1 + 0.072f, rect_h_thumb), w - 0.264f,
                 false);
      break;
    }
    case window_list_box: {
      put(x1, y1, x2 - 0.06f, y2, rect_list_area);
      put(x2 - 0.06f, y1, x2, y2, rect_track);
      put(x2 - 0.054f, y1 + 0.008f, x2 - 0.006f, y1 + 0.088f, rect_down);
      put(x2 - 0.054f, y2 - 0.088f, x2 - 0.006f, y2 - 0.008f, rect_up);
      // There is no bottom scroll row here, so the buttons and thumb take less height than in the
      // text box: a list 1.0 high leaves 0.728.
      set_travel(put(x2 - 0.054f, y1 + 0.096f, x2 - 0.006f, y1 + 0.176f, rect_v_thumb), h - 0.272f,
                 true);
      break;
    }
    case window_drop_down: {
      put(x1, y1, x2 - 0.06f, y2, rect_field)->left_middle = true;
      put(x2 - 0.054f, y2 - 0.08f, x2, y2, rect_down);
      gui_window* list = add_window();
      // The list hangs 0.008 below the field and is 0.352 high, which leaves its thumb 0.08 of
      // travel, enough to stay visible under the 0.02 rule.
      list->create(x1, y1 - 0.36f, x2, y1 - 0.008f, window_list_box);
      list->visible = false;
      break;
    }
    case window_h_slider:
    case window_h_colour_slider: {
      // The thumb starts at value 0, so the lower track has no width yet and the upper one takes
      // all the room to the right of the thumb.
      gui_rect* lower = put(x1, y2 - 0.048f, x1, y2 - 0.032f, rect_track);
      gui_rect* upper = put(x1 + 0.06f, y2 - 0.048f, x2, y2 - 0.032f, rect_track);
      gui_rect* thumb = put(x1, y2 - 0.072f, x1 + 0.06f, y2 - 0.008f, rect_h_thumb);
      thumb->track_length = w - 0.06f;
      // Converts a thumb offset into 0..255. A slider 0.3 wide has 0.24 of travel and a scale of
      // 1062.5, so an offset of 0.12 reads 127.5. With no travel the scale is 0, which avoids a
      // division by zero.
      thumb->value_scale = thumb->track_length > 0.0f ? 255.0f / thumb->track_length : 0.0f;
      if (kind == window_h_colour_slider) {
        set3(lower->fill_colour, 255, 0, 0);
        set3(upper->fill_colour, 0, 255, 0);
        // Once its tracks are coloured the window is an ordinary slider, so after create its kind
        // no longer tells the two apart.
        kind = window_h_slider;
      }
      break;
    }
    case window_v_slider:
    case window_v_colour_slider: {
      // The horizontal slider turned upright: the thumb starts at the bottom, and the lower track
      // has no height until it rises.
      gui_rect* lower = put(x2 - 0.036f, y1, x2 - 0.024f, y1, rect_track);
      gui_rect* upper = put(x2 - 0.036f, y1 + 0.08f, x2 - 0.024f, y2, rect_track);
      gui_rect* thumb = put(x2 - 0.054f, y1, x2 - 0.006f, y1 + 0.08f, rect_v_thumb);
      thumb->track_length = h - 0.08f;
      // A slider 0.58 high has 0.5 of travel and a scale of 510, so the thumb at the top reads
      // 255.
      thumb->value_scale = thumb->track_length > 0.0f ? 255.0f / thumb->track_length : 0.0f;
      if (kind == window_v_colour_slider) {
        set3(lower->fill_colour, 255, 0, 0);
        set3(upper->fill_colour, 0, 255, 0);
        kind = window_v_slider;
      }
      break;
    }
    case window_menu_bar: {
      put(x1, y1, x2, y2, rect_menu_frame)->clickable = false;
      gui_rect* bar = put(x1, y2 - 0.1f, x2, y2, rect_box);
      bar->outlined = false;
      bar->visible = false;
      owns_alpha = true;
      break;
    }
    case window_drop_menu: {
      gui_rect* panel = put(x1, y1, x2, y2, rect_box);
      panel->filled = panel->outlined = false;
      panel->bevelled = true;
      panel->visible = false;
      put(x1, y1, x2, y2, rect_menu_frame);
      break;
    }
    case window_root:
      put(x1, y1, x2, y2, rect_body)->outlined = false;
      owns_alpha = true;
      break;
    default:
      break;
  }
}

// Rebuilds the window from nothing, destroying its rects and children. The handler, parent,
// transforms and visibility survive, which lets a handler call this on its own window from
// gui_create.
void gui_window::create(float x1, float y1, float x2, float y2, int k) {
  clear();
  // Set before lay_out, which switches on it and may replace it for the colour sliders.
  kind = k;
  base_width = x2 - x1;
  base_height = y2 - y1;
  lay_out(x1, y1, x2, y2);
  // These positions count from 1 into the lists that were just emptied, so 0, meaning none, is the
  // one value that still holds for all of them.
  clicked_rect = selected_item = active_child = hovered_rect = hovered_child = 0;
  idle_time = 0.0f;
}

// Like create but without standard controls: the kind is just recorded, and the caller adds the
// rects it wants.
void gui_window::create_plain(float x1, float y1, float x2, float y2, int k) {
  clear();
  kind = k;
  base_width = x2 - x1;
  base_height = y2 - y1;
  owns_alpha = true;
  clicked_rect = selected_item = active_child = hovered_rect = hovered_child = 0;
  idle_time = 0.0f;
}

// Falls back to the first label for windows without a title bar, and does nothing when there is
// neither.
void gui_window::set_title(const char* text) {
  gui_rect* r = first_rect_of_kind(rect_title);
  if (!r) r = first_rect_of_kind(rect_label);
  if (r) r->set_text(text);
}

// The translation sits in row 3, as suits row vectors. This marks the window dirty, and the world
// matrix and its inverses stay old until update_transforms runs.
void gui_window::set_position(float x, float y) {
  local_transform.m[3][0] = x;
  local_transform.m[3][1] = y;
  dirty = true;
}

// Replaces the scale rather than multiplying it, so repeated calls do not add up.
void gui_window::set_scale(float x, float y) {
  local_transform.m[0][0] = x;
  local_transform.m[1][1] = y;
  dirty = true;
}

// Focus and the pending list change are shared by the whole program, so they are dropped before a
// new handler takes over. The handler is stored before gui_create is sent, so find_child and send
// already see it while the window is being built. Null just detaches the old handler.
void gui_window::set_handler(gui_handler h) {
  proxie.key_focus = proxie.edit_focus = proxie.list_change_pending = 0;
  handler = h;
  if (h) h(this, gui_create);
}

// Looks at direct children, not deeper ones, and returns the earliest added or swapped into place.
gui_window* gui_window::find_child(gui_handler h) const {
  for (int i = 0; i < child_count; ++i)
    if (children[i]->handler == h) return children[i];
  return nullptr;
}

gui_rect* gui_window::first_rect_of_kind(int k) const {
  for (int i = 0; i < rect_count; ++i)
    if (rects[i]->kind == k) return rects[i];
  return nullptr;
}

gui_rect* gui_window::last_rect_of_kind(int k) const {
  for (int i = rect_count - 1; i >= 0; --i)
    if (rects[i]->kind == k) return rects[i];
  return nullptr;
}

void gui_window::select_child(const gui_window* child) {
  // Cleared first, so a window that is not a child leaves 0 and not the previous choice.
  active_child = 0;
  for (int i = 0; i < child_count; ++i)
    if (children[i] == child) active_child = i + 1;
}

void gui_window::select_rect(const gui_rect* control) {
  clicked_rect = 0;
  for (int i = 0; i < rect_count; ++i)
    if (rects[i] == control) clicked_rect = i + 1;
}

// A swap, not a rotation: bringing index 1 of A, B, C, D to the front gives A, D, C, B.
// active_child is not adjusted; select_child finds the new position.
void gui_window::bring_to_front(int index) {
  if (index < 0 || index >= child_count) return;
  std::swap(children[index], children[child_count - 1]);
}

void gui_window::send(int event) {
  if (handler) {
    handler(this, event);
  } else if (parent && parent->handler) {
    // The parent's handler receives the parent as its window, not the child that sent the event.
    // The search stops there and does not climb to grandparents.
    parent->handler(parent, event);
  }
}

// ---- gui: the root record ----

void empty_root_handler(gui_window* window, int event) {
  if (event != gui_create) return;
  // The corners are the inverse of screen_projection, so the root fills the view. At 1280 by 960
  // the scales are 2, the corners lie at -2 and 2, and the projection of 0.5 brings them to -1 and
  // 1.
  window->create(-graphics_record.screen_scale_x, -graphics_record.screen_scale_y,
                 graphics_record.screen_scale_x, graphics_record.screen_scale_y, window_root);
}

gui::gui() {
  kind = window_root;
}

// Empties all four trees while the whole record still exists, so the member and base destructors
// that follow find no windows left to delete.
gui::~gui() {
  horiz_root.clear();
  radar_root.clear();
  map_root.clear();
  clear();
}

void gui::init() {
  // Installed before set_screen, which runs a root handler: rects built there fetch their faces
  // during create.
  if (!gui_texture_source) gui_texture_source = gui_resource_texture;
  set_screen();
}

// Recomputes the scales for the current viewport and rebuilds the root by binding its handler
// again. At 1280 by 720 the scales are 2 and 1.5. They are stored before set_handler, because the
// handler may size its windows from them, as empty_root_handler does.
void gui::set_screen() {
  const text_viewport screen = graphics::device_viewport();
  graphics_record.screen_scale_x = screen.width / 640.0f;
  graphics_record.screen_scale_y = screen.height / 480.0f;
  proxie.screen_projection =
      math::matrix_scaling(640.0f / screen.width, 480.0f / screen.height, 1.0f);
  // The root's own kind records which screen is up: a menu bar means the main menu and is rebuilt
  // as such, and anything else goes to the start screen.
  if (kind != window_menu_bar) {
    kind = window_root;
    gui_handler start = named(start_screen_handler_slot);
    if (!start) app.start_screen = 1;
    set_handler(start ? start : empty_root_handler);
  } else {
    set_handler(named(main_menu_handler_slot) ? named(main_menu_handler_slot) : empty_root_handler);
  }
  // The projection has changed, so the root's matrices are stale even if the handler moved
  // nothing.
  dirty = true;
}

// Reads the parent's world matrix as it stands, so parents have to be updated before their
// children.
void gui_window::update_transforms() {
  world_transform =
      parent ? math::matrix_multiply(local_transform, parent->world_transform) : local_transform;
  const math::matrix to_screen = math::matrix_multiply(world_transform, proxie.screen_projection);
  // A window scaled to zero has no inverse; identity keeps the pointer mapping defined.
  if (!math::matrix_inverse(screen_inverse, to_screen)) screen_inverse = math::matrix_identity();
  if (!math::matrix_inverse(world_inverse, world_transform))
    world_inverse = math::matrix_identity();
  // The length of a matrix row is the window's total scale along that axis, including the scales
  // of its parents.
  auto axis = [this](int row) {
    return math::length(math::vector3{world_transform.m[row][0], world_transform.m[row][1],
                                      world_transform.m[row][2]});
  };
  const float ax = axis(0), ay = axis(1);
  // Divides the window's own scale out of the text: screen scale 2 in a window scaled by 2 gives
  // 1. A collapsed axis gets 1 instead of a division by zero.
  glyph_scale_x = ax > 0.0f ? graphics_record.screen_scale_x / ax : 1.0f;
  glyph_scale_y = ay > 0.0f ? graphics_record.screen_scale_y / ay : 1.0f;
  // Marks direct children only; each passes the mark on to its own children when it is updated in
  // turn.
  for (int i = 0; i < child_count; ++i) children[i]->dirty = true;
  dirty = false;
}
