// The GPS pages drawn into the display face of the "GPS MAP" window, in its window units: the
// Position, Compass, Map and Time pages that NAV cycles, and the Goto, Mark and Menu pages.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>

#include "app/d3d_font.h"
#include "app/graphics.h"
#include "cockpit/windows/chart_symbols.h"
#include "cockpit/windows/gps.h"
#include "platform/gfx/device.h"
#include "platform/math/math.h"
#include "platform/os/local_time.h"
#include "scene/scene_proxie.h"
#include "scenery/land.h"

namespace gfx = platform::gfx;
namespace math = platform::math;

namespace {

constexpr std::uint32_t white = 0xFFFFFFFFu;
constexpr std::uint32_t black = 0xFF000000u;
constexpr float row_height = 0.08f;
constexpr float degrees_to_radians = 0.017453293f;
constexpr int text_font = 3;
constexpr int list_font = 1;
// A text's index is the cursor value that highlights it on the Menu page, and the window's ENTER
// clears the cursor only after enter_menu has run. Reordering the texts therefore changes which
// row each cursor value stands for.
constexpr const char* menu_texts[gps::menu_rows] = {"CLEAR GOTO",   "BACKTRACK",  "DELETE WPT",
                                                    "ELAPSE RESET", "TRIP RESET", "CLEAR TRACK",
                                                    "CLEAR ALL"};

// Waypoints are counted from 1, so 1 gives 'A' (64 + 1 = 65) and 3 gives 'C'. An index into the
// route arrays needs 1 added first.
char waypoint_letter(int n) {
  return static_cast<char>(64 + n);
}

// The line list a page builds in the record's scratch.
class line_list {
 public:
  // The storage is the record's own scratch and a new list starts again at its first vertex, so
  // two lists of one record must not be filled at the same time. The compass rose submits its list
  // before the page around it starts another.
  explicit line_list(gps& g) : v_(g.scratch) {}
  void add(float x1, float y1, float x2, float y2, std::uint32_t colour) {
    // A line goes in with both its ends or not at all, which keeps the vertices paired. The 256
    // vertices hold 128 lines, and further ones are dropped silently.
    if (n_ + 2 > static_cast<int>(v_.size())) return;
    v_[static_cast<std::size_t>(n_++)] = {x1, y1, 0.0f, colour};
    v_[static_cast<std::size_t>(n_++)] = {x2, y2, 0.0f, colour};
  }
  // With room() and grow() this lets an outside function write vertices straight behind the ones
  // already added. The caller must then pass the number written to grow(), or the next add()
  // overwrites them.
  coloured_vertex* end() { return v_.data() + n_; }
  int room() const { return static_cast<int>(v_.size()) - n_; }
  void grow(int n) { n_ += n; }
  void submit(gfx::device& d) const {
    graphics::submit_lines(d, std::span(v_.data(), static_cast<std::size_t>(n_)));
  }

