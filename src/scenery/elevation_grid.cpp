// The elevation header, the row stretch and the sea floor.
#include "scenery/elevation_grid.h"

#include <charconv>
#include <cmath>

#include "scenery/scenery_text.h"

namespace {

// Reads an elevation file's header, checks that the grid it describes can be used, and reshapes
// sample rows and sea heights. The header from parse_elevation_header should pass usable_grid
// before grid_spacing and row_latitude divide by its row count. stretch_row and apply_water_depth
// both turn the default depth into a sample through to_sample, so they write the same value for
// deep water.
constexpr float degrees_per_radian = 57.29578f;

// A height in metres as a sample: truncated, and kept within the samples' range.
std::int16_t to_sample(float metres) {
  // Negated so that a NaN ends here too; casting it, or a value out of range, would be undefined.
  // The cast below cuts towards zero: -3.7 becomes -3.
  if (!(metres > -32768.0f)) return -32768;
  if (metres > 32767.0f) return 32767;
  return static_cast<std::int16_t>(metres);
}

// Header triples, by position.
enum header_value {
  title,
  data_format,
  projection,
  left_x,
  lower_y,
  right_x,
  upper_y,
  row_count,
  column_count,
  unit,
  minimum,
  maximum,
  missing_flag,
  header_values
};

}  // namespace

elevation_header parse_elevation_header(std::string_view text) {
  elevation_header h;
  token_reader tokens(text);
  // Values are told apart by position alone and the keys are not checked, so the order of
  // header_value must match the file's. A value with a space in it would shift those after it.
  for (int i = 0; i < header_values; ++i) {
    tokens.next();  // the key
    tokens.next();  // "="
    const std::string_view v = tokens.next();
    switch (i) {
      case title:
        h.has_depth = v.find("has_depth") != std::string_view::npos;
        break;
      case data_format:
        h.int16 = v == "int16";
        break;
      case left_x:
        h.west = leading_float(v);
        break;
      case lower_y:
        h.south = leading_float(v);
        break;
      case right_x:
        h.east = leading_float(v);
        break;
      case upper_y:
        h.north = leading_float(v);
        break;
      case row_count:
        h.rows = leading_int(v);
        break;
      case column_count:
        h.cols = leading_int(v);
        break;
      case minimum:
        h.elev_min = leading_float(v);
        break;
      case maximum:
        h.elev_max = leading_float(v);
        break;
      case missing_flag:
        h.missing = leading_int(v);
        break;
      default:
        break;  // the projection and the unit are not used
    }
  }
  // A lowest height above 2 sets the flag whatever the title says.
  if (h.elev_min > 2.0f) h.has_depth = true;
  return h;
}

bool usable_grid(const elevation_header& h) {
  const auto side_ok = [](std::int32_t n) { return n >= min_grid_side && n <= max_grid_side; };
  // The product is taken in 64 bits so that it cannot overflow before the comparison. The finite
  // checks matter because an infinite edge could still pass the order tests at the end.
  return side_ok(h.rows) && side_ok(h.cols) &&
         std::int64_t{h.rows} * std::int64_t{h.cols} <= max_grid_samples && std::isfinite(h.west) &&
         std::isfinite(h.east) && std::isfinite(h.south) && std::isfinite(h.north) &&
         h.north > h.south && h.east > h.west;
}

float grid_spacing(const elevation_header& h) {
  return (h.north - h.south) * metres_per_degree / static_cast<float>(h.rows);
}

// Row 0 is the southern edge and rows run north: from 50 to 51 degrees in 100 rows, row 25 lies at
// 50.25. The last row is one spacing short of the northern edge.
float row_latitude(const elevation_header& h, std::int32_t row) {
  return h.south + static_cast<float>(row) * (h.north - h.south) / static_cast<float>(h.rows);
}

