// The 2D drawing record: the shared overlay state (message box, pointer, pending command,
// window alpha, screen and text scale), the six bitmap fonts, text through them, and the
// geometry of the flat primitives and symbols in overlay units (x right, y up, one unit 320
// pixels across and 240 up from the viewport centre). Each primitive writes its vertices into
// `scratch` without allocating and returns the draw the device makes of them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "app/d3d_font.h"
#include "app/overlay_vertices.h"
#include "platform/math/types.h"

namespace platform::gdi {
class context;
}
namespace platform::os {
struct window;
}
namespace platform::gfx {
class base_texture;
class device;
class texture;
}  // namespace platform::gfx
class gui_window;
struct splash_screen;

// Two draws of one primitive, the second built after the first in `scratch`.
struct overlay_draw_pair {
  overlay_draw first;
  overlay_draw second;
};

// The heading tape: its ticks and mark as one line list, and the labels to draw with them.
struct heading_tape {
  struct label {
    int degrees = 0;
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
  };
  overlay_draw lines;
  std::uint32_t colour = 0;
  float size = 0.0f;  // drawn with draw_text_sized, centred
  bool bold = false;
  int label_count = 0;
  std::array<label, 4> labels{};
};

class graphics {
 public:
  static constexpr int font_count = 6;
  static constexpr int scratch_size = 256;
  static constexpr int max_circle_segments = 128;
  static constexpr int max_filled_segments = 85;
  static constexpr int max_ring_steps = 127;

  graphics();
  ~graphics();
  graphics(const graphics&) = delete;
  graphics& operator=(const graphics&) = delete;

  // Builds the atlases of fonts 0 to 5 for a device whose textures are at most that wide.
  void restore(std::uint32_t max_texture_side);
  // Frees the fonts; a second call finds nothing to free.
  void release();

  // --- transforms ---
  // Text scale that keeps glyphs at their pixel size under the world transform.
  void fit_text_scale(const platform::math::matrix& world);
  // The four user clip planes (kept side a x + b y + c z + d >= 0) that clip to the rectangle
  // given in the units of the world transform.
  static std::array<platform::math::plane, 4> clip_planes(const platform::math::matrix& world,
                                                          float x1, float y1, float x2, float y2);

  // --- text (font index 0..5; other indexes do nothing) ---
  void begin_text(int font);
  // The batch of a font, to draw with its atlas; empty afterwards.
  std::span<const textured_vertex> end_text(int font);
  void queue_text(float x1, float y1, float x2, float y2, const char* text, std::uint32_t colour,
                  float size_x, float size_y, int font, std::uint32_t flags);
  std::span<const textured_vertex> draw_text(float x1, float y1, float x2, float y2,
                                             const char* text, std::uint32_t colour, float size_x,
                                             float size_y, int font, std::uint32_t flags);
  void queue_text_at(float x, float y, const char* text, std::uint32_t colour, float size_x,
                     float size_y, int font);
  // Font 1 when bold, else font 0, in the colour of four channels 0..1.
  void queue_text_rgba(float x1, float y1, float x2, float y2, const char* text, float r, float g,
                       float b, float a, bool bold, std::uint32_t flags);
  std::span<const textured_vertex> draw_text_rgba(float x1, float y1, float x2, float y2,
                                                  const char* text, float r, float g, float b,
                                                  float a, bool bold, std::uint32_t flags);
  std::span<const textured_vertex> draw_text_sized(float x1, float y1, float x2, float y2,
                                                   const char* text, std::uint32_t colour,
                                                   float size, bool bold, std::uint32_t flags);
  static std::uint32_t pack_colour(float r, float g, float b, float a);
  // The application device's viewport in pixels, which every text is laid out for when it is
  // queued or drawn; 640 x 480 without a device.
  static text_viewport device_viewport();

  // --- GUI primitives (rectangles lower-left corner first) ---
  overlay_draw draw_rect(float x1, float y1, float x2, float y2, std::uint32_t colour);
  overlay_draw fill_rect(float x1, float y1, float x2, float y2, std::uint32_t colour);
  // colour_1 on the y1 edge, colour_2 on the y2 edge.
  overlay_draw fill_gradient_rect(float x1, float y1, float x2, float y2, std::uint32_t colour_1,
                                  std::uint32_t colour_2);
  overlay_draw draw_bevel(float x1, float y1, float x2, float y2, bool pressed,
                          std::uint32_t colour_a, std::uint32_t colour_b);
  overlay_draw draw_crosshair(float x1, float y1, float x2, float y2, float dx, float dy,
                              std::uint32_t colour);
  overlay_draw fill_x_mark(float x1, float y1, float x2, float y2, std::uint32_t colour);
  overlay_draw fill_triangle_down(float x1, float y1, float x2, float y2, std::uint32_t colour,
                                  bool inset);
  overlay_draw fill_triangle_up(float x1, float y1, float x2, float y2, std::uint32_t colour,
                                bool inset);
  overlay_draw fill_triangle_left(float x1, float y1, float x2, float y2, std::uint32_t colour,
                                  bool inset);
  overlay_draw fill_triangle_right(float x1, float y1, float x2, float y2, std::uint32_t colour,
                                   bool inset);
  overlay_draw fill_chevron_down(float x1, float y1, float x2, float y2, std::uint32_t colour);
  // The filled trapezoid, then its outline with the y2 line reaching beyond both sides.
  overlay_draw_pair draw_tab(float x1, float y1, float x2, float y2, std::uint32_t colour_1,
                             std::uint32_t colour_2, std::uint32_t line_colour);
  // Two triangles of textured vertices, to draw with the texture on stage 0.
  static std::array<textured_vertex, 6> textured_quad(float x1, float y1, float x2, float y2,
                                                      float u1, float v1, float u2, float v2,
                                                      std::uint32_t colour);
  static std::array<textured_vertex, 6> rotated_texture_quad(float x, float y, float size,
                                                             float angle, std::uint32_t colour);

