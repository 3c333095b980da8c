// BMP files: 1, 4 and 8 bits through a palette (4 and 8 also run-length encoded), 16, 24 and
// 32 bits direct or through channel masks; rows bottom-up or, with a negative height, top-down.
#include <algorithm>

#include "platform/image/image.h"
#include "platform/image/image_local.h"

namespace platform::image {

using detail::fail;
using detail::get_u16;
using detail::get_u32;

namespace {

// Turns BMP bytes into a one-level image and writes an image's first surface back as a 24-bit BMP.
// When reading, parse_header first checks the headers and gathers sizes, masks and the palette
// position; read_bmp then checks that the pixel data can fit the file before it allocates.
// Run-length data is expanded to one index per pixel so that it can share the palette route. Rows
// then go through the palette, through channel masks or as a straight copy. The image is built
// aside and moved to out at the end, so a refused file leaves out untouched.
constexpr std::size_t file_header_size = 14;
// This smallest header has 16-bit width and height fields, no compression field, and palette
// entries of 3 bytes instead of 4.
constexpr std::uint32_t core_header_size = 12;
// Compression codes as stored in the file; parse_header refuses any other.
constexpr std::uint32_t plain_rgb = 0, runs_8 = 1, runs_4 = 2, bit_fields = 3, alpha_bit_fields = 6;

// What parse_header learned. height is always positive, with the row order kept in top_down. The
// masks are filled only for the two bit-field compressions.
struct bmp_header {
  std::uint32_t width = 0, height = 0, bits = 0, compression = plain_rgb, colours_used = 0;
  bool top_down = false;
  std::size_t palette_offset = 0;
  std::uint32_t palette_entry = 4;
  detail::channel_masks masks;
};

// Fills h step by step, so its contents count only when the result is true. The first check covers
// just the header's size field, which must be read before the rest can be checked.
bool parse_header(std::span<const std::uint8_t> bytes, bmp_header& h, std::string& error) {
  if (bytes.size() < file_header_size + 4)
    return fail(error, "BMP file is shorter than its header");
  const std::uint32_t info_size = get_u32(bytes.data() + file_header_size);
  const std::uint8_t* info = bytes.data() + file_header_size;
  if (info_size != core_header_size && info_size != 40 && info_size != 52 && info_size != 56 &&
      info_size != 108 && info_size != 124)
    return fail(error, "BMP header kind is not supported");
  // From here the whole header is known to be present. The furthest fixed field read below ends at
  // byte 36, inside even the 40-byte header.
  if (bytes.size() < file_header_size + info_size) return fail(error, "BMP file is truncated");
  h.palette_offset = file_header_size + info_size;
  if (info_size == core_header_size) {
    h.width = get_u16(info + 4);
    h.height = get_u16(info + 6);
    h.bits = get_u16(info + 10);
    h.palette_entry = 3;
  } else {
    const auto width = static_cast<std::int32_t>(get_u32(info + 4));
    const auto height = static_cast<std::int32_t>(get_u32(info + 8));
    // INT32_MIN is refused because its negation does not fit in 32 bits. Other negative heights
    // give the row count and the order: -480 means 480 rows, top-down.
    if (width <= 0 || height == 0 || height == INT32_MIN)
      return fail(error, "BMP image has a bad size");
    h.width = static_cast<std::uint32_t>(width);
    h.top_down = height < 0;
    h.height = static_cast<std::uint32_t>(height < 0 ? -height : height);
    h.bits = get_u16(info + 14);
    h.compression = get_u32(info + 16);
    h.colours_used = get_u32(info + 32);
    if (h.compression == bit_fields || h.compression == alpha_bit_fields) {
      // Masks sit inside the larger headers, or right after the 40-byte one.
      const std::size_t mask_offset = file_header_size + 40;
      // Headers of 56 bytes or more have room for a fourth mask; the alpha compression code also
      // announces one.
      const bool with_alpha = info_size >= 56 || h.compression == alpha_bit_fields;
      const std::size_t mask_bytes = with_alpha ? 16 : 12;
      // With the 40-byte header the masks lie past the part already checked, so they need a check
      // of their own.
      if (bytes.size() < mask_offset + mask_bytes) return fail(error, "BMP file is truncated");
      const std::uint8_t* m = bytes.data() + mask_offset;
      h.masks = {get_u32(m), get_u32(m + 4), get_u32(m + 8), with_alpha ? get_u32(m + 12) : 0u};
      // Masks after a 40-byte header push the palette back: three masks move it from 54 to 66.
      if (info_size == 40) h.palette_offset += mask_bytes;
    }
  }
  if (h.width == 0 || h.height == 0) return fail(error, "BMP image has a zero size");
  // The small header can state sizes up to 65535, so this limit matters for both header kinds.
  if (h.width > max_dimension || h.height > max_dimension)
    return fail(error, "BMP image is larger than 16384 pixels on a side");
  const bool masked = h.compression == bit_fields || h.compression == alpha_bit_fields;
  if (h.compression == runs_8 || h.compression == runs_4) {
    // Each run code fits exactly one depth, 8 or 4 bits, and encoded rows must be bottom-up.
    if (h.bits != (h.compression == runs_8 ? 8u : 4u) || h.top_down)
      return fail(error, "BMP run-length encoding does not fit the bit depth");
  } else if (h.compression != plain_rgb && !masked) {
    return fail(error, "compressed BMP files are not supported");
  }
  switch (h.bits) {
    case 1:
    case 4:
    case 8:
    case 24:
      if (masked) return fail(error, "BMP channel masks need 16 or 32 bits");
      break;
    case 16:
    case 32:
      break;
    default:
      return fail(error, "BMP bit depth is not supported");
  }
  return true;
}

// Expands run-length packets into one palette index per pixel, rows bottom-up as stored.
// Pixels the packets skip keep index 0; a stream without its end marker is truncated.
bool expand_runs(std::span<const std::uint8_t> runs, bool four_bit, std::uint32_t width,
                 std::uint32_t height, std::vector<std::uint8_t>& indices) {
  // 64-bit positions, so skips that run far outside the image cannot wrap back into it.
  std::uint64_t x = 0, y = 0;
  // Pixels outside the image are dropped, but x still advances, so a run that is too long does not
  // spill into the next row.
  const auto put = [&](std::uint32_t index) {
    if (x < width && y < height) indices[y * width + x] = static_cast<std::uint8_t>(index);
    ++x;
  };
  std::size_t at = 0;
  // at never passes the end, since every advance below is checked first, so the subtraction cannot
  // wrap.
  while (runs.size() - at >= 2) {
    const std::uint32_t count = runs[at], value = runs[at + 1];
    at += 2;
    if (count > 0) {
      // A four-bit run alternates the two halves of its byte, high half first: count 3 with value
      // 0x5A gives 5, 10, 5.
      for (std::uint32_t i = 0; i < count; ++i)
        put(four_bit ? (value >> (i % 2 ? 0 : 4)) & 15u : value);
    } else if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      return true;
    } else if (value == 2) {
      // A skip moves right and up by the next two bytes; the pixels passed over keep their index.
      if (runs.size() - at < 2) return false;
      x += runs[at];
      y += runs[at + 1];
      at += 2;
    } else {
      // Here value counts literal pixels, and their bytes are padded to an even number. Five
      // four-bit pixels take 3 bytes, padded to 4.
      const std::size_t stored = four_bit ? (value + 1) / 2 : value;
      const std::size_t padded = (stored + 1) / 2 * 2;
      if (runs.size() - at < padded) return false;
      for (std::uint32_t i = 0; i < value; ++i)
        put(four_bit ? (runs[at + i / 2] >> (i % 2 ? 0 : 4)) & 15u : runs[at + i]);
      at += padded;
    }
  }
  return false;
}

}  // namespace

