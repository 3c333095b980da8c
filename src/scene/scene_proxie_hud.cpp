// The head-up display painters of the service object: tapes, wind, waypoint, flight path
// marker, boresight, target, status texts, and the roll scale and pitch ladder in a frame
// turned by the roll, drawn with lines and text into a 640 x 480 drawing context.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "platform/gdi/context.h"
#include "platform/math/math.h"
#include "scene/hud_input.h"
#include "scene/scene_proxie.h"

namespace gdi = platform::gdi;

namespace {

constexpr float pi = 3.14159265f;
constexpr float degrees = 57.29578f;
constexpr float knots = 1.945f;
constexpr float feet_a_minute = 196.8504f;
constexpr float tens_of_feet = 0.328084f;
// Sets how far one degree of pitch moves a line. The ladder divides it by the field of view.
constexpr float units_a_degree = 0.0628f;  // pitch ladder and horizon at a field of view of 1

// These values are compared with hud_vehicle::type in status_texts. A type not listed here falls
// to the default branch there, which shows the brakes.
enum vehicle_type {
  paraglider = 1,
  autogyro = 7,
  helicopter = 8,
  submarine = 11,
  balloon = 12,
  quad_rotor = 13
};

// Into -pi .. pi.
float wrap_pi(float a) {
  a = std::fmod(a + pi, 2.0f * pi);
  return (a < 0.0f ? a + 2.0f * pi : a) - pi;
}

// Into 0 .. 360.
float wrap_360(float d) {
  d = std::fmod(d, 360.0f);
  return d < 0.0f ? d + 360.0f : d;
}

// Toward zero, kept within the range an int holds.
int whole(float v) {
  return std::isnan(v) ? 0 : static_cast<int>(std::clamp(v, -1e9f, 1e9f));
}

// The angles a painter draws with: heading, pitch, roll, field of view, view offsets.
struct attitude {
  float psi = 0.0f, theta = 0.0f, phi = 0.0f, fov = 1.0f, vp = 0.0f, vy = 0.0f;
};

// Holds references only, so it must not outlive the draw call that makes it. begin comes first
// because it selects the font and pen the rest rely on. v_ may be null: the tapes and the
// boresight cope with that, but the flight path marker, waypoint, vertical speed, remote camera
// and status painters read it unchecked, so callers test in.vehicle first.
class painter {
 public:
  painter(gdi::context& dc, const scene_proxie& p, const hud_input& in)
      : dc_(dc), proxie_(p), in_(in), v_(in.vehicle) {}

  void begin(const gdi::pen& pen) {
    dc_.select(proxie_.overlay_font);
    dc_.select(pen);
  }
  void clear() { dc_.fill_rect({0, 0, 640, 480}, proxie_.white_brush); }

  void sky_and_ground(const attitude& a);
  void roll_scale_and_ladder(const attitude& a);
  void heading_tape(const attitude& a);
  void altitude_tape();
  void wind(const attitude& a);
  void flight_path_marker(const attitude& a);
  void waypoint(const attitude& a);
  void boresight(const attitude& a);
  void target();
  void speed_tape();
  void vertical_speed_and_g();
  void remote_camera_values();
  void status_texts();

 private:
  void line(float x1, float y1, float x2, float y2) {
    dc_.move_to(graphics::pixel_x(x1), graphics::pixel_y(y1));
    dc_.line_to(graphics::pixel_x(x2), graphics::pixel_y(y2));
  }
  // In the turned frame, whose origin is the centre.
  void frame_line(float x1, float y1, float x2, float y2) {
    dc_.move_to(graphics::pixel_dx(x1), graphics::pixel_dy(y1));
    dc_.line_to(graphics::pixel_dx(x2), graphics::pixel_dy(y2));
  }
  // The attribute counts the hidden this pointer as argument 1, which makes format the fourth and
  // the values the fifth onward.
  void text(float x, float y, const char* format, ...) __attribute__((format(printf, 4, 5)));
  void frame_text(float x, float y, int value);
  void put_text(int px, int py, const char* format, std::va_list args);

