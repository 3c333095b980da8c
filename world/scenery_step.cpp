// The default world's sceneries, "coast" and "reef": each an elevation grid (header and 16-bit
// samples) shaped from the layout, its texture rules in "scenery.txt", its terrain textures and
// detail textures, and its overhead map. The reef also brings its texture map ("txt.bmp"), made
// as the program makes one from its rules; the coast leaves that to the program.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "pictures.h"
#include "platform/image/image.h"
#include "platform/os/random.h"
#include "scenery/elevation_grid.h"
#include "scenery/texture_map.h"
#include "scenery_layout.h"
#include "world_steps.h"

namespace {

namespace fs = std::filesystem;
namespace img = platform::image;
using namespace world_pictures;
using world_layout::grid_bounds;

using height_fn = float (*)(double longitude, double latitude);

// A texture rule as scenery.txt states it: slopes in metres of height per metre.
struct rule_line {
  float min_alt, max_alt, min_slope, max_slope, probability;
  const char* texture;
};

// A row of objects scattered on the terrain. Bit i of bits stands for the scenery's rule i,
// counting from 0, so 0xC = 4 + 8 means rules 2 and 3; inserting or reordering rules means
// changing these masks too.
struct array_line {
  float width, height, radius, count;
  std::uint32_t bits;
  const char* texture;
};

struct scenery_content {
  // A reference, so the grid must outlive this object; the layout's constants do.
  const grid_bounds& grid;
  height_fn height;
  // Metres one texture covers at most; it shares the first line of scenery.txt with the number of
  // rules.
  float texture_width;
  std::vector<rule_line> rules;
  std::vector<array_line> arrays;
  bool texture_map;  // the world brings its txt.bmp
  std::uint32_t map_size;
};

// Binary mode keeps the "\r\n" endings as they are and lets the same function write the samples
// and txt.bmp: the string's length decides how much is written, so zero bytes pass through.
bool write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

// The format must take exactly one double; a result over 63 characters would be cut.
std::string format(const char* f, double a) {
  char text[64];
  std::snprintf(text, sizeof text, f, a);
  return text;
}

// The header, one "key = value" a line in the reader's order, as the importer writes it.
std::string header_text(const scenery_content& s, float low, float high) {
  const grid_bounds& g = s.grid;
  std::string t;
  const auto line = [&](const char* key, const std::string& value) {
    t += std::string(key) + " = " + value + "\r\n";
  };
  line("file_title", g.name);
  line("data_format", "int16");
  line("map_projection", "Lat/Lon");
  // Two decimals hold the layout's bounds exactly (147.75, 12.10). A finer bound would be rounded
  // here while samples_of works from the full value, and the header would no longer match the
  // samples.
  line("left_map_x", format("%.2f", g.west));
  line("lower_map_y", format("%.2f", g.south));
  line("right_map_x", format("%.2f", g.east));
  line("upper_map_y", format("%.2f", g.north));
  line("number_of_rows", std::to_string(g.rows));
  line("number_of_columns", std::to_string(g.cols));
  line("elev_m_unit", "meters");
  // The extremes come from 16-bit samples, so they are whole numbers of at most five digits, which
  // %g prints in full.
  line("elev_m_minimum", format("%g", low));
  line("elev_m_maximum", format("%g", high));
  line("elev_m_missing_flag", std::to_string(world_layout::missing_sample));
  return t;
}

// Rows from the south, columns in equal steps of longitude.
std::vector<std::int16_t> samples_of(const scenery_content& s) {
  const grid_bounds& g = s.grid;
  std::vector<std::int16_t> out(static_cast<std::size_t>(g.rows) * g.cols);
  for (int r = 0; r < g.rows; ++r) {
    // The step divides by the number of rows, not by rows - 1, so row 0 lies on the south edge and
    // the last row one step short of the north edge: with 0.25 degrees and 1024 rows, about
    // 0.00024 degrees short. Columns work the same way from west to east.
    const double latitude = g.south + r * (g.north - g.south) / g.rows;
    for (int c = 0; c < g.cols; ++c) {
      const double longitude = g.west + c * (g.east - g.west) / g.cols;
      // Heights are rounded to whole metres and must fit 16 bits. The missing marker, -32768, is
      // the lowest value that fits and comes through the rounding unchanged.
      out[static_cast<std::size_t>(r) * g.cols + c] =
          static_cast<std::int16_t>(std::lround(s.height(longitude, latitude)));
    }
  }
  return out;
}

// Two bytes a sample, the low byte first whatever the machine's own order. Going through the
// unsigned type makes the shift well defined for negative heights: -32768 becomes 0x8000 and is
// stored as 00 80.
std::string sample_bytes(const std::vector<std::int16_t>& samples) {
  std::string bytes(samples.size() * 2, '\0');
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto u = static_cast<std::uint16_t>(samples[i]);
    bytes[2 * i] = static_cast<char>(u & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(u >> 8);
  }
  return bytes;
}

// scenery.txt in the form the program's writer gives it.
std::string rules_text(const scenery_content& s) {
  // Reused for each formatted line; a line longer than 255 characters would be cut and lose its
  // "\r\n", so texture names have to stay short.
  char line[256];
  std::string t;
  std::snprintf(line, sizeof line, "%zu\t%g\r\n", s.rules.size(), s.texture_width);
  t += line;
  for (const rule_line& r : s.rules) {
    std::snprintf(line, sizeof line, "%g\t%g\t%g\t%g\t%g\t%s\r\n", r.min_alt, r.max_alt,
                  r.min_slope, r.max_slope, r.probability, r.texture);
    t += line;
  }
  // The blank line divides the rules from the arrays, whose count comes first just as the rules'
  // count does.
  std::snprintf(line, sizeof line, "\r\n%zu\r\n", s.arrays.size());
  t += line;
  for (const array_line& a : s.arrays) {
    std::snprintf(line, sizeof line, "%g\t%g\t%g\t%g\t0x%08x\t%s\r\n", a.width, a.height, a.radius,
                  a.count, a.bits, a.texture);
    t += line;
  }
  for (const char* text :
       {"", "// description of scenery texture files", "", "num_textures, max_texture_width",
        "min_alt, max_alt, min_slope, max_slope, probability, texture_name", "...", "num_arrays",
        "width, height, array_size, elements, texture_bits, texture_name", "...", "", "Notes:", "",
        "texture_width is the maximum width in meters this texture can cover.",
        "probability is the brobability this texture is used even if conditions are met.",
        "texture_bits is a binary combination of power of two of texture index for",
        "which this array is active, for example if array is to be active for",
        "texture index 2 and 3 texture_bits = 4+8 = 0x0C", ""}) {
    t += std::string(text) + "\r\n";
  }
  return t;
}

// The texture map the program would make: the samples stretched and given their sea floor as
// its reader does, then the rules applied with the program's generator from a fixed seed.
std::vector<std::uint8_t> texture_map_of(const scenery_content& s, const std::string& header,
                                         const std::vector<std::int16_t>& samples) {
  // Parsed back from the header's text rather than taken from the grid, so the map rests on the
  // same values a reader of the .hdr file gets.
  const elevation_header h = parse_elevation_header(header);
  const float spacing = grid_spacing(h);
  const float depth = -3.0f * spacing;
  std::vector<std::int16_t> heights(samples.size());
  for (int r = 0; r < h.rows; ++r) {
    const std::size_t row = static_cast<std::size_t>(r) * h.cols;
    // Each row is stretched by its own latitude into a separate buffer, which leaves the samples
    // untouched.
    stretch_row(samples.data() + row, h.cols, row_latitude(h, r), h.missing, depth,
                heights.data() + row);
  }
  // Runs over the whole grid, so it has to wait until the loop has filled every row.
  if (!h.has_depth) apply_water_depth(heights.data(), h.rows, h.cols, depth);
  std::vector<texture_rule> rules;
  for (const rule_line& r : s.rules) {
    // A rule's slope is metres per metre, while the generator takes squared height differences
    // over one grid spacing. With a spacing of 20 m, a slope of 0.4 becomes 8 m and is passed as
    // 64. Squaring drops the sign, so slopes must not be negative.
    const float low = r.min_slope * spacing, high = r.max_slope * spacing;
    rules.push_back({r.min_alt, r.max_alt, low * low, high * high, r.probability});
  }
  // The seed must be set right before the draws: another random number taken in between would
  // shift all the values after it and change the map.
  platform::os::seed_random(16);
  std::vector<float> draws(texture_draws);
  for (float& d : draws) {
    d = static_cast<float>(platform::os::random_int()) /
        static_cast<float>(platform::os::random_max);
  }
  std::vector<std::uint8_t> map(heights.size());
  generate_texture_map(heights.data(), h.rows, h.cols, rules.data(),
                       static_cast<std::int32_t>(rules.size()), draws.data(), map.data());
  return encode_texture_map(map.data(), h.rows, h.cols);
}

// --- pictures: 256 x 256 tiling textures, none with a pure black texel ---

std::uint32_t tinted(float r, float g, float b, float n) {
  // Noise from 0 to 1 scales the colour by 0.8 to 1.2, so its middle, 0.5, leaves the colour as
  // given. The floor of 0.08 on each channel is what keeps texels off pure black, however dark the
  // colour passed in.
  const float k = 0.8f + 0.4f * n;
  return argb(1, std::fmax(0.08f, r * k), std::fmax(0.08f, g * k), std::fmax(0.08f, b * k));
}

struct texture_picture {
  const char* name;
  pixel_fn pixel;
};

// write_texture finds pictures here by name, so a texture named in a rule needs an entry, or its
// scenery fails to write. The arrays' .dds textures are not made from this table.
const texture_picture textures[] = {
    {"seabed.jpg",
     [](float s, float t) { return tinted(0.55f, 0.56f, 0.48f, tiled_noise(s, t, 8, 4, 101)); }},
    {"sand.jpg",
     [](float s, float t) { return tinted(0.86f, 0.78f, 0.58f, tiled_noise(s, t, 32, 3, 102)); }},
    {"grass.jpg",
     [](float s, float t) { return tinted(0.32f, 0.52f, 0.2f, tiled_noise(s, t, 16, 4, 103)); }},
    {"scrub.jpg",
     [](float s, float t) {
       const float n = tiled_noise(s, t, 16, 4, 104);
       // Turns noise into patches: up to 0.5 it is bare ground, from about 0.67 it is full bush,
       // and between them the colours blend. Clamping comes first so that smooth gets a value from
       // 0 to 1.
       const float bush = smooth(std::fmin(1.0f, std::fmax(0.0f, (n - 0.5f) * 6.0f)));
       return tinted(mix(0.52f, 0.24f, bush), mix(0.5f, 0.36f, bush), mix(0.3f, 0.14f, bush), n);
     }},
    {"rock.jpg",
     [](float s, float t) {
       const float n = tiled_noise(s, t, 8, 5, 105);
       // The noise passes through 0.5 along winding lines; darkening only the narrow band within
       // 0.02 of it draws those lines as cracks.
       const float crack = std::fabs(tiled_noise(s, t, 4, 3, 106) - 0.5f) < 0.02f ? 0.6f : 1.0f;
       return tinted(0.52f * crack, 0.5f * crack, 0.47f * crack, n);
     }},
    {"dense_grass.jpg",
     [](float s, float t) { return tinted(0.5f, 0.5f, 0.5f, tiled_noise(s, t, 64, 2, 107)); }},
    {"dense_sand.jpg",
     [](float s, float t) { return tinted(0.55f, 0.55f, 0.55f, tiled_noise(s, t, 64, 2, 108)); }},
    {"reef_floor.jpg",
     [](float s, float t) { return tinted(0.55f, 0.72f, 0.68f, tiled_noise(s, t, 8, 4, 111)); }},
    {"reef_sand.jpg",
     [](float s, float t) { return tinted(0.93f, 0.9f, 0.8f, tiled_noise(s, t, 32, 3, 112)); }},
    {"reef_grass.jpg",
     [](float s, float t) { return tinted(0.45f, 0.6f, 0.25f, tiled_noise(s, t, 16, 4, 113)); }},
};

bool write_texture(const fs::path& folder, const char* name) {
  for (const texture_picture& t : textures) {
    if (std::string(t.name) == name)
      return draw(folder / name, img::format::a8r8g8b8, 256, 256, t.pixel);
  }
  return false;
}

// The overhead map, north up: the sea blue, the beaches sand, the land by height lit from the
// north-west.
bool write_map(const fs::path& path, const scenery_content& s) {
  const grid_bounds& g = s.grid;
  // One map pixel in degrees of latitude. write_map uses it for longitude as well, which fits
  // because both grids span as many degrees across as up.
  const double step = (g.north - g.south) / s.map_size;
  return draw(path, img::format::a8r8g8b8, s.map_size, s.map_size, [&](float u, float v) {
    const double lon = g.west + u * (g.east - g.west), lat = g.north - v * (g.north - g.south);
    const float h = s.height(lon, lat);
    // Also catches the missing samples, whose marker is far below 0, so the gap is painted as sea.
    if (h <= 0.0f) return argb(1, 0.2f, 0.42f, 0.66f);
    if (h < 5.0f) return argb(1, 0.86f, 0.8f, 0.6f);
    const float east = s.height(lon + step, lat) - h, north = s.height(lon, lat + step) - h;
    // Level ground gets 0.9. The clamp keeps steep ground readable, and also bounds the huge
    // difference that arises when a neighbouring point is missing.
    const float light = std::fmin(1.2f, std::fmax(0.5f, 0.9f + 0.02f * (north - east)));
    // Blends from lowland green at the shore to bare high ground at 900 m, and stays there above
    // it; at 450 m the red part is halfway, 0.485.
    const float k = std::fmin(1.0f, h / 900.0f);
    return argb(1, light * mix(0.35f, 0.62f, k), light * mix(0.55f, 0.5f, k),
                light * mix(0.25f, 0.42f, k));
  });
}

// Aerial photos of a scenery's west and east halves: a shaded relief of its grid with fields
// painted on the land in a patchwork, and "photos.txt" naming them with their bounds.
bool write_photos(const fs::path& folder, const scenery_content& s) {
  const grid_bounds& g = s.grid;
  const double middle = 0.5 * (g.west + g.east);
  const double step = (g.north - g.south) / 1024.0;
  // Each photo is 1024 pixels square but covers half the width, so its pixels are twice as fine
  // from west to east as from south to north.
  const auto photo = [&](const char* name, double west, double east) {
    return draw(folder / name, img::format::a8r8g8b8, 1024, 1024, [&](float u, float v) {
      const double lon = west + u * (east - west), lat = g.north - v * (g.north - g.south);
      const float h = s.height(lon, lat);
      if (h <= 0.0f) return argb(1, 0.16f, 0.38f, 0.6f);
      if (h < 3.0f) return argb(1, 0.88f, 0.82f, 0.62f);
      const float east_rise = s.height(lon + step, lat) - h;
      const float north_rise = s.height(lon, lat + step) - h;
      const float light =
          std::fmin(1.25f, std::fmax(0.55f, 1.0f + 0.04f * (north_rise - east_rise)));
      // Fields of about 100 m, each one crop.
      const int fx = static_cast<int>(std::floor(lon / 0.0009)),
                fz = static_cast<int>(std::floor(lat / 0.0009));
      // The field's indices come from absolute degrees, not from the photo's u and v, so a field
      // cut by the middle line has the same crop in both photos. The three channels below must
      // share the limits 0.33 and 0.66, or a crop would mix the colours of two.
      const float crop = lattice(fx, fz, 23u);
      const float r = crop < 0.33f ? 0.42f : crop < 0.66f ? 0.62f : 0.3f;
      const float gr = crop < 0.33f ? 0.6f : crop < 0.66f ? 0.58f : 0.48f;
      const float b = crop < 0.33f ? 0.25f : crop < 0.66f ? 0.3f : 0.2f;
      return argb(1, light * r, light * gr, light * b);
    });
  };
  char text[1024];
  // Four decimals, because the middle needs more than the header's two: the reef's is 147.775. The
  // arguments run west, east, north, south for each photo, in the order of the labels.
  std::snprintf(
      text, sizeof text,
      "// Aerial photos of the isle, its west and east halves\n"
      "0\t[clip_photos]\n"
      "photo_west.jpg\t[name]\n%.4f\t[west]\n%.4f\t[east]\n%.4f\t[north]\n%.4f\t[south]\n"
      "photo_east.jpg\t[name]\n%.4f\t[west]\n%.4f\t[east]\n%.4f\t[north]\n%.4f\t[south]\n",
      g.west, middle, g.north, g.south, middle, g.east, g.north, g.south);
  // The text goes last, so photos.txt is written only once both pictures have succeeded.
  return photo("photo_west.jpg", g.west, middle) && photo("photo_east.jpg", middle, g.east) &&
         write_text(folder / "photos.txt", text);
}

bool write_scenery(const fs::path& root, const scenery_content& s) {
  const fs::path folder = root / "scenery" / s.grid.name;
  std::error_code error;
  // The error code form reports failure without throwing, and a folder that already exists is no
  // error. The result is checked below, before the first file is written.
  fs::create_directories(folder, error);
  const std::vector<std::int16_t> samples = samples_of(s);
  // Starting at 0 keeps sea level inside the stated range even if all samples lie above it.
  float low = 0.0f, high = 0.0f;
  for (std::int16_t v : samples) {
    // Counting the marker would put the minimum at -32768.
    if (v == world_layout::missing_sample) continue;
    low = std::min(low, static_cast<float>(v));
    high = std::max(high, static_cast<float>(v));
  }
  const std::string header = header_text(s, low, high);
  const std::string name = s.grid.name;
  bool ok = !error && write_text(folder / (name + ".hdr"), header) &&
            write_text(folder / (name + ".bin"), sample_bytes(samples)) &&
            write_text(folder / "scenery.txt", rules_text(s)) && write_map(folder / "map.jpg", s);
  // Once something has failed, ok short-circuits and the remaining textures are not drawn.
  for (const rule_line& r : s.rules) ok = ok && write_texture(folder, r.texture);
  if (ok && s.texture_map) {
    const std::vector<std::uint8_t> map = texture_map_of(s, header, samples);
    ok = write_text(folder / "txt.bmp", std::string(map.begin(), map.end()));
  }
  return ok;
}

bool write_sceneries(const fs::path& root) {
  // The last rule spans all the heights and slopes in use with probability 1, so ground that the
  // others leave out, such as slopes over 0.7 or land above 700 m, still has a texture. The masks
  // follow the rules' order: palms on sand (0x2), trees on grass and scrub (0xC), tufts on grass
  // (0x4).
  const scenery_content coast{
      world_layout::coast_grid,
      world_layout::coast_height,
      300.0f,
      {{-10000, 1, 0, 100, 1, "seabed.jpg"},
       {1, 6, 0, 0.35f, 1, "sand.jpg"},
       {6, 400, 0, 0.35f, 1, "grass.jpg"},
       {6, 700, 0, 0.7f, 0.6f, "scrub.jpg"},
       {-10000, 10000, 0, 100, 1, "rock.jpg"}},
      {{6, 9, 300, 400, 0x2, "palm.dds"},
       {8, 12, 600, 1500, 0xC, "tree.dds"},
       {1.5f, 1.2f, 150, 800, 0x4, "tuft.dds"}},
      false,
      1024,
  };
  const scenery_content reef{
      world_layout::reef_grid,
      world_layout::reef_height,
      200.0f,
      {{-10000, 1, 0, 100, 1, "reef_floor.jpg"},
       {1, 5, 0, 0.4f, 1, "reef_sand.jpg"},
       {-10000, 10000, 0, 100, 1, "reef_grass.jpg"}},
      {{6, 9, 200, 150, 0x2, "palm.dds"}},
      true,
      512,
  };
  const fs::path coast_folder = root / "scenery" / "coast";
  // write_scenery creates the folders, so the photos and the detail textures must come after it.
  // The two dense textures are written by name because no rule mentions them, and the loop over
  // the rules would not make them.
  return write_scenery(root, coast) && write_scenery(root, reef) &&
         write_photos(root / "scenery" / "reef", reef) &&
         write_texture(coast_folder, "dense_grass.jpg") &&
         write_texture(coast_folder, "dense_sand.jpg");
}

const world_step step("sceneries", write_sceneries);

}  // namespace
