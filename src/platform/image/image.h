// In-memory images as textures hold them: a pixel format, a type (plain, cube, volume), faces
// and mip levels with their bytes; the readers and writers of image files; and the conversions,
// mip generation, resizing and colour key that turn a file into the texture a caller asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform::image {

// Pixel formats, stored little-endian as the graphics device lays them out: a8r8g8b8 is the
// 32-bit value 0xAARRGGBB (bytes B, G, R, A), r8g8b8 the bytes B, G, R, r5g6b5 a 16-bit value
// with red in the top bits. v8u8 holds two signed offsets (u first). The dxt formats are 4x4
// blocks of 8 (dxt1) or 16 bytes.
enum class format : std::uint8_t {
  unknown,
  r8g8b8,
  a8r8g8b8,
  x8r8g8b8,
  r5g6b5,
  x1r5g5b5,
  a1r5g5b5,
  a4r4g4b4,
  x4r4g4b4,
  a8,
  l8,
  a8l8,
  v8u8,
  dxt1,
  dxt3,
  dxt5,
};

enum class image_type : std::uint8_t { texture, cube_texture, volume_texture };

// Limits that every reader enforces before it allocates.
inline constexpr std::uint32_t max_dimension = 16384;
inline constexpr std::uint32_t max_volume_depth = 2048;
inline constexpr std::uint64_t max_total_bytes = 256ull << 20;
inline constexpr std::uint64_t max_file_bytes = 256ull << 20;

bool is_compressed(format f);
bool has_alpha(format f);
// Bytes per pixel of an uncompressed format; 0 for unknown and the block formats.
std::uint32_t bytes_per_pixel(format f);
// Bytes of one row of pixels (of 4x4 blocks for dxt) and of one w x h slice.
std::uint64_t row_bytes(format f, std::uint32_t width);
std::uint64_t slice_bytes(format f, std::uint32_t width, std::uint32_t height);
// Number of levels of a full mip chain down to 1 x 1 (x 1).
std::uint32_t full_mip_count(std::uint32_t width, std::uint32_t height, std::uint32_t depth = 1);
const char* format_name(format f);

// One mip level of one face: depth slices of height rows, rows tightly packed.
struct surface {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t depth = 1;
  std::uint32_t row_pitch = 0;
  std::uint32_t slice_pitch = 0;
  std::vector<std::uint8_t> bytes;
};

struct image {
  format pixel_format = format::unknown;
  image_type type = image_type::texture;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t depth = 1;
  std::uint32_t face_count = 1;  // 6 for cube textures, in the order +x, -x, +y, -y, +z, -z
  std::uint32_t level_count = 1;
  std::vector<surface> surfaces;  // face-major: all levels of face 0, then face 1, ...

  surface& at(std::uint32_t face, std::uint32_t level) {
    return surfaces[face * level_count + level];
  }
  const surface& at(std::uint32_t face, std::uint32_t level) const {
    return surfaces[face * level_count + level];
  }
};

// Makes `out` an image of the given shape with zeroed pixels. Fails (leaving `out` untouched)
// when a size is zero or beyond the limits, or the level count exceeds the full chain.
bool create_image(image& out, format f, image_type type, std::uint32_t width, std::uint32_t height,
                  std::uint32_t depth, std::uint32_t level_count, std::string& error);

// Readers. Each fills `out` and returns true, or returns false with a reason in `error` and
// leaves `out` unspecified. `read` picks the reader by the file's content, never its name.
bool read(std::span<const std::uint8_t> bytes, image& out, std::string& error);
bool read_dds(std::span<const std::uint8_t> bytes, image& out, std::string& error);
bool read_bmp(std::span<const std::uint8_t> bytes, image& out, std::string& error);
bool read_tga(std::span<const std::uint8_t> bytes, image& out, std::string& error);
bool read_png(std::span<const std::uint8_t> bytes, image& out, std::string& error);
bool read_jpeg(std::span<const std::uint8_t> bytes, image& out, std::string& error);
// Reads the file at a native path (at most max_file_bytes) and decodes it with `read`.
bool read_file(const std::string& path, image& out, std::string& error);

// Writers. JPEG takes level 0 of face 0 in any format that converts to a8r8g8b8 (l8 and a8l8
// are written as greyscale); quality 1..100. DDS writes every face, level and slice as stored.
bool write_jpeg(const image& img, int quality, std::vector<std::uint8_t>& out, std::string& error);
bool write_dds(const image& img, std::vector<std::uint8_t>& out, std::string& error);
// A 24-bit bottom-up BMP of level 0 of face 0, in any format that converts to a8r8g8b8.
bool write_bmp(const image& img, std::vector<std::uint8_t>& out, std::string& error);
// An 8-bit RGB PNG of level 0 of face 0, in any format that converts to a8r8g8b8.
bool write_png(const image& img, std::vector<std::uint8_t>& out, std::string& error);
bool write_file(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error);

// Pixel conversion through 32-bit 0xAARRGGBB values. Formats without alpha read as opaque,
// a8 reads as black with its alpha, l8 as grey. The dxt formats decode but are not encoded,
// and v8u8 (signed offsets, not colours) converts to nothing else.
bool convert(const image& src, format to, image& out, std::string& error);
// Decodes `count` pixels of format f to 0xAARRGGBB values; f must not be a block format.
void decode_pixels(format f, const std::uint8_t* src, std::uint32_t* dst, std::size_t count);
void encode_pixels(format f, const std::uint32_t* src, std::uint8_t* dst, std::size_t count);
// Decodes one block-compressed surface into width x height 0xAARRGGBB values per slice.
void decode_dxt(format f, const surface& src, std::uint32_t* dst);

// Replaces the pixels equal to `key` (0xAARRGGBB) with transparent black. The image must be
// a8r8g8b8.
bool apply_color_key(image& img, std::uint32_t key, std::string& error);
// Replaces levels 1.. with a box-filtered chain from level 0: `level_count` levels, 0 meaning
// the full chain. Uncompressed formats other than v8u8.
bool generate_mips(image& img, std::uint32_t level_count, std::string& error);
// Resamples level 0 of every face to the new size with a triangle filter and drops the other
// levels. Plain and cube textures of uncompressed formats other than v8u8.
bool resize(image& img, std::uint32_t width, std::uint32_t height, std::string& error);
std::uint32_t next_power_of_two(std::uint32_t v);

// What a texture made from a file needs: the format (unknown keeps the stored one), a colour
// key, the mip levels (0 the full chain), power-of-two sizes and the device's largest side.
struct texture_options {
  format pixel_format = format::unknown;
  bool use_color_key = false;
  std::uint32_t color_key = 0xFF000000u;
  std::uint32_t level_count = 0;
  bool power_of_two = true;
  std::uint32_t max_size = 0;  // 0: no limit
};

// Turns a decoded file into the texture `options` describe: keys, resizes and filters in 32-bit
// colour and converts to the target format last. Block-compressed pixels are not encoded again:
// staying in their format they keep their stored size and levels (only fewer levels can be
// asked for). Volume textures keep their size. On failure `img` is left unspecified.
bool prepare_texture(image& img, const texture_options& options, std::string& error);

}  // namespace platform::image
