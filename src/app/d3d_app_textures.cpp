// Textures from image files: the application object's cache, the load modes and their alpha
// passes, and the builders of bump, normal-map, tiled, filled and cube textures. Files are
// decoded and shaped on the CPU by the image layer, then copied into managed device textures.
// Surfaces and textures are saved back as DDS or JPEG files.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/image/image.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/os/replace_file.h"

namespace {

namespace gfx = platform::gfx;
namespace img = platform::image;
using platform::os::failed;

// Cache keys of the builders, beside the five load modes 0..4: a plain load of the same file
// never returns a normal or bump map, nor the other way round.
constexpr std::uint32_t normal_map_key = 5, bump_gradient_key = 6, bump_direct_key = 7;

bool contains(const char* name, const char* part) {
  return std::strstr(name, part) != nullptr;
}

// The device's form of an image format; unknown for the ones it has no textures of.
gfx::format device_format(img::format f) {
  switch (f) {
    case img::format::a8r8g8b8:
      return gfx::format::a8r8g8b8;
    case img::format::x8r8g8b8:
      return gfx::format::x8r8g8b8;
    case img::format::r5g6b5:
      return gfx::format::r5g6b5;
    case img::format::x1r5g5b5:
      return gfx::format::x1r5g5b5;
    case img::format::a1r5g5b5:
      return gfx::format::a1r5g5b5;
    case img::format::a4r4g4b4:
      return gfx::format::a4r4g4b4;
    case img::format::a8:
      return gfx::format::a8;
    case img::format::l8:
      return gfx::format::l8;
    case img::format::v8u8:
      return gfx::format::v8u8;
    case img::format::dxt1:
      return gfx::format::dxt1;
    case img::format::dxt3:
      return gfx::format::dxt3;
    case img::format::dxt5:
      return gfx::format::dxt5;
    default:
      return gfx::format::unknown;
  }
}

// The image form of a device format whose pixels read as colours; unknown for the compressed,
// signed and depth formats.
img::format image_format(gfx::format f) {
  switch (f) {
    case gfx::format::a8r8g8b8:
      return img::format::a8r8g8b8;
    case gfx::format::x8r8g8b8:
      return img::format::x8r8g8b8;
    case gfx::format::r5g6b5:
      return img::format::r5g6b5;
    case gfx::format::x1r5g5b5:
      return img::format::x1r5g5b5;
    case gfx::format::a1r5g5b5:
      return img::format::a1r5g5b5;
    case gfx::format::a4r4g4b4:
      return img::format::a4r4g4b4;
    case gfx::format::a8:
      return img::format::a8;
    case gfx::format::l8:
      return img::format::l8;
    default:
      return img::format::unknown;
  }
}

// The pixels of a surface as one A8R8G8B8 image, the top row first: render targets read back
// from the device, other surfaces through a lock.
bool read_surface(gfx::surface* s, img::image& out) {
  gfx::surface_desc d;
  s->get_desc(d);
  const img::format f = image_format(d.fmt);
  std::string error;
  if (f == img::format::unknown ||
      !img::create_image(out, img::format::a8r8g8b8, img::image_type::texture, d.width, d.height, 1,
                         1, error)) {
    return false;
  }
  auto* dst = reinterpret_cast<std::uint32_t*>(out.at(0, 0).bytes.data());
  const std::size_t count = std::size_t{d.width} * d.height;
  if (d.usage & gfx::usage_render_target) {
    std::vector<gfx::argb> px;
    const platform::os::rect all{0, 0, static_cast<int>(d.width), static_cast<int>(d.height)};
    if (failed(app.device->read_pixels(s, all, px)) || px.size() != count) return false;
    std::memcpy(dst, px.data(), count * 4);
  } else {
    gfx::locked_rect lr;
    if (failed(s->lock_rect(lr, nullptr, gfx::lock_read_only))) return false;
    for (std::uint32_t y = 0; y < d.height; ++y) {
      img::decode_pixels(f, static_cast<const std::uint8_t*>(lr.bits) + std::size_t{y} * lr.pitch,
                         dst + std::size_t{y} * d.width, d.width);
    }
    s->unlock_rect();
  }
  // A target without alpha may hold any value there; the file says opaque.
  if (!img::has_alpha(f)) {
    for (std::size_t i = 0; i < count; ++i) dst[i] |= 0xFF000000u;
  }
  return true;
}

bool write_picture(gfx::surface* s, const char* path, image_file kind) {
  img::image im;
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!platform::os::is_content_reference(path) || !read_surface(s, im)) return false;
  const bool encoded = kind == image_file::dds ? img::write_dds(im, bytes, error)
                                               : img::write_jpeg(im, 90, bytes, error);
  return encoded &&
         platform::os::replace_file(
             path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The options of a load; the format unknown keeps the file's own.
img::texture_options options_for(img::format f, bool key, std::uint32_t levels) {
  img::texture_options o;
  o.pixel_format = f;
  o.use_color_key = key;
  o.level_count = levels;
  if (app.device) o.max_size = static_cast<std::uint32_t>(app.device->get_caps().max_texture_width);
  return o;
}

// Decodes a file (a path of the program's form) into the shape the options ask for. A stored
// format the device has no textures of becomes 32-bit colour. Silent on failure: the callers
// that care name the file in the log.
bool read_image(const char* name, img::texture_options options, img::image& out) {
  std::string error;
  bool ok = platform::os::is_content_reference(name) &&
            img::read_file(platform::os::native_path(name), out, error);
  if (ok && options.pixel_format == img::format::unknown &&
      device_format(out.pixel_format) == gfx::format::unknown) {
    options.pixel_format =
        img::has_alpha(out.pixel_format) ? img::format::a8r8g8b8 : img::format::x8r8g8b8;
  }
  return ok && img::prepare_texture(out, options, error);
}

// Copies one surface (its first slice) into a locked level.
void copy_rows(const img::surface& from, img::format f, const gfx::locked_rect& to) {
  const std::uint32_t rows = img::is_compressed(f) ? (from.height + 3) / 4 : from.height;
  const std::size_t bytes =
      std::min<std::size_t>(img::row_bytes(f, from.width), static_cast<std::size_t>(to.pitch));
  auto* dst = static_cast<std::uint8_t*>(to.bits);
  for (std::uint32_t r = 0; r < rows; ++r) {
    std::memcpy(dst + static_cast<std::size_t>(r) * to.pitch,
                from.bytes.data() + static_cast<std::size_t>(r) * from.row_pitch, bytes);
  }
}

// A managed texture of face 0 of the image, every level copied; null on failure.
gfx::texture* create_texture(const img::image& im) {
  const gfx::format f = device_format(im.pixel_format);
  gfx::texture* t = nullptr;
  if (!app.device || f == gfx::format::unknown ||
      !KS_CHECK(app.device->create_texture(im.width, im.height, im.level_count, 0, f,
                                           gfx::pool::managed, &t))) {
    return nullptr;
  }
  for (std::uint32_t level = 0; level < im.level_count; ++level) {
    gfx::locked_rect lr;
    if (failed(t->lock_rect(level, lr, nullptr, 0))) {
      t->release();
      return nullptr;
    }
    copy_rows(im.at(0, level), im.pixel_format, lr);
    t->unlock_rect(level);
  }
  return t;
}

// A managed texture of `levels` levels that `fill` writes as 32-bit texels, level by level:
// fill(level, width, height, row pointer, y).
template <class Fill>
gfx::texture* create_computed(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                              gfx::format f, Fill fill) {
  gfx::texture* t = nullptr;
  if (!app.device ||
      !KS_CHECK(app.device->create_texture(width, height, levels, 0, f, gfx::pool::managed, &t))) {
    return nullptr;
  }
  for (std::uint32_t level = 0; level < levels; ++level) {
    gfx::locked_rect lr;
    if (failed(t->lock_rect(level, lr, nullptr, 0))) {
      t->release();
      return nullptr;
    }
    const std::uint32_t w = t->width(level), h = t->height(level);
    for (std::uint32_t y = 0; y < h; ++y) {
      fill(level, w, h,
           static_cast<std::uint8_t*>(lr.bits) + static_cast<std::size_t>(y) * lr.pitch, y);
    }
    t->unlock_rect(level);
  }
  return t;
}

std::uint32_t texel(const img::surface& s, std::uint32_t x, std::uint32_t y) {
  std::uint32_t v = 0;
  std::memcpy(&v, s.bytes.data() + static_cast<std::size_t>(y) * s.row_pitch + x * 4u, 4);
  return v;
}
void set_texel(img::surface& s, std::uint32_t x, std::uint32_t y, std::uint32_t v) {
  std::memcpy(s.bytes.data() + static_cast<std::size_t>(y) * s.row_pitch + x * 4u, &v, 4);
}
int red(std::uint32_t c) {
  return static_cast<int>((c >> 16) & 255);
}
int green(std::uint32_t c) {
  return static_cast<int>((c >> 8) & 255);
}
int blue(std::uint32_t c) {
  return static_cast<int>(c & 255);
}
int brightness(std::uint32_t c) {
  return red(c) + green(c) + blue(c);
}

// Mode 2: white, with the brightness as alpha.
void alpha_from_brightness(img::surface& s) {
  for (std::uint32_t y = 0; y < s.height; ++y) {
    for (std::uint32_t x = 0; x < s.width; ++x) {
      const auto a = static_cast<std::uint32_t>(brightness(texel(s, x, y)) / 3);
      set_texel(s, x, y, a << 24 | 0x00FFFFFFu);
    }
  }
}

// Mode 3: the colour kept, alpha from twice the mean brightness.
void alpha_from_double_brightness(img::surface& s) {
  for (std::uint32_t y = 0; y < s.height; ++y) {
    for (std::uint32_t x = 0; x < s.width; ++x) {
      const std::uint32_t c = texel(s, x, y);
      const auto a = static_cast<std::uint32_t>(std::min(255, brightness(c) / 2));
      set_texel(s, x, y, a << 24 | (c & 0x00FFFFFFu));
    }
  }
}

// Mode 4: lights the texels as a relief of their brightness, from the slope towards the right
// and lower neighbours. Edge texels and texels next to transparent ones stay as they are.
void shade(img::surface& s) {
  if (s.width <= 2 || s.height <= 2) return;
  for (std::uint32_t y = 1; y + 1 < s.height; ++y) {
    for (std::uint32_t x = 1; x + 1 < s.width; ++x) {
      const std::uint32_t c = texel(s, x, y);
      const std::uint32_t right = texel(s, x + 1, y), below = texel(s, x, y + 1);
      if ((c >> 24) == 0 || (right >> 24) == 0 || (below >> 24) == 0) continue;
      const float dx = static_cast<float>(brightness(right) - brightness(c));
      const float dz = static_cast<float>(brightness(below) - brightness(c));
      const float length = std::sqrt(dx * dx + 200.0f * 200.0f + dz * dz);
      const float light = std::max(0.0f, (dx + 200.0f + dz) / length);
      const auto lit = [&](int channel) {
        return static_cast<std::uint32_t>(std::min(255.0f, static_cast<float>(channel) * light));
      };
      set_texel(s, x, y, (c & 0xFF000000u) | lit(red(c)) << 16 | lit(green(c)) << 8 | lit(blue(c)));
    }
  }
}

// The slot holding that name and key, or -1.
// The cache's slots: the main thread and a loader that runs beside the frames (the network's)
// both load and release through it.
std::mutex cache_lock;

int find_slot(const d3d_app& a, const char* name, std::uint32_t key) {
  for (int i = 0; i < d3d_app::texture_slot_count; ++i) {
    if (a.texture_slot_modes[i] == key && std::strcmp(a.texture_slot_names[i], name) == 0 &&
        (a.texture_slot_textures[i] || a.texture_slot_refs[i] != 0)) {
      return i;
    }
  }
  return -1;
}

// Loads through the cache: a hit shares the slot's texture (or its failure); a miss runs `load`
// and stores what it gave, null included, in the first free slot. Names too long for a slot,
// and loads into a full cache, stay with the caller.
template <class Load>
bool load_cached(d3d_app& a, const char* name, std::uint32_t key, bool cached, gfx::texture** out,
                 Load load) {
  // Held through the load, so that two threads asking for one file share one texture.
  std::lock_guard<std::mutex> guard(cache_lock);
  *out = nullptr;
  const bool keyed = cached && std::strlen(name) < d3d_app::texture_name_size;
  if (keyed) {
    if (const int hit = find_slot(a, name, key); hit >= 0) {
      ++a.texture_slot_refs[hit];
      *out = a.texture_slot_textures[hit];
      return *out != nullptr;
    }
  }
  *out = load();
  if (keyed) {
    for (int i = 0; i < d3d_app::texture_slot_count; ++i) {
      if (a.texture_slot_textures[i]) continue;
      a.texture_slot_textures[i] = *out;
      a.texture_slot_modes[i] = key;
      a.texture_slot_refs[i] = 1;
      std::strcpy(a.texture_slot_names[i], name);
      break;
    }
  }
  return *out != nullptr;
}

// One load in the given mode, without the cache.
gfx::texture* load_in_mode(const char* name, int mode) {
  const std::uint32_t mip_levels = app.use_mipmaps ? 0 : 1;
  img::texture_options options;
  if (contains(name, ".dds")) {
    options = options_for(img::format::unknown, false, mip_levels);
  } else if (mode == 0) {
    const bool stored = app.full_color_loading && contains(name, ".png");
    options = options_for(stored ? img::format::unknown : img::format::r5g6b5, false, mip_levels);
  } else if (mode == 1) {
    options = options_for(img::format::a1r5g5b5, true, mip_levels);
  } else {
    options = options_for(img::format::a8r8g8b8, true, 1);
  }
  img::image im;
  if (!read_image(name, options, im)) return nullptr;
  // The alpha passes work on 32-bit colour; other formats stay as loaded.
  if (mode >= 2 && mode <= 4 && im.pixel_format == img::format::a8r8g8b8) {
    for (std::uint32_t level = 0; level < im.level_count; ++level) {
      img::surface& s = im.at(0, level);
      if (mode == 2) alpha_from_brightness(s);
      if (mode == 3) alpha_from_double_brightness(s);
      if (mode == 4) shade(s);
    }
  }
  return create_texture(im);
}

// The wrapped neighbour of i among n.
std::uint32_t wrap(std::uint32_t i, int step, std::uint32_t n) {
  return static_cast<std::uint32_t>((static_cast<std::int64_t>(i) + step + n) % n);
}

}  // namespace

bool d3d_app::load_texture(const char* name, gfx::texture** out, int mode, bool cached) {
  return load_cached(*this, name, static_cast<std::uint32_t>(mode), cached, out,
                     [&] { return load_in_mode(name, mode); });
}

bool d3d_app::release_texture(gfx::texture** out) {
  gfx::texture* t = *out;
  *out = nullptr;
  if (!t) return true;
  std::lock_guard<std::mutex> guard(cache_lock);
  for (int i = 0; i < texture_slot_count; ++i) {
    if (texture_slot_textures[i] != t) continue;
    if (texture_slot_refs[i] > 1) {
      --texture_slot_refs[i];
      return false;
    }
    texture_slot_textures[i] = nullptr;
    texture_slot_refs[i] = 0;
    texture_slot_modes[i] = 0;
    texture_slot_names[i][0] = '\0';
    break;
  }
  t->release();
  return true;
}

void d3d_app::release_all_textures() {
  std::lock_guard<std::mutex> guard(cache_lock);
  for (int i = 0; i < texture_slot_count; ++i) {
    gfx::release(texture_slot_textures[i]);
    texture_slot_refs[i] = 0;
    texture_slot_modes[i] = 0;
    texture_slot_names[i][0] = '\0';
  }
}

int d3d_app::load_texture_marked(const char* folder, const char* name, gfx::texture** out,
                                 bool cached) {
  *out = nullptr;
  int mode = 0;
  if (std::strchr(name, '_')) mode = 1;
  if (std::strchr(name, '=')) mode = 2;
  if (std::strchr(name, '#')) mode = 3;
  if (std::strchr(name, '$')) mode = 4;
  std::string path = std::string(folder) + "\\" + name;
  std::transform(path.begin(), path.end(), path.begin(), [](char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  if (!file_exists(path, ".jpg", ".dds")) return 0;
  load_texture(path.c_str(), out, mode, cached);
  return mode;
}

bool d3d_app::load_texture_uncached(const char* name, gfx::texture** out) {
  const bool stored = contains(name, ".dds") || contains(name, ".png");
  img::image im;
  *out = read_image(name,
                    options_for(stored ? img::format::unknown : img::format::r5g6b5, false, 1), im)
             ? create_texture(im)
             : nullptr;
  return *out != nullptr;
}

bool d3d_app::load_texture_scaled(const char* name, std::uint32_t width, std::uint32_t height,
                                  gfx::texture** out) {
  img::texture_options options = options_for(img::format::x8r8g8b8, false, 1);
  options.power_of_two = false;
  img::image im;
  std::string error;
  *out = read_image(name, options, im) && img::resize(im, width, height, error)
             ? create_texture(im)
             : nullptr;
  return *out != nullptr;
}

bool d3d_app::load_bump_texture(const char* name, gfx::texture** out, bool mip_maps, bool direct,
                                bool cached) {
  return load_cached(
      *this, name, direct ? bump_direct_key : bump_gradient_key, cached, out,
      [&]() -> gfx::texture* {
        img::image im;
        if (!read_image(name, options_for(img::format::a8r8g8b8, true, mip_maps ? 0 : 1), im))
          return nullptr;
        return create_computed(
            im.width, im.height, im.level_count, gfx::format::v8u8,
            [&](std::uint32_t level, std::uint32_t w, std::uint32_t h, std::uint8_t* row,
                std::uint32_t y) {
              const img::surface& s = im.at(0, level);
              for (std::uint32_t x = 0; x < w; ++x) {
                int du = 0, dv = 0;
                if (direct) {
                  du = blue(texel(s, x, y)) + 128;
                  dv = red(texel(s, x, y)) + 128;
                } else {
                  du = (blue(texel(s, wrap(x, 1, w), y)) - blue(texel(s, wrap(x, -1, w), y))) / 2;
                  dv = (blue(texel(s, x, wrap(y, 1, h))) - blue(texel(s, x, wrap(y, -1, h)))) / 2;
                }
                row[x * 2] = static_cast<std::uint8_t>(du);
                row[x * 2 + 1] = static_cast<std::uint8_t>(dv);
              }
            });
      });
}

bool d3d_app::load_normal_map(const char* name, gfx::texture** out, bool cached) {
  return load_cached(*this, name, normal_map_key, cached, out, [&]() -> gfx::texture* {
    img::image im;
    if (!read_image(name, options_for(img::format::a8r8g8b8, true, 1), im)) return nullptr;
    const img::surface& s = im.at(0, 0);
    return create_computed(
        im.width, im.height, 1, gfx::format::a8r8g8b8,
        [&](std::uint32_t, std::uint32_t w, std::uint32_t h, std::uint8_t* row, std::uint32_t y) {
          for (std::uint32_t x = 0; x < w; ++x) {
            const int here = blue(texel(s, x, y));
            const float dx =
                static_cast<float>(std::clamp(blue(texel(s, wrap(x, 1, w), y)) - here, -127, 127));
            const float dy =
                static_cast<float>(std::clamp(blue(texel(s, x, wrap(y, 1, h))) - here, -127, 127));
            const float length = std::sqrt(dx * dx + dy * dy + 255.0f * 255.0f);
            const auto b = static_cast<std::uint32_t>(255.0f * 255.0f / length);
            const auto g = static_cast<std::uint32_t>(128.0f + 255.0f * dx / length);
            const auto r = static_cast<std::uint32_t>(128.0f + 255.0f * dy / length);
            const std::uint32_t v = 0xFF000000u | r << 16 | g << 8 | b;
            std::memcpy(row + x * 4u, &v, 4);
          }
        });
  });
}

bool d3d_app::load_texture_tiles(const char* name, gfx::texture** tiles, int columns, int rows) {
  if (columns < 1 || rows < 1) return false;
  img::image im;
  if (!read_image(name, options_for(img::format::a8r8g8b8, false, 1), im)) return false;
  const std::uint32_t tile_w = im.width / static_cast<std::uint32_t>(columns);
  const std::uint32_t tile_h = im.height / static_cast<std::uint32_t>(rows);
  if (tile_w == 0 || tile_h == 0) return false;
  const img::surface& s = im.at(0, 0);
  const int count = columns * rows;
  for (int i = 0; i < count; ++i) {
    const std::uint32_t left = static_cast<std::uint32_t>(i / rows) * tile_w;
    const std::uint32_t top = static_cast<std::uint32_t>(i % rows) * tile_h;
    tiles[i] = create_computed(
        tile_w, tile_h, 1, gfx::format::a8r8g8b8,
        [&](std::uint32_t, std::uint32_t w, std::uint32_t, std::uint8_t* row, std::uint32_t y) {
          std::memcpy(row,
                      s.bytes.data() + static_cast<std::size_t>(top + y) * s.row_pitch + left * 4u,
                      w * 4u);
        });
    if (!tiles[i]) {
      for (int j = 0; j < i; ++j) gfx::release(tiles[j]);
      return false;
    }
  }
  return true;
}

bool d3d_app::create_filled_texture(gfx::texture** out, int width, int height, bool fill,
                                    std::uint32_t color) {
  *out = nullptr;
  if (width < 1 || height < 1) return false;
  *out = create_computed(
      static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 1,
      gfx::format::a8r8g8b8,
      [&](std::uint32_t, std::uint32_t w, std::uint32_t, std::uint8_t* row, std::uint32_t) {
        if (!fill) return;
        for (std::uint32_t x = 0; x < w; ++x) std::memcpy(row + x * 4u, &color, 4);
      });
  return *out != nullptr;
}

bool d3d_app::load_cube_texture(const char* name, gfx::cube_texture** out) {
  *out = nullptr;
  img::image im;
  if (!read_image(name, options_for(img::format::unknown, false, 0), im)) return false;
  if (im.type != img::image_type::cube_texture) return false;
  const gfx::format f = device_format(im.pixel_format);
  if (!device || !KS_CHECK(device->create_cube_texture(im.width, im.level_count, 0, f,
                                                       gfx::pool::managed, out))) {
    return false;
  }
  for (std::uint32_t face = 0; face < 6; ++face) {
    for (std::uint32_t level = 0; level < im.level_count; ++level) {
      gfx::locked_rect lr;
      const auto cube_face = static_cast<gfx::cube_face>(face);
      if (failed((*out)->lock_rect(cube_face, level, lr, nullptr, 0))) {
        gfx::release(*out);
        return false;
      }
      copy_rows(im.at(face, level), im.pixel_format, lr);
      (*out)->unlock_rect(cube_face, level);
    }
  }
  return true;
}

bool d3d_app::save_surface(gfx::surface* s, const char* path, image_file kind) {
  const bool ok = device && s && path && write_picture(s, path, kind);
  if (!ok) log("Failed to save %s", path ? path : "");
  return ok;
}

bool d3d_app::save_texture(gfx::texture* t, const char* path, image_file kind) {
  gfx::surface* level = nullptr;
  if (!device || !t || failed(t->get_surface_level(0, &level))) {
    log("Failed to save %s", path ? path : "");
    return false;
  }
  const bool ok = save_surface(level, path, kind);
  level->release();
  return ok;
}