 private:
  std::array<coloured_vertex, gps::scratch_size>& v_;
  int n_ = 0;
};

// Starts a batch for each font, since a page mixes several of them. It has to run before the first
// text is queued, draw_header's title included.
void begin_fonts(graphics& g) {
  for (int f = 0; f < graphics::font_count; ++f) g.begin_text(f);
}

// Queued text reaches the device only here, so a page calls it last and its text lands over the
// fills and lines submitted before.
void flush_fonts(gfx::device& d, graphics& g) {
  for (int f = 0; f < graphics::font_count; ++f) g.submit_text(d, f, g.end_text(f));
}

// y is the lower edge of the text's box, as y grows upward on the display; the text is centred
// between x1 and x2.
void box_text(graphics& g, float x1, float x2, float y, const char* text, std::uint32_t colour,
              int font) {
  g.queue_text(x1, y, x2, y + row_height, text, colour, 1.0f, 1.0f, font, text_flags::centre);
}

// The pages keep pointers into these arrays in their row tables, so the object has to outlive the
// queueing of the text.
struct readings {
  char latitude[24], longitude[24];
  char speed[24], elevation[32];
  char heading[16], bearing[16];
  char distance[32], trip[32];
  char clock[120], date[120];
};

readings read(const gps& r) {
  readings t{};
  format_dms(r.latitude, 'N', 'S', t.latitude, sizeof t.latitude);
  format_dms(r.longitude, 'E', 'W', t.longitude, sizeof t.longitude);
  std::snprintf(t.speed, sizeof t.speed, "SPD %d kt", static_cast<int>(r.speed * 1.945f));
  format_elevation(r.y, t.elevation, sizeof t.elevation);
  std::snprintf(t.heading, sizeof t.heading, "HDG %03d~", whole_degrees(r.course));
  // Goto waypoint 0 means no target; bearing and distance then show dashes whatever values the
  // record still holds.
  const bool target = r.goto_waypoint > 0;
  if (target) {
    std::snprintf(t.bearing, sizeof t.bearing, "BRG %03d~", whole_degrees(r.goto_bearing));
    std::snprintf(t.distance, sizeof t.distance, "DST %5.2f nm",
                  static_cast<double>(r.goto_distance / 1852.0f));
  } else {
    std::snprintf(t.bearing, sizeof t.bearing, "BRG --- ~");
    std::snprintf(t.distance, sizeof t.distance, "DST --- nm");
  }
  std::snprintf(t.trip, sizeof t.trip, "TRIP %5.2f nm", static_cast<double>(r.trip / 1852.0f));
  format_clock(t.clock, sizeof t.clock);
  format_date(t.date, sizeof t.date);
  return t;
}

// The world transform of the device for one drawing, put back when it ends.
class world_scope {
 public:
  // Points pass through before_current first and then through the transform that was set, so
  // before_current maps a drawing's own units into window units. The object must stay alive until
  // the drawing has been submitted.
  world_scope(gfx::device& d, const math::matrix& before_current)
      : d_(d), saved_(d.get_transform(gfx::transform::world)) {
    d.set_transform(gfx::transform::world, math::matrix_multiply(before_current, saved_));
  }
  ~world_scope() { d_.set_transform(gfx::transform::world, saved_); }
  // A copy would put the saved transform back a second time, at the end of its own life.
  world_scope(const world_scope&) = delete;
  world_scope& operator=(const world_scope&) = delete;

 private:
  gfx::device& d_;
  math::matrix saved_;
};

}  // namespace

void gps::draw_page(gfx::device& d, graphics& g) {
  switch (page) {
    case position_page:
      draw_position_page(d, g);
      break;
    case compass_page:
      draw_compass_page(d, g);
      break;
    case map_page:
      draw_map_page(d, g);
      break;
    case time_page:
      draw_time_page(d, g);
      break;
    case goto_page:
      draw_goto_page(d, g);
      break;
    case mark_page:
      draw_mark_page(d, g);
      break;
    case menu_page:
      draw_menu_page(d, g);
      break;
    default:
      break;
  }
}

// The band lies above the display proper, from top 0.57 to 0.65, which is the upper edge of the
// window's white face. The title is only queued, so the caller must have begun the fonts and must
// flush them afterwards.
void gps::draw_header(gfx::device& d, graphics& g, const char* title) {
  g.submit(d, g.fill_rect(left, top, right, top + row_height, colours[band_colour]));
  g.submit(d, g.draw_bevel(left, top, right, top + row_height, false, black, white));
  g.queue_text_rgba(left, top, right, top + row_height, title, 1.0f, 1.0f, 1.0f, 1.0f, true,
                    text_flags::centre);
}

// The window's "v" button raises the cursor without an upper limit, and the list pages bring it
// back into range here on their next draw. The inner max keeps the upper bound from falling below
// 0, which std::clamp requires.
void gps::clamp_cursor(int highest) {
  cursor = std::clamp(cursor, 0, std::max(0, highest));
}

