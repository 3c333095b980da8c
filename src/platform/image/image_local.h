// Helpers shared by the image readers, writers and filters of this folder: bounds-checked
// little-endian reads, a guard that turns exceptions into failures, and the 32-bit pixel form.
#pragma once

#include <cstdint>
#include <cstring>
#include <exception>
#include <span>
#include <string>
#include <vector>

#include "platform/image/image.h"

namespace platform::image::detail {

inline std::uint16_t get_u16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t get_u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline bool fail(std::string& error, std::string reason) {
  error = std::move(reason);
  return false;
}

// Runs `body` and reports an exception from the standard library or a dependency as failure.
template <class body_fn>
bool guarded(std::string& error, body_fn&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return fail(error, "out of memory");
  } catch (const std::exception& e) {
    return fail(error, e.what());
  } catch (...) {
    return fail(error, "unexpected failure");
  }
}

// Channel widening with the low bits copied from the high ones, so full scale stays full.
inline std::uint32_t widen5(std::uint32_t v) {
  return (v << 3) | (v >> 2);
}
inline std::uint32_t widen6(std::uint32_t v) {
  return (v << 2) | (v >> 4);
}
inline std::uint32_t widen4(std::uint32_t v) {
  return v * 17u;
}

inline std::uint32_t pack_argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// Decodes pixels laid out with arbitrary channel masks (as BMP and DDS files may give them)
// into 0xAARRGGBB; a zero alpha mask reads as opaque.
struct channel_masks {
  std::uint32_t red = 0, green = 0, blue = 0, alpha = 0;
};
void decode_masked(const std::uint8_t* src, std::uint32_t bytes_per_pixel,
                   const channel_masks& masks, std::uint32_t* dst, std::size_t count);

// The uncompressed format whose layout the masks describe, or unknown.
format format_from_masks(std::uint32_t bit_count, const channel_masks& masks);

}  // namespace platform::image::detail
