// The terrain's volume textures: one slice per texture rule, so that a cell's texture index picks
// its slice. Slots 0-4 hold the rules' textures at the five mip sizes, slot 5 their detail
// ("dense") textures; a shading from the texels' colour gradients and the sun's direction gives
// them relief.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/gfx/resources.h"
#include "platform/image/image.h"
#include "platform/os/files.h"
#include "scene/scene_proxie.h"
#include "scenery/land.h"

namespace {

namespace gfx = platform::gfx;
namespace img = platform::image;

constexpr std::uint32_t black_key = 0xFF000000u;
constexpr std::int32_t min_edge = 16;
constexpr std::int32_t max_edge = 1024;

// A texture file as an edge x edge 32-bit image with `levels` mip levels (0: the full chain),
// opaque black keyed to transparent.
bool load_slice_image(const std::string& path, std::uint32_t edge, std::uint32_t levels,
                      img::image& out) {
  std::string error;
  img::texture_options o;
  o.pixel_format = img::format::a8r8g8b8;
  o.use_color_key = true;
  o.color_key = black_key;
  o.level_count = 1;
  o.power_of_two = false;
  return img::read_file(platform::os::native_path(path), out, error) &&
         img::prepare_texture(out, o, error) &&
         (out.width == edge && out.height == edge ? true : img::resize(out, edge, edge, error)) &&
         (levels == 1 || img::generate_mips(out, levels, error));
}

// The volume of a slot at its edge, made when missing (or of another size); null on failure,
// which the result check logs.
gfx::volume_texture* volume_for(gfx::volume_texture*& slot, std::uint32_t edge,
                                std::uint32_t depth) {
  if (slot && slot->width(0) != edge) {
    slot->release();
    slot = nullptr;
  }
  if (!slot && (!app.device ||
                !KS_CHECK(app.device->create_volume_texture(
                    edge, edge, depth, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, &slot)))) {
    slot = nullptr;
  }
  return slot;
}

// The decoded textures of the rules' slices: each file is read once, however many rules name
// it (the detail textures mostly share one).
class slice_images {
 public:
  explicit slice_images(std::size_t rules) : slices_(rules, nullptr) {}
  // Rule i's texture from the file (an earlier rule's decoding when it named the same one);
  // false when the file cannot be read as a texture.
  bool load(std::size_t i, const std::string& path, std::uint32_t edge, std::uint32_t levels) {
    auto it =
        std::find_if(files_.begin(), files_.end(), [&](const auto& f) { return f.first == path; });
    if (it == files_.end()) {
      auto decoded = std::make_unique<img::image>();
      if (!load_slice_image(path, edge, levels, *decoded)) decoded.reset();
      it = files_.insert(files_.end(), {path, std::move(decoded)});
    }
    slices_[i] = it->second.get();
    return slices_[i] != nullptr;
  }
  // Rule i's texture, or null: its slice is white.
  const img::image* operator[](std::size_t i) const { return slices_[i]; }

 private:
  std::vector<std::pair<std::string, std::unique_ptr<img::image>>> files_;
  std::vector<const img::image*> slices_;
};

// Writes the rule slices of one volume from level `level` of their textures, opaque white where
// a rule has none; a volume that does not lock is left as it is.
void fill_volume(gfx::volume_texture* v, std::uint32_t edge, std::int32_t count,
                 const slice_images& images, std::uint32_t level) {
  gfx::locked_box box;
  if (platform::os::failed(v->lock_box(0, box, 0))) return;
  for (std::int32_t i = 0; i < count; ++i) {
    const img::image* from = images[static_cast<std::size_t>(i)];
    auto* slice =
        static_cast<std::uint8_t*>(box.bits) + static_cast<std::size_t>(i) * box.slice_pitch;
    for (std::uint32_t y = 0; y < edge; ++y) {
      std::uint8_t* row = slice + static_cast<std::size_t>(y) * box.row_pitch;
      if (from) {
        const img::surface& s = from->at(0, level);
        std::memcpy(row, s.bytes.data() + static_cast<std::size_t>(y) * s.row_pitch, edge * 4u);
      } else {
        std::memset(row, 0xFF, edge * 4u);
      }
    }
  }
  v->unlock_box(0);
}

std::string field(const char* name) {
  return std::string(name, strnlen(name, land::name_size));
}

}  // namespace