// Four rows of two cells stand over two rows of full width. Cells are 0.2 high: the first runs
// from 0.57 down to 0.37, and its text box starts at 0.42, which leaves 0.05 below it.
void gps::draw_position_page(gfx::device& d, graphics& g) {
  begin_fonts(g);
  draw_header(d, g, "Position");
  const readings t = read(*this);
  const std::uint32_t ink = colours[ink_colour];
  const char* halves[4][2] = {
      {t.latitude, t.longitude}, {t.speed, t.elevation}, {t.clock, t.date}, {t.heading, t.bearing}};
  for (int k = 0; k < 4; ++k) {
    const float y = top - 0.15f - 0.2f * static_cast<float>(k);
    box_text(g, left, centre_x, y, halves[k][0], ink, text_font);
    box_text(g, centre_x, right, y, halves[k][1], ink, text_font);
  }
  box_text(g, left, right, top - 0.95f, t.distance, ink, text_font);
  box_text(g, left, right, top - 1.15f, t.trip, ink, text_font);
  line_list lines(*this);
  for (int k = 1; k <= 4; ++k)
    lines.add(left, top - 0.2f * static_cast<float>(k), right, top - 0.2f * static_cast<float>(k),
              ink);
  // The divider ends at the fourth rule because distance and trip below it use the whole width.
  lines.add(centre_x, top, centre_x, top - 0.8f, ink);
  lines.submit(d);
  flush_fonts(d, g);
}

void gps::draw_compass_page(gfx::device& d, graphics& g) {
  begin_fonts(g);
  draw_header(d, g, "Compass");
  draw_compass_rose(d, g);
  const readings t = read(*this);
  const std::uint32_t ink = colours[ink_colour];
  box_text(g, left, centre_x, top - 0.2f, t.bearing, ink, text_font);
  box_text(g, centre_x, right, top - 0.2f, t.distance, ink, text_font);
  box_text(g, left, centre_x, top - 0.4f, t.heading, ink, text_font);
  box_text(g, centre_x, right, top - 0.4f, t.speed, ink, text_font);
  line_list lines(*this);
  lines.add(left, bottom + 0.8f, right, bottom + 0.8f, ink);
  lines.add(left, bottom + 1.0f, right, bottom + 1.0f, ink);
  lines.add(centre_x, bottom + 0.8f, centre_x, top, ink);
  lines.submit(d);
  flush_fonts(d, g);
}

// Each radius across is 0.75 of the one upward, such as 0.18 against 0.24, the same ratio the map
// applies to its horizontal scale. The rose turns with course, so the direction of travel is at
// the top.
void gps::draw_compass_rose(gfx::device& d, graphics& g) {
  const float cx = centre_x, cy = bottom + 0.4f;
  const std::uint32_t ink = colours[ink_colour];
  line_list lines(*this);
  if (goto_waypoint > 0) {
    // The target's letter on the ring at its relative bearing, and the pointer toward it.
    const float relative = course - goto_bearing;
    const float a = relative + 1.5707964f;
    const float lx = cx + 0.26f * std::cos(a), ly = cy + 0.34667f * std::sin(a);
    g.submit(d,
             g.fill_rect(lx - 0.025f, ly - 0.03f, lx + 0.025f, ly + 0.03f, colours[band_colour]));
    const char letter[2] = {waypoint_letter(goto_waypoint), '\0'};
    box_text(g, lx - 0.025f, lx + 0.025f, ly - 0.03f, letter, white, list_font);
    // The pointer is defined pointing up around the origin, then turned, squeezed and moved to the
    // rose's centre. The squeeze must follow the turn so that it acts across the screen; before
    // the turn it would narrow the pointer itself and its angle would no longer match the
    // letter's.
    const world_scope turned(
        d, math::matrix_multiply(math::matrix_multiply(math::matrix_rotation_z(relative),
                                                       math::matrix_scaling(0.75f, 1.0f, 1.0f)),
                                 math::matrix_translation(cx, cy, 0.0f)));
    constexpr std::uint32_t red = 0xFFFF0000u;
    const coloured_vertex pointer[9] = {
        {-0.06f, 0.1f, 0.0f, red},   {0.06f, 0.1f, 0.0f, red},   {0.0f, 0.25f, 0.0f, red},
        {-0.02f, -0.25f, 0.0f, red}, {0.02f, -0.25f, 0.0f, red}, {0.02f, 0.1f, 0.0f, red},
        {0.02f, 0.1f, 0.0f, red},    {-0.02f, 0.1f, 0.0f, red},  {-0.02f, -0.25f, 0.0f, red}};
    graphics::submit_triangles(d, pointer);
  } else {
    lines.add(cx - 0.075f, cy, cx + 0.075f, cy, ink);
    lines.add(cx, cy - 0.1f, cx, cy + 0.1f, ink);
  }
  // One letter for every ninth step of 10 degrees, counter-clockwise from east. On course 0 the E
  // is at the right and the N, at step 9, on top; step 36 falls on the first E again.
  constexpr char letters[] = "ENWSENWS";
  float previous_x = 0.0f, previous_y = 0.0f;
  // The 37th step repeats the first and closes the ring. This makes 37 ticks and 36 ring pieces,
  // which with the two lines of the centre cross is 75 lines, within the 128 that the scratch
  // holds.
  for (int k = 0; k <= 36; ++k) {
    const float a = course + static_cast<float>(k) * 10.0f * degrees_to_radians;
    const float t = a - 9.0f * degrees_to_radians;
    const float c = std::cos(t), s = std::sin(t);
    const float ox = cx + 0.22f * c, oy = cy + 0.29333f * s;
    lines.add(cx + 0.18f * c, cy + 0.24f * s, ox, oy, ink);
    if (k >= 1) lines.add(previous_x, previous_y, ox, oy, ink);
    previous_x = ox, previous_y = oy;
    if (k % 9 == 0) {
      const float lx = cx + 0.14f * std::cos(a), ly = cy + 0.18667f * std::sin(a);
      const char letter[2] = {letters[k / 9], '\0'};
      g.queue_text(lx - 0.05f, ly - 0.05f, lx + 0.05f, ly + 0.05f, letter, ink, 1.0f, 1.0f, 4,
                   text_flags::centre | text_flags::centre_vertically);
    }
  }
  lines.submit(d);
}

