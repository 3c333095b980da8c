// A drawing context over a 32-bit ARGB bitmap: lines with the selected pen, filled
// rectangles, text with the selected font and colours, and a world transform that maps
// logical coordinates to pixels. Pixels are (0, 0) at the top left, y growing downwards.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/gdi/font.h"
#include "platform/gdi/types.h"

namespace platform::gdi {

// Layouts of texel memory a context reads and writes. Each is a little-endian word per texel
// with the channels named from the most significant bits down; x is an unused channel.
enum class pixel_format { r5g6b5, a4r4g4b4, a8r8g8b8, x8r8g8b8, a1r5g5b5 };

constexpr int bytes_per_pixel(pixel_format format) {
  return format == pixel_format::a8r8g8b8 || format == pixel_format::x8r8g8b8 ? 4 : 2;
}

struct context_state;

class context {
 public:
  // A context on a new bitmap of that size (1 .. 16384 on each side), every pixel transparent
  // black; nothing when the size is out of range or memory runs out.
  static std::optional<context> create(int width, int height);

  context(context&&) noexcept;
  context& operator=(context&&) noexcept;
  ~context();

  int width() const;
  int height() const;

  // Selected objects: a fresh context has a black solid pen one pixel wide and the default
  // face with a 16-pixel cell.
  void select(const pen& p);
  void select(const font& f);
  void set_text_color(color c);
  void set_background_color(color c);              // behind text in opaque mode; white at first
  void set_background_mode(background_mode mode);  // opaque at first

  // Fails (and keeps the transform) when the matrix cannot be inverted.
  bool set_world_transform(const transform& t);
  transform world_transform() const;

  void move_to(int x, int y);
  // A line from the current position to (x, y) with the selected pen; (x, y) becomes the
  // current position.
  void line_to(int x, int y);
  // Fills the rectangle with the brush; an empty or inverted rectangle fills nothing.
  void fill_rect(const rect& r, const solid_brush& brush);

  // Draws the text with the top left of its cell at (x, y); in opaque mode the cell is first
  // filled with the background colour. False when no font is available.
  bool text_out(int x, int y, std::string_view text);
  // Lays the text out in the rectangle by the text_format flags and gives its height. Without
  // single_line, line feeds, carriage returns and their pairs break lines; word_break breaks
  // at spaces before a word that would pass the right side (a word wider than the rectangle
  // stays whole). calc_rect draws nothing and sets the rectangle's right to the widest line
  // and its bottom to the last line's.
  int draw_text(std::string_view text, rect& r, unsigned format);
  extent text_extent(std::string_view text) const;
  text_metrics metrics() const;

  // A pixel as 0xAARRGGBB with its colour premultiplied by its alpha (drawing is opaque, so
  // drawn pixels have alpha 255); 0 outside the bitmap.
  std::uint32_t pixel(int x, int y) const;

  // Replaces the bitmap with width() x height() texels of `format` whose rows lie `pitch`
  // bytes apart; false, changing nothing, when the pitch is shorter than a row.
  bool read_texels(const void* texels, int pitch, pixel_format format);
  // Writes the bitmap into such texels; formats without alpha take the colours as drawn over
  // black. False, writing nothing, when the pitch is shorter than a row.
  bool write_texels(void* texels, int pitch, pixel_format format) const;

 private:
  explicit context(std::unique_ptr<context_state> state);
  std::unique_ptr<context_state> state_;
};

}  // namespace platform::gdi
