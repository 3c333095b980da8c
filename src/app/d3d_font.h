// The program's bitmap font: a face rendered once into an A4R4G4B4 atlas of the bytes 32 to
// 255, the atlas rectangle of every glyph, text layout into glyph quads, a batch of up to
// 10239 glyphs that is drawn with one call, measuring, and the font cache files.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "app/overlay_vertices.h"
#include "platform/image/image.h"

// The viewport the text is laid out for, in pixels: glyphs keep their pixel size in it.
struct text_viewport {
  float width = 640.0f;
  float height = 480.0f;
};

struct text_size {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Layout flags of queue_text and draw_text, combined with |.
namespace text_flags {
inline constexpr std::uint32_t centre = 1;         // centre the block in the rectangle
inline constexpr std::uint32_t linear_filter = 2;  // drawing at once: linear filtering
inline constexpr std::uint32_t centre_vertically = 4;
inline constexpr std::uint32_t wrap = 8;  // a glyph past the right side starts a new line
}  // namespace text_flags

class d3d_font {
 public:
  static constexpr int first_glyph = 32;
  static constexpr int glyph_count = 224;
  static constexpr int batch_vertices = 61440;
  // A glyph is written while three times the triangle count is below this: 10239 glyphs.
  static constexpr int batch_limit = 61434;
  static constexpr std::uint32_t flag_bold = 1;
  static constexpr std::uint32_t flag_italic = 2;
  static constexpr std::uint32_t flag_fixed_pitch = 4;

  // u1, v1 (top left) and u2, v2 (bottom right) of a glyph in the atlas.
  struct glyph_rect {
    float u1 = 0.0f, v1 = 0.0f, u2 = 0.0f, v2 = 0.0f;
  };

  // The face name (at most 79 bytes are kept), the height in points and the flags above.
  d3d_font(const char* face_name, std::uint32_t height_points, std::uint32_t font_flags);
  d3d_font(const d3d_font&) = delete;
  d3d_font& operator=(const d3d_font&) = delete;

  // Renders the atlas and the glyph rectangles. The side is 1024 above 40 points, 512 above
  // 20, else 256; a side beyond `max_texture_side` is cut to it and scales the font with it.
  bool create_atlas(std::uint32_t max_texture_side);
  void release_atlas();
  bool has_atlas() const { return !atlas.surfaces.empty(); }

  // The cache files "graphics\<name>.dds" (the atlas) and "graphics\<name>.ddx" (metrics).
  // The name must be a single path component.
  bool save_cache(const char* name) const;
  bool load_cache(const char* name);

  // --- text (coordinates in the units of the current transforms, scale (sx, sy)) ---
  // Empties the batch.
  bool begin();
  // Lays the text out in the rectangle and queues the glyphs whose centres lie inside it;
  // (dx, dy) offsets the start when neither centring flag is set.
  void queue_text(const text_viewport& viewport, float x1, float y1, float x2, float y2,
                  const char* text, std::uint32_t layout_flags, float dx, float dy, float sx,
                  float sy, std::uint32_t colour);
  // Lays the text out from a point, without a rectangle, and queues every glyph.
  void queue_text_at(const text_viewport& viewport, float x, float y, const char* text,
                     std::uint32_t colour, float sx, float sy);
  // Lays the text out as queue_text does into the start of the vertex storage, leaving the
  // batch's count alone, and gives the glyph triangles to draw at once. Flush the batch first.
  std::span<const textured_vertex> draw_text(const text_viewport& viewport, float x1, float y1,
                                             float x2, float y2, const char* text,
                                             std::uint32_t layout_flags, float dx, float dy,
                                             float sx, float sy, std::uint32_t colour);
  // The batch's triangles, to draw with the atlas; the batch is empty afterwards (the
  // vertices stay readable until the next text is laid out).
  std::span<const textured_vertex> flush();
  std::span<const textured_vertex> queued() const {
    return {batch.data(), static_cast<std::size_t>(write_position)};
  }
  // Size in pixels at scale 1; bytes 128..255 add no width. False for a null text or output.
  bool measure(const char* text, text_size* out) const;

  char face[80] = {};
  std::uint32_t height = 0;
  std::uint32_t flags = 0;
  platform::image::image atlas;  // white glyphs on transparent texels; empty until built
  std::array<textured_vertex, batch_vertices> batch{};
  std::uint32_t texture_width = 0;
  std::uint32_t texture_height = 0;
  float size_ratio = 1.0f;
  std::array<glyph_rect, glyph_count> glyphs{};
  std::int32_t write_position = 0;  // next free vertex of the batch
  std::int32_t triangle_count = 0;

 private:
  struct layout;
  layout box_layout(const text_viewport& viewport, float x1, float y1, float x2, float y2,
                    const char* text, std::uint32_t layout_flags, float dx, float dy, float sx,
                    float sy, std::uint32_t colour) const;
  // Lays out into the storage from `start`, counting into `triangles`; gives the end.
  std::int32_t lay_out(const layout& l, const char* text, std::int32_t start,
                       std::int32_t& triangles);
};
