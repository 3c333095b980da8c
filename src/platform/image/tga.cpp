// Targa files: colour-mapped, true-colour and greyscale images, raw or run-length encoded, in
// 8, 15/16, 24 and 32 bits, with the origin bits choosing the row and column order.
#include <algorithm>

#include "platform/image/image.h"
#include "platform/image/image_local.h"

namespace platform::image {

using detail::fail;
using detail::get_u16;

namespace {

constexpr std::size_t header_size = 18;
// The first three are base image kinds; run_length is a bit added to them, so kind 10 is
// run-length encoded true colour (2 | 8).
constexpr std::uint8_t mapped = 1, true_colour = 2, grey = 3, run_length = 8;
constexpr std::uint8_t right_to_left = 0x10, top_to_bottom = 0x20;

// Filled field by field in read_tga rather than copied over as a block, since the file keeps
// 16-bit values at odd offsets such as 3 and 5. entry_bits is the size of a colour map entry, bits
// that of a stored pixel.
struct tga_header {
  std::uint8_t id_length = 0, map_type = 0, kind = 0, entry_bits = 0, bits = 0, descriptor = 0;
  std::uint16_t map_first = 0, map_length = 0, width = 0, height = 0;
};

// Targa files open with no signature, so this check of field combinations is what tells one from
// other data. It also bounds what the later code relies on: mapped pixels are one byte, and pixel
// sizes come out as 1 to 4 bytes.
bool plausible(const tga_header& h) {
  const std::uint8_t base = h.kind & ~run_length;
  if (h.map_type > 1 || (h.kind != base && h.kind != (base | run_length))) return false;
  if (h.width == 0 || h.height == 0) return false;
  switch (base) {
    case mapped:
      return h.map_type == 1 && h.bits == 8 && h.map_length > 0 &&
             (h.entry_bits == 15 || h.entry_bits == 16 || h.entry_bits == 24 || h.entry_bits == 32);
    case true_colour:
      return h.bits == 15 || h.bits == 16 || h.bits == 24 || h.bits == 32;
    case grey:
      return h.bits == 8;
    default:
      return false;
  }
}

// 0xAARRGGBB of one stored pixel of 15/16, 24 or 32 bits (blue first).
std::uint32_t decode_entry(const std::uint8_t* p, std::uint32_t bits, bool alpha) {
  // For 16-bit pixels the top bit is alpha, all or nothing, and counts only when the caller says
  // so: 0x7C00 gives 0xFFFF0000 without alpha and 0x00FF0000 with it.
  if (bits <= 16) {
    const std::uint32_t v = get_u16(p);
    return detail::pack_argb(!alpha || (v & 0x8000u) ? 255u : 0u, detail::widen5((v >> 10) & 31u),
                             detail::widen5((v >> 5) & 31u), detail::widen5(v & 31u));
  }
  return detail::pack_argb(bits == 32 && alpha ? p[3] : 255u, p[2], p[1], p[0]);
}

// Expands the run-length packets into `out` (all of it), or fails on a short file.
bool expand_runs(const std::uint8_t* src, const std::uint8_t* end, std::uint32_t pixel_bytes,
                 std::vector<std::uint8_t>& out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    if (src >= end) return false;
    const std::uint32_t packet = *src++;
    const std::size_t count = (packet & 0x7Fu) + 1;
    // A packet may run past the end of the image, so the copy is clipped to what is left: with 3
    // pixels to fill, a packet of 5 writes 3. The size of `out` must be a multiple of pixel_bytes,
    // or room could reach 0 and the loop would stop advancing.
    const std::size_t room = std::min(count, (out.size() - filled) / pixel_bytes);
    // The top bit marks a run: with 3-byte pixels, 0x83 repeats the one pixel after it 4 times,
    // while 0x02 is followed by 3 literal pixels.
    if (packet & 0x80u) {
      if (static_cast<std::size_t>(end - src) < pixel_bytes) return false;
      for (std::size_t i = 0; i < room; ++i, filled += pixel_bytes)
        std::copy(src, src + pixel_bytes, out.begin() + static_cast<std::ptrdiff_t>(filled));
      src += pixel_bytes;
    } else {
      const std::size_t take = count * pixel_bytes;
      // A literal packet must be present in full, including pixels that clipping will discard.
      if (static_cast<std::size_t>(end - src) < take) return false;
      std::copy(src, src + room * pixel_bytes, out.begin() + static_cast<std::ptrdiff_t>(filled));
      filled += room * pixel_bytes;
      src += take;
    }
  }
  return true;
}

}  // namespace

