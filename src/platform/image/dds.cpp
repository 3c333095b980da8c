// DDS files: a 4-byte signature, a 124-byte header and the surfaces face by face, each face's
// mip levels largest first. Plain, cube and volume textures; masked uncompressed pixel layouts
// and the DXT1/3/5 block formats.
#include <algorithm>

#include "platform/image/image.h"
#include "platform/image/image_local.h"

namespace platform::image {

using detail::fail;
using detail::get_u32;

namespace {

// Both count from the start of the file: the signature takes 4 bytes and the header 124, so
// surface data begins at 4 + 124 = 128.
constexpr std::size_t header_offset = 4;
constexpr std::size_t data_offset = 128;
constexpr std::uint32_t header_size = 124;
constexpr std::uint32_t pixel_format_size = 32;

// Header flags.
constexpr std::uint32_t has_caps = 0x1, has_height = 0x2, has_width = 0x4, has_pitch = 0x8;
constexpr std::uint32_t has_pixel_format = 0x1000, has_mip_count = 0x20000;
constexpr std::uint32_t has_linear_size = 0x80000, has_depth = 0x800000;
// Pixel format flags.
constexpr std::uint32_t pf_alpha_pixels = 0x1, pf_alpha = 0x2, pf_four_cc = 0x4, pf_rgb = 0x40;
constexpr std::uint32_t pf_luminance = 0x20000, pf_bump = 0x80000;
// Capability flags.
constexpr std::uint32_t caps_complex = 0x8, caps_texture = 0x1000, caps_mipmap = 0x400000;
constexpr std::uint32_t caps2_cube = 0x200, caps2_all_faces = 0xFC00, caps2_volume = 0x200000;

// The first character lands in the low byte: 'D', 'X', 'T', '1' gives 0x31545844. Each char passes
// through uint8_t first, so a negative char cannot sign-extend over the other bytes.
constexpr std::uint32_t four_cc(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(a)) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b)) << 8) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << 16) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(d)) << 24);
}

// One row serves both directions: parse_pixel_format matches a header against it, and write_dds
// copies its values into the header. A row has either a non-zero code (block formats) or a bit
// count with channel masks.
struct pixel_layout {
  format f = format::unknown;
  std::uint32_t flags = 0, code = 0, bits = 0, r = 0, g = 0, b = 0, a = 0;
};

