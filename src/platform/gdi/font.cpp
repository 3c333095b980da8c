// Font creation: the face is matched by fontconfig and opened by cairo's FreeType backend;
// sizes follow the Windows meaning of a font height (em height when negative, cell height
// when positive) with the cell taken from the face's Windows ascent and descent.
#include "platform/gdi/font.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "platform/os/text.h"
#include "platform/gdi/font_local.h"

namespace platform::gdi {
namespace os = platform::os;
namespace {

// Builds a font in stages: fontconfig picks a face, its design metrics turn the requested height
// into an em size, and the glyph and advance of every byte value are tabulated at that size.
// Drawing and measuring then only look up the table, with no character conversion per call. The
// stages depend on each other in that order, and a face or metrics failure at any of them yields
// an empty font instead of an exception. Measuring here and drawing elsewhere share one set of
// font options, which keeps advances and rendered glyphs consistent.
constexpr int default_cell_height = 16;
// Longer face names are cut to this many code-page bytes; match_face sizes its UTF-8 buffer from
// it.
constexpr std::size_t max_face_bytes = 31;
constexpr int max_height = 4096;  // pixels; larger fonts are refused

struct font_options_holder {
  cairo_font_options_t* options = cairo_font_options_create();
  font_options_holder() {
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    // Rounds metrics to whole pixels, in keeping with the integer advances in the glyph table.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  }
  ~font_options_holder() { cairo_font_options_destroy(options); }
};

// Design metrics of a face: units per em and the ascent and descent that make its cell.
struct design_metrics {
  // All three are in font design units and become pixels only when create scales them.
  double units_per_em = 0.0;
  double ascent = 0.0;
  double descent = 0.0;
};

// The identity matrix keeps metrics in plain pixels, free of any world transform. The caller must
// destroy the result; null means cairo refused the face.
cairo_scaled_font_t* make_scaled_font(cairo_font_face_t* face, double em_size) {
  cairo_matrix_t font_matrix;
  cairo_matrix_init_scale(&font_matrix, em_size, em_size);
  cairo_matrix_t identity;
  cairo_matrix_init_identity(&identity);
  cairo_scaled_font_t* scaled =
      cairo_scaled_font_create(face, &font_matrix, &identity, shared_font_options());
  if (cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) {
    cairo_scaled_font_destroy(scaled);
    return nullptr;
  }
  return scaled;
}

bool read_design_metrics(cairo_font_face_t* face, design_metrics& out) {
  // The size is arbitrary, as the values read below are in design units and do not depend on it.
  cairo_scaled_font_t* probe = make_scaled_font(face, 16.0);
  if (!probe) return false;
  bool ok = false;
  // The FreeType face may be used only while locked, so the metrics are copied out before the
  // unlock, and the probe is destroyed after it.
  if (FT_Face ft = cairo_ft_scaled_font_lock_face(probe)) {
    if (ft->units_per_EM > 0) {
      out.units_per_em = ft->units_per_EM;
      const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
      // Faces without this table, or with zeros in it, fall back to the general ascender and
      // descender.
      if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        out.ascent = os2->usWinAscent;
        out.descent = os2->usWinDescent;
      } else {
        out.ascent = ft->ascender;
        // FreeType gives the descender as negative below the baseline; the cell needs a positive
        // depth.
        out.descent = -ft->descender;
      }
      // Guarantees a positive cell height, by which create divides.
      ok = out.ascent + out.descent > 0.0;
    }
    cairo_ft_scaled_font_unlock_face(probe);
  }
  cairo_scaled_font_destroy(probe);
  return ok;
}

// Matches the description with fontconfig; null when nothing matches.
cairo_font_face_t* match_face(const font_desc& desc, std::string& family) {
  const bool default_face = desc.face.empty() || desc.face == "NULL";
  // A code-page byte becomes at most three bytes of UTF-8, so 31 * 3 + 1 = 94 bytes hold the
  // longest name.
  char name[max_face_bytes * 3 + 1] = {};
  if (default_face) {
    family = desc.fixed_pitch ? "DejaVu Sans Mono" : "DejaVu Sans";
  } else {
    const std::string_view face = std::string_view(desc.face).substr(0, max_face_bytes);
    family.assign(name, os::cp1252_to_utf8(face, name));
  }
  // Zero and negative weights mean regular, and larger ones are capped at 1000. The value is on
  // the OpenType scale and is converted below: 400 becomes fontconfig's 80, 700 its 200.
  const int weight = desc.weight <= 0 ? 400 : std::min(desc.weight, 1000);

  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return nullptr;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(weight));
  FcPatternAddInteger(pattern, FC_SLANT, desc.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (desc.fixed_pitch) FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
  // Both substitutions must come before the match: they apply the configured aliases and fill in
  // the properties the description left open.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // Finds the closest font rather than an exact one, so an unknown family normally gives a
  // replacement instead of null.
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return nullptr;

  FcChar8* matched_family = nullptr;
  if (FcPatternGetString(match, FC_FAMILY, 0, &matched_family) == FcResultMatch) {
    // Stores the family actually matched, which can differ from the one requested. The string
    // belongs to the match, so it is copied before the pattern is destroyed.
    family = reinterpret_cast<const char*>(matched_family);
  }
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(match);
  FcPatternDestroy(match);
  if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(face);
    return nullptr;
  }
  return face;
}

// The glyph and whole-pixel advance of every byte value.
bool lay_out_glyphs(font_data& data) {
  cairo_scaled_font_t* scaled = make_scaled_font(data.face, data.em_size);
  if (!scaled) return false;
  for (int byte = 0; byte < 256; ++byte) {
    // Room for one converted character, which needs at most three bytes.
    char utf8[4] = {};
    const char text[1] = {static_cast<char>(byte)};
    const std::size_t length = os::cp1252_to_utf8({text, 1}, utf8);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    // A byte without a glyph keeps its default table entry and does not fail the whole font.
    if (cairo_scaled_font_text_to_glyphs(scaled, 0.0, 0.0, utf8, static_cast<int>(length), &glyphs,
                                         &count, nullptr, nullptr,
                                         nullptr) == CAIRO_STATUS_SUCCESS &&
        count > 0) {
      cairo_text_extents_t extents;
      cairo_scaled_font_glyph_extents(scaled, glyphs, 1, &extents);
      // Only the first glyph counts. Its advance is rounded here once, so sums over a text are
      // exact integers and do not drift from the drawn positions.
      data.glyphs[byte] = {glyphs[0].index, static_cast<int>(std::lround(extents.x_advance))};
    }
    // Also runs after a failed conversion, when the pointer is null and there is nothing to free.
    cairo_glyph_free(glyphs);
  }
  cairo_scaled_font_destroy(scaled);
  return true;
}

}  // namespace

