// What the charts of the GPS and the map windows draw alike: the geographic view of a chart, the
// runways, light marks and navaids of the scenery on it, the scale bar, and the display's angle
// and coordinate formats.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/overlay_vertices.h"

class graphics;
class land;
struct navaid;
namespace platform::gfx {
class device;
}

// A longitude-latitude chart: the centre (clon, clat) at (centre_x, centre_y), sx and sy screen
// units a degree. Differences from the centre are taken in double, so that a chart zoomed in
// far keeps its points in place.
struct chart_view {
  float centre_x = 0.0f, centre_y = 0.0f;
  double longitude = 0.0, latitude = 0.0;
  float sx = 1.0f, sy = 1.0f;

  float screen_x(double lon) const {
    return centre_x + static_cast<float>((lon - longitude) * static_cast<double>(sx));
  }
  float screen_y(double lat) const {
    return centre_y + static_cast<float>((lat - latitude) * static_cast<double>(sy));
  }
  // Within the square window of half-width `hw` degrees about the centre.
  bool near(double lon, double lat, double hw) const {
    return lon - longitude < hw && longitude - lon < hw && lat - latitude < hw &&
           latitude - lat < hw;
  }
};

// The runways of the scenery near the centre: a disc of the runway's colour with the alpha
// given, and the runway as a black bar along its heading.
void draw_runway_marks(platform::gfx::device& d, graphics& g, const chart_view& v, const land& l,
                       double hw, std::uint32_t alpha);
// The light marks near the centre: discs in their colours, outlined in black.
void draw_light_marks(platform::gfx::device& d, graphics& g, const chart_view& v, const land& l,
                      double hw);
// The navaids whose points lie strictly inside the rectangle, in white, with their names in
// font 5's batch (which the caller opens and flushes).
void draw_navaid_marks(platform::gfx::device& d, graphics& g, const chart_view& v,
                       const navaid* navaids, int count, float x1, float y1, float x2, float y2);
// The scale bar of `units_per_mile` screen units a nautical mile at (x, y): its three lines
// appended to `lines` (six vertices, when `room` holds them) and its label queued in font 1's
// batch. The number of vertices appended.
int add_scale_bar(graphics& g, float x, float y, float units_per_mile, coloured_vertex* lines,
                  int room);

// Whole degrees 0..359 of an angle in radians, truncated, one turn added when negative.
int whole_degrees(float radians);
// "dd:mm:ss" and the letter of the side, from the absolute value in degrees.
void format_dms(float degrees, char positive, char negative, char* out, std::size_t size);