  gdi::context& dc_;
  const scene_proxie& proxie_;
  const hud_input& in_;
  const hud_vehicle* v_;
};

void painter::put_text(int px, int py, const char* format, std::va_list args) {
  char buffer[128] = {};
  // vsnprintf returns the length the full text would have had, so the count is cut to the 127
  // characters that fit. An error or an empty text draws nothing.
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  if (n > 0) dc_.text_out(px, py, {buffer, std::min<std::size_t>(n, sizeof buffer - 1)});
}

void painter::text(float x, float y, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  put_text(graphics::pixel_x(x), graphics::pixel_y(y), format, args);
  va_end(args);
}

void painter::frame_text(float x, float y, int value) {
  char buffer[16] = {};
  const int n = std::snprintf(buffer, sizeof buffer, "%d", value);
  dc_.text_out(graphics::pixel_dx(x), graphics::pixel_dy(y), {buffer, static_cast<std::size_t>(n)});
}

// Must run inside the rolled frame and before the other painters, since it fills over everything.
// The text colour and background mode stay set on the context, so later labels come out white with
// no box behind them.
void painter::sky_and_ground(const attitude& a) {
  dc_.set_background_mode(gdi::background_mode::transparent);
  dc_.set_text_color({255, 255, 255});
  const int h = graphics::pixel_dy(a.theta * degrees * units_a_degree);
  // The corners of a 640 x 480 picture lie 400 pixels from the centre, so rectangles reaching 450
  // cover it at any roll. Each test skips a fill that would be empty because the horizon is beyond
  // that reach.
  if (h > -450) dc_.fill_rect({-450, -h, 450, 450}, proxie_.brown_brush);
  if (h < 450) dc_.fill_rect({-450, -450, 450, -h}, proxie_.blue_brush);
}

void painter::roll_scale_and_ladder(const attitude& a) {
  // Roll scale: ticks every 10 degrees from -60 to 60, longer every 20, joined by chords.
  constexpr float radius = 0.53f;
  for (int step = -6; step <= 6; ++step) {
    // The angle is measured from straight up, so sine gives x and cosine gives y. Step 3 is 30
    // degrees, at about (0.265, 0.459).
    const float angle = static_cast<float>(step) * 10.0f / degrees;
    const float x = radius * std::sin(angle);
    const float y = radius * std::cos(angle);
    const float f = step % 2 == 0 ? 1.1f : 1.05f;
    frame_line(x, y, x * f, y * f);
    // The last tick has no neighbour to join, so 13 ticks get 12 chords.
    if (step < 6) {
      const float next = angle + 10.0f / degrees;
      frame_line(x, y, radius * std::sin(next), radius * std::cos(next));
    }
  }
  // Pitch ladder: a line a degree from below the centre up to 0.4, numbered every five.
  const float k = units_a_degree / a.fov;  // units a degree
  // A zero, negative or NaN field of view gives no usable spacing, and the ladder is left out.
  if (!(k > 0.0f) || !std::isfinite(k)) return;
  const float v = a.theta * degrees - 0.52f / k;
  const float first = std::trunc(v);
  float y = -0.52f - (v - first) * k;
  int n = whole(first);
  constexpr int max_lines = 1000;  // a field of view wider than any camera's ends the ladder
  // The line limit also ends the loop when k is so small that y hardly advances.
  for (int lines = 0; y <= 0.4f && lines < max_lines; ++lines, ++n, y += k) {
    if (n % 5 != 0) {
      frame_line(-0.05f, y, 0.05f, y);
    } else {
      frame_line(-0.15f, y, 0.15f, y);
      frame_text(0.2f, y + 0.03f, n);
      frame_text(-0.25f, y + 0.03f, n);
    }
  }
}

void painter::heading_tape(const attitude& a) {
  // The tape shows 50 degrees over 0.8 units, 0.016 a degree, so its left end is 25 degrees before
  // the heading.
  const float d = wrap_360(a.psi * degrees - 25.0f);
  int m = static_cast<int>(d / 10.0f) * 10;
  // The first tick lies at or left of the tape's end and is skipped there, but its label still
  // counts on. At heading 90, d is 65 and m is 60, so 060 falls at -0.48, unseen, and 090 at the
  // centre.
  const float first = -0.4f - (d - static_cast<float>(m)) * 0.016f;
  for (float p = first; p <= 0.4f; p += 0.16f) {
    if (p >= -0.4f) {
      line(p, 0.75f, p, 0.7f);
      text(p - 0.03f, 0.82f, "%03d", m);
    }
    m = m == 350 ? 0 : m + 10;
  }
  for (float p = first + 0.08f; p <= 0.4f; p += 0.16f) {
    if (p >= -0.4f) line(p, 0.73f, p, 0.7f);
  }
  line(-0.4f, 0.7f, 0.4f, 0.7f);
  graphics::gdi_draw_arrowhead(0.0f, 0.67f, 0.05f, 0.0f, dc_);
}

void painter::altitude_tape() {
  const float altitude = v_ ? v_->altitude : proxie_.camera_alt;
  // Works in tens of feet so that the heading tape's spacing serves again, with 100 feet between
  // labels. The clamp keeps both the cast and the later m * 10 within an int. At 100 m the centre
  // reads 328 feet, and the 300 label sits at -0.045.
  const float a = std::clamp(altitude * tens_of_feet, -1e8f, 1e8f) - 25.0f;
  const int m = static_cast<int>(a / 10.0f) * 10;
  int label = m * 10;  // feet
  const float first = -0.4f - (a - static_cast<float>(m)) * 0.016f;
  for (float p = first; p <= 0.4f; p += 0.16f, label += 100) {
    if (p >= -0.4f) {
      line(0.72f, p, 0.75f, p);
      text(0.78f, p + 0.03f, "%04d", label);
    }
  }
  for (float p = first + 0.08f; p <= 0.4f; p += 0.16f) {
    if (p >= -0.4f) line(0.72f, p, 0.735f, p);
  }
  line(0.72f, 0.4f, 0.72f, -0.4f);
  graphics::gdi_draw_arrowhead(0.7f, 0.0f, 0.06f, -pi / 2.0f, dc_);
}

void painter::wind(const attitude& a) {
  // The label is centred when the heading is opposite to wind_dir. The half turn is added before
  // wrapping so that the difference stays continuous there.
  const float r = wrap_pi(proxie_.wind_dir - a.psi + pi);
  // 0.916 is the heading tape's 0.016 a degree expressed per radian, so the text lines up with the
  // tape. The 0.05 shifts it left to sit about its mark.
  const float x = r * 0.916f - 0.05f;
  if (x > -0.4f && x < 0.4f) {
    text(x, 1.0f, "Wind");
    text(x, 0.92f, "%3.1f kt", proxie_.wind_speed * knots);
  }
}

void painter::flight_path_marker(const attitude& a) {
  // The third row of the matrix is the forward axis after the turn, and its x and y place the
  // marker. With no sideslip, angle of attack or view offset it stays at the centre.
  const platform::math::matrix m = platform::math::matrix_rotation_yaw_pitch_roll(
      a.vy + v_->sideslip, a.vp + v_->angle_of_attack, 0.0f);
  const float x = 1.5f * m.m[2][0] / a.fov;
  const float y = 2.0f * m.m[2][1] / a.fov;
  line(x - 0.06f, y, x - 0.016f, y);
  line(x + 0.016f, y, x + 0.06f, y);
  line(x, y + 0.02f, x, y + 0.06f);
  graphics::gdi_draw_rect(x - 0.015f, y - 0.02f, x + 0.015f, y + 0.02f, dc_);
}

void painter::waypoint(const attitude& a) {
  // Waypoints count from 1, and a lower number means none is chosen.
  if (v_->waypoint < 1) return;
  const float b = wrap_pi(v_->waypoint_bearing - a.psi);
  float x = b * 0.916f - 0.05f;
  // A waypoint off the tape is pinned to the side it lies on, with an arrowhead pointing the
  // shorter way round. A bearing 1 radian to the right gives x = 0.866, so the text moves to 0.45.
  if (x < -0.4f) {
    graphics::gdi_draw_arrowhead(-0.55f, 0.7f, 0.1f, pi / 2.0f, dc_);
    x = -0.55f;
  } else if (x > 0.4f) {
    graphics::gdi_draw_arrowhead(0.55f, 0.7f, 0.1f, -pi / 2.0f, dc_);
    x = 0.45f;
  }
  // Adding 64 turns 1 into A and 2 into B.
  text(x, 1.0f, "Wpt %c", static_cast<char>(v_->waypoint + 64));
  text(x, 0.92f, "%4.2f nm", v_->waypoint_distance / 1852.0f);
}

void painter::boresight(const attitude& a) {
  if (v_) {
    // The view offsets move the pointer when the camera looks away from the nose. They are zero
    // when the attitude comes from the vehicle, which puts it where the other branch does.
    graphics::gdi_draw_pointer(1.5f * 2.0f * a.vy / a.fov, -2.0f * 2.0f * a.vp / a.fov - 0.04f,
                               0.1f, 0.25f, 0.0f, dc_);
  } else {
    graphics::gdi_draw_pointer(0.0f, -0.04f, 0.1f, 0.25f, 0.0f, dc_);
  }
}

void painter::target() {
  if (!in_.has_target) return;
  const float dx = in_.target_dx;
  const float dy = in_.target_dy;
  // The line starts a tenth of the offset out, leaving the centre clear, and ends at twice the
  // offset, where the box is drawn.
  line(0.1f * dx, 0.1f * dy, 2.0f * dx, 2.0f * dy);
  graphics::gdi_draw_rotated_rect(2.0f * dx, 2.0f * dy, 0.05f, 0.05f, 0.707f, dc_);
}

void painter::speed_tape() {
  float speed = 0.0f;
  if (v_) {
    speed = v_->airspeed;
  } else if (proxie_.frame_time > 0.0f) {
    // Without a vehicle, the camera's movement in this frame over the frame time gives the speed.
    // A zero frame time leaves it at 0.
    speed = in_.camera.forward_move / proxie_.frame_time;
  }
  const float s = std::clamp(speed * knots, -1e8f, 1e8f) - 25.0f;
  int m = static_cast<int>(s / 10.0f) * 10;
  char digits[16] = {};
  // Longer labels start further left so that they stay clear of the ticks. Three characters give
  // 0.26 and a start at -0.86. The width of the first label serves the whole tape.
  const float offset =
      0.2f + 0.02f * static_cast<float>(std::snprintf(digits, sizeof digits, "%03d", m));
  // Below 25 knots s is negative and m is cut toward zero, yet the scale still fits. At rest s is
  // -25 and m is -20, so the first tick is at -0.32 and 000 falls on the centre.
  const float first = -0.4f - (s - static_cast<float>(m)) * 0.016f;
  for (float p = first; p <= 0.4f; p += 0.16f, m += 10) {
    if (p >= -0.4f) {
      line(-0.72f, p, -0.75f, p);
      text(-0.6f - offset, p + 0.03f, "%03d", m);
    }
  }
  for (float p = first + 0.08f; p <= 0.4f; p += 0.16f) {
    if (p >= -0.4f) line(-0.72f, p, -0.735f, p);
  }
  line(-0.72f, 0.4f, -0.72f, -0.4f);
  graphics::gdi_draw_arrowhead(-0.7f, 0.0f, 0.06f, pi / 2.0f, dc_);
}

void painter::vertical_speed_and_g() {
  text(0.75f, 0.71f, "%d", whole(v_->vertical_speed * feet_a_minute));
  text(-0.84f, 0.71f, "%3.1f g", v_->load_factor);
}

void painter::remote_camera_values() {
  text(-0.85f, -0.52f, "Time Left %d sec", v_->remaining_time);
  text(0.6f, -0.52f, "Distance %d m", whole(v_->camera_distance));
}

void painter::status_texts() {
  const hud_vehicle& v = *v_;
  const float trim = v.trim * degrees;
  if (v.mach > 0.5f) text(-0.9f, -0.52f, "Mach %4.2f", v.mach);
  if (v.station >= 1) {
    if (v.station_empty) {
      text(-0.85f, -0.72f, "[Empty]");
    } else {
      // The name is cut to 39 characters so that the remaining count after it fits in put_text's
      // buffer.
      text(-0.85f, -0.72f, "%.39s (%d)", v.store_name.c_str(), v.store_count - v.store_used);
    }
    text(-0.85f, -0.82f, "Station %d", v.station);
  }
  // All cases write to the same place on the screen, so a type gets just one of these texts.
  switch (v.type) {
    case submarine:
      text(-0.3f, -0.62f, "Flow %d%% - Ballast %d%%", whole(v.flow * 100.0f),
           whole(v.ballast * 100.0f));
      break;
    case balloon:
      if (v.hot_air) {
        text(-0.3f, -0.62f, "Flow %d%% - Temp %3.1f", whole(v.flow * -100.0f),
             v.envelope_temperature);
      } else {
        text(-0.3f, -0.62f, "Flow %d%% - Volume %3.1f", whole(v.flow * -100.0f), v.gas_volume);
      }
      break;
    case autogyro:
      // Converts radians a second to turns a minute: 30 gives 286.
      text(-0.3f, -0.62f, "Rotor RPM %d", whole(v.rotor_speed * 60.0f / (2.0f * pi)));
      break;
    case helicopter:
      text(-0.3f, -0.62f, "Rotor RPM %d - Torque %d", whole(v.rotor_speed * 60.0f / (2.0f * pi)),
           whole(v.torque));
      break;
    case quad_rotor:
      text(-0.3f, -0.62f, "%s",
           (v.quad_mode & 2)   ? "GPS Mode"
           : (v.quad_mode & 1) ? "Angle Mode"
                               : "Acro Mode");
      break;
    default:
      if (v.brake > 0.1f) text(-0.3f, -0.62f, "Brakes");
  }
  text(-0.3f, -0.72f, "%s - %s", v.gear_down ? "Gear Down" : "Gear Up",
       v.hook_down ? "Hook Down" : "Hook Up");
  // One line serves all combinations, tested from the fullest down. A paraglider's own text is
  // reached only when it has neither flaps nor spoilers. A step is ten percent, so step 3 reads
  // 30%.
  if (v.has_flaps && v.has_spoilers) {
    text(-0.3f, -0.82f, "Flaps %d%% - Spoilers %d%% - Trim %3.1f", v.flap_step * 10,
         v.spoiler_step * 10, trim);
  } else if (v.has_flaps) {
    text(-0.3f, -0.82f, "Flaps %d%% - Trim %3.1f", v.flap_step * 10, trim);
  } else if (v.has_spoilers) {
    text(-0.3f, -0.82f, "Spoilers %d%% - Trim %3.1f", v.spoiler_step * 10, trim);
  } else if (v.type == paraglider) {
    text(-0.3f, -0.82f, "Weight Shift %d%% - Speed Bar %d%% - Trim %3.1f",
         whole(v.weight_shift * 100.0f), whole(v.speed_bar * 100.0f), trim);
  } else {
    text(-0.3f, -0.82f, "Trim %3.1f", trim);
  }
  if (v.has_engine) {
    // Rounded up, so a trace of fuel still shows 1% and 0% means empty.
    const int fuel = whole(std::ceil(v.fuel * 100.0f));
    if (v.engine_running) {
      text(-0.3f, -0.92f, "Throttle %d%% - Fuel %d%%", whole(std::ceil(v.throttle * 100.0f)), fuel);
    } else {
      text(-0.3f, -0.92f, "Engine OFF - Fuel %d%%", fuel);
    }
  }
  if (v.reverse) text(0.7f, -0.72f, "Reverse");
  if (v.stalled) text(0.7f, -0.72f, "Stall");
  if (v.autopilot) text(0.7f, -0.82f, "Auto Pilot");
  if (v.broken) text(0.7f, -0.92f, "Broken");
}

// The overlay and attitude painters follow the camera in the free-view display or without a
// vehicle, else the vehicle.
attitude overlay_attitude(const hud_input& in) {
  attitude a;
  a.fov = in.camera.fov;
  // The free-view switch counts only while the display is shown. A missing vehicle always leads to
  // the camera, so the other branch can read the vehicle without a test.
  if ((app.hud_shown && app.free_view_hud) || !in.vehicle) {
    a.theta = in.camera.pitch;
    a.psi = in.camera.yaw;
    a.phi = in.camera.roll;
    a.vp = in.camera.view_pitch;
    a.vy = in.camera.view_yaw;
  } else {
    a.theta = in.vehicle->pitch;
    a.psi = in.vehicle->heading;
    // The vehicle's roll has the opposite sign to the one the rolled frame expects, while the
    // camera's is used as it is.
    a.phi = -in.vehicle->roll;
  }
  return a;
}

// The remote camera looks through the vehicle's viewpoint camera when it has one.
attitude remote_attitude(const hud_input& in) {
  attitude a;
  const hud_vehicle* v = in.vehicle;
  if (v && v->has_pov_camera) {
    // The viewpoint camera's own turn is folded into pitch and heading, so the ladder and tape
    // show where it looks. vp and vy stay zero.
    a.theta = v->pitch + v->pov_view_pitch;
    a.psi = v->heading - v->pov_view_yaw;
    a.phi = -v->roll;
    a.fov = v->pov_fov;
  } else {
    a.theta = in.camera.pitch;
    a.psi = in.camera.yaw;
    a.phi = in.camera.roll;
    a.fov = in.camera.fov;
  }
  return a;
}

// Runs `draw` in the frame turned by the roll about the centre, then restores the transform.
template <class Draw>
void in_rolled_frame(gdi::context& dc, float phi, Draw draw) {
  const gdi::transform saved = dc.world_transform();
  // If the transform can't be set, nothing is drawn, since coordinates relative to the centre
  // would land in the wrong place. For the same reason, draw must use the frame_ helpers or
  // centre-based pixels, not line or text.
  if (!dc.set_world_transform(gdi::rotation_about(phi, 320.0f, 240.0f))) return;
  draw();
  dc.set_world_transform(saved);
}

}  // namespace

