// The sky's colour tables: how the light, the fog and the sky dome change colour with the sun's
// height, as the file "graphics\color_map.txt" gives them, and the built-in table used when the
// file is missing or wrong. Plain data with no dependencies, so the world generator writes the
// default file from the same table.
#pragma once

#include <cstdint>
#include <string_view>

// Columns of a table row: red, green, blue, a fourth value (star visibility in the light table,
// halo strength in the fog table, glow strength in the sky table) and the key of the sun's
// height: 0 at the nadir, 60 at the horizon, 120 at the zenith, wrapping at 240.
inline constexpr int color_rows = 7;
inline constexpr int color_columns = 5;
inline constexpr int color_key_column = 4;

using color_table = std::int32_t[color_rows][color_columns];

struct color_tables {
  color_table light_table;
  color_table fog_table;
  color_table sky_table;
  std::int32_t high_fog[3];  // the fog's colour at great height
  std::int32_t high_sky[3];  // the dome's colour at great height
};

inline constexpr color_tables built_in_color_tables = {
    {{16, 32, 48, 255, 50},
     {255, 127, 63, 0, 60},
     {255, 255, 255, 0, 80},
     {255, 255, 255, 0, 160},
     {255, 127, 63, 0, 180},
     {16, 32, 48, 255, 190},
     {16, 32, 48, 255, 240}},
    {{31, 63, 95, 127, 50},
     {255, 127, 0, 127, 60},
     {225, 240, 255, 127, 80},
     {225, 240, 255, 127, 160},
     {255, 127, 0, 127, 180},
     {31, 63, 95, 127, 190},
     {31, 63, 95, 127, 240}},
    {{0, 0, 0, 255, 50},
     {31, 91, 127, 255, 60},
     {116, 195, 255, 80, 80},
     {116, 195, 255, 80, 160},
     {31, 91, 127, 255, 180},
     {0, 0, 0, 255, 190},
     {0, 0, 0, 255, 240}},
    {127, 165, 225},
    {0, 0, 0},
};

// The tags that end the records of the file, in the file's order: seven records of five integers
// for each table, then three integers for each height colour.
inline constexpr const char* color_map_tags[5] = {"[light]", "[fog]", "[sky]", "[high_fog]",
                                                  "[high_sky]"};

// Reads the file's text (whitespace-separated tokens, tags compared exactly, nothing read after
// the "[high_sky]" record). Colours are clamped to 0..255 as read. False, with `out` untouched,
// for a missing or misplaced tag, a token that is not a whole 32-bit integer, or an early end.
bool parse_color_map(std::string_view text, color_tables& out);
