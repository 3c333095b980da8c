// The image record's format facts and allocation, the choice of reader by file content, and
// whole-file reads and writes with their size limit.
#include "platform/image/image.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <memory>

#include "platform/image/image_local.h"

namespace platform::image {

using detail::fail;

bool is_compressed(format f) {
  return f == format::dxt1 || f == format::dxt3 || f == format::dxt5;
}

// dxt1 counts as having alpha because its blocks can mark texels as transparent, though a given
// image may not use that.
bool has_alpha(format f) {
  switch (f) {
    case format::a8r8g8b8:
    case format::a1r5g5b5:
    case format::a4r4g4b4:
    case format::a8:
    case format::a8l8:
    case format::dxt1:
    case format::dxt3:
    case format::dxt5:
      return true;
    default:
      return false;
  }
}

// Zero means that there is no size per texel, as for the block formats; row_bytes handles those
// before it calls this.
std::uint32_t bytes_per_pixel(format f) {
  switch (f) {
    case format::a8r8g8b8:
    case format::x8r8g8b8:
      return 4;
    case format::r8g8b8:
      return 3;
    case format::r5g6b5:
    case format::x1r5g5b5:
    case format::a1r5g5b5:
    case format::a4r4g4b4:
    case format::x4r4g4b4:
    case format::a8l8:
    case format::v8u8:
      return 2;
    case format::a8:
    case format::l8:
      return 1;
    default:
      return 0;
  }
}

// For block formats this is a row of 4 x 4 blocks, with a partial block counted whole: a dxt1
// width of 5 gives (5 + 3) / 4 = 2 blocks, or 16 bytes.
std::uint64_t row_bytes(format f, std::uint32_t width) {
  if (is_compressed(f)) {
    const std::uint64_t block = f == format::dxt1 ? 8 : 16;
    return ((static_cast<std::uint64_t>(width) + 3) / 4) * block;
  }
  return static_cast<std::uint64_t>(width) * bytes_per_pixel(f);
}

// Block rows are rounded up in the same way, so a 5 x 5 dxt1 slice is 2 rows of 16 bytes, 32 in
// all.
std::uint64_t slice_bytes(format f, std::uint32_t width, std::uint32_t height) {
  const std::uint64_t rows =
      is_compressed(f) ? (static_cast<std::uint64_t>(height) + 3) / 4 : height;
  return row_bytes(f, width) * rows;
}

// The longest side decides, as the shorter ones stay at one texel: 256 x 64 gives 9 levels, and a
// side of 5 gives 3 (5, 2, 1). The 1u makes the answer at least one even for zero sides.
std::uint32_t full_mip_count(std::uint32_t width, std::uint32_t height, std::uint32_t depth) {
  const std::uint32_t largest = std::max({width, height, depth, 1u});
  return static_cast<std::uint32_t>(std::bit_width(largest));
}

// The names are indexed by the enumerator's value, so they must stay in the order of the enum. A
// value past the end gives "unknown".
const char* format_name(format f) {
  static constexpr const char* names[] = {
      "unknown",  "R8G8B8", "A8R8G8B8", "X8R8G8B8", "R5G6B5", "X1R5G5B5", "A1R5G5B5", "A4R4G4B4",
      "X4R4G4B4", "A8",     "L8",       "A8L8",     "V8U8",   "DXT1",     "DXT3",     "DXT5"};
  const auto index = static_cast<std::size_t>(f);
  return index < std::size(names) ? names[index] : "unknown";
}

// Checks the whole request, then builds a zero-filled image aside and moves it to out last.
// read_dds, generate_mips and resize all rely on it for the limits and the surface sizes.
bool create_image(image& out, format f, image_type type, std::uint32_t width, std::uint32_t height,
                  std::uint32_t depth, std::uint32_t level_count, std::string& error) {
  if (f == format::unknown) return fail(error, "unknown pixel format");
  if (width == 0 || height == 0 || depth == 0) return fail(error, "image has a zero size");
  if (width > max_dimension || height > max_dimension || depth > max_volume_depth)
    return fail(error, "image is larger than 16384 texels on a side");
  if (type != image_type::volume_texture && depth != 1)
    return fail(error, "only volume textures have depth");
  if (type == image_type::cube_texture && width != height)
    return fail(error, "cube faces are not square");
  const std::uint32_t full = full_mip_count(width, height, depth);
  if (level_count == 0 || level_count > full) return fail(error, "bad mip level count");
  const std::uint32_t faces = type == image_type::cube_texture ? 6 : 1;

  // The size is summed in 64 bits before any allocation, so an oversized request fails with a
  // message instead of exhausting memory.
  std::uint64_t total = 0;
  for (std::uint32_t level = 0; level < level_count; ++level) {
    const std::uint32_t w = std::max(1u, width >> level), h = std::max(1u, height >> level);
    const std::uint32_t d = std::max(1u, depth >> level);
    total += slice_bytes(f, w, h) * d * faces;
  }
  if (total > max_total_bytes) return fail(error, "image needs more than 256 MiB");

  return detail::guarded(error, [&] {
    image made;
    made.pixel_format = f;
    made.type = type;
    made.width = width;
    made.height = height;
    made.depth = depth;
    made.face_count = faces;
    made.level_count = level_count;
    // The surfaces must exist before made.at can return references to them below.
    made.surfaces.resize(static_cast<std::size_t>(faces) * level_count);
    for (std::uint32_t face = 0; face < faces; ++face) {
      for (std::uint32_t level = 0; level < level_count; ++level) {
        surface& s = made.at(face, level);
        // Each side halves on its own and stops at one: 8 x 2 goes to 4 x 1, 2 x 1 and 1 x 1.
        s.width = std::max(1u, width >> level);
        s.height = std::max(1u, height >> level);
        s.depth = std::max(1u, depth >> level);
        // The casts to 32 bits lose nothing, because a single row or slice is no larger than the
        // total checked above.
        s.row_pitch = static_cast<std::uint32_t>(row_bytes(f, s.width));
        s.slice_pitch = static_cast<std::uint32_t>(slice_bytes(f, s.width, s.height));
        s.bytes.assign(static_cast<std::size_t>(s.slice_pitch) * s.depth, 0);
      }
    }
    out = std::move(made);
    return true;
  });
}

namespace {

// The length is compared first, so input shorter than the signature is simply no match and is not
// read past its end.
bool starts_with(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> magic) {
  return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

}  // namespace

// Chooses by content alone, never by file name. Whatever matches no signature, empty input
// included, goes to the Targa reader.
bool read(std::span<const std::uint8_t> bytes, image& out, std::string& error) {
  if (starts_with(bytes, {'D', 'D', 'S', ' '})) return read_dds(bytes, out, error);
  if (starts_with(bytes, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}))
    return read_png(bytes, out, error);
  if (starts_with(bytes, {0xFF, 0xD8, 0xFF})) return read_jpeg(bytes, out, error);
  if (starts_with(bytes, {'B', 'M'})) return read_bmp(bytes, out, error);
  // Targa files carry no signature; the reader checks that the header is plausible. None can
  // start like the files above: a Targa's second byte, its colour-map type, is 0 or 1.
  return read_tga(bytes, out, error);
}

namespace {

// Closes the file on every early return. unique_ptr does not call it for a null handle, so a
// failed fopen needs no special case.
struct file_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_handle = std::unique_ptr<std::FILE, file_closer>;

}  // namespace

// The body runs inside guarded because the buffer is allocated here, and its size comes from the
// file.
bool read_file(const std::string& path, image& out, std::string& error) {
  return detail::guarded(error, [&] {
    file_handle file(std::fopen(path.c_str(), "rb"));
    if (!file) return fail(error, "cannot open the file");
    // Seeks to the end to learn the size, then back to the start, without which fread would find
    // nothing to read.
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return fail(error, "cannot read the file");
    const long size = std::ftell(file.get());
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0)
      return fail(error, "cannot read the file");
    // ftell's failure value of -1 has already been turned away, so the cast to unsigned is exact.
    // The limit is tested before the buffer is allocated.
    if (static_cast<std::uint64_t>(size) > max_file_bytes)
      return fail(error, "file is larger than 256 MiB");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // An empty file skips the fread and is passed on as an empty span. A short read counts as an
    // error, so no reader sees a partly filled buffer.
    if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
      return fail(error, "cannot read the file");
    return read(bytes, out, error);
  });
}

// Opening with "wb" empties an existing file at once, so after a later failure its old contents
// are gone and the new ones may be incomplete.
bool write_file(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error) {
  file_handle file(std::fopen(path.c_str(), "wb"));
  if (!file) return fail(error, "cannot create the file");
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
    return fail(error, "cannot write the file");
  // Buffered data may reach the disk only at the close, so its result is checked here; file_closer
  // would drop it. release() gives up ownership first, which prevents a second close.
  if (std::fclose(file.release()) != 0) return fail(error, "cannot write the file");
  return true;
}

}  // namespace platform::image
