// Building a font's atlas with the 2D drawing layer, and the font cache files: the atlas as a
// DDS file and the metrics as a fixed 3684-byte little-endian record beside it.
#include "app/d3d_font.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/context.h"
#include "platform/gdi/font.h"
#include "platform/os/files.h"
#include "platform/os/library.h"

namespace gdi = platform::gdi;
namespace img = platform::image;
namespace os = platform::os;

namespace {

// The metrics file: the font's fields in order, no header.
struct metrics_record {
  char face[80];
  std::uint32_t height;
  std::uint32_t flags;
  std::uint32_t texture_width;
  std::uint32_t texture_height;
  float size_ratio;
  d3d_font::glyph_rect glyphs[d3d_font::glyph_count];
};
static_assert(std::endian::native == std::endian::little, "the record is written as it lies");
static_assert(sizeof(d3d_font::glyph_rect) == 16);
static_assert(sizeof(metrics_record) == 3684);
static_assert(offsetof(metrics_record, height) == 80);
static_assert(offsetof(metrics_record, size_ratio) == 96);
static_assert(offsetof(metrics_record, glyphs) == 100);

// The character drawn for a byte: "|" shows byte 169 and "~" the degree sign (byte 176), so
// texts write degrees with "~".
char atlas_character(int byte) {
  if (byte == '|') return static_cast<char>(169);
  if (byte == '~') return static_cast<char>(176);
  return static_cast<char>(byte);
}

// A4R4G4B4 texel of an atlas pixel drawn white on black: the upper four bits of its blue
// channel become the alpha of a white texel.
std::uint16_t atlas_texel(std::uint32_t argb) {
  const std::uint32_t alpha = (argb >> 4) & 0xF;
  return alpha == 0 ? 0 : static_cast<std::uint16_t>((alpha << 12) | 0x0FFF);
}

metrics_record metrics_of(const d3d_font& f) {
  metrics_record record{};
  std::memcpy(record.face, f.face, sizeof record.face);
  record.height = f.height;
  record.flags = f.flags;
  record.texture_width = f.texture_width;
  record.texture_height = f.texture_height;
  record.size_ratio = f.size_ratio;
  std::copy(f.glyphs.begin(), f.glyphs.end(), record.glyphs);
  return record;
}

// The height the glyph rows take in an atlas of that side.
std::uint32_t packed_height(const std::array<gdi::extent, d3d_font::glyph_count>& cells,
                            std::uint32_t side) {
  const int edge = static_cast<int>(side);
  int x = 0;
  int y = 0;
  int bottom = 0;
  for (const gdi::extent& cell : cells) {
    if (x + cell.width + 1 > edge) {
      y += cell.height + 1;
      x = 0;
    }
    bottom = std::max(bottom, y + cell.height);
    x += cell.width + 1;
  }
  return static_cast<std::uint32_t>(bottom);
}

bool cache_path(const char* name, const char* extension, std::string& path) {
  if (!name || !os::is_single_component(name)) return false;
  path = std::string("graphics\\") + name + extension;
  return true;
}

}  // namespace

d3d_font::d3d_font(const char* face_name, std::uint32_t height_points, std::uint32_t font_flags)
    : height(height_points), flags(font_flags) {
  if (face_name) std::strncpy(face, face_name, sizeof face - 1);
}