const cairo_font_options_t* shared_font_options() {
  // Built on first use and shared by every font and context, so callers must not change or destroy
  // it.
  static const font_options_holder holder;
  return holder.options;
}

int mul_div(int number, int numerator, int denominator) {
  // A result of -1 is ambiguous: it reports a zero denominator or an overflow, but can also be a
  // true quotient.
  if (denominator == 0) return -1;
  // Multiplied in 64 bits, so only the final quotient can leave the int range. 5 * 3 / 2 gives 7
  // with remainder 1, and as 2 * 1 reaches the divisor it becomes 8; -5 * 3 / 2 becomes -8.
  const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
  const std::int64_t divisor = denominator;
  std::int64_t quotient = product / divisor;
  const std::int64_t remainder = product % divisor;
  // Round half away from zero: compare twice the remainder with the divisor.
  if (2 * std::abs(remainder) >= std::abs(divisor))
    quotient += (product < 0) != (divisor < 0) ? -1 : 1;
  if (quotient > std::numeric_limits<int>::max() || quotient < std::numeric_limits<int>::min())
    return -1;
  return static_cast<int>(quotient);
}

font font::create(const font_desc& desc) {
  try {
    auto data = std::make_shared<font_data>();
    data->face = match_face(desc, data->family);
    if (!data->face) return {};
    design_metrics design;
    if (!read_design_metrics(data->face, design)) return {};

    // With ascent 1900, descent 500 and 2048 units per em the ratio is 1.171875. A height of 24
    // then gives an em of 20.48, ascent 19, descent 5 and internal leading 24 - 20 = 4, while a
    // height of -20 is an em of exactly 20.
    const double cell_per_em = (design.ascent + design.descent) / design.units_per_em;
    const int height = desc.height == 0 ? default_cell_height : desc.height;
    // Tested before the negation below and against both signs, so em and cell heights have the
    // same limit.
    if (height < -max_height || height > max_height) return {};
    data->em_size = height < 0 ? -static_cast<double>(height) : height / cell_per_em;

    const double scale = data->em_size / design.units_per_em;
    text_metrics& m = data->metrics;
    m.ascent = static_cast<int>(std::lround(design.ascent * scale));
    m.descent = static_cast<int>(std::lround(design.descent * scale));
    // Summed from the rounded parts so that ascent and descent fill the cell exactly; the sum can
    // differ from the requested height by a pixel.
    m.height = m.ascent + m.descent;
    m.internal_leading = m.height - static_cast<int>(std::lround(data->em_size));
    // Needs the face and em size set above.
    if (!lay_out_glyphs(*data)) return {};

    font result;
    result.data_ = std::move(data);
    return result;
  } catch (...) {
    return {};
  }
}

const text_metrics& font::metrics() const {
  // Lets an empty font return a reference to zero metrics that stays valid.
  static const text_metrics none;
  return data_ ? data_->metrics : none;
}

const std::string& font::family() const {
  static const std::string none;
  return data_ ? data_->family : none;
}

extent font::text_extent(std::string_view text) const {
  if (!data_) return {};
  int width = 0;
  for (const char byte : text) width += data_->glyphs[static_cast<unsigned char>(byte)].advance;
  // The height is that of one cell even for empty text; only an empty font gives an empty extent.
  return {width, data_->metrics.height};
}

}  // namespace platform::gdi
