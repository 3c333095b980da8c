// The smoke: an emitter of up to 256 camera-facing puffs, grey or coloured smoke, fire (puffs
// fading from white through yellow and red to dark) or a heat plume (puffs through which the
// scene's second view shimmers, while "[see_heat_plume]" is on). Puffs are born at the emitter, rise, grow,
// drift with the wind (with the water current below the sea), stay where they are in the world
// while the emitter moves, and fade out over their life. An emitter that burns out is born older
// and older puffs until it marks itself dead.
#pragma once

#include <cstdint>

#include "platform/os/result.h"
#include "scene_graph/frame.h"

namespace platform::gfx {
class texture;
}  // namespace platform::gfx

struct smoke_puff {
  float size = 0.0f;  // half-size of the square, m
  float age = 0.0f;   // s
  float life_period = 0.0f;  // the emitter's period when the puff was born
  float x = 0.0f, y = 0.0f, z = 0.0f;  // relative to the emitter's world position
};

class smoke : public frame {
 public:
  static constexpr std::int32_t max_puffs = 256;
  // A frame longer than this many puff periods births no more puffs than the column holds.
  static constexpr std::int32_t max_sub_steps = max_puffs;
  // The scene's shader program of a heat plume's puffs (vertex 265 with pixel 266).
  static constexpr int plume_shader = 265;

  // How the puffs are drawn: grey or coloured smoke, fire, or a heat plume showing the scene's
  // second view through them.
  enum class puff_path { plain, fire, plume };

  struct puff_vertex {
    float x, y, z;
    std::uint32_t color;
    float u, v;
  };

  smoke();
  ~smoke() override;

  void clear() override;
  void render() override;
  // Ages, drifts, grows and sheds the puffs while the emitter was seen, then the frame's update.
  void update() override;
  bool hit_ray(const vector3& direction, const vector3& origin, frame*& hit,
               float& distance) override;

  void set_color(float r, float g, float b);  // 0..255, truncated
  // Prepares the emitter once the creator has set its fields: every puff parked far below, the
  // name "[Fire]" or "[Smoke]", the texture, the bounds. Always true.
  bool init(const char* texture_name);
  // The puff's fade factor, 1 when born and 0 at the end of its life.
  float fade(const smoke_puff& p) const;
  // The puff's packed colour (ARGB) on a path; 0 for a puff too faded to be drawn.
  std::uint32_t puff_color(const smoke_puff& p, puff_path path) const;

  std::uint8_t heat_plume = 0;
  std::uint8_t fire = 0;
  std::uint8_t emitting = 1;
  std::uint8_t underwater_only = 0;
  std::uint8_t horn = 0;  // the vehicle's smoke list reads these two; the smoke does not
  std::uint8_t idle = 0;
  std::int32_t red = 127, green = 127, blue = 127;
  std::int32_t alpha_max = 127;
  std::int32_t count = 25;
  std::int32_t max_count = 32;
  float period = 0.2f;  // s between two puffs, from the speed while emitting
  float burnout = 0.0f;  // the age a new puff is born with
  float timer = 0.0f;
  float burnout_rate = 0.0f;  // 0: never burns out
  float start_size = 2.0f;
  float growth = 0.5f;
  float rise = 10.0f;
  smoke_puff puffs[max_puffs];  // index 0 is the newest
  platform::gfx::texture* texture = nullptr;
  puff_vertex quad[6] = {};

 private:
  void set_bounds(std::int32_t puff_count);
  void step_puffs();
  void release_resources();
};

// Creates a smoke under `parent` (when given), owned by it; E_FAIL when memory runs out.
platform::os::hresult create_smoke(frame* parent, smoke** out);
// Detaches, clears and deletes *p and nulls it; false when *p is null.
bool release_smoke(smoke** p);
