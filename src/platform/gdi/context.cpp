// Drawing operations of a context, mapped onto cairo: shapes without antialiasing so that
// they cover whole pixels as GDI does, text with grey antialiasing at whole-pixel advances.
#include "platform/gdi/context.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/gdi/context_local.h"
#include "platform/gdi/font_local.h"

namespace platform::gdi {
namespace {

// Draws lines, rectangles and text on a cairo image surface held in context_state. Selecting a pen
// pushes its width, ends and dashes into cairo at once, while colours and the font are only stored
// and applied when something is drawn. Text passes from draw_text through for_each_line and, with
// word breaks, wrap_paragraph, and each resulting line reaches draw_run. Measuring and drawing
// share that line breaking and the same whole-pixel advances, so a calculated rectangle agrees
// with the text drawn later. Coordinates stay logical until cairo applies the world transform.
constexpr int max_side = 16384;

const font& default_font() {
  // Created on first use and kept for the process. If creation fails the font stays invalid, which
  // is why text_out and draw_text test valid() even after this fallback.
  static const font f = font::create({});
  return f;
}

const font& active_font(const context_state& s) {
  return s.current_font.valid() ? s.current_font : default_font();
}

void set_source(cairo_t* cr, color c) {
  cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

int advance(const font_data& f, char byte) {
  // The cast matters where char is signed: bytes from 0x80 up would otherwise index before the
  // table.
  return f.glyphs[static_cast<unsigned char>(byte)].advance;
}

int run_width(const font_data& f, std::string_view text) {
  int width = 0;
  for (const char byte : text) width += advance(f, byte);
  return width;
}

// Draws one line of text with the top left of its cell at (x, y).
void draw_run(context_state& s, const font_data& f, int x, int y, std::string_view text) {
  cairo_t* cr = s.cr;
  // The background has to be painted before the glyphs or it would cover them. It spans the sum of
  // the advances and the full cell height.
  if (s.mode == background_mode::opaque) {
    const int width = run_width(f, text);
    if (width > 0) {
      set_source(cr, s.background);
      cairo_rectangle(cr, x, y, width, f.metrics.height);
      cairo_fill(cr);
    }
  }
  set_source(cr, s.text_colour);
  // Face and size are set for each run because select only stores the font; cairo would otherwise
  // draw with whatever it used last.
  cairo_set_font_face(cr, f.face);
  cairo_set_font_size(cr, f.em_size);

  // A fixed batch avoids a heap allocation. Longer text is shown in several calls while pen_x runs
  // on: 300 bytes go out as 128, 128 and 44 glyphs.
  std::array<cairo_glyph_t, 128> glyphs;
  std::size_t count = 0;
  double pen_x = x;
  // cairo places glyphs by their baseline, whereas callers give the top of the cell.
  const double baseline = y + f.metrics.ascent;
  for (const char byte : text) {
    const glyph_entry& g = f.glyphs[static_cast<unsigned char>(byte)];
    glyphs[count++] = {g.index, pen_x, baseline};
    pen_x += g.advance;
    if (count == glyphs.size()) {
      cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(count));
      count = 0;
    }
  }
  if (count > 0) cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(count));
}

// Breaks a paragraph (no line breaks in it) at spaces so that each line fits `max_width`
// when it can; a word wider than that gets a line of its own. Spaces at a break are dropped.
template <class Emit>
void wrap_paragraph(const font_data& f, std::string_view p, int max_width, Emit& emit) {
  std::size_t start = 0;
  // Runs at least once, so an empty paragraph still emits an empty line and blank lines keep their
  // height.
  do {
    std::size_t end = start;  // end of the last word that fits
    int end_width = 0;
    std::size_t i = start;
    int run = 0;  // width of [start, i)
    while (true) {
      std::size_t word_end = i;
      int word = 0;
      while (word_end < p.size() && p[word_end] != ' ') word += advance(f, p[word_end++]);
      // With 10-pixel characters and a limit of 50, "ab cd ef" takes "ab" (20), then "cd" (30 + 20
      // = 50, still fits), and stops at "ef" (60 + 20). The end > start test accepts an overlong
      // first word, without which the loop would never advance.
      if (run + word > max_width && end > start) break;
      end = word_end;
      // Recorded before the following spaces join run, so the emitted width leaves out trailing
      // spaces and centred or right-aligned lines sit correctly.
      end_width = run + word;
      run = end_width;
      i = word_end;
      while (i < p.size() && p[i] == ' ') run += advance(f, p[i++]);
      if (i >= p.size()) break;
    }
    emit(p.substr(start, end - start), end_width);
    start = end;
    while (start < p.size() && p[start] == ' ') ++start;
  } while (start < p.size());
}

// Calls emit(line, width) for each line of the text as draw_text lays it out.
template <class Emit>
void for_each_line(const font_data& f, std::string_view text, int max_width, unsigned format,
                   Emit&& emit) {
  // Line breaks are not looked for here: such bytes are measured and drawn like other characters.
  if (format & text_format::single_line) {
    emit(text, run_width(f, text));
    return;
  }
  std::size_t pos = 0;
  while (true) {
    const std::size_t brk = text.find_first_of("\r\n", pos);
    // For the last paragraph brk is npos, and substr clips the huge count to the end of the text.
    const std::string_view paragraph = text.substr(pos, brk - pos);
    if (format & text_format::word_break) {
      wrap_paragraph(f, paragraph, max_width, emit);
    } else {
      emit(paragraph, run_width(f, paragraph));
    }
    if (brk == std::string_view::npos) break;
    // "\r\n" counts as one break, but "\n\r" as two. Text that ends in a break yields a final
    // empty line, so "a\n" has two lines.
    const bool pair = text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n';
    pos = brk + (pair ? 2 : 1);
  }
}

}  // namespace

