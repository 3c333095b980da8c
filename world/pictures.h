// Drawing the world's pictures: repeatable lattice and value noise, colours, and texture images
// painted texel by texel from a function of the texel's position, saved as DDS or JPEG by name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "platform/image/image.h"

namespace world_pictures {

// A pseudo-random value in [0, 1) for a lattice point.
float lattice(int x, int y, std::uint32_t seed);
float smooth(float t);  // 0..1 eased
// Value noise over a lattice of `period` cells a side that wraps, at (u, v) in cells.
float value_noise(float u, float v, int period, std::uint32_t seed);
// Octaves of noise that tile over the unit square (s, t in [0, 1)), in [0, 1).
float tiled_noise(float s, float t, int base_period, int octaves, std::uint32_t seed);
float mix(float a, float b, float t);

// s, t: the texel's centre in 0..1 across and down; the result 0xAARRGGBB (l8: the low byte).
using pixel_fn = std::function<std::uint32_t(float s, float t)>;

std::uint8_t byte_of(float v);  // 0..1, clamped, to 0..255
std::uint32_t argb(float a, float r, float g, float b);
// The distance of (s, t) from the texture's centre: 0 there, 1 at the middle of each edge.
float radius(float s, float t);

// Fills one surface of an a8r8g8b8, x8r8g8b8 or l8 image.
void paint(platform::image::surface& surface, platform::image::format f, const pixel_fn& pixel);
// Writes the image as DDS (a ".dds" name) or JPEG; false, with a line on stderr, on failure.
bool save(const std::filesystem::path& path, const platform::image::image& image);
// A one-level texture of the format drawn by `pixel`, saved by its name.
bool draw(const std::filesystem::path& path, platform::image::format f, std::uint32_t width,
          std::uint32_t height, const pixel_fn& pixel);

}  // namespace world_pictures
