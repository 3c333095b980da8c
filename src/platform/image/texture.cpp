// From a decoded file to the texture a caller asked for: format, colour key, power-of-two and
// largest-side limits, and the mip chain, in the order that keeps the most detail.
#include <algorithm>
#include <bit>

#include "platform/image/image.h"
#include "platform/image/image_local.h"

namespace platform::image {

using detail::fail;

namespace {

// Drops the levels past `levels` of every face.
void keep_levels(image& img, std::uint32_t levels) {
  if (levels == 0 || levels >= img.level_count) return;
  std::vector<surface> kept;
  kept.reserve(static_cast<std::size_t>(img.face_count) * levels);
  for (std::uint32_t face = 0; face < img.face_count; ++face) {
    for (std::uint32_t level = 0; level < levels; ++level)
      kept.push_back(std::move(img.at(face, level)));
  }
  img.surfaces = std::move(kept);
  img.level_count = levels;
}

// The side a texture gets: rounded up to a power of two when asked, then held to the limit
// (itself rounded down to a power of two in that case).
std::uint32_t fitted_side(std::uint32_t side, const texture_options& options) {
  if (options.power_of_two) side = next_power_of_two(side);
  if (options.max_size != 0) {
    const std::uint32_t limit =
        options.power_of_two ? std::bit_floor(options.max_size) : options.max_size;
    side = std::min(side, limit);
  }
  return side;
}

}  // namespace

bool apply_color_key(image& img, std::uint32_t key, std::string& error) {
  if (img.pixel_format != format::a8r8g8b8) return fail(error, "colour keys need A8R8G8B8 pixels");
  for (surface& s : img.surfaces) {
    for (std::size_t i = 0; i + 4 <= s.bytes.size(); i += 4) {
      if (detail::get_u32(s.bytes.data() + i) == key)
        std::fill_n(s.bytes.begin() + static_cast<std::ptrdiff_t>(i), 4, 0);
    }
  }
  return true;
}

bool prepare_texture(image& img, const texture_options& options, std::string& error) {
  if (img.surfaces.empty()) return fail(error, "image has no pixels");
  const format target =
      options.pixel_format == format::unknown ? img.pixel_format : options.pixel_format;

  // Block-compressed pixels are kept as stored: they are not encoded again.
  if (is_compressed(target) || is_compressed(img.pixel_format)) {
    if (target == img.pixel_format) {
      keep_levels(img, options.level_count);
      return true;
    }
    if (is_compressed(target)) return fail(error, "cannot encode to DXT");
  }

  const bool volume = img.type == image_type::volume_texture;
  const std::uint32_t width = volume ? img.width : fitted_side(img.width, options);
  const std::uint32_t height = volume ? img.height : fitted_side(img.height, options);
  const bool resized = width != img.width || height != img.height;
  const std::uint32_t full = full_mip_count(width, height, img.depth);
  const std::uint32_t levels =
      options.level_count == 0 ? full : std::min(options.level_count, full);
  const bool new_levels = resized || options.use_color_key || levels > img.level_count;

  if (!new_levels) {
    keep_levels(img, levels);
    if (target == img.pixel_format) return true;
    image converted;
    if (!convert(img, target, converted, error)) return false;
    img = std::move(converted);
    return true;
  }
  // Keying, resizing and filtering work on 32-bit colour; the target format comes last.
  const bool full_colour =
      img.pixel_format == format::a8r8g8b8 || img.pixel_format == format::x8r8g8b8;
  const format work_format =
      full_colour && !options.use_color_key ? img.pixel_format : format::a8r8g8b8;
  keep_levels(img, 1);
  image work;
  if (work_format == img.pixel_format)
    work = std::move(img);
  else if (!convert(img, work_format, work, error))
    return false;
  if (options.use_color_key && !apply_color_key(work, options.color_key, error)) return false;
  if (resized && !resize(work, width, height, error)) return false;
  if (levels > 1 && !generate_mips(work, levels, error)) return false;
  if (target == work.pixel_format) {
    img = std::move(work);
    return true;
  }
  return convert(work, target, img, error);
}

}  // namespace platform::image