  // --- symbols (angles in radians; pointer convention: 0 up, counter-clockwise) ---
  overlay_draw draw_cross(float x, float y, float w, float h, std::uint32_t colour);
  overlay_draw draw_arrow(float x, float y, float length, float angle, std::uint32_t colour);
  overlay_draw draw_rotated_rect(float x, float y, float w, float h, float angle,
                                 std::uint32_t colour);
  overlay_draw fill_rotated_rect(float x, float y, float w, float h, float angle,
                                 std::uint32_t colour);
  overlay_draw draw_pointer(float x, float y, float r, float yf, float angle, std::uint32_t colour);
  overlay_draw fill_pointer(float x, float y, float r, float yf, float angle, std::uint32_t colour);
  overlay_draw fill_arrowhead(float x, float y, float size, float angle, std::uint32_t colour);
  overlay_draw draw_sector(float x, float y, float r, float heading, std::uint32_t colour,
                           float half_angle);
  overlay_draw fill_sector(float x, float y, float r, float heading, std::uint32_t colour,
                           float half_angle, float distance);
  overlay_draw fill_hull(float x, float y, float beam, float length, float heading,
                         std::uint32_t colour);
  overlay_draw fill_hull_half(float x, float y, float beam, float length, float heading,
                              std::uint32_t colour);
  // Circle convention (0 along +x, counter-clockwise), x scaled by xf. Counts beyond the
  // limits (128 segments, 85 filled, 127 ring steps) are cut to them.
  overlay_draw draw_circle(float x, float y, float r, std::uint32_t colour, float segments,
                           float start, float xf);
  overlay_draw fill_circle(float x, float y, float r, std::uint32_t colour, float segments,
                           float start, float xf);
  overlay_draw fill_ring(float x, float y, float r_inner, float r_outer, std::uint32_t colour,
                         float steps, float start);
  overlay_draw draw_spokes(float x, float y, float r1, float r2, std::uint32_t colour);
  overlay_draw draw_dial(float x, float y, float r, std::uint32_t colour);
  heading_tape draw_heading_tape(float x, float y, std::uint32_t colour, float width, bool bold,
                                 float heading);
  // In world coordinates.
  overlay_draw draw_cross_3d(float x, float y, float z, float h, std::uint32_t colour);
  overlay_draw_pair draw_box_3d(const platform::math::vector3& corner_1,
                                const platform::math::vector3& corner_2, float height);

  // --- pixels of a 640 x 480 drawing context, truncated toward zero ---
  static int pixel_x(float x) { return static_cast<int>(x * 320.0f + 320.0f); }
  static int pixel_y(float y) { return static_cast<int>(240.0f - y * 240.0f); }
  static int pixel_dx(float x) { return static_cast<int>(x * 240.0f); }
  static int pixel_dy(float y) { return static_cast<int>(y * -240.0f); }
  // Outlines with the context's pen.
  static void gdi_draw_rect(float x1, float y1, float x2, float y2, platform::gdi::context& dc);
  static void gdi_draw_rotated_rect(float x, float y, float w, float h, float angle,
                                    platform::gdi::context& dc);
  static void gdi_draw_pointer(float x, float y, float r, float yf, float angle,
                               platform::gdi::context& dc);
  static void gdi_draw_arrowhead(float x, float y, float size, float angle,
                                 platform::gdi::context& dc);

  // --- resources ---
  // The bytes of TEXT resource `id`; false (text untouched) when there is none.
  static bool load_text_resource(int id, std::string& text);
  // Image resource `id` decoded into the texture it makes: plain (its own format, sides
  // rounded up to powers of two, a full mip chain) or keyed (A1R5G5B5, one level, opaque
  // black transparent). False, `out` untouched, when it is missing or does not decode.
  static bool image_from_resource(int id, bool keyed, std::uint32_t max_texture_side,
                                  platform::image::image& out);