// The chart goes first because it begins and flushes the fonts and sets and clears the clip
// rectangle itself. The heading strip lies above that rectangle and needs a font batch of its own.
void gps::draw_map_page(gfx::device& d, graphics& g) {
  draw_chart(d, g);
  begin_fonts(g);
  g.submit(d, g.draw_rect(left, top, right, top + row_height, colours[ink_colour]));
  const readings t = read(*this);
  g.queue_text_rgba(left, top, centre_x, top + row_height, t.bearing, 0.0f, 0.0f, 0.0f, 1.0f, true,
                    text_flags::centre);
  g.queue_text_rgba(centre_x, top, right, top + row_height, t.distance, 0.0f, 0.0f, 0.0f, 1.0f,
                    true, text_flags::centre);
  flush_fonts(d, g);
}

void gps::draw_chart(gfx::device& d, graphics& g) {
  const float w = right - left, h = top - bottom;
  chart_view v;
  v.centre_x = centre_x;
  v.centre_y = centre_y;
  v.longitude = static_cast<double>(longitude) + pan_longitude;
  v.latitude = static_cast<double>(latitude) + pan_latitude;
  // Scales are in window units per degree. The view spans 240 / zoom degrees to each side and 180
  // / zoom up and down, so the initial zoom of 1024 shows about 0.234 by 0.176 degrees around the
  // centre.
  v.sx = zoom * 0.75f * w / 360.0f;
  v.sy = zoom * h / 360.0f;
  const double hw = (w * 0.5f) / v.sx;
  // The clip stays set until the end of the function, after the fonts are flushed, so that queued
  // labels are cut at the display's edge too. An early return added in between would leave it set
  // for later drawing.
  graphics::set_clip_rect(d, left, bottom, right, top);
  begin_fonts(g);

  // The scenery's map where the view lies within its bounds, else the earth.
  const land& l = proxie.current_land();
  const double half_height = (h * 0.5f) / v.sy;
  const bool geo = proxie.scenery_grid_active != 0;
  // The two tests are not opposites. With a grid ending at 12 degrees east and a view reaching
  // from 11.7 to 12.1, both hold: the earth is drawn first and the scenery's picture over it, so
  // the part past the edge is still filled.
  const bool beyond = v.longitude - hw < l.grid_west || v.longitude + hw > l.grid_east ||
                      v.latitude - half_height < l.grid_south ||
                      v.latitude + half_height > l.grid_north;
  const bool overlaps = v.longitude + hw > l.grid_west && v.longitude - hw < l.grid_east &&
                        v.latitude + half_height > l.grid_south &&
                        v.latitude - half_height < l.grid_north;
  if (!geo || beyond)
    graphics::draw_texture(d, v.screen_x(-180.0), v.screen_y(-90.0), v.screen_x(180.0),
                           v.screen_y(90.0), g.window_colour, proxie.earth_map);
  if (geo && overlaps)
    graphics::draw_texture(d, v.screen_x(l.grid_west), v.screen_y(l.grid_south),
                           v.screen_x(l.grid_east), v.screen_y(l.grid_north), g.window_colour,
                           proxie.map_picture);

  draw_runway_marks(d, g, v, l, hw, 0x80u);
  // The stored count is held to the size of the array, so a larger one cannot read past its end;
  // the locations and navaids below are treated alike.
  const int titles = std::clamp(l.titles.count, 0, static_cast<int>(std::size(l.titles.texts)));
  for (int i = 0; i < titles; ++i) {
    const float* p = l.titles.positions[i];
    if (!v.near(p[0], p[1], hw)) continue;
    g.queue_text_at(v.screen_x(p[0]), v.screen_y(p[1]), l.titles.texts[i], white, 1.0f, 1.0f, 0);
  }
  const int places =
      std::clamp(l.locations.count, 0, static_cast<int>(std::size(l.locations.records)));
  for (int i = 0; i < places; ++i) {
    const location_record& p = l.locations.records[i];
    if (!v.near(p.longitude, p.latitude, hw)) continue;
    const float x = v.screen_x(p.longitude), y = v.screen_y(p.latitude);
    g.submit(d, g.draw_rect(x - 0.01f, y - 0.015f, x + 0.01f, y + 0.015f, 0xFFFFFF00u));
  }
  draw_light_marks(d, g, v, l, hw);

  g.submit(d, g.fill_arrowhead(right - 0.1f, top - 0.1f, 0.05f, 0.0f, black));
  g.queue_text_rgba(right - 0.12f, top - 0.12f, right - 0.08f, top - 0.09f, "N", 1.0f, 1.0f, 1.0f,
                    1.0f, true, text_flags::centre);

  line_list lines(*this);
  // Window units per nautical mile across the screen. A degree of longitude is 60 miles at the
  // equator but 30 at latitude 60, so the bar for a mile is twice as long there. The floor of 0.01
  // keeps the division finite at the poles.
  const float per_mile =
      v.sx /
      (60.0f * std::max(0.01f, std::cos(static_cast<float>(v.latitude) * degrees_to_radians)));
  // The bar's lines are written directly into the scratch and its return value extends the list,
  // so they go out with the route lines further down.
  lines.grow(add_scale_bar(g, left + 0.05f, bottom + 0.05f, per_mile, lines.end(), lines.room()));

  draw_navaid_marks(d, g, v, proxie.navaids,
                    std::clamp(proxie.navaid_count, 0, scene_proxie::navaid_capacity), left, bottom,
                    right, top);

  if (track_end > 1) {
    // The track straight from the record, through a degrees-to-screen transform.
    const double tx = centre_x - v.longitude * static_cast<double>(v.sx);
    const double ty = centre_y - v.latitude * static_cast<double>(v.sy);
    const world_scope degrees(
        d, math::matrix_multiply(
               math::matrix_scaling(v.sx, v.sy, 1.0f),
               math::matrix_translation(static_cast<float>(tx), static_cast<float>(ty), 0.0f)));
    // track_end is the index of the last point and not a count, hence the added 1: a track_end of
    // 2 draws three points.
    graphics::submit_line_strip(d,
                                std::span(track.data(), static_cast<std::size_t>(track_end) + 1));
  }

  // The limit matches the size of the boxes array below, which holds six vertices for each
  // waypoint.
  const int count = std::min(proxie.route.used(), route::max_appended);
  const float fix_x = v.screen_x(longitude), fix_y = v.screen_y(latitude);
  // A target number past the end of the route draws no line instead of reading beyond the
  // waypoints in use.
  if (goto_waypoint > 0 && goto_waypoint <= count)
    lines.add(fix_x, fix_y, v.screen_x(proxie.route.longitude[goto_waypoint - 1]),
              v.screen_y(proxie.route.latitude[goto_waypoint - 1]), colours[goto_line_colour]);
  for (int i = 1; i < count; ++i)
    lines.add(v.screen_x(proxie.route.longitude[i - 1]), v.screen_y(proxie.route.latitude[i - 1]),
              v.screen_x(proxie.route.longitude[i]), v.screen_y(proxie.route.latitude[i]),
              colours[route_colour]);
  // The lines go out before the boxes so that the boxes cover their ends, and the arrowhead of the
  // fix comes after both.
  lines.submit(d);

  // Left uninitialised; the loop fills the first 6 * count vertices and only those are submitted.
  std::array<coloured_vertex, 6 * route::max_appended> boxes;
  for (int i = 0; i < count; ++i) {
    const float x = v.screen_x(proxie.route.longitude[i]), y = v.screen_y(proxie.route.latitude[i]);
    const float x1 = x - 0.025f, y1 = y - 0.03f, x2 = x + 0.025f, y2 = y + 0.03f;
    const std::uint32_t c = colours[band_colour];
    const coloured_vertex quad[6] = {{x1, y1, 0, c}, {x2, y1, 0, c}, {x2, y2, 0, c},
                                     {x2, y2, 0, c}, {x1, y2, 0, c}, {x1, y1, 0, c}};
    std::copy(quad, quad + 6, boxes.begin() + 6 * i);
    const char letter[2] = {waypoint_letter(i + 1), '\0'};
    g.queue_text_at(x - 0.015f, y - 0.03f, letter, white, 1.0f, 1.0f, list_font);
  }
  graphics::submit_triangles(d, std::span(boxes.data(), static_cast<std::size_t>(6 * count)));

  // Without a pan the fix itself is at the centre, so the crosshair would only cover its
  // arrowhead.
  if (pan_longitude != 0.0f || pan_latitude != 0.0f)
    g.submit(d, g.draw_crosshair(centre_x - 0.03f, centre_y - 0.04f, centre_x + 0.03f,
                                 centre_y + 0.04f, 0.03f, 0.04f, black));
  // The map keeps north up, so the arrowhead does the turning; course runs clockwise and is
  // negated for the counter-clockwise screen angle.
  g.submit(d, g.fill_arrowhead(fix_x, fix_y, 0.03f, -course, black));
  flush_fonts(d, g);
  graphics::clear_clip_rect(d);
}

