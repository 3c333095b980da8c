// A drawing context on a texture's memory: the texels are read into a 32-bit bitmap when
// it opens and converted back into the texture's format when it is released, as a device
// hands out its locked texture memory for 2D drawing.
#pragma once

#include <optional>
#include <utility>

#include "platform/gdi/context.h"

namespace platform::gdi {

class texture_context {
 public:
  // `texels` holds `height` rows of `width` texels in `format`, `pitch` bytes apart; it must
  // stay valid until release. Nothing when the pitch is shorter than a row or the size is
  // out of a context's range.
  static std::optional<texture_context> open(void* texels, int pitch, int width, int height,
                                             pixel_format format);

  texture_context(texture_context&& other) noexcept;
  texture_context& operator=(texture_context&& other) noexcept;
  ~texture_context() { release(); }

  context& dc() { return dc_; }

  // Writes the drawing into the texels; later calls do nothing.
  void release();

 private:
  texture_context(context dc, void* texels, int pitch, pixel_format format)
      : dc_(std::move(dc)), texels_(texels), pitch_(pitch), format_(format) {}

  context dc_;
  void* texels_ = nullptr;  // null once released
  int pitch_ = 0;
  pixel_format format_ = pixel_format::x8r8g8b8;
};

}  // namespace platform::gdi