// out must not be the same row as samples, since columns left of the centre read positions further
// left that would already be overwritten.
void stretch_row(const std::int16_t* samples, std::int32_t cols, float latitude,
                 std::int32_t missing, float default_depth, std::int16_t* out) {
  const std::int32_t centre = cols / 2;
  // A degree of longitude shrinks with the cosine of the latitude, so an output column spans more
  // source columns away from the equator. At 60 degrees the factor is 2: with 101 columns and
  // centre 50, column 60 reads source column 70.
  const float stretch = 1.0f / std::cos(latitude / degrees_per_radian);
  const std::int16_t depth = to_sample(default_depth);
  const auto sample = [&](std::int32_t i) {
    // Missing samples count as 0 before blending, so the flag's own value cannot leak into the
    // neighbouring heights.
    return samples[i] == missing ? 0.0f : static_cast<float>(samples[i]);
  };
  const float last = static_cast<float>(cols - 1);
  for (std::int32_t j = 0; j < cols; ++j) {
    const float s = static_cast<float>(centre) + static_cast<float>(j - centre) * stretch;
    // The strict upper limit keeps i + 1 inside the row. In the example above, columns up to 25
    // and from 75 on fall outside and get the default depth.
    if (s > 0.0f && s < last) {
      const auto i = static_cast<std::int32_t>(s);
      const float f = s - static_cast<float>(i);
      // f x s(i + 1) + (1 - f) x s(i), in the form that keeps a level stretch exactly level.
      out[j] = to_sample(sample(i) + f * (sample(i + 1) - sample(i)));
    } else {
      out[j] = depth;
    }
  }
}

void apply_water_depth(std::int16_t* heights, std::int32_t rows, std::int32_t cols,
                       float default_depth) {
  const std::int16_t deep = to_sample(default_depth);
  // The depth is given as a negative height: -50 makes deep -50 and shallow -5.
  const std::int16_t shallow = to_sample(0.1f * default_depth);
  const auto at = [&](std::int32_t r, std::int32_t c) -> std::int16_t& {
    return heights[static_cast<std::int64_t>(r) * cols + c];
  };
  for (std::int32_t r = 0; r < rows; ++r) {
    // Border water is made deep even beside land. The later loops leave the border out, so their
    // four neighbours are inside the grid.
    for (std::int32_t c : {0, cols - 1}) {
      if (at(r, c) < 1) at(r, c) = deep;
    }
  }
  for (std::int32_t c = 0; c < cols; ++c) {
    for (std::int32_t r : {0, rows - 1}) {
      if (at(r, c) < 1) at(r, c) = deep;
    }
  }
  for (std::int32_t r = 1; r < rows - 1; ++r) {
    for (std::int32_t c = 1; c < cols - 1; ++c) {
      std::int16_t& h = at(r, c);
      if (h >= 1) continue;
      const bool beside_land =
          at(r, c - 1) > 0 || at(r, c + 1) > 0 || at(r - 1, c) > 0 || at(r + 1, c) > 0;
      h = beside_land ? shallow : deep;
    }
  }
  for (int pass = 0; pass < 3; ++pass) {
    for (std::int32_t r = 1; r < rows - 1; ++r) {
      for (std::int32_t c = 1; c < cols - 1; ++c) {
        std::int16_t& h = at(r, c);
        const std::int32_t left = at(r, c - 1), right = at(r, c + 1);
        const std::int32_t up = at(r + 1, c), down = at(r - 1, c);
        // Shallow cells stay fixed through the passes and hold the shoreline at that depth.
        if (h == shallow) continue;
        // Land with no neighbour below 0 keeps its height, so smoothing reaches just the cells at
        // the water.
        if (h >= shallow && h >= 0 && left >= 0 && right >= 0 && up >= 0 && down >= 0) continue;
        const std::int32_t sum = h + left + right + up + down;
        // Works in place, so the left and lower neighbours may already be smoothed in this pass.
        // With shallow at -5, a cell of -50 beside one shallow and three deep ones becomes -205 /
        // 5 = -41. Land of 10 with one shallow neighbour and three of 10 becomes (35 + 5) / 5 = 8,
        // as the subtraction cancels that neighbour's depth.
        h = static_cast<std::int16_t>(h < shallow ? sum / 5 : (sum - shallow) / 5);
      }
    }
  }
}
