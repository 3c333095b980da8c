// Reading and writing single vertex elements, shared by the mesh operations and skinning.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/model/vertex_mesh.h"

namespace platform::model {

// The element's values as four floats (missing ones 0, w 1); colours as r, g, b, a in 0..1,
// bytes as their values.
inline math::vector4 read_element(const std::uint8_t* vertex, const vertex_element& e) {
  // The bytes go through memcpy throughout, because an element can start at an offset that is not
  // aligned for a float.
  const std::uint8_t* p = vertex + e.offset;
  float f[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  switch (e.type) {
    case vertex_type::float1:
    case vertex_type::float2:
    case vertex_type::float3:
    case vertex_type::float4:
      // The byte count comes from the enumerator's value, so float1 to float4 must stay 0 to 3:
      // float2 is 1 and copies 4 * (1 + 1) = 8 bytes.
      std::memcpy(f, p, 4 * (static_cast<std::size_t>(e.type) + 1));
      break;
    case vertex_type::color: {
      std::uint32_t c = 0;
      std::memcpy(&c, p, 4);
      // The packed layout is 0xAARRGGBB, so 0x80FF0000 reads as r 1, g 0, b 0 and a 128 / 255.
      f[0] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
      f[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
      f[2] = static_cast<float>(c & 0xFF) / 255.0f;
      f[3] = static_cast<float>(c >> 24) / 255.0f;
      break;
    }
    case vertex_type::ubyte4:
      for (int i = 0; i < 4; ++i) f[i] = p[i];
      break;
  }
  return {f[0], f[1], f[2], f[3]};
}

// The inverse of read_element. Components the element type has no room for are dropped.
inline void write_element(std::uint8_t* vertex, const vertex_element& e, const math::vector4& v) {
  std::uint8_t* p = vertex + e.offset;
  const float f[4] = {v.x, v.y, v.z, v.w};
  switch (e.type) {
    case vertex_type::float1:
    case vertex_type::float2:
    case vertex_type::float3:
    case vertex_type::float4:
      std::memcpy(p, f, 4 * (static_cast<std::size_t>(e.type) + 1));
      break;
    case vertex_type::color: {
      const auto byte = [](float x) {
        // NaN is tested first, because clamp would pass it on and converting it to an integer is
        // undefined.
        const float c = std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f);
        // Adding one half rounds to the nearest step: 0.5 becomes 127.5 + 0.5 = 128.
        return static_cast<std::uint32_t>(c * 255.0f + 0.5f);
      };
      const std::uint32_t c =
          (byte(f[3]) << 24) | (byte(f[0]) << 16) | (byte(f[1]) << 8) | byte(f[2]);
      std::memcpy(p, &c, 4);
      break;
    }
    case vertex_type::ubyte4:
      for (int i = 0; i < 4; ++i) {
        // Fractions are cut off here, not rounded, so 2.9 is stored as 2.
        p[i] = static_cast<std::uint8_t>(std::isnan(f[i]) ? 0.0f : std::clamp(f[i], 0.0f, 255.0f));
      }
      break;
  }
}

// Takes a bare offset and checks no type, so the caller must know that three floats lie there.
inline math::vector3 read_float3(const std::uint8_t* vertex, std::uint16_t offset) {
  math::vector3 v;
  std::memcpy(&v, vertex + offset, sizeof v);
  return v;
}

inline void write_float3(std::uint8_t* vertex, std::uint16_t offset, const math::vector3& v) {
  std::memcpy(vertex + offset, &v, sizeof v);
}

}  // namespace platform::model
