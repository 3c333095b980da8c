// A cube of particles around a point just ahead of the camera that follows the camera, so that
// rain, hail, snow and the particles under water are seen wherever the viewer goes at a fixed
// cost; in its line mode the same cube holds short coloured streaks along the local wind and
// lift. The vertices live in memory, made once at their largest size and rewritten in place.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/math/types.h"

namespace platform::gfx {
class texture;
}

// A falling particle's vertex: position and one texture coordinate.
struct rain_vertex {
  float x, y, z;
  float u, v;
};

// A streak's vertex: position and colour.
struct streak_vertex {
  float x, y, z;
  std::uint32_t color;
};

class rain {
 public:
  static constexpr int particle_capacity = 1024;
  static constexpr int streak_capacity = 8192;

  rain();
  virtual ~rain();
  rain(const rain&) = delete;
  rain& operator=(const rain&) = delete;

  // Seeds the particles in the cube, or the streaks in line mode, and loads the texture when
  // one is named (white with alpha from its brightness). Set the mode, radius, size and fall
  // speed first.
  bool init(const char* texture_name);
  // Once a frame: follows the camera, then moves and wraps the particles (paused: follows and
  // wraps only); line mode at most every 40 ms.
  void update();
  void render();
  void release();

  // The share of the vertices in use, 0..1; a value that is not finite keeps the one before.
  void set_density(float density);
  float density() const;
  // Line mode: every streak's lifetime staggered again, with scatter at a new random tail, and
  // its colour and direction from the lift and wind now.
  void respawn_drops(bool scatter);

  int capacity() const { return line_mode ? streak_capacity : particle_capacity; }
  platform::math::vector3 centre() const;
  // The cube and its particles moved with the world when the origin shifts.
  void shift(const platform::math::vector3& d);

  platform::math::matrix box_matrix;  // its translation is the cube's centre
  platform::math::vector3 last_offset{};
  platform::math::vector3 offset{};  // the point ahead of the camera less the cube's centre
  std::unique_ptr<std::int32_t[]> birth_times;  // line mode: clock time per vertex
  std::int32_t last_update = 0;
  bool line_mode = false;
  std::int32_t count = 0;  // vertices in use
  float fall_speed = 0.0f;
  float radius = 1.0f;
  float size = 0.2f;
  platform::gfx::texture* texture = nullptr;
  std::unique_ptr<rain_vertex[]> particles;
  std::unique_ptr<streak_vertex[]> streaks;

 private:
  void follow_camera(bool move_particles);
  void update_particles(bool paused);
  void update_streaks();
  // A streak's colour and head from the lift at its tail and the wind.
  void aim_streak(int k);
  void scatter_streak(int k);
  platform::math::vector3 random_point() const;
  float lift_at(const platform::math::vector3& p) const;
};
