// Opening and releasing a context on texture memory: the texels are read in when it opens
// and written back once, on release or destruction, whichever comes first.
#include "platform/gdi/texture_context.h"

#include <utility>

namespace platform::gdi {

std::optional<texture_context> texture_context::open(void* texels, int pitch, int width, int height,
                                                     pixel_format format) {
  if (!texels) return std::nullopt;
  std::optional<context> dc = context::create(width, height);
  if (!dc || !dc->read_texels(texels, pitch, format)) return std::nullopt;
  return texture_context(std::move(*dc), texels, pitch, format);
}

texture_context::texture_context(texture_context&& other) noexcept
    : dc_(std::move(other.dc_)),
      texels_(std::exchange(other.texels_, nullptr)),
      pitch_(other.pitch_),
      format_(other.format_) {}

texture_context& texture_context::operator=(texture_context&& other) noexcept {
  if (this != &other) {
    release();
    dc_ = std::move(other.dc_);
    texels_ = std::exchange(other.texels_, nullptr);
    pitch_ = other.pitch_;
    format_ = other.format_;
  }
  return *this;
}

void texture_context::release() {
  if (!texels_) return;
  dc_.write_texels(texels_, pitch_, format_);
  texels_ = nullptr;
}

}  // namespace platform::gdi
