// Fonts for the drawing contexts: a face found through fontconfig at a pixel height, with
// the advance of every byte value laid out once so that measuring and drawing stay cheap.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/gdi/types.h"

namespace platform::gdi {

struct font_data;

// number x numerator / denominator rounded half away from zero, computed in 64 bits;
// -1 when the denominator is 0 or the result does not fit an int.
int mul_div(int number, int numerator, int denominator);

// The character height (negative) of a font of `points` at the logical resolution.
inline int font_height_from_points(int points) {
  return -mul_div(points, logical_dpi, 72);
}

struct font_desc {
  // Negative: the character (em) height in pixels; positive: the cell height (ascent plus
  // descent); 0: a cell height of 16 pixels. Beyond 4096 pixels either way no font is made.
  int height = 0;
  int weight = 400;  // 100 (thin) .. 900 (black); 700 is bold, 0 means 400
  bool italic = false;
  bool fixed_pitch = false;
  // Windows-1252 face name; "NULL" or empty names the default face: DejaVu Sans, or DejaVu
  // Sans Mono with fixed pitch. Other names go to fontconfig, which substitutes what is
  // installed. Only the first 31 bytes count.
  std::string face{};
};

struct text_metrics {
  int ascent = 0;            // pixels from the top of the cell to the baseline
  int descent = 0;           // pixels from the baseline to the bottom of the cell
  int height = 0;            // ascent + descent, the height of a line
  int internal_leading = 0;  // height less the character height
};

// An immutable font; copies share it. An empty font (failed creation) draws nothing.
class font {
 public:
  font() = default;
  static font create(const font_desc& desc);

  bool valid() const { return data_ != nullptr; }
  const text_metrics& metrics() const;
  // Width of the text's advances and the line height, in pixels; the empty text has width 0.
  extent text_extent(std::string_view text) const;
  // The family fontconfig chose, in UTF-8.
  const std::string& family() const;

  const font_data* data() const { return data_.get(); }

 private:
  std::shared_ptr<const font_data> data_;
};

}  // namespace platform::gdi