void gps::draw_time_page(gfx::device& d, graphics& g) {
  begin_fonts(g);
  draw_header(d, g, "Time");
  const readings t = read(*this);
  const std::uint32_t ink = colours[ink_colour];
  const bool target = goto_waypoint > 0;
  // The dashed texts stay when there is no target, for the elapsed time of the leg as well.
  char ttg[48] = "TTG   --:--:--", ete[160] = "ETE   --:--:--", elapse[48] = "ELAPSE   --:--:--";
  if (target) {
    char hms[32];
    const float hours = time_to_go(goto_distance, speed);
    format_hours(hours, hms, sizeof hms);
    std::snprintf(ttg, sizeof ttg, "TTG   %s", hms);
    sim_date now;
    proxie.get_sim_date(now);
    const float hour_of_day = static_cast<float>(now.hour) +
                              static_cast<float>(now.minute) / 60.0f +
                              static_cast<float>(now.second) / 3600.0f;
    const float arrival = arrival_hour(hours, hour_of_day);
    // Splits the hour of arrival by truncation. For 13.515625, f is 0.515625: 30.9375 minutes give
    // 30, and 1856.25 - 1800 seconds give 56, so the time is 13:30:56.
    const int ah = static_cast<int>(arrival);
    const float f = arrival - static_cast<float>(ah);
    const int am = static_cast<int>(f * 60.0f);
    const int as = static_cast<int>(f * 3600.0f - static_cast<float>(am) * 60.0f);
    char clock[120];
    platform::os::format_local_time({now.year, now.month, now.day, ah, am, as}, clock,
                                    sizeof clock);
    std::snprintf(ete, sizeof ete, "ETE   %s", clock);
    // leg_time is in seconds and format_hours takes hours.
    format_hours(leg_time / 3600.0f, hms, sizeof hms);
    std::snprintf(elapse, sizeof elapse, "ELAPSE   %s", hms);
  }
  const char* rows[6] = {t.clock, ttg, ete, elapse, t.distance, t.trip};
  for (int k = 0; k < 6; ++k)
    box_text(g, left, right, top - 0.15f - 0.2f * static_cast<float>(k), rows[k], ink, text_font);
  if (target) {
    const float px = right - 0.15f, py = top - 0.9f;
    g.submit(d, g.draw_circle(px, py, 0.07f, black, 18.0f, 0.0f, 0.75f));
    // The same relative angle as on the compass rose: with the target straight ahead it is 0.
    g.submit(d, g.fill_pointer(px, py, 0.05f, 1.0f, course - goto_bearing, 0xFFFF0000u));
  }
  line_list lines(*this);
  for (int k = 1; k <= 5; ++k)
    lines.add(left, top - 0.2f * static_cast<float>(k), right, top - 0.2f * static_cast<float>(k),
              ink);
  lines.submit(d);
  flush_fonts(d, g);
}

