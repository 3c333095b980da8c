// The sprinkle: one particle spray of a kind. Kind 0 is a short-lived fiery spray of additive
// points (explosions, launch blasts, burning impacts), kind 1 a short-lived lit spray of falling
// points (splashes); both start once and mark themselves dead when they have faded. Kinds 3 and
// 4 are the continuous spray curtains a moving hull throws up where it meets the water, ahead of
// the bow (3) or rising beside it (4); their owner switches `emitting` and keeps them as long as
// itself. Kind 2 carries a rapid-fire gun's bullets: while `emitting`, one leaves the frame
// every `interval_ms` along its forward axis and falls, drawn as a tracer; the gun turns a bullet
// that hit something into an impact (a splash on water or ground, a blast) that plays a 16-frame
// animation. Any other kind neither moves nor draws.
#pragma once

#include <cstdint>

#include "platform/math/types.h"
#include "platform/os/result.h"
#include "scene_graph/frame.h"

namespace platform::gfx {
class texture;
class vertex_buffer;
}  // namespace platform::gfx

class sprinkle : public frame {
 public:
  enum spray_kind : std::int32_t {
    fire_spray = 0,
    water_spray = 1,
    gunfire = 2,
    bow_spray = 3,
    rising_spray = 4,
    inert = 5,
  };
  static constexpr std::int32_t max_points = 512;     // kinds 0, 1
  static constexpr std::int32_t max_hull_drops = 256;  // kinds 3, 4
  static constexpr std::int32_t max_hull_sub_steps = 10;
  static constexpr std::int32_t max_bullets = 63;      // kind 2
  // Kind 2's particle types and the frames of an impact's animation.
  enum gunfire_type : std::int32_t { bullet = 0, water_splash = 1, ground_splash = 2, blast = 3 };
  static constexpr std::int32_t impact_frames = 16;
  static constexpr float impact_fps = 24.0f;
  // Kind 2's shared geometry: the tracer, then 16 small and 16 large atlas squares.
  static constexpr std::int32_t gunfire_vertices = 256;
  static constexpr std::int32_t small_atlas_start = 18;
  static constexpr std::int32_t large_atlas_start = 114;
  static constexpr float start_life = 768.0f;

  // A hull spray's billboard corner: position, colour (ARGB), texture coordinate.
  struct quad_vertex {
    float x, y, z;
    std::uint32_t color;
    float u, v;
  };

  sprinkle();
  ~sprinkle() override;

  void clear() override;
  // Nothing in the shadow-map pass or a vehicle's opaque pass; the frame's render, then the
  // kind's particles while there are any and the frame is seen.
  void render() override;
  // The kind's motion, then the frame's update.
  void update() override;
  // The hull sprays' world positions move with the origin; the point sprays keep theirs in the
  // frame's axes. Not passed on to the children.
  void shift_origin() override;

  // Sets the kind and builds its geometry from `size` and `power` (set them, the position and
  // `count` first) and loads the texture; false when the point buffer cannot be made.
  bool init(const char* texture_name, std::int32_t spray_kind);
  // The start velocities of a point spray in the frame's axes, each particle back at the origin;
  // every start sets `life` to 768. A burst goes every way, a fountain upwards and mostly up, a
  // jet within 0.1 rad of the direction.
  void start_burst();
  void start_fountain();
  void start_jet(const platform::math::vector3& direction);

  std::int32_t kind = inert;
  std::int32_t count = 0;
  float fade_rate = 128.0f;    // hull sprays: alpha lost per second is fade_rate / size
  float emit_spacing = 0.1f;   // hull sprays: a pair every size x emit_spacing metres
  float power = 1.0f;          // point sprays: speed scale, drag, the start cube's half size
  float size = 0.2f;           // particle size, m
  float life = 0.0f;           // point sprays: 768 at the start, dead below 1
  float speed = 300.0f;        // the gun's muzzle speed; hull sprays: the speed through water
  float life_factor = 2.0f;    // hull sprays: a new particle's alpha is life_factor x fade_rate
  float spread = 0.0f;         // hull sprays: the two emission points' distance across the hull
  float bow_offset = 0.0f;     // bow spray: the emission point ahead of the frame
  std::int32_t interval_ms = 100;  // the gun's
  std::int32_t next_shot_ms = 0;
  std::uint8_t emitting = 0;   // the owner's switch of the gun and the hull sprays
  std::uint8_t fired = 0;
  // Per particle, index 0 the newest. Kind 2 keeps its impacts' animation frame in velocity.y. Point sprays keep positions in the frame's axes, the
  // others in world positions.
  std::int32_t type[max_points] = {};
  platform::math::vector3 velocity[max_points];
  platform::math::vector3 position[max_points];
  float alpha[max_points] = {};
  float particle_size[max_points] = {};
  quad_vertex quad[4] = {};
  platform::gfx::vertex_buffer* vertex_buffer = nullptr;
  // Kinds 0, 1, 3, 4 draw with the first; kind 2 with the tracer's, the water and ground
  // splashes' and the blast's, in that order.
  platform::gfx::texture* textures[4] = {};

 private:
  bool point_kind() const { return kind == fire_spray || kind == water_spray; }
  bool hull_kind() const { return kind == bow_spray || kind == rising_spray; }
  // Gives each particle of a point spray its start velocity from (elevation, azimuth, speed).
  template <typename start_draws>
  void start_points(start_draws draws);
  void update_points();
  void update_hull();
  bool init_gunfire();
  void update_gunfire();
  void render_gunfire();
  // Copies the first n point positions with the four colours in turn into the vertex buffer.
  void write_points(std::int32_t n, const std::uint32_t (&colors)[4]);
  void render_points();
  void render_hull();
  void release_resources();
};

// Creates a sprinkle under `parent` (when given), owned by it; E_FAIL when memory runs out.
platform::os::hresult create_sprinkle(frame* parent, sprinkle** out);
// Detaches, clears and deletes *p and nulls it; S_OK, also for a null pointer.
platform::os::hresult release_sprinkle(sprinkle** p);
