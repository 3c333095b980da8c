// The steps of reading a scenery's elevation grid that need no file system: the header's 13
// positional values, the row stretch that makes a column step one grid spacing at every
// latitude, and the sea floor made where the grid carries no depths. The land's reader and the
// world generator share them.
#pragma once

#include <cstdint>
#include <string_view>

// Limits of a grid the reader accepts: both sides at least 2 and at most 32768 samples, and at
// most 2^27 samples in all (256 MB of heights).
inline constexpr std::int32_t min_grid_side = 2;
inline constexpr std::int32_t max_grid_side = 32768;
inline constexpr std::int64_t max_grid_samples = std::int64_t{1} << 27;
// Metres of one degree of latitude, which the grid's spacing is measured in.
inline constexpr float metres_per_degree = 111120.0f;

// The header ("*.hdr"): whitespace-separated triples key, "=", value in a fixed order. Keys are
// not compared, only their positions count, so a title holding blanks moves every later value.
struct elevation_header {
  bool has_depth = false;  // the title holds "has_depth", or the minimum is above 2 m
  bool int16 = false;      // the data format is exactly "int16"
  float west = 0.0f, south = 0.0f, east = 0.0f, north = 0.0f;  // degrees
  std::int32_t rows = 0, cols = 0;
  float elev_min = 0.0f, elev_max = 0.0f;
  std::int32_t missing = 0;  // the marker of a missing sample
};

// Reads the 13 triples; values a short header does not reach stay zero.
elevation_header parse_elevation_header(std::string_view text);
// Sizes and bounds a grid can be made of: both sides within the limits, the samples within
// max_grid_samples, finite bounds with north above south and east above west.
bool usable_grid(const elevation_header& h);
// Metres between rows (and, after the stretch, between columns).
float grid_spacing(const elevation_header& h);
// Latitude in degrees of record `row` (0 the southern edge).
float row_latitude(const elevation_header& h, std::int32_t row);

// Stretches one record of `cols` samples (equal steps of longitude) about its centre column so
// that a column step covers as many metres as a row step at `latitude` (degrees): output j
// takes the source position c + (j - c) / cos(latitude), c = cols / 2, interpolated between its
// two samples and truncated towards zero. Samples equal to `missing` count as 0. Positions
// outside the open interval (0, cols - 1) take `default_depth`, so the first and last columns
// always do. Heights are kept within the samples' range (a coarse grid's default depth of -3
// spacings can lie below it).
void stretch_row(const std::int16_t* samples, std::int32_t cols, float latitude,
                 std::int32_t missing, float default_depth, std::int16_t* out);

// Makes a sea floor of a grid without depths, in place: border samples below 1 become the
// default depth D; interior ones below 1 become D / 10 beside land (left or right, else up or
// down) and D elsewhere; then three passes, row by row in place, average every interior sample
// that is not D / 10 and not on dry land (itself and its four neighbours at or above 0), which
// softens the slopes under water and the coast.
void apply_water_depth(std::int16_t* heights, std::int32_t rows, std::int32_t cols,
                       float default_depth);
