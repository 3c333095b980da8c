// Reading the scenery's elevation grid: the header ("*.hdr") and the samples ("*.bin", rows of
// little-endian 16-bit heights from the south edge), stretched row by row as they are read.
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "platform/os/files.h"
#include "scene/scene_proxie.h"
#include "scenery/elevation_grid.h"
#include "scenery/land.h"

namespace {

// A header is a few hundred bytes; more than this is not read.
constexpr std::size_t max_header_bytes = 64 * 1024;

// unique_ptr calls this only for a non-null handle, so a file that failed to open is not closed,
// and an open one is closed on every return path.
struct file_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_handle = std::unique_ptr<std::FILE, file_closer>;

bool read_text(const std::string& path, std::string& text) {
  const file_handle f(platform::os::open_file(path, "rb"));
  if (!f) return false;
  // The text is sized to the limit, then cut to the bytes read. A longer header is truncated, and
  // an empty file still succeeds with empty text.
  text.resize(max_header_bytes);
  text.resize(std::fread(text.data(), 1, text.size(), f.get()));
  return true;
}

}  // namespace

bool land::read_elevation_grid() {
  std::string header_path;
  std::string text;
  if (!proxie.find_file_matching(header_path, "*.hdr") || !read_text(header_path, text)) {
    return false;
  }
  const elevation_header h = parse_elevation_header(text);
  has_depth = h.has_depth;
  // An unusable header leaves the previous bounds and sizes in place; only has_depth has changed
  // by then. Later failures return false with the new values already set.
  if (!usable_grid(h)) return false;
  grid_west = h.west;
  grid_south = h.south;
  grid_east = h.east;
  grid_north = h.north;
  rows = h.rows;
  cols = h.cols;
  elev_min = h.elev_min;
  elev_max = h.elev_max;
  missing_value = h.missing;
  spacing = grid_spacing(h);
  // Spacing 90, for example, gives an outside height of -270.
  proxie.outside_height = -3.0f * spacing;
  if (!h.int16) return false;

  const std::size_t samples = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
  // An existing buffer is used as it is, so it must already hold rows x cols samples. A failed
  // allocation gives null, which is tested below.
  if (!heights) heights = new (std::nothrow) std::int16_t[samples];
  std::string samples_path;
  if (!heights || !proxie.find_file_matching(samples_path, "*.bin")) return false;
  const file_handle f(platform::os::open_file(samples_path, "rb"));
  if (!f) return false;

  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(cols) * 2);
  std::vector<std::int16_t> record(static_cast<std::size_t>(cols));
  bool short_file = false;
  for (std::int32_t r = 0; r < rows; ++r) {
    const std::size_t got = short_file ? 0 : std::fread(bytes.data(), 1, bytes.size(), f.get());
    if (got < bytes.size() && !short_file) {
      app.log("DEM file %s ends early", samples_path.c_str());
      short_file = true;
    }
    // Whatever the file did not supply reads as height 0. After the first short row nothing more
    // is read, so the log gets one message.
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(got), bytes.end(), 0);
    for (std::int32_t c = 0; c < cols; ++c) {
      // The low byte comes first: 0x9C then 0xFF make 0xFF9C, which is -100 as a signed height.
      record[static_cast<std::size_t>(c)] =
          static_cast<std::int16_t>(bytes[2 * c] | bytes[2 * c + 1] << 8);
    }
    stretch_row(record.data(), cols, row_latitude(h, r), missing_value, proxie.outside_height,
                heights + static_cast<std::size_t>(r) * static_cast<std::size_t>(cols));
  }
  return true;
}

void land::apply_water_depth() {
  // Grids whose header declares depth keep their own values.
  if (has_depth || !heights) return;
  ::apply_water_depth(heights, rows, cols, proxie.outside_height);
}
