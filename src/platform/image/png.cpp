// PNG files through libpng's simplified reader and writer. The reader: every colour type and bit depth comes out as
// 8-bit BGRA (a8r8g8b8 when the file has alpha, x8r8g8b8 when not) or as 8-bit grey (l8).
#include <png.h>

#include "platform/image/image.h"
#include "platform/image/image_local.h"

namespace platform::image {

using detail::fail;

namespace {

// Deflate turns one input byte into at most about 1032 output bytes.
constexpr std::uint64_t max_inflate_ratio = 1032;

struct png_reader {
  png_image info{};
  png_reader() { info.version = PNG_IMAGE_VERSION; }
  ~png_reader() { png_image_free(&info); }
  png_reader(const png_reader&) = delete;
  png_reader& operator=(const png_reader&) = delete;
};

}  // namespace

bool read_png(std::span<const std::uint8_t> bytes, image& out, std::string& error) {
  png_reader reader;
  png_image& info = reader.info;
  if (!png_image_begin_read_from_memory(&info, bytes.data(), bytes.size()))
    return fail(error, std::string("PNG ") + info.message);
  if (info.width == 0 || info.height == 0) return fail(error, "PNG image has a zero size");
  if (info.width > max_dimension || info.height > max_dimension)
    return fail(error, "PNG image is larger than 16384 pixels on a side");
  // Each row inflates to a filter byte and at least one bit per pixel.
  const std::uint64_t least_raw =
      static_cast<std::uint64_t>(info.height) * (1 + (info.width + 7ull) / 8);
  if (least_raw > bytes.size() * max_inflate_ratio + 1024)
    return fail(error, "PNG file is truncated");

  format stored = format::x8r8g8b8;
  if (info.format & PNG_FORMAT_FLAG_ALPHA) {
    stored = format::a8r8g8b8;
    info.format = PNG_FORMAT_BGRA;
  } else if (!(info.format & PNG_FORMAT_FLAG_COLOR)) {
    stored = format::l8;
    info.format = PNG_FORMAT_GRAY;
  } else {
    info.format = PNG_FORMAT_BGRA;
  }
  image made;
  if (!create_image(made, stored, image_type::texture, info.width, info.height, 1, 1, error)) {
    error = "PNG " + error;
    return false;
  }
  surface& s = made.surfaces.front();
  if (!png_image_finish_read(&info, nullptr, s.bytes.data(), static_cast<png_int_32>(s.row_pitch),
                             nullptr))
    return fail(error, std::string("PNG ") + info.message);
  out = std::move(made);
  return true;
}

bool write_png(const image& img, std::vector<std::uint8_t>& out, std::string& error) {
  if (img.surfaces.empty() || is_compressed(img.pixel_format) ||
      bytes_per_pixel(img.pixel_format) == 0 || img.pixel_format == format::v8u8) {
    return fail(error, "PNG: no colour pixels to write");
  }
  const surface& s = img.surfaces.front();
  std::vector<std::uint32_t> argb(static_cast<std::size_t>(s.width) * s.height);
  for (std::uint32_t y = 0; y < s.height; ++y) {
    decode_pixels(img.pixel_format, s.bytes.data() + static_cast<std::size_t>(y) * s.row_pitch,
                  argb.data() + static_cast<std::size_t>(y) * s.width, s.width);
  }
  png_image info{};
  info.version = PNG_IMAGE_VERSION;
  info.width = s.width;
  info.height = s.height;
  info.format = PNG_FORMAT_BGR;  // opaque: the alpha of the pixels is dropped
  std::vector<std::uint8_t> bgr(argb.size() * 3);
  for (std::size_t i = 0; i < argb.size(); ++i) {
    for (int c = 0; c < 3; ++c) bgr[i * 3 + c] = static_cast<std::uint8_t>(argb[i] >> (8 * c));
  }
  png_alloc_size_t size = 0;
  if (!png_image_write_get_memory_size(info, size, 0, bgr.data(), 0, nullptr)) {
    error = std::string("PNG ") + info.message;
    png_image_free(&info);
    return false;
  }
  out.resize(size);
  const bool written =
      png_image_write_to_memory(&info, out.data(), &size, 0, bgr.data(), 0, nullptr) != 0;
  if (!written) error = std::string("PNG ") + info.message;
  png_image_free(&info);
  out.resize(written ? size : 0);
  return written;
}

}  // namespace platform::image