// load_overlay_objects must have run before this and the other two displays, since they take their
// font, pens and brushes from it. clear wipes the whole picture, so it has to precede all
// painting.
void scene_proxie::draw_hud(gdi::context& dc, const hud_input& in) const {
  painter p(dc, *this, in);
  const attitude a = overlay_attitude(in);
  p.begin(black_pen);
  p.clear();
  p.heading_tape(a);
  p.altitude_tape();
  p.wind(a);
  if (in.vehicle) {
    p.flight_path_marker(a);
    p.waypoint(a);
  }
  p.boresight(a);
  p.target();
  p.speed_tape();
  if (in.vehicle) {
    p.vertical_speed_and_g();
    p.status_texts();
  }
  in_rolled_frame(dc, a.phi, [&] { p.roll_scale_and_ladder(a); });
}

void scene_proxie::draw_remote_camera_hud(gdi::context& dc, const hud_input& in) const {
  painter p(dc, *this, in);
  const attitude a = remote_attitude(in);
  p.begin(black_pen);
  p.clear();
  p.heading_tape(a);
  p.altitude_tape();
  p.wind(a);
  // The boresight is drawn only without a vehicle, and the waypoint only with one.
  if (in.vehicle) {
    p.waypoint(a);
  } else {
    p.boresight(a);
  }
  p.speed_tape();
  if (in.vehicle) {
    p.vertical_speed_and_g();
    p.remote_camera_values();
  }
  in_rolled_frame(dc, a.phi, [&] { p.roll_scale_and_ladder(a); });
}