  // --- drawing on the device (borrowed; each draw sets the vertex format it needs) ---
  // Uploads the built font atlases as A4R4G4B4 textures, replacing earlier uploads; false
  // when a texture cannot be made.
  bool upload_fonts(platform::gfx::device& d);
  void release_font_textures();
  // Coloured geometry of `scratch` (a primitive's returned draw), with no texture.
  void submit(platform::gfx::device& d, const overlay_draw& draw) const;
  void submit(platform::gfx::device& d, const overlay_draw_pair& draws) const;
  // Coloured triangles (a triangle list) or lines (a line list) of the caller's own vertices,
  // many primitives in one draw, with no texture.
  static void submit_triangles(platform::gfx::device& d, std::span<const coloured_vertex> vertices);
  static void submit_lines(platform::gfx::device& d, std::span<const coloured_vertex> vertices);
  // A tooltip box: filled 0xC0FFFF80, outlined 0xC0000000, the label centred in opaque black
  // in font 0, drawn at once (font 0's batch must be empty).
  void draw_button(platform::gfx::device& d, float x1, float y1, float x2, float y2,
                   const char* label);
  // Textured triangles, with the texture on stage 0 (null draws them untextured).
  static void submit_textured(platform::gfx::device& d, std::span<const textured_vertex> triangles,
                              platform::gfx::base_texture* texture);
  // A font's glyphs with its atlas, point-filtered so that they keep their texels sharp
  // (linear with the layout flag linear_filter); a font without an atlas draws its quads
  // untextured. Sampler 0 goes back to linear filtering afterwards.
  void submit_text(platform::gfx::device& d, int font, std::span<const textured_vertex> triangles,
                   std::uint32_t layout_flags = 0) const;

  // --- the loading screen (graphics_loading.cpp) ---
  // The device screen once the device exists, else the splash; a second show changes nothing.
  void show_loading_screen();
  void hide_loading_screen();
  void start_progress();
  void end_progress();
  // Adds the ticks since the last count (31-bit tick counts) to progress_ms, which wraps
  // every 10 s; a count going backwards adds nothing.
  void count_progress(std::uint32_t tick);
  int progress_percent() const { return progress_ms / 100; }
  // The picture, the message panel with the text, the bar and its percentage; nothing
  // unless progress_on.
  void draw_loading_progress(const char* text);
  // The bar and its text over the last frame; nothing unless progress_on.
  void draw_visible_objects_progress();
  // Releases what `texture` holds, then makes the texture of image resource `id` (plain or
  // keyed, as image_from_resource); false, `texture` null, on failure.
  static bool texture_from_resource(int id, platform::gfx::texture** texture, bool keyed);
  // Releases `texture` directly and loads the file past the texture cache.
  static bool reload_texture(const char* path, platform::gfx::texture** texture);

  // --- the start-up splash, a window of its own drawn without the device (graphics_splash.cpp)
  void show_splash();
  void hide_splash();
  // The text in the picture's strip, and the picture shown again.
  void draw_splash_text(const char* text);
  // The picture as last drawn, null while no splash is shown.
  const platform::gdi::context* splash_picture() const;

  // --- the record ---
  char box_text[256] = {};
  char box_caption[256] = {};
  char box_second_text[256] = {};
  gui_window* box_asker = nullptr;  // receives the answer; borrowed
  std::int32_t box_question = 0;
  std::int32_t box_answer = 0;  // 0 while the box is open
  std::int32_t box_mode = 0;
  bool box_check = false;
  float cursor_x = 0.0f;
  float cursor_y = 0.0f;
  std::int32_t pending_command = 0;  // GUI command 1..47 run by the next frame; 0 none
  // A device reset while windowed, asked for by a window and run by the next frame, outside the
  // handler: the reset builds the GUI's root again and deletes the asking window.
  std::uint8_t pending_windowed_reset = 0;
  float window_alpha = 255.0f;
  std::uint32_t window_colour = 0xFFFFFFFF;
  bool resize_cursor = false;
  float screen_scale_x = 1.0f;
  float screen_scale_y = 1.0f;
  float text_scale_x = 1.0f;
  float text_scale_y = 1.0f;
  bool progress_on = false;
  bool splash_on = false;
  std::int32_t progress_ms = 0;  // 0 .. 9999, the bar's sweep
  std::uint32_t progress_tick = 0;
  std::uint32_t previous_tick = 0;
  std::uint32_t loading_screens_drawn = 0;  // loading frames of either kind drawn so far
  platform::gfx::texture* background = nullptr;  // the loading picture; owned reference
  splash_screen* splash = nullptr;               // owned while splash_on
  std::array<coloured_vertex, scratch_size> scratch{};
  std::array<d3d_font*, font_count> fonts{};
  std::array<platform::gfx::texture*, font_count> font_textures{};  // owned references

 private:
  d3d_font* font_at(int index) const;
  void put(int index, float x, float y, std::uint32_t colour);
};
