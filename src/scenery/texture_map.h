// The terrain texture index of every grid cell: the rules that choose it ("scenery.txt"), the
// generator that applies them to a grid, and "txt.bmp", the map stored as an uncompressed 8-bit
// bitmap. None of it touches the file system, so the land and the world generator share it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

inline constexpr std::int32_t max_texture_rules = 16;
// Pseudo-random draws the generator takes before it starts, used in turn per rule examined.
inline constexpr std::int32_t texture_draws = 1024;

// One terrain texture's conditions. Slopes are stored as (slope x grid spacing) squared, so they
// compare with the squared height differences of a cell's two edges.
struct texture_rule {
  float min_alt = 0.0f, max_alt = 0.0f;  // metres
  float min_slope = 0.0f, max_slope = 0.0f;
  float probability = 0.0f;  // 0..1: how often the texture is taken where its conditions hold
};

// Fills map (rows x cols, zeroed first) from the heights: each cell but those of the last row
// and column takes the first rule whose altitude and slope conditions hold and whose
// probability is at least the next draw; a cell no rule takes keeps index 0. `draws` holds
// texture_draws values in 0..1.
void generate_texture_map(const std::int16_t* heights, std::int32_t rows, std::int32_t cols,
                          const texture_rule* rules, std::int32_t rule_count, const float* draws,
                          std::uint8_t* map);

// "txt.bmp": a 14-byte file header, a 40-byte info header (positive height: the first stored
// row is the south row), a 256-colour palette and one byte a cell. Each row starts one byte
// after its place in the stride, in the reader as in the writer.
inline constexpr std::uint32_t texture_map_pixels = 1078;
std::vector<std::uint8_t> encode_texture_map(const std::uint8_t* map, std::int32_t rows,
                                             std::int32_t cols);
// Reads a texture map into map (rows x cols, zeroed first). A bitmap of another size gives the
// rows and columns both sizes have, and never reads past its end. False when the bytes are not
// an uncompressed 8-bit bitmap with a positive size.
bool decode_texture_map(std::span<const std::uint8_t> bytes, std::int32_t rows, std::int32_t cols,
                        std::uint8_t* map);