bool d3d_font::create_atlas(std::uint32_t max_texture_side) {
  size_ratio = 1.0f;
  std::uint32_t side = height > 40 ? 1024 : height > 20 ? 512 : 256;
  if (side > max_texture_side) {
    size_ratio = static_cast<float>(max_texture_side) / static_cast<float>(side);
    side = max_texture_side;
  }
  const int dpi = static_cast<int>(static_cast<float>(gdi::logical_dpi) * size_ratio);
  const int pixel_height =
      gdi::mul_div(static_cast<int>(std::min<std::uint32_t>(height, 4096)), dpi, 72);
  if (pixel_height < 1) return false;
  const gdi::font font = gdi::font::create({.height = -pixel_height,
                                            .weight = (flags & flag_bold) ? 700 : 400,
                                            .italic = (flags & flag_italic) != 0,
                                            .fixed_pitch = (flags & flag_fixed_pitch) != 0,
                                            .face = face});
  if (!font.valid()) return false;

  std::array<gdi::extent, glyph_count> cells{};
  for (int i = 0; i < glyph_count; ++i) {
    const char character = atlas_character(first_glyph + i);
    cells[static_cast<std::size_t>(i)] = font.text_extent({&character, 1});
  }
  // Wide default faces do not fit every size into the side chosen by height: a larger side,
  // within the device's limit, keeps every glyph instead of clipping the last rows.
  while (packed_height(cells, side) > side && side * 2 <= max_texture_side) side *= 2;

  img::image pixels;
  std::string error;
  if (!img::create_image(pixels, img::format::a4r4g4b4, img::image_type::texture, side, side, 1, 1,
                         error)) {
    return false;
  }
  const int edge = static_cast<int>(side);
  std::optional<gdi::context> dc = gdi::context::create(edge, edge);
  if (!dc) return false;
  dc->select(font);
  dc->set_text_color({255, 255, 255});
  dc->set_background_color({0, 0, 0});
  dc->set_background_mode(gdi::background_mode::opaque);

  // Rows of glyphs one pixel apart; rows past the bottom are clipped, their rectangles
  // reaching beyond 1.
  const float scale = 1.0f / static_cast<float>(side);
  int x = 0;
  int y = 0;
  for (int i = 0; i < glyph_count; ++i) {
    const gdi::extent cell = cells[static_cast<std::size_t>(i)];
    if (x + cell.width + 1 > edge) {
      y += cell.height + 1;
      x = 0;
    }
    const char character = atlas_character(first_glyph + i);
    dc->text_out(x, y, {&character, 1});
    glyphs[static_cast<std::size_t>(i)] = {
        static_cast<float>(x) * scale, static_cast<float>(y) * scale,
        static_cast<float>(x + cell.width) * scale, static_cast<float>(y + cell.height) * scale};
    x += cell.width + 1;
  }

  std::vector<std::uint32_t> drawn(static_cast<std::size_t>(side) * side);
  if (!dc->write_texels(drawn.data(), edge * 4, gdi::pixel_format::a8r8g8b8)) return false;
  std::uint8_t* out = pixels.surfaces[0].bytes.data();
  for (const std::uint32_t argb : drawn) {
    const std::uint16_t texel = atlas_texel(argb);
    *out++ = static_cast<std::uint8_t>(texel);
    *out++ = static_cast<std::uint8_t>(texel >> 8);
  }
  atlas = std::move(pixels);
  texture_width = texture_height = side;
  return true;
}

void d3d_font::release_atlas() {
  atlas = {};
}

bool d3d_font::save_cache(const char* name) const {
  std::string dds_path;
  std::string ddx_path;
  if (!cache_path(name, ".dds", dds_path) || !cache_path(name, ".ddx", ddx_path)) return false;
  std::FILE* metrics = os::open_file(ddx_path, "wb");
  if (!metrics) return false;

  const metrics_record record = metrics_of(*this);
  const bool metrics_written = std::fwrite(&record, sizeof record, 1, metrics) == 1;
  const bool closed = std::fclose(metrics) == 0;

  std::vector<std::uint8_t> dds;
  std::string error;
  return metrics_written && closed && img::write_dds(atlas, dds, error) &&
         img::write_file(os::native_path(dds_path), dds, error);
}

bool d3d_font::load_cache(const char* name) {
  std::string dds_path;
  std::string ddx_path;
  if (!cache_path(name, ".dds", dds_path) || !cache_path(name, ".ddx", ddx_path)) return false;
  img::image loaded;
  std::string error;
  if (!img::read_file(os::native_path(dds_path), loaded, error)) return false;
  std::FILE* metrics = os::open_file(ddx_path, "rb");
  if (!metrics) return false;

  // A short file leaves the fields it does not reach as they were.
  metrics_record record = metrics_of(*this);
  std::fread(&record, 1, sizeof record, metrics);
  std::fclose(metrics);

  std::memcpy(face, record.face, sizeof face);
  face[sizeof face - 1] = '\0';
  height = record.height;
  flags = record.flags;
  texture_width = record.texture_width;
  texture_height = record.texture_height;
  size_ratio = record.size_ratio;
  std::copy(std::begin(record.glyphs), std::end(record.glyphs), glyphs.begin());
  atlas = std::move(loaded);
  return true;
}