bool read_bmp(std::span<const std::uint8_t> bytes, image& out, std::string& error) {
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') return fail(error, "not a BMP file");
  bmp_header h;
  if (!parse_header(bytes, h, error)) return false;

  const bool runs = h.compression == runs_8 || h.compression == runs_4;
  // parse_header has already required at least 18 bytes, so this field is present.
  const std::uint32_t pixels_at = get_u32(bytes.data() + 10);
  if (pixels_at > bytes.size()) return fail(error, "BMP file is truncated");
  const std::uint64_t remaining = bytes.size() - pixels_at;
  const std::uint64_t pixels = static_cast<std::uint64_t>(h.width) * h.height;
  // Runs are read into one index a pixel; a two-byte run packet stands for at most 255 pixels.
  const std::uint32_t row_bits = runs ? 8 : h.bits;
  // Plain rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, which gives a stride of
  // 16. Expanded runs have no padding.
  const std::uint64_t stride =
      runs ? h.width : ((static_cast<std::uint64_t>(h.width) * h.bits + 31) / 32) * 4;
  // Stops a tiny file from asking for a huge image before memory is taken: 100 remaining bytes
  // allow at most 12800 pixels of runs.
  if (runs ? pixels > remaining * 128 : stride * h.height > remaining)
    return fail(error, "BMP file is truncated");

  std::uint32_t palette[256] = {};
  if (h.bits <= 8) {
    const std::uint32_t capacity = 1u << h.bits;
    // A count of zero or one beyond the depth means a full palette, 16 entries for 4 bits.
    const std::uint32_t count =
        h.colours_used && h.colours_used < capacity ? h.colours_used : capacity;
    if (h.palette_offset + static_cast<std::uint64_t>(count) * h.palette_entry > bytes.size())
      return fail(error, "BMP palette is truncated");
    // Indices past the stored entries then decode to opaque black instead of reading as
    // transparent.
    std::fill(palette, palette + 256, 0xFF000000u);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t* e = bytes.data() + h.palette_offset + i * h.palette_entry;
      palette[i] = detail::pack_argb(255u, e[2], e[1], e[0]);
    }
  }

  format stored = format::x8r8g8b8;
  bool masked_decode = false;
  if (h.bits == 24) {
    stored = format::r8g8b8;
  } else if (h.bits == 16 || h.bits == 32) {
    if (h.compression == plain_rgb) {
      stored = h.bits == 16 ? format::x1r5g5b5 : format::x8r8g8b8;
    } else {
      // Masks that match a known format let rows be copied as they are; others must be decoded
      // pixel by pixel.
      stored = detail::format_from_masks(h.bits, h.masks);
      if (stored == format::unknown) {
        // Unusual masks are accepted if at least one bit is set and, at 16 bits, none lies above
        // the pixel.
        if ((h.masks.red | h.masks.green | h.masks.blue | h.masks.alpha) == 0 ||
            (h.bits == 16 && ((h.masks.red | h.masks.green | h.masks.blue | h.masks.alpha) >> 16)))
          return fail(error, "BMP channel masks are empty or too wide");
        masked_decode = true;
        stored = h.masks.alpha ? format::a8r8g8b8 : format::x8r8g8b8;
      }
    }
  }

  image made;
  if (!create_image(made, stored, image_type::texture, h.width, h.height, 1, 1, error)) {
    error = "BMP " + error;
    return false;
  }
  return detail::guarded(error, [&] {
    std::vector<std::uint8_t> indices;
    const std::uint8_t* rows = bytes.data() + pixels_at;
    if (runs) {
      // Resizing fills with zeros, which gives skipped pixels their index 0.
      indices.resize(static_cast<std::size_t>(pixels));
      if (!expand_runs(bytes.subspan(pixels_at), h.compression == runs_4, h.width, h.height,
                       indices))
        return fail(error, "BMP file is truncated");
      rows = indices.data();
    }
    surface& s = made.surfaces.front();
    std::vector<std::uint32_t> row(h.width);
    for (std::uint32_t y = 0; y < h.height; ++y) {
      const std::uint8_t* src = rows + stride * y;
      // y counts rows as stored. In a bottom-up file of 4 rows, row 0 lands in row 3 of the
      // surface.
      std::uint8_t* dst = s.bytes.data() +
                          static_cast<std::size_t>(h.top_down ? y : h.height - 1 - y) * s.row_pitch;
      if (h.bits <= 8) {
        const std::uint32_t per_byte = 8 / row_bits, mask = (1u << row_bits) - 1;
        for (std::uint32_t x = 0; x < h.width; ++x) {
          // The leftmost pixel sits in the highest bits: at 4 bits, x 0 shifts by 4 and x 1 by 0.
          // Expanded runs use 8 bits, so the shift is 0.
          const std::uint32_t shift = 8 - row_bits * (x % per_byte + 1);
          row[x] = palette[(src[x / per_byte] >> shift) & mask];
        }
        encode_pixels(stored, row.data(), dst, h.width);
      } else if (masked_decode) {
        detail::decode_masked(src, h.bits / 8, h.masks, row.data(), h.width);
        encode_pixels(stored, row.data(), dst, h.width);
      } else {
        // Copies one surface row and leaves the rest of the stride behind, so row_pitch must not
        // exceed the file's stride.
        std::copy(src, src + s.row_pitch, dst);
      }
    }
    out = std::move(made);
    return true;
  });
}

