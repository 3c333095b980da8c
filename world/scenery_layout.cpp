// The terrain of the default world's sceneries, shaped around the layout's features.
#include "scenery_layout.h"

#include <algorithm>
#include <cmath>

#include "pictures.h"

namespace world_layout {

namespace {

using world_pictures::mix;
using world_pictures::smooth;
using world_pictures::value_noise;

constexpr double metres_per_degree = 111120.0;
constexpr double degrees_per_radian = 57.29577951308232;

// Metres east and north of a feature's centre.
struct offset {
  double east, north;
  double distance() const { return std::hypot(east, north); }
};

offset from(const feature& f, double longitude, double latitude) {
  return {(longitude - f.longitude) * metres_per_degree * std::cos(f.latitude / degrees_per_radian),
          (latitude - f.latitude) * metres_per_degree};
}

// Metres along the feature's heading and across it.
void along_across(const feature& f, const offset& o, double& along, double& across) {
  const double h = f.heading / degrees_per_radian;
  along = o.east * std::sin(h) + o.north * std::cos(h);
  across = o.east * std::cos(h) - o.north * std::sin(h);
}

float clamp01(double v) {
  return static_cast<float>(std::clamp(v, 0.0, 1.0));
}

// Noise over metres, a lattice cell every `cell` metres, 0..1.
float noise(double east, double north, double cell, std::uint32_t seed) {
  return value_noise(static_cast<float>(east / cell), static_cast<float>(north / cell), 1 << 20,
                     seed);
}

// The island's natural ground: the sea outside its lobed coastline, a beach band inside it,
// lowland rising inland and the massif, roughened by noise.
float island_ground(double longitude, double latitude) {
  const feature& island = find(feature_kind::island);
  const offset o = from(island, longitude, latitude);
  const double angle = std::atan2(o.north, o.east);
  const double radius =
      island.length / 2.0 *
      (1.0 + 0.10 * std::sin(3.0 * angle + 0.7) + 0.05 * std::sin(7.0 * angle + 2.1));
  const double inside = 1.0 - o.distance() / radius;  // 0 on the coast, 1 at the centre
  if (inside <= 0.0) return 0.0f;
  constexpr double beach = 0.05;  // about 350 m of sand
  if (inside < beach) return static_cast<float>(1.0 + 3.0 * inside / beach);
  const float lowland = static_cast<float>(4.0 + 40.0 * (inside - beach) / (1.0 - beach));
  const feature& hills = find(feature_kind::hills);
  const double d = from(hills, longitude, latitude).distance() / (hills.length / 2.0);
  const float rough =
      noise(o.east, o.north, 900.0, 61) * 0.6f + noise(o.east, o.north, 250.0, 62) * 0.4f;
  const float massif = hills.height * static_cast<float>(std::exp(-d * d)) * (0.7f + 0.3f * rough);
  const float ridges = 25.0f * clamp01(inside * 3.0) * rough;
  return std::min(island.height, lowland + massif + ridges);
}

// Blends the ground towards a level of its own: fully inside, not at all beyond the band.
float level_with(float ground, float level, double outside, double band) {
  return mix(level, ground, smooth(clamp01(outside / band)));
}

}  // namespace

const feature& find(feature_kind kind) {
  for (const feature& f : features)
    if (f.kind == kind) return f;
  return features[0];
}

place on_airfield(double along, double across) {
  const feature& strip = find(feature_kind::airfield);
  const double h = strip.heading / degrees_per_radian;
  const double east = along * std::sin(h) + across * std::cos(h);
  const double north = along * std::cos(h) - across * std::sin(h);
  return {
      strip.longitude + east / (metres_per_degree * std::cos(strip.latitude / degrees_per_radian)),
      strip.latitude + north / metres_per_degree};
}

float coast_height(double longitude, double latitude) {
  float h = island_ground(longitude, latitude);
  const bool land = h > 0.0f;

  // The airfield: level over the strip and a margin, blended into the ground around it.
  const feature& strip = find(feature_kind::airfield);
  double along = 0.0, across = 0.0;
  along_across(strip, from(strip, longitude, latitude), along, across);
  const double beyond = std::max(std::fabs(along) - (strip.length / 2.0 + 80.0),
                                 std::fabs(across) - (strip.width / 2.0 + 80.0));
  if (land) h = level_with(h, strip.height, beyond, 400.0);

  // The harbour basin, quays round its landward side, and the town's slope up from them.
  const feature& harbour = find(feature_kind::harbour);
  const feature& town = find(feature_kind::town);
  const double basin = harbour.length / 2.0, quays = basin + 120.0;
  const double from_harbour = from(harbour, longitude, latitude).distance();
  if (from_harbour < basin) return 0.0f;
  if (land) {
    const double top = from(harbour, town.longitude, town.latitude).distance() + town.length / 2.0;
    const double rise = std::clamp((from_harbour - quays) / (top - quays), 0.0, 1.0);
    const float slope = mix(harbour.height, town.height, static_cast<float>(rise));
    const double past_town = from(town, longitude, latitude).distance() - town.length / 2.0;
    h = from_harbour < quays ? harbour.height : level_with(h, slope, past_town, 300.0);
  }

  // A gap in the samples out at sea.
  const feature& gap = find(feature_kind::missing_patch);
  along_across(gap, from(gap, longitude, latitude), along, across);
  if (!land && std::fabs(along) < gap.length / 2.0 && std::fabs(across) < gap.width / 2.0) {
    return missing_sample;
  }
  return h;
}

float reef_height(double longitude, double latitude) {
  const feature& isle = find(feature_kind::isle);
  const offset o = from(isle, longitude, latitude);
  const double angle = std::atan2(o.north, o.east);
  const double radius = isle.length / 2.0 * (1.0 + 0.15 * std::sin(2.0 * angle + 1.3));
  const double inside = 1.0 - o.distance() / radius;
  if (inside <= 0.0) return 0.0f;
  const float rough = noise(o.east, o.north, 180.0, 71);
  return std::min(isle.height, static_cast<float>(1.0 + isle.height * std::pow(inside, 1.5)) *
                                   (0.85f + 0.15f * rough));
}

}  // namespace world_layout