// Up to cursor 10 the list stands still with row 0 at 0.42. From there each step lifts all rows by
// 0.1, so the cursor row stays at -0.58, above the bottom at -0.65: for cursor 12 that is 0.42 +
// 0.2 - 1.2.
float gps::goto_row_top(int row) const {
  return top - 0.15f + 0.1f * static_cast<float>(std::max(0, cursor - 10)) -
         0.1f * static_cast<float>(row);
}

void gps::draw_goto_page(gfx::device& d, graphics& g) {
  begin_fonts(g);
  draw_header(d, g, "Goto");
  const int count = std::min(proxie.route.used(), route::max_appended);
  // Row 0 is "MOB" and the waypoints follow, so the highest row is count itself. The clamp must
  // precede goto_row_top, which scrolls by the cursor.
  clamp_cursor(count);
  for (int i = 0; i <= count; ++i) {
    const float y = goto_row_top(i);
    // No clip rectangle is set on this page, so rows that have scrolled into the header or below
    // the display are left out here.
    if (y < bottom || y > top - 0.15f) continue;
    char text[16] = "MOB";
    if (i > 0) std::snprintf(text, sizeof text, "WPT %c", waypoint_letter(i));
    const bool selected = i == cursor;
    if (selected)
      g.submit(d, g.fill_rect(left, y, right, y + row_height, colours[highlight_colour]));
    g.queue_text_at(left + 0.35f, y + 0.01f, text, selected ? white : black, 1.0f, 1.0f, list_font);
  }
  flush_fonts(d, g);
}

