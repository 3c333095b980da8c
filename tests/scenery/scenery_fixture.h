// Small sceneries for the land's tests: grid headers and samples, rules files and texture
// images written into a temporary working folder, and the land and device states they run in.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/types.h"
#include "platform/math/types.h"
#include "support/temp_folder.h"

namespace scenery_test {

// The values of a grid header, written one "key = value" a line in the header's order.
struct grid_spec {
  std::string title = "test_grid";
  std::string format = "int16";
  double west = 10.0, south = 0.0, east = 10.01, north = 0.01;  // a square cell at the equator
  int rows = 8, cols = 8;
  double elev_min = 0.0, elev_max = 500.0;
  int missing = -32768;
};
std::string header_text(const grid_spec& g);
std::string sample_bytes(const std::vector<std::int16_t>& samples);
// rows x cols samples of base + per_col x column + per_row x row.
std::vector<std::int16_t> plane(int rows, int cols, int base, int per_col, int per_row);

// Writes "scenery/<name>/<name>.hdr" and ".bin".
void write_grid(const test_support::temp_folder& folder, const std::string& name,
                const grid_spec& g, const std::vector<std::int16_t>& samples);
// Writes a 32-bit image file (DDS) of w x h texels from a function of the texel's position.
void write_image(const test_support::temp_folder& folder, const std::string& name, int w, int h,
                 const std::function<std::uint32_t(int x, int y)>& texel);
// One rule a line as scenery.txt has them: min_alt, max_alt, min_slope, max_slope, probability,
// name; no arrays.
std::string rules_text(float width, const std::vector<std::string>& rule_lines);
// A model file of one flat square of `half` metres each way about (x, z) at height y, white
// and opaque.
std::string flat_square(float x, float z, float half, float y);
// The land's update with that square, as "roof.x" in the folder, among the land's objects for
// the one update: the shadow map it draws holds the roof's shadow, and the roof is gone after.
void update_with_roof(const test_support::temp_folder& folder, float x, float z, float half,
                      float y);
// A pixel's channels.
inline int red(platform::gfx::argb c) {
  return static_cast<int>(c >> 16 & 0xFF);
}
inline int green(platform::gfx::argb c) {
  return static_cast<int>(c >> 8 & 0xFF);
}
inline int blue(platform::gfx::argb c) {
  return static_cast<int>(c & 0xFF);
}

// The scene's land emptied and the service object's ground state at its start-up values, for
// the time of a test; the working folder is a fresh temporary one.
class land_test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  test_support::temp_folder folder;
};

// What the camera's own update and the sky's lighting leave behind for the tests after: the
// camera's placing and view angles, the heights it measured and the sun; taken when made and
// put back by restore().
class camera_and_sun {
 public:
  camera_and_sun();
  void restore() const;

 private:
  platform::math::matrix world_;
  float view_pitch_, view_yaw_;
  std::array<float, 6> heights_;  // ground, water, alt, clearance, object clearance, north
  std::uint8_t above_water_, night_;
  std::array<float, 4> sky_state_;
  std::array<float, 3> sun_color_;
  platform::gfx::light sun_;
};

// The same with the software device open (its volume textures limited to 64 texels a side).
class land_device_test : public land_test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A scenery `name` of the grid, one rule ("ground.dds", grey) and, when given, its txt.bmp.
  void write_scenery(const std::string& name, const grid_spec& g,
                     const std::vector<std::int16_t>& samples,
                     const std::vector<std::uint8_t>& texture_map = {});
};

}  // namespace scenery_test
