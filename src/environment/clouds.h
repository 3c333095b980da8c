// The clouds: a field of up to 512 puffs floating at the cloud base and drifting with the wind,
// most of them single billboards and the nearest up to 64 built from 40 lit sprites, which also
// make the rising and sinking air around them; and the overcast layer, a flat textured sheet at
// the height of the high clouds whose picture drifts with the wind.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gfx/types.h"
#include "platform/math/types.h"

namespace platform::gfx {
class texture;
}

// A vertex of the puffs, the sprites and the layer: position, normal, texture coordinates.
struct cloud_vertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};

struct puff {
  float x = 0.0f, y = 0.0f, z = 0.0f;  // from the field's origin
  float variant = 0.0f;  // its whole part picks the billboard (mod 8) and the template (mod 64)
  float distance = 0.0f;  // from the camera, this frame
};

struct cloud_sprite {
  platform::math::vector3 position{};  // from the template's centre
  platform::math::vector3 normal{};    // unit, on the cloud's ellipsoid
  float depth = 0.0f;
  std::int32_t tile = 0;  // 0..15
};

// A prebuilt shape of a volumetric cloud.
struct puff_template {
  static constexpr int max_sprites = 64;

  // Scatters the sprites over an ellipsoid of the template's width and height.
  void build();
  // The sprites' order, farthest first in the view, for a cloud at a world position.
  void sort_sprites(const platform::math::vector3& at, const platform::math::matrix& view,
                    std::uint8_t* order) const;

  std::int32_t sprite_count = 40;
  float width = 1250.0f;
  float height = 250.0f;
  float sprite_size = 250.0f;
  platform::math::vector3 position{};
  cloud_sprite sprites[max_sprites];
};

class clouds {
 public:
  static constexpr int max_puffs = 512;
  static constexpr int max_volumetric = 64;
  static constexpr int template_count = 64;
  static constexpr int billboard_texture_count = 8;
  static constexpr int tile_count = 16;

  clouds();
  virtual ~clouds();
  clouds(const clouds&) = delete;
  clouds& operator=(const clouds&) = delete;

  // Places the puffs (drawing z, y, x each) and loads the textures.
  void init();
  // Near view, once a frame: drift, recentring and wrapping about the camera, distances and
  // the far-to-near order; the nearest puffs become volumetric.
  void update();
  void render();
  void release();

  // Values from the weather, situations and windows, clamped; one that is not finite keeps the
  // value before.
  void set_coverage(float fraction);
  float coverage() const;
  void set_size(float size);
  void set_volumetric(float n);
  void set_suck(float strength);
  // Sorts all puffs by their height, highest first: a new coverage takes another subset.
  void shuffle();
  // Adds the clouds' vertical air motion at a world point.
  void lift_at(float x, float y, float z, float& lift) const;

  platform::math::vector3 origin() const;
  // The world position of a puff.
  platform::math::vector3 puff_position(int i) const;
  int billboard_count() const { return puff_count - volumetric_shown(); }
  int volumetric_shown() const { return volumetric < puff_count ? volumetric : puff_count; }
  // Whether the field is drawn in eight more copies around it (the camera above the clouds).
  bool repeats() const;
  // Device draws of the last render.
  int draws = 0;

  platform::math::matrix field_matrix;  // its translation is the field's origin
  std::int32_t volumetric = 0;
  puff_template templates[template_count];
  std::int32_t low_count = 0;
  std::int32_t puff_count = 0;
  float extent = 10000.0f;
  float cloud_suck = 0.0f;
  float cloud_size = 1000.0f;
  puff puffs[max_puffs];
  cloud_vertex billboard_quad[6] = {};
  platform::gfx::material material;
  // One picture holds the eight billboards side by side, another the sixteen sprite tiles, so
  // that a whole field draws in three calls in its far-to-near order.
  platform::gfx::texture* billboard_atlas = nullptr;
  platform::gfx::texture* sprite_atlas = nullptr;

 private:
  void flush(int vertex_count);

  std::uint8_t sprite_order_[max_volumetric][puff_template::max_sprites] = {};
  std::unique_ptr<cloud_vertex[]> batch_;
};

class cloud_layer {
 public:
  static constexpr int cells = 19;
  static constexpr int capacity = 2400;

  cloud_layer();
  ~cloud_layer();
  cloud_layer(const cloud_layer&) = delete;
  cloud_layer& operator=(const cloud_layer&) = delete;

  // The 19 x 19 cells of the sheet; false when it cannot be made.
  bool init();
  // Near view, once a frame: drift with the wind at the height of the high clouds, and a
  // scroll back by a whole cell whenever it drifted beyond one.
  void update();
  // Moves the sheet and its texture coordinates with it, so the picture stays where it was.
  void scroll(float dx, float dz);
  void render();
  void release();

  // The overcast level 0..8 from a fraction, and its picture (none at 0).
  void set_overcast(float fraction);
  float overcast() const;

  platform::math::matrix layer_matrix;  // its translation is the sheet's position
  std::int32_t level = 0;
  std::int32_t vertex_count = 0;
  float cell_size = 20000.0f;
  float uv_scale = 0.5f;
  platform::gfx::material material;
  std::unique_ptr<cloud_vertex[]> vertices;
  platform::gfx::texture* texture = nullptr;
};
