// Plain records the device and the program share: colours, materials and lights,
// laid out as the fixed-function pipeline describes them.
#pragma once

#include <cstdint>

#include "platform/math/types.h"

namespace platform::gfx {

// 32-bit colour as 0xAARRGGBB.
using argb = std::uint32_t;

struct color_value {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

struct material {
  color_value diffuse;
  color_value ambient;
  color_value specular;
  color_value emissive;
  float power = 0.0f;
};

enum class light_type : std::uint32_t { point = 1, spot = 2, directional = 3 };

struct light {
  light_type type = light_type::directional;
  color_value diffuse;
  color_value specular;
  color_value ambient;
  math::vector3 position;
  math::vector3 direction;
  float range = 0.0f;
  float falloff = 0.0f;
  float attenuation0 = 0.0f;
  float attenuation1 = 0.0f;
  float attenuation2 = 0.0f;
  float theta = 0.0f;
  float phi = 0.0f;
};

}  // namespace platform::gfx