void scene_proxie::draw_attitude_hud(gdi::context& dc, const hud_input& in) const {
  painter p(dc, *this, in);
  const attitude a = overlay_attitude(in);
  p.begin(white_pen);
  // There is no clear here because the sky and ground fill the picture. They go first, or they
  // would cover the tapes.
  in_rolled_frame(dc, a.phi, [&] {
    p.sky_and_ground(a);
    p.roll_scale_and_ladder(a);
  });
  p.heading_tape(a);
  p.altitude_tape();
  p.wind(a);
  if (in.vehicle) {
    p.flight_path_marker(a);
    p.waypoint(a);
  }
  p.boresight(a);
  p.target();
  p.speed_tape();
  if (!in.vehicle) return;
  p.vertical_speed_and_g();
  p.status_texts();
}

void scene_proxie::load_overlay_objects() {
  overlay_font = gdi::font::create({.height = 18, .weight = 700});
  white_brush = {{255, 255, 255}};
  black_pen = {gdi::pen_style::solid, 2, {0, 0, 0}};
  white_pen = {gdi::pen_style::solid, 2, {255, 255, 255}};
  brown_brush = {{84, 52, 14}};
  blue_brush = {{60, 93, 170}};
}

// After this the displays must not be drawn until load_overlay_objects has run again.
void scene_proxie::release_overlay_objects() {
  overlay_font = {};
  white_brush = {};
  black_pen = {};
  white_pen = {};
  brown_brush = {};
  blue_brush = {};
}