std::int32_t land::terrain_texture_edge() {
  const std::int32_t limit = std::min({max_edge, app.max_texture_size, app.max_volume_size});
  std::int32_t edge = min_edge;
  while (edge * 2 <= limit) edge *= 2;
  return edge;
}

bool land::create_volume_textures(bool log_faults) {
  if (texture_size < min_edge) texture_size = terrain_texture_edge();
  const auto e = static_cast<std::uint32_t>(texture_size);
  const auto count = static_cast<std::size_t>(texture_count);
  slice_images images(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string name = field(texture_names[i]);
    std::string path;
    if (!proxie.find_file(path, name)) {
      if (log_faults) app.log("Could not find %s", texture_names[i]);
    } else if (!images.load(i, path, e, 0) && log_faults) {
      app.log("Could not load %s", texture_names[i]);
    }
  }
  for (std::int32_t level = 0; level < dense_slot; ++level) {
    const std::uint32_t edge = e >> level;
    gfx::volume_texture* v =
        volume_for(volume_textures[level], edge, static_cast<std::uint32_t>(texture_slices));
    if (!v) return false;
    fill_volume(v, edge, texture_count, images, static_cast<std::uint32_t>(level));
  }
  return true;
}

bool land::create_dense_textures(bool log_faults) {
  if (texture_size < min_edge) texture_size = terrain_texture_edge();
  const auto e = static_cast<std::uint32_t>(texture_size);
  const auto count = static_cast<std::size_t>(texture_count);
  slice_images images(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string name = "dense_" + field(texture_names[i]);
    std::string path;
    if (!proxie.find_file(path, name)) {
      name = "dense.jpg";
      if (!proxie.find_file(path, name)) {
        if (log_faults) app.log("Could not find %s", "dense.jpg");
        continue;
      }
    }
    if (!images.load(i, path, e, 1) && log_faults) app.log("Could not load %s", path.c_str());
  }
  gfx::volume_texture* v =
      volume_for(volume_textures[dense_slot], e, static_cast<std::uint32_t>(texture_slices));
  if (!v) return false;
  fill_volume(v, e, texture_count, images, 0);
  return true;
}

void land::apply_bump() {
  // The sun's horizontal direction; straight overhead until the sky names its light.
  const float dx = proxie.sun_light ? proxie.sun_light->direction.x : 0.0f;
  const float dz = proxie.sun_light ? proxie.sun_light->direction.z : 0.0f;
  const auto e = static_cast<std::uint32_t>(std::max(texture_size, 0));
  for (std::int32_t slot = 0; slot < volume_count; ++slot) {
    gfx::volume_texture* v = volume_textures[slot];
    gfx::locked_box box;
    if (!v || platform::os::failed(v->lock_box(0, box, 0))) continue;
    const std::uint32_t n = slot < dense_slot ? e >> slot : e;
    const float k = slot < dense_slot ? 192.0f : 128.0f;
    std::vector<float> shade(n, 0.0f);  // per column, carried to the last row
    for (std::int32_t i = 0; i < texture_count; ++i) {
      auto* slice =
          static_cast<std::uint8_t*>(box.bits) + static_cast<std::size_t>(i) * box.slice_pitch;
      for (std::uint32_t y = 0; y < n; ++y) {
        std::uint8_t* row = slice + static_cast<std::size_t>(y) * box.row_pitch;
        std::uint8_t* below = row + box.row_pitch;  // the next row (the texels are still unshaded)
        for (std::uint32_t x = 0; x < n; ++x) {
          std::uint8_t* t = row + 4 * x;
          if (y + 1 < n) {
            const auto brightness = [](const std::uint8_t* p) {
              return static_cast<float>(p[0] + p[1] + p[2]);
            };
            // The last column's right neighbour is the texel after it: the next row's first.
            const std::uint8_t* right = x + 1 < n ? t + 4 : below;
            const float gx = brightness(right) - brightness(t);
            const float gz = brightness(below + 4 * x) - brightness(t);
            const float len = std::sqrt(gx * gx + k * k + gz * gz);
            shade[x] = std::max(0.0f, (-dx * gx + k - dz * gz) / len);
          }
          for (int c = 0; c < 3; ++c) {
            t[c] = static_cast<std::uint8_t>(std::min(255.0f, static_cast<float>(t[c]) * shade[x]));
          }
          t[3] = 255;
        }
      }
    }
    v->unlock_box(0);
  }
  bump_hour = proxie.hour;
}
