// The default world's two sceneries: "coast", an island with beaches, hills, an airfield, a
// harbour and a town on a sea of 0.25 degrees, and "reef", a low isle east of it. One table
// places their features; the terrain is shaped around them here, and the object lists that
// stand on the terrain take their places from the same table, so a runway lies on the levelled
// strip and the quays around the harbour basin.
#pragma once

#include <cstdint>

namespace world_layout {

// A scenery's elevation grid: its folder name, geographic bounds (degrees) and samples.
struct grid_bounds {
  const char* name;
  double west, south, east, north;
  int rows, cols;
};
inline constexpr grid_bounds coast_grid{"coast", 147.50, 12.00, 147.75, 12.25, 1024, 1024};
inline constexpr grid_bounds reef_grid{"reef", 147.75, 12.10, 147.80, 12.15, 256, 256};

enum class feature_kind {
  island,         // the coastline around its centre; length: its mean diameter; height: its top
  hills,          // the massif; length: its diameter
  airfield,       // a level strip of length x width along the heading, at the height
  harbour,        // a basin of diameter length cut into the coast, quays at the height
  town,           // a gentle slope up from the harbour, reaching the height at its far edge
  missing_patch,  // samples marked missing, out at sea
  isle,           // the reef's isle, length its diameter
};

struct feature {
  feature_kind kind;
  const char* scenery;
  double longitude, latitude;  // the centre, degrees
  float length, width;         // metres along and across the heading
  float heading;               // degrees clockwise from north
  float height;                // metres
};

inline constexpr feature features[] = {
    {feature_kind::island, "coast", 147.615, 12.125, 14000.0f, 14000.0f, 0.0f, 900.0f},
    {feature_kind::hills, "coast", 147.6334, 12.1331, 5000.0f, 5000.0f, 0.0f, 940.0f},
    {feature_kind::airfield, "coast", 147.5892, 12.1196, 2000.0f, 200.0f, 60.0f, 14.0f},
    {feature_kind::harbour, "coast", 147.65864, 12.08920, 700.0f, 700.0f, 0.0f, 2.0f},
    {feature_kind::town, "coast", 147.65089, 12.09556, 2600.0f, 2600.0f, 0.0f, 42.0f},
    {feature_kind::missing_patch, "coast", 147.53, 12.03, 1500.0f, 1000.0f, 0.0f, 0.0f},
    {feature_kind::isle, "reef", 147.775, 12.125, 2200.0f, 2200.0f, 0.0f, 35.0f},
};

// The marker of a missing sample in the sceneries' headers.
inline constexpr std::int16_t missing_sample = -32768;

// The first feature of a kind.
const feature& find(feature_kind kind);

struct place {
  double longitude, latitude;  // degrees
};

// The point `along` metres from the airfield's middle towards its north-east end and `across`
// metres to the right of its centre line.
place on_airfield(double along, double across);

// Terrain heights in metres at a geographic position (degrees): land above 0, the sea at 0
// (the program makes its floor), missing_sample in the gap.
float coast_height(double longitude, double latitude);
float reef_height(double longitude, double latitude);

}  // namespace world_layout
