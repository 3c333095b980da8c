// The decal: one textured quad facing the camera, a bush or sign leaning in the wind, or a light
// (a lamp, a blinking obstruction light, a blinker's glow) drawn additively and grown with its
// distance so that it stays visible far away.
#pragma once

#include <cstdint>

#include "platform/gfx/types.h"
#include "platform/os/result.h"
#include "scenery/array.h"

class decal : public frame {
 public:
  static constexpr std::int32_t blink_on_ms = 1000;
  static constexpr std::int32_t blink_off_ms = 2000;

  decal();
  ~decal() override;

  void clear() override;
  void render() override;
  void update() override;
  bool hit_ray(const vector3& direction, const vector3& origin, frame*& hit,
               float& distance) override;

  // The quad, the bounds and the texture (load mode 1, its night form where there is one).
  // Always true.
  bool load(const char* texture_name);
  void set_quad_size();
  void set_color(float r, float g, float b, float a);  // 0..255 each

  std::uint8_t night_texture = 0;
  std::uint8_t light = 0;
  std::uint8_t blink = 0;
  std::uint8_t blinker_glow = 0;
  std::uint8_t blink_on = 0;
  std::int32_t next_blink_toggle = 0;  // clock_ms
  float quad_width = 10.0f;
  float quad_height = 10.0f;
  float sway_rate = 1.0f;
  float sway_sine = 0.0f;
  float sway_cosine = 0.5f;
  platform::gfx::material material;
  platform::gfx::texture* texture = nullptr;
  billboard_vertex quad[6];
};

platform::os::hresult create_decal(frame* parent, decal** out);
