// The chart symbols the GPS and map windows share.
#include "cockpit/windows/chart_symbols.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/d3d_font.h"
#include "app/graphics.h"
#include "scene/scene_proxie.h"
#include "scenery/land.h"

namespace {

// Projects scenery points through the caller's chart_view and marks those in view. Shapes go to
// the device at once, while names and the scale label are only queued, so the caller must have the
// text batches open. The scale bar's lines go into the caller's vertex buffer instead.
constexpr std::uint32_t white = 0xFFFFFFFFu;
constexpr std::uint32_t black = 0xFF000000u;
// 60 nautical miles of 1852 m: metres divided by this are degrees, which sy turns into screen
// units.
constexpr float metres_a_degree = 111120.0f;
constexpr float circle_steps = 18.0f;
constexpr float map_aspect = 0.75f;

}  // namespace

void draw_runway_marks(platform::gfx::device& d, graphics& g, const chart_view& v, const land& l,
                       double hw, std::uint32_t alpha) {
  // The count is held to the record array, so a negative or oversized one cannot index outside it.
  const int count = std::clamp(l.runways.count, 0, static_cast<int>(std::size(l.runways.records)));
  const std::uint32_t disc = alpha << 24 | 0x00FFFF00u;
  for (int i = 0; i < count; ++i) {
    const runway_record& r = l.runways.records[i];
    if (!v.near(r.longitude, r.latitude, hw)) continue;
    const float x = v.screen_x(r.longitude), y = v.screen_y(r.latitude);
    // The floor keeps short runways visible: an extent of 2000 at sy = 10 gives 0.09, but at sy =
    // 2 only 0.018, so 0.025 is used.
    const float half = std::max(0.025f, r.cross_extent * 0.5f * v.sy / metres_a_degree);
    const float a = -r.heading;
    const float mx = x + std::cos(a) * half * map_aspect, my = y + std::sin(a) * half;
    g.submit(d, g.fill_circle(mx, my, 1.5f * half, disc, circle_steps, 0.0f, map_aspect));
    g.submit(d, g.fill_rotated_rect(mx, my, half, 0.1f * half, a, black));
  }
}

void draw_light_marks(platform::gfx::device& d, graphics& g, const chart_view& v, const land& l,
                      double hw) {
  const int count = std::clamp(l.lights.count, 0, static_cast<int>(std::size(l.lights.records)));
  for (int i = 0; i < count; ++i) {
    const light_marker& m = l.lights.records[i];
    if (!v.near(m.longitude, m.latitude, hw)) continue;
    const float x = v.screen_x(m.longitude), y = v.screen_y(m.latitude);
    g.submit(d, g.fill_circle(x, y, 0.02f, m.color, circle_steps, 0.0f, map_aspect));
    g.submit(d, g.draw_circle(x, y, 0.02f, black, circle_steps, 0.0f, map_aspect));
  }
}

void draw_navaid_marks(platform::gfx::device& d, graphics& g, const chart_view& v,
                       const navaid* navaids, int count, float x1, float y1, float x2, float y2) {
  constexpr int name_font = 5;
  for (int i = 0; i < count; ++i) {
    const navaid& n = navaids[i];
    const float x = v.screen_x(n.longitude), y = v.screen_y(n.latitude);
    // Negating the whole test also skips a coordinate that is not a number.
    if (!(x > x1 && x < x2 && y > y1 && y < y2)) continue;
    switch (n.kind) {
      case navaid::adf:
        g.submit(d, g.draw_circle(x, y, 0.015f, white, circle_steps, 0.0f, map_aspect));
        g.submit(d, g.draw_circle(x, y, 0.035f, white, circle_steps, 0.0f, map_aspect));
        break;
      case navaid::vor:
        g.submit(d, g.draw_circle(x, y, 0.035f, white, circle_steps, 0.0f, map_aspect));
        g.submit(d, g.draw_spokes(x, y, 0.035f, 0.05f, white));
        break;
      case navaid::ils: {
        // Navaid headings are in degrees, unlike the runways', which go to cos and sin
        // unconverted.
        const float c = n.heading * 0.017453293f;
        g.submit(d, g.draw_sector(x, y, 0.1f, -c, white, 3.0f));
        // The name lies 0.18 from the point, against the heading: below it for 0 degrees, to its
        // left for 90.
        const float nx = x - 0.18f * std::sin(c), ny = y - 0.18f * std::cos(c);
        g.queue_text(nx - 0.1f, ny - 0.05f, nx + 0.1f, ny + 0.05f, n.name, white, 1.0f, 1.0f,
                     name_font, text_flags::centre);
        continue;
      }
      default:
        continue;
    }
    g.queue_text(x - 0.1f, y - 0.18f, x + 0.1f, y, n.name, white, 1.0f, 1.0f, name_font,
                 text_flags::centre);
  }
}

int add_scale_bar(graphics& g, float x, float y, float units_per_mile, coloured_vertex* lines,
                  int room) {
  constexpr float steps[] = {2000, 1000, 500, 200, 100, 50, 20, 10, 5, 2, 1, 0.5f, 0.2f};
  // Stays when even 0.2 miles would reach 0.4 units. Otherwise the longest step under 0.4 wins: at
  // 0.03 units a mile, 20 gives 0.6 and 10 gives 0.3, so the label reads 10 NM.
  float miles = 0.1f;
  for (float s : steps) {
    if (s * units_per_mile < 0.4f) {
      miles = s;
      break;
    }
  }
  const float length = miles * units_per_mile;
  char label[24];
  if (miles < 1.0f)
    std::snprintf(label, sizeof label, "%3.1f NM", static_cast<double>(miles));
  else
    std::snprintf(label, sizeof label, "%d NM", static_cast<int>(miles));
  g.queue_text_rgba(x, y, x + length, y + 0.1f, label, 0.0f, 0.0f, 0.0f, 1.0f, true,
                    text_flags::centre);
  // Without room for all six vertices no line is written, but the label is already queued.
  if (room < 6) return 0;
  const float ends[6][2] = {{x, y},         {x + length, y}, {x, y},
                            {x, y + 0.05f}, {x + length, y}, {x + length, y + 0.05f}};
  for (int i = 0; i < 6; ++i) lines[i] = {ends[i][0], ends[i][1], 0.0f, black};
  return 6;
}

int whole_degrees(float radians) {
  // The cast truncates toward zero: -90.5 degrees becomes -90, then 270. The input must lie within
  // one turn of zero, since only one turn is added.
  const int d = static_cast<int>(radians * 57.29578f);
  return d < 0 ? d + 360 : d;
}

void format_dms(float degrees, char positive, char negative, char* out, std::size_t size) {
  const double v = std::fabs(static_cast<double>(degrees));
  const int whole = static_cast<int>(v);
  const double f = v - whole;
  // Minutes and seconds are truncated, not rounded: 12.53125 leaves 31.875 minutes, then 52.5
  // seconds, and prints 12:31:52.
  const int minutes = static_cast<int>(f * 60.0);
  const int seconds = static_cast<int>(f * 3600.0 - minutes * 60.0);
  std::snprintf(out, size, "%02d:%02d:%02d%c", whole, minutes, seconds,
                degrees < 0.0f ? negative : positive);
}