// Writes only the first surface and drops alpha, as each pixel becomes three bytes.
bool write_bmp(const image& img, std::vector<std::uint8_t>& out, std::string& error) {
  if (img.surfaces.empty() || is_compressed(img.pixel_format) ||
      bytes_per_pixel(img.pixel_format) == 0) {
    return fail(error, "bmp: no uncompressed pixels to write");
  }
  const surface& s = img.surfaces[0];
  // Rounds the row up to a multiple of 4: width 5 needs 15 bytes and takes 16.
  const std::uint32_t row = (s.width * 3 + 3) & ~3u;
  // The zero fill supplies the row padding and the header fields not written below. 54 is the
  // 14-byte file header plus the 40-byte info header.
  out.assign(54 + static_cast<std::size_t>(row) * s.height, 0);
  const auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, static_cast<std::uint32_t>(out.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, s.width);
  // A positive height declares bottom-up rows, which is why the loop below places row y at height
  // - 1 - y.
  put32(22, s.height);
  out[26] = 1;
  out[28] = 24;
  put32(34, row * s.height);
  std::vector<std::uint32_t> argb(s.width);
  for (std::uint32_t y = 0; y < s.height; ++y) {
    decode_pixels(img.pixel_format, s.bytes.data() + static_cast<std::size_t>(y) * s.row_pitch,
                  argb.data(), s.width);
    std::uint8_t* dst = &out[54 + static_cast<std::size_t>(s.height - 1 - y) * row];
    for (std::uint32_t p : argb) {
      *dst++ = static_cast<std::uint8_t>(p);
      *dst++ = static_cast<std::uint8_t>(p >> 8);
      *dst++ = static_cast<std::uint8_t>(p >> 16);
    }
  }
  return true;
}

}  // namespace platform::image