void gps::draw_mark_page(gfx::device& d, graphics& g) {
  begin_fonts(g);
  draw_header(d, g, "Mark");
  const readings t = read(*this);
  char name[16];
  // The letter is the one after the last waypoint in use: with A and B in the route it is 'C', and
  // an empty route gives 'A'. Drawing the page adds nothing to the route.
  std::snprintf(name, sizeof name, "WPT %c",
                static_cast<char>(65 + std::min(proxie.route.used(), route::max_appended)));
  const char* rows[6] = {name, t.latitude, t.longitude, t.elevation, t.clock, t.date};
  for (int k = 0; k < 6; ++k)
    g.queue_text_at(left + 0.35f, top - 0.15f - 0.1f * static_cast<float>(k) + 0.01f, rows[k],
                    colours[ink_colour], 1.0f, 1.0f, list_font);
  flush_fonts(d, g);
}

void gps::draw_menu_page(gfx::device& d, graphics& g) {
  begin_fonts(g);
  draw_header(d, g, "Menu");
  clamp_cursor(menu_rows - 1);
  for (int i = 0; i < menu_rows; ++i) {
    const float y = top - 0.15f - 0.1f * static_cast<float>(i);
    const bool selected = i == cursor;
    if (selected)
      g.submit(d, g.fill_rect(left, y, right, y + row_height, colours[highlight_colour]));
    g.queue_text_at(left + 0.35f, y + 0.01f, menu_texts[i], selected ? white : black, 1.0f, 1.0f,
                    list_font);
  }
  flush_fonts(d, g);
}
