// The exhaust flame and the ribbon trail. A flame is a textured half dome with a flared skirt
// along its frame's forward axis, drawn additively in a colour ramp that follows its intensity
// and flickering in size; it may leave a trail of its own. A trail is a camera-facing ribbon of
// 25 cross-sections in world space: a new one every 250 ms at the owner, spreading apart and
// fading over a few seconds.
#pragma once

#include <cstdint>

#include "platform/gfx/types.h"
#include "platform/os/result.h"
#include "scene_graph/frame.h"

namespace platform::gfx {
class texture;
}

// One vertex of a flame or trail: position, colour (ARGB), texture coordinate.
struct effect_vertex {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  std::uint32_t color = 0;
  float u = 0.0f, v = 0.0f;
};
static_assert(sizeof(effect_vertex) == 24);

class trail : public frame {
 public:
  static constexpr int sections = 25;

  trail();
  ~trail() override;

  // The frame's clear, then the texture goes.
  void clear() override;
  // Not in the opaque-only pass; the frame's render, then the strip of an active trail.
  void render() override;
  // The vertices (world positions) move by the origin shift; the children do not.
  void shift_origin() override;

  // 25 collapsed cross-sections at the origin and the texture; always true.
  bool build();
  // The diffuse and ambient colour of the material; its alpha stays.
  void set_color(float r, float g, float b);
  // One feed: the newest cross-section at the trail's position, `width` to each side across
  // the line of sight (none for a width of 0), every section aged; every 250 ms a new section,
  // and after more than a second without a feed the ribbon collapses to its head.
  void extend(float width);

  float pair_velocity[sections][3] = {};  // spreading velocity, m/s; 0 the newest
  float pair_life[sections] = {};         // 765 at birth
  std::int32_t vertex_count = 0;
  std::uint32_t last_shift_ms = 0;
  float width = 0.0f;  // the owner's base width
  platform::gfx::material material;
  platform::gfx::texture* texture = nullptr;
  effect_vertex vertices[54];

 private:
  void set_velocity_of(int section, const platform::math::vector3& v) {
    pair_velocity[section][0] = v.x;
    pair_velocity[section][1] = v.y;
    pair_velocity[section][2] = v.z;
  }
};

class flame : public frame {
 public:
  static constexpr int dome_vertices = 576;
  static constexpr int built_vertices = 648;

  flame();
  ~flame() override;

  // Its trail goes, the texture is released, then the frame's clear.
  void clear() override;
  // Not in the opaque-only pass; the frame's render, then an active flame inside and outside.
  void render() override;
  // Passed to the trail only.
  void shift_origin() override;

  // The dome and skirt, colour 0, and the texture; with has_trail a new trail of its own
  // (outside the frame tree). Always true.
  bool build();
  // The vertex colours from the intensity: a blue core when low, white yellow in the middle,
  // dark red to black from 0.95 up; alpha from 255 at the pole to 127 at the rim, 0 at the
  // skirt's far end.
  void update_colors();
  // One feed of the trail (width 0 above intensity 1, else 1.5 x scale_x), and the texture
  // streams along the axis while the flame was seen.
  void update_trail();

  ::trail* trail = nullptr;
  std::uint8_t has_trail = 0;
  std::int32_t vertex_count = 0;
  float intensity = 0.4f;
  float offset = 1.0f;  // the dome moves back by this along its axis before scaling
  float flicker = 0.05f;
  float texture_length = 0.25f;  // texture v per unit of the axis
  float scroll_speed = 3.0f;     // texture v per second
  float scale_x = 1.0f, scale_y = 1.0f, scale_z = 5.0f;
  float base_size = 1.0f;  // the owner's: it derives the scales from it
  platform::gfx::texture* texture = nullptr;
  effect_vertex vertices[720];
};

// Create under `parent` (when given), owned by it; E_FAIL when memory runs out.
platform::os::hresult create_flame(frame* parent, flame** out);
platform::os::hresult create_trail(frame* parent, trail** out);
// Detach, clear, delete and null *p; S_OK, also for a null pointer.
platform::os::hresult release_flame(flame** p);
platform::os::hresult release_trail(trail** p);
