// The texture map generator and the "txt.bmp" reader and writer.
#include "scenery/texture_map.h"

#include <algorithm>
#include <cstring>

namespace {

// Chooses a texture index for each grid cell from its height and steepness, and turns the finished
// index map into bitmap bytes and back. The writer and the reader share the row padding and the
// one-byte row shift, so a change to either has to be made on both sides. Header fields are put
// together byte by byte, low byte first, which keeps them independent of alignment and of the
// machine's byte order. Callers supply the map buffer of rows times cols bytes.
constexpr std::size_t file_header_size = 14;
constexpr std::size_t info_header_size = 40;

// Bitmap rows are padded to a multiple of four bytes: 5 columns give (5 + 3) / 4 * 4 = 8, and 8
// columns stay 8.
std::uint32_t row_stride(std::int32_t cols) {
  return (static_cast<std::uint32_t>(cols) + 3u) / 4u * 4u;
}

void put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}

std::uint32_t get16(const std::uint8_t* p) {
  return p[0] | std::uint32_t{p[1]} << 8;
}

std::uint32_t get32(const std::uint8_t* p) {
  return get16(p) | get16(p + 2) << 16;
}

}  // namespace

void generate_texture_map(const std::int16_t* heights, std::int32_t rows, std::int32_t cols,
                          const texture_rule* rules, std::int32_t rule_count, const float* draws,
                          std::uint8_t* map) {
  std::memset(map, 0, static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
  const auto h = [&](std::int32_t r, std::int32_t c) -> std::int32_t {
    return heights[static_cast<std::int64_t>(r) * cols + c];
  };
  // The draw counter runs on from cell to cell. It steps before it is used, so the first rule
  // examined reads draws[1], and draws[0] comes up after the wrap.
  std::int32_t k = 0;
  for (std::int32_t r = 0; r < rows - 1; ++r) {
    for (std::int32_t c = 0; c < cols - 1; ++c) {
      // Integer division drops the fraction: corners of 10 and 13 give 11.
      const std::int32_t altitude = (h(r, c) + h(r + 1, c + 1)) / 2;
      // Two 16-bit heights can differ by 65535, whose square does not fit 32 bits, hence the
      // 64-bit type.
      const std::int64_t north = h(r + 1, c) - h(r, c), east = h(r, c + 1) - h(r, c);
      const auto slope = static_cast<float>(north * north + east * east);
      const auto alt = static_cast<float>(altitude);
      for (std::int32_t i = 0; i < rule_count; ++i) {
        // A draw is spent even on a rule whose altitude fails, so moving this step behind the test
        // would change the choices in later cells.
        k = (k + 1) % texture_draws;
        const texture_rule& t = rules[i];
        if (t.min_alt <= alt && alt <= t.max_alt && t.min_slope <= slope && slope <= t.max_slope &&
            t.probability >= draws[k]) {
          map[static_cast<std::int64_t>(r) * cols + c] = static_cast<std::uint8_t>(i);
          break;
        }
      }
    }
  }
}

std::vector<std::uint8_t> encode_texture_map(const std::uint8_t* map, std::int32_t rows,
                                             std::int32_t cols) {
  const std::uint32_t stride = row_stride(cols);
  const std::uint32_t image = stride * static_cast<std::uint32_t>(rows);
  // The shifted rows end one byte past the declared size; that byte is written too.
  std::vector<std::uint8_t> out(texture_map_pixels + 1 + image, 0);
  std::uint8_t* p = out.data();
  p[0] = 'B';
  p[1] = 'M';
  put32(p + 2, image + texture_map_pixels);
  put32(p + 10, texture_map_pixels);
  std::uint8_t* info = p + file_header_size;
  put32(info, info_header_size);
  put32(info + 4, static_cast<std::uint32_t>(cols));
  put32(info + 8, static_cast<std::uint32_t>(rows));
  put16(info + 12, 1);
  put16(info + 14, 8);
  // The compression field before this one stays zero from the buffer's fill, and the reader
  // insists on that.
  put32(info + 20, image);
  std::uint8_t* palette = info + info_header_size;
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint8_t* e = palette + 4 * i;  // blue, green, red, 0
    if (i == 0) {
      e[0] = 165, e[1] = 91, e[2] = 31;
    } else if (i < 16) {
      // Without the limit, index 8 would give 256 and wrap to no green at all.
      e[0] = 0, e[1] = static_cast<std::uint8_t>(std::min(32u * i, 255u));
      e[2] = static_cast<std::uint8_t>(16u * i);
    } else {
      e[0] = e[1] = e[2] = static_cast<std::uint8_t>(i);
    }
  }
  for (std::int32_t r = 0; r < rows; ++r) {
    std::memcpy(p + texture_map_pixels + 1 + static_cast<std::size_t>(r) * stride,
                map + static_cast<std::size_t>(r) * cols, static_cast<std::size_t>(cols));
  }
  return out;
}

bool decode_texture_map(std::span<const std::uint8_t> bytes, std::int32_t rows, std::int32_t cols,
                        std::uint8_t* map) {
  // Clearing before the checks means a refused bitmap leaves an all-zero map.
  std::memset(map, 0, static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
  // The file header and the info header up to the first palette entry.
  if (bytes.size() < file_header_size + info_header_size + 4) return false;
  const std::uint8_t* info = bytes.data() + file_header_size;
  const auto width = static_cast<std::int32_t>(get32(info + 4));
  const auto height = static_cast<std::int32_t>(get32(info + 8));
  // A height stored as negative, meaning top row first, is refused here too.
  if (get16(info + 14) != 8 || get32(info + 16) != 0 || width <= 0 || height <= 0) return false;
  const std::uint64_t offset = get32(bytes.data() + 10);
  // The step between rows follows the file's own width, not the caller's.
  const std::uint64_t stride = row_stride(width);
  const std::int32_t used_rows = std::min(rows, height);
  const std::size_t used_cols = static_cast<std::size_t>(std::min(cols, width));
  for (std::int32_t r = 0; r < used_rows; ++r) {
    const std::uint64_t start = offset + 1 + static_cast<std::uint64_t>(r) * stride;
    // Later rows start further on still, so a file cut short leaves them at index 0 and the result
    // is still true.
    if (start >= bytes.size()) break;
    const std::size_t n = std::min<std::uint64_t>(used_cols, bytes.size() - start);
    std::memcpy(map + static_cast<std::size_t>(r) * cols, bytes.data() + start, n);
  }
  return true;
}