// A format needs a row here to be read without conversion or written at all. Rows that share a bit
// count and colour masks, such as a8r8g8b8 and x8r8g8b8, are told apart by the alpha mask.
constexpr pixel_layout layouts[] = {
    {format::a8r8g8b8, pf_rgb | pf_alpha_pixels, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {format::x8r8g8b8, pf_rgb, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0},
    {format::r8g8b8, pf_rgb, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0},
    {format::r5g6b5, pf_rgb, 0, 16, 0xF800, 0x7E0, 0x1F, 0},
    {format::a1r5g5b5, pf_rgb | pf_alpha_pixels, 0, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
    {format::x1r5g5b5, pf_rgb, 0, 16, 0x7C00, 0x3E0, 0x1F, 0},
    {format::a4r4g4b4, pf_rgb | pf_alpha_pixels, 0, 16, 0xF00, 0xF0, 0xF, 0xF000},
    {format::x4r4g4b4, pf_rgb, 0, 16, 0xF00, 0xF0, 0xF, 0},
    {format::a8, pf_alpha, 0, 8, 0, 0, 0, 0xFF},
    {format::l8, pf_luminance, 0, 8, 0xFF, 0, 0, 0},
    {format::a8l8, pf_luminance | pf_alpha_pixels, 0, 16, 0xFF, 0, 0, 0xFF00},
    {format::v8u8, pf_bump, 0, 16, 0xFF, 0xFF00, 0, 0},
    {format::dxt1, pf_four_cc, four_cc('D', 'X', 'T', '1'), 0, 0, 0, 0, 0},
    {format::dxt3, pf_four_cc, four_cc('D', 'X', 'T', '3'), 0, 0, 0, 0, 0},
    {format::dxt5, pf_four_cc, four_cc('D', 'X', 'T', '5'), 0, 0, 0, 0, 0},
};

// What the header's pixel format says: a format stored as is, or a masked layout that is
// decoded to a8r8g8b8 / x8r8g8b8.
struct pixel_source {
  format stored = format::unknown;
  bool masked = false;
  std::uint32_t bits = 0;
  detail::channel_masks masks;
};

// Reads the 32 bytes at pf, which the caller has already checked to be present. A four-character
// code decides alone; otherwise an exact table row is preferred, and arbitrary RGB masks are the
// last resort. The result is filled in only on success.
bool parse_pixel_format(const std::uint8_t* pf, pixel_source& out, std::string& error) {
  if (get_u32(pf) != pixel_format_size) return fail(error, "DDS pixel format has a bad size");
  const std::uint32_t flags = get_u32(pf + 4), code = get_u32(pf + 8), bits = get_u32(pf + 12);
  // The alpha mask counts only when a flag declares alpha. A 32-bit RGB header without that flag
  // but with 0xFF000000 left in the field therefore still matches x8r8g8b8.
  const detail::channel_masks masks{get_u32(pf + 16), get_u32(pf + 20), get_u32(pf + 24),
                                    (flags & (pf_alpha_pixels | pf_alpha)) ? get_u32(pf + 28) : 0u};
  if (flags & pf_four_cc) {
    for (const pixel_layout& l : layouts) {
      // Uncompressed rows have code 0, so without the first test a header with the flag set and a
      // zero code would match a8r8g8b8.
      if (l.code != 0 && l.code == code) {
        out.stored = l.f;
        return true;
      }
    }
    return fail(error, "DDS compression is not supported");
  }
  for (const pixel_layout& l : layouts) {
    // The alpha-pixels bit is shared by RGB and luminance rows, so it cannot identify a family and
    // is removed: a8l8 is tested on pf_luminance alone, and its alpha shows in the mask
    // comparison.
    const std::uint32_t kind = l.flags & ~pf_alpha_pixels;
    if (l.code == 0 && (flags & kind) && l.bits == bits && l.r == masks.red && l.g == masks.green &&
        l.b == masks.blue && l.a == masks.alpha) {
      out.stored = l.f;
      return true;
    }
  }
  // Whole-byte pixels of up to four bytes. At 32 bits the range is (1 << 32) - 1 = 0xFFFFFFFF,
  // which is why the shift is done in 64 bits.
  const bool width_ok = bits == 8 || bits == 16 || bits == 24 || bits == 32;
  // Masks are checked against the bit count only for a count the reader can hold.
  const std::uint64_t range = width_ok ? (1ull << bits) - 1 : 0;
  const std::uint64_t all =
      static_cast<std::uint64_t>(masks.red) | masks.green | masks.blue | masks.alpha;
  // At least one mask must be set and none may reach outside the pixel: a 24-bit layout with alpha
  // 0xFF000000 is refused because the range ends at 0xFFFFFF. A 32-bit layout with red 0xFF and
  // blue 0xFF0000 has no row and is taken here.
  if ((flags & pf_rgb) && width_ok && all != 0 && (all & ~range) == 0) {
    out.masked = true;
    out.bits = bits;
    out.masks = masks;
    out.stored = masks.alpha ? format::a8r8g8b8 : format::x8r8g8b8;
    return true;
  }
  return fail(error, "DDS pixel format is not supported");
}

}  // namespace

// Every size is checked before anything is allocated, and the image is built in a local, so a
// failed read leaves out as it was.
bool read_dds(std::span<const std::uint8_t> bytes, image& out, std::string& error) {
  // This one check covers all the header reads below, including those in parse_pixel_format: the
  // furthest is caps2, which ends at file byte 116.
  if (bytes.size() < data_offset) return fail(error, "DDS file is shorter than its header");
  const std::uint8_t* h = bytes.data() + header_offset;
  if (get_u32(bytes.data()) != four_cc('D', 'D', 'S', ' ') || get_u32(h) != header_size)
    return fail(error, "not a DDS file");
  const std::uint32_t flags = get_u32(h + 4), height = get_u32(h + 8), width = get_u32(h + 12);
  const std::uint32_t caps2 = get_u32(h + 108);
  pixel_source source;
  if (!parse_pixel_format(h + 72, source, error)) return false;

  image_type type = image_type::texture;
  std::uint32_t depth = 1;
  // The cube bit is tested first, so a header with both bits set is read as a cube of depth 1. All
  // six faces are required because create_image always allocates six for a cube.
  if (caps2 & caps2_cube) {
    if ((caps2 & caps2_all_faces) != caps2_all_faces)
      return fail(error, "DDS cube map lacks some of its six faces");
    type = image_type::cube_texture;
  } else if (caps2 & caps2_volume) {
    type = image_type::volume_texture;
    // A volume without the depth flag, or with a depth of zero, is taken as one slice.
    depth = (flags & has_depth) ? std::max(1u, get_u32(h + 20)) : 1u;
  }
  const std::uint32_t mip_field = get_u32(h + 24);
  // The count is used only when its flag is set, and zero means just the top level.
  const std::uint32_t levels = (flags & has_mip_count) && mip_field ? mip_field : 1u;
  if (width == 0 || height == 0) return fail(error, "DDS image has a zero size");
  if (width > max_dimension || height > max_dimension || depth > max_volume_depth)
    return fail(error, "DDS image is larger than 16384 texels on a side");
  // A 256 x 64 texture may have at most 9 levels. The bound also keeps the level below 32, so the
  // shifts by level are defined.
  if (levels > full_mip_count(width, height, depth))
    return fail(error, "DDS mip count exceeds the chain");

  // The bytes each surface takes in the file, checked against its size before allocating.
  const format file_format = source.masked ? format::unknown : source.stored;
  // A masked layout is measured by its own bits, not by the format it is decoded to: a 16-bit one
  // takes 2 bytes a texel in the file and 4 in memory. Rows are taken as tightly packed.
  const std::uint32_t file_pixel_bytes = source.masked ? source.bits / 8 : 0;
  const auto file_slice = [&](std::uint32_t w, std::uint32_t hgt) {
    return source.masked ? static_cast<std::uint64_t>(w) * hgt * file_pixel_bytes
                         : slice_bytes(file_format, w, hgt);
  };
  const std::uint32_t faces = type == image_type::cube_texture ? 6 : 1;
  std::uint64_t needed = 0;
  for (std::uint32_t level = 0; level < levels; ++level) {
    // Sides halve down to one texel, and block formats still need a whole block there. A 4 x 4
    // dxt1 texture with 3 levels takes 8 + 8 + 8 = 24 bytes.
    needed += file_slice(std::max(1u, width >> level), std::max(1u, height >> level)) *
              std::max(1u, depth >> level) * faces;
  }
  // The subtraction cannot wrap, since the size is at least data_offset. Bytes left over after the
  // last surface are accepted.
  if (needed > bytes.size() - data_offset) return fail(error, "DDS file is truncated");

  image made;
  // Size limits are applied again here to the decoded format, which may be larger than the file's.
  // Cube faces that are not square are refused here too.
  if (!create_image(made, source.stored, type, width, height, depth, levels, error)) {
    error = "DDS " + error;
    return false;
  }
  return detail::guarded(error, [&] {
    const std::uint8_t* cursor = bytes.data() + data_offset;
    // The file has no per-surface offsets, so the surfaces must be visited in file order, with the
    // cursor moving by exactly what each one takes.
    for (surface& s : made.surfaces) {
      const std::size_t count = static_cast<std::size_t>(s.width) * s.height * s.depth;
      if (source.masked) {
        std::vector<std::uint32_t> argb(count);
        detail::decode_masked(cursor, file_pixel_bytes, source.masks, argb.data(), count);
        encode_pixels(made.pixel_format, argb.data(), s.bytes.data(), count);
        // Advances by the source pixel size; s.bytes.size() would be wrong whenever the masked
        // pixels are not 32 bits wide.
        cursor += count * file_pixel_bytes;
      } else {
        // create_image sizes s.bytes with the same slice_bytes formula that went into needed, so
        // the copy stays inside the file.
        std::copy(cursor, cursor + s.bytes.size(), s.bytes.begin());
        cursor += s.bytes.size();
      }
    }
    out = std::move(made);
    return true;
  });
}

bool write_dds(const image& img, std::vector<std::uint8_t>& out, std::string& error) {
  const pixel_layout* layout = nullptr;
  for (const pixel_layout& l : layouts) {
    if (l.f == img.pixel_format) layout = &l;
  }
  if (!layout) return fail(error, "DDS cannot store that format");
  // The empty test is needed besides the count: zero faces or levels with no surfaces would pass
  // the comparison, and front() below needs an element.
  if (img.surfaces.size() != static_cast<std::size_t>(img.face_count) * img.level_count ||
      img.surfaces.empty())
    return fail(error, "image has no pixels");
  return detail::guarded(error, [&] {
    const bool compressed = is_compressed(img.pixel_format);
    const bool volume = img.type == image_type::volume_texture;
    const surface& top = img.surfaces.front();
    std::uint32_t flags = has_caps | has_height | has_width | has_pixel_format;
    // The flag tells how to read the single size field that follows the width: the whole top slice
    // for block formats, one row for the others.
    flags |= compressed ? has_linear_size : has_pitch;
    if (img.level_count > 1) flags |= has_mip_count;
    if (volume) flags |= has_depth;
    std::uint32_t caps = caps_texture;
    if (img.level_count > 1) caps |= caps_complex | caps_mipmap;
    if (img.type != image_type::texture) caps |= caps_complex;
    std::uint32_t caps2 = 0;
    if (img.type == image_type::cube_texture) caps2 = caps2_cube | caps2_all_faces;
    if (volume) caps2 = caps2_volume;

    std::vector<std::uint8_t> file;
    std::size_t total = data_offset;
    for (const surface& s : img.surfaces) total += s.bytes.size();
    file.reserve(total);
    detail::put_u32(file, four_cc('D', 'D', 'S', ' '));
    // The order of this list is the header's field order, from byte 0 to byte 27.
    for (std::uint32_t v :
         {header_size, flags, img.height, img.width, compressed ? top.slice_pitch : top.row_pitch,
          volume ? img.depth : 0u, img.level_count})
      detail::put_u32(file, v);
    // Eleven zero words fill bytes 28 to 71, which puts the pixel format at 72, where read_dds
    // looks for it. The words add up to 7 + 11 + 13 = 31, or 124 bytes.
    for (int i = 0; i < 11; ++i) detail::put_u32(file, 0);
    for (std::uint32_t v : {pixel_format_size, layout->flags, layout->code, layout->bits, layout->r,
                            layout->g, layout->b, layout->a, caps, caps2, 0u, 0u, 0u})
      detail::put_u32(file, v);
    for (const surface& s : img.surfaces) file.insert(file.end(), s.bytes.begin(), s.bytes.end());
    out = std::move(file);
    return true;
  });
}

}  // namespace platform::image