// Turns by an angle in radians about the logical origin, which lands on (x, y). A quarter turn
// sends (1, 0) to (x, y + 1), clockwise on screen because y grows downwards.
transform rotation_about(float angle, float x, float y) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  return {c, s, -s, c, x, y};
}

std::optional<context> context::create(int width, int height) {
  if (width < 1 || height < 1 || width > max_side || height > max_side) return std::nullopt;
  std::unique_ptr<context_state> s(new (std::nothrow) context_state);
  if (!s) return std::nullopt;
  s->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // cairo reports failure through an object in an error state rather than a null pointer, hence
  // the status checks. On an early return the context_state destructor frees what was already
  // created.
  if (cairo_surface_status(s->surface) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  s->cr = cairo_create(s->surface);
  if (cairo_status(s->cr) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  s->width = width;
  s->height = height;
  // Affects shapes only; glyph smoothing comes from the font options set next.
  cairo_set_antialias(s->cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_font_options(s->cr, shared_font_options());
  context result(std::move(s));
  // Brings cairo's line settings in step with the stored pen, since cairo starts with a line width
  // of 2.
  result.select(pen{});
  return result;
}

context::context(std::unique_ptr<context_state> state) : state_(std::move(state)) {}
// Defaulted here, where context_state is complete, because unique_ptr needs the full type to
// delete it. A moved-from context has no state and may only be assigned to or destroyed.
context::context(context&&) noexcept = default;
context& context::operator=(context&&) noexcept = default;
context::~context() = default;

int context::width() const {
  return state_->width;
}
int context::height() const {
  return state_->height;
}

void context::select(const pen& p) {
  context_state& s = *state_;
  s.current_pen = p;
  // Zero and negative widths become one pixel.
  s.current_pen.width = std::max(p.width, 1);
  cairo_t* cr = s.cr;
  cairo_set_line_width(cr, s.current_pen.width);
  // Wide pens have round ends, as GDI draws them; one-pixel lines end square.
  const bool wide = s.current_pen.width > 1;
  cairo_set_line_cap(cr, wide ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, wide ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
  static constexpr double dash[] = {18.0, 6.0};
  static constexpr double dot[] = {3.0, 3.0};
  // Dash patterns apply to one-pixel pens only; wider ones are drawn solid. The last branch also
  // clears a pattern left by the previous pen.
  if (!wide && p.style == pen_style::dash) {
    cairo_set_dash(cr, dash, 2, 0.0);
  } else if (!wide && p.style == pen_style::dot) {
    cairo_set_dash(cr, dot, 2, 0.0);
  } else {
    cairo_set_dash(cr, nullptr, 0, 0.0);
  }
}

void context::select(const font& f) {
  state_->current_font = f;
}
void context::set_text_color(color c) {
  state_->text_colour = c;
}
void context::set_background_color(color c) {
  state_->background = c;
}
void context::set_background_mode(background_mode mode) {
  state_->mode = mode;
}

bool context::set_world_transform(const transform& t) {
  const double determinant =
      static_cast<double>(t.m11) * t.m22 - static_cast<double>(t.m12) * t.m21;
  const bool finite = std::isfinite(t.m11) && std::isfinite(t.m12) && std::isfinite(t.m21) &&
                      std::isfinite(t.m22) && std::isfinite(t.dx) && std::isfinite(t.dy);
  // The matrix is refused before cairo sees it: a singular one would put the cairo context into a
  // permanent error state and all later drawing would be lost.
  if (!finite || determinant == 0.0 || !std::isfinite(determinant)) return false;
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.m11, t.m12, t.m21, t.m22, t.dx, t.dy);
  cairo_set_matrix(state_->cr, &m);
  state_->world = t;
  return true;
}

transform context::world_transform() const {
  return state_->world;
}

void context::move_to(int x, int y) {
  // Kept in logical coordinates, so a transform set between move_to and line_to applies to both
  // ends of the line.
  state_->position = {x, y};
}

void context::line_to(int x, int y) {
  context_state& s = *state_;
  const point from = s.position;
  // Updated before the early return, so a null pen still moves the position. A line of zero length
  // draws nothing, even with a round-ended pen.
  s.position = {x, y};
  if (s.current_pen.style == pen_style::null || (from.x == x && from.y == y)) return;
  // Odd widths are centred on the pixel centres so that they cover whole pixels.
  const double offset = s.current_pen.width % 2 ? 0.5 : 0.0;
  cairo_t* cr = s.cr;
  cairo_move_to(cr, from.x + offset, from.y + offset);
  cairo_line_to(cr, x + offset, y + offset);
  set_source(cr, s.current_pen.colour);
  cairo_stroke(cr);
}

void context::fill_rect(const rect& r, const solid_brush& brush) {
  // cairo would fill a rectangle of negative width or height, so inverted ones are stopped here.
  // Right and bottom are exclusive: 10 to 13 covers three columns.
  if (r.right <= r.left || r.bottom <= r.top) return;
  cairo_t* cr = state_->cr;
  set_source(cr, brush.colour);
  cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  cairo_fill(cr);
}

bool context::text_out(int x, int y, std::string_view text) {
  const font& f = active_font(*state_);
  if (!f.valid()) return false;
  draw_run(*state_, *f.data(), x, y, text);
  return true;
}

int context::draw_text(std::string_view text, rect& r, unsigned format) {
  const font& selected = active_font(*state_);
  if (!selected.valid()) return 0;
  const font_data& f = *selected.data();
  const int line_height = f.metrics.height;
  const int max_width = r.right - r.left;

  // Measures and returns before any cairo call. Left and top stay put; three lines of height 16
  // set bottom to top + 48.
  if (format & text_format::calc_rect) {
    int widest = 0;
    int lines = 0;
    for_each_line(f, text, max_width, format, [&](std::string_view, int width) {
      widest = std::max(widest, width);
      ++lines;
    });
    r.right = r.left + widest;
    r.bottom = r.top + lines * line_height;
    return lines * line_height;
  }

  cairo_t* cr = state_->cr;
  // Paired with the restore at the end, which removes the clip; otherwise it would limit all later
  // drawing.
  cairo_save(cr);
  if (!(format & text_format::no_clip)) {
    cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_clip(cr);
  }
  int top = r.top;
  if (format & text_format::single_line) {
    // Vertical placement applies to single lines only, and vcenter wins over bottom. A 16-pixel
    // line in a rectangle from 0 to 40 starts at 12.
    if (format & text_format::vcenter) {
      top = r.top + (r.bottom - r.top - line_height) / 2;
    } else if (format & text_format::bottom) {
      top = r.bottom - line_height;
    }
  }
  int lines = 0;
  for_each_line(f, text, max_width, format, [&](std::string_view line, int width) {
    int x = r.left;
    // Center wins over right. A line wider than the rectangle starts left of it, and the clip
    // hides the overhang unless no_clip is set.
    if (format & text_format::center) {
      x = r.left + (max_width - width) / 2;
    } else if (format & text_format::right) {
      x = r.right - width;
    }
    draw_run(*state_, f, x, top + lines * line_height, line);
    ++lines;
  });
  cairo_restore(cr);
  return lines * line_height;
}

extent context::text_extent(std::string_view text) const {
  const font& f = active_font(*state_);
  // Measures the text as one line without looking for breaks; with no usable font the extent is
  // empty.
  return f.text_extent(text);
}

text_metrics context::metrics() const {
  const font& f = active_font(*state_);
  return f.metrics();
}

std::uint32_t context::pixel(int x, int y) const {
  const context_state& s = *state_;
  // These are bitmap pixels; the world transform is not applied.
  if (x < 0 || y < 0 || x >= s.width || y >= s.height) return 0;
  // Completes pending drawing before the memory is read directly.
  cairo_surface_flush(s.surface);
  const unsigned char* row =
      cairo_image_surface_get_data(s.surface) + y * cairo_image_surface_get_stride(s.surface);
  std::uint32_t value = 0;
  // The surface stores each pixel as a native 32-bit word with alpha on top, so copying the word
  // gives the documented order on either endianness.
  std::memcpy(&value, row + 4 * x, sizeof value);
  return value;
}

}  // namespace platform::gdi