bool read_tga(std::span<const std::uint8_t> bytes, image& out, std::string& error) {
  if (bytes.size() < header_size) return fail(error, "not a recognised image file");
  const std::uint8_t* p = bytes.data();
  tga_header h;
  h.id_length = p[0];
  h.map_type = p[1];
  h.kind = p[2];
  h.map_first = get_u16(p + 3);
  h.map_length = get_u16(p + 5);
  h.entry_bits = p[7];
  h.width = get_u16(p + 12);
  h.height = get_u16(p + 14);
  h.bits = p[16];
  h.descriptor = p[17];
  if (!plausible(h)) return fail(error, "not a recognised image file");
  if (h.width > max_dimension || h.height > max_dimension)
    return fail(error, "TGA image is larger than 16384 pixels on a side");

  const std::uint8_t base = h.kind & ~run_length;
  const std::uint32_t entry_bytes = (h.entry_bits + 7u) / 8u;
  const std::size_t map_offset = header_size + h.id_length;
  const std::size_t map_bytes =
      h.map_type ? static_cast<std::size_t>(h.map_length) * entry_bytes : 0;
  const std::size_t pixels_at = map_offset + map_bytes;
  // Has to come before the subtraction below, which would wrap to a huge size if the map ran past
  // the end of the file.
  if (pixels_at > bytes.size()) return fail(error, "TGA file is truncated");
  const std::size_t remaining = bytes.size() - pixels_at;
  const std::uint32_t pixel_bytes = (h.bits + 7u) / 8u;
  const std::uint64_t pixels = static_cast<std::uint64_t>(h.width) * h.height;
  // A run packet stands for at most 128 pixels, so a file justifies no more than that.
  const std::uint64_t justified =
      (h.kind & run_length) ? remaining / (1 + pixel_bytes) * 128 : remaining / pixel_bytes;
  // Refuses sizes the data cannot fill before any pixel memory is allocated. With 400 bytes left,
  // run-length 24-bit data allows 400 / 4 * 128 = 12800 pixels, raw data only 133.
  if (pixels > justified) return fail(error, "TGA file is truncated");

  const bool alpha = (h.descriptor & 0x0Fu) != 0;
  // Except for mapped images, the format chosen here has the same bytes per pixel as the file,
  // which lets rows be copied unchanged further down.
  format stored = format::l8;
  if (base == mapped) {
    stored =
        h.entry_bits == 32 || (h.entry_bits == 16 && alpha) ? format::a8r8g8b8 : format::x8r8g8b8;
  } else if (base == true_colour) {
    if (pixel_bytes == 2)
      stored = h.bits == 16 && alpha ? format::a1r5g5b5 : format::x1r5g5b5;
    else if (pixel_bytes == 3)
      stored = format::r8g8b8;
    else
      stored = alpha ? format::a8r8g8b8 : format::x8r8g8b8;
  }
  image made;
  if (!create_image(made, stored, image_type::texture, h.width, h.height, 1, 1, error)) {
    error = "TGA " + error;
    return false;
  }
  return detail::guarded(error, [&] {
    std::vector<std::uint8_t> file_pixels;
    const std::uint8_t* src = bytes.data() + pixels_at;
    if (h.kind & run_length) {
      file_pixels.resize(static_cast<std::size_t>(pixels) * pixel_bytes);
      if (!expand_runs(src, bytes.data() + bytes.size(), pixel_bytes, file_pixels))
        return fail(error, "TGA file is truncated");
      src = file_pixels.data();
    }
    std::uint32_t palette[256] = {};
    if (base == mapped) {
      // Indices the map doesn't define show as opaque black.
      std::fill(palette, palette + 256, 0xFF000000u);
      const std::uint8_t* entries = bytes.data() + map_offset;
      for (std::uint32_t i = 0; i < h.map_length; ++i) {
        const std::uint32_t index = h.map_first + i;
        // Pixels are 8-bit indices, so entries past 255 can't be reached: a map starting at 250
        // with 10 entries fills 250 to 255 and drops the other 4.
        if (index < 256)
          palette[index] =
              decode_entry(entries + i * entry_bytes, h.entry_bits, alpha || h.entry_bits == 32);
      }
    }
    surface& s = made.surfaces.front();
    const std::uint32_t out_bytes = bytes_per_pixel(stored);
    std::vector<std::uint32_t> row(h.width);
    for (std::uint32_t y = 0; y < h.height; ++y) {
      const std::uint8_t* line = src + static_cast<std::size_t>(y) * h.width * pixel_bytes;
      // Rows are stored bottom-up unless the descriptor says otherwise; in an image 4 rows high,
      // file row 0 then lands in row 3.
      const std::uint32_t dst_y = (h.descriptor & top_to_bottom) ? y : h.height - 1 - y;
      std::uint8_t* dst = s.bytes.data() + static_cast<std::size_t>(dst_y) * s.row_pitch;
      if (base == mapped) {
        for (std::uint32_t x = 0; x < h.width; ++x) row[x] = palette[line[x]];
        encode_pixels(stored, row.data(), dst, h.width);
      } else {
        std::copy(line, line + static_cast<std::size_t>(h.width) * pixel_bytes, dst);
      }
      if (h.descriptor & right_to_left) {
        // Mirrors the finished row in place by swapping pixels from both ends; stopping at half
        // the width keeps them from being swapped back, and an odd middle pixel stays put.
        for (std::uint32_t x = 0; x < h.width / 2; ++x)
          std::swap_ranges(dst + x * out_bytes, dst + (x + 1) * out_bytes,
                           dst + (h.width - 1 - x) * out_bytes);
      }
    }
    out = std::move(made);
    return true;
  });
}

}  // namespace platform::image
