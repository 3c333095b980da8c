// The needles' motion: for each kind, the input slots it reads, how a value becomes a needle's
// angle, and how the needle's frame turns, tilts, swings, slides or lights; and the tracking of
// the station a radio instrument is tuned to.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "cockpit/panel.h"
#include "platform/math/math.h"
#include "platform/os/random.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"

namespace {

namespace k = kind_code;
namespace math = platform::math;

constexpr float pi = 3.14159265f;
constexpr float degrees_per_radian = 57.29578f;
// The flag needles' two values: a flag shown and a flag hidden.
constexpr float flag_shown = 4.21f;
// Both values pass through set() before tilt(), so the tilt that is drawn still depends on the
// needle's own value_min, slope and angle_min.
constexpr float flag_hidden = 2.26f;

// The live values behind the panel's input slots, each read with its slot's type.
class slots {
 public:
  explicit slots(const instrument_inputs& in) : in_(in) {}
  // Nothing here checks the type: the index must name a slot that instrument_slot_type gives as
  // f32, and likewise u8 for flag() and i32 for whole(). A slot without a link points at a shared
  // zero, so it reads as 0 or false.
  float value(int i) const { return *static_cast<const float*>(in_.slots[i]); }
  bool flag(int i) const { return *static_cast<const std::uint8_t*>(in_.slots[i]) != 0; }
  std::int32_t whole(int i) const { return *static_cast<const std::int32_t*>(in_.slots[i]); }

 private:
  // Held by reference, so a reader must not outlive the panel's inputs; update_needles makes one
  // for each call.
  const instrument_inputs& in_;
};

// Takes the limits in either order, since std::clamp requires the lower one first: a needle may
// run from 1 down to -1, and 5 then gives 1.
float clamped(float v, float a, float b) {
  return std::clamp(v, std::min(a, b), std::max(a, b));
}

// Folds an angle about the quarter turns, so that a course line reads the same from both of its
// ends: 2.8 becomes 0.34 and -2.8 becomes -0.34. The result lies within a quarter turn for inputs
// up to three quarter turns either way.
void fold(float& d) {
  if (d > pi / 2.0f) {
    d = pi - d;
  } else if (d < -pi / 2.0f) {
    d = -pi - d;
  }
}

// What one needle does with its value.
class needle_motion {
 public:
  // Used as a chain: a setter works out the needle's angle, a limit may follow, and a motion such
  // as turn() or slide_up() then applies it to the frame. The display scale matters to the slides
  // alone.
  needle_motion(panel_needle& n, float display_scale) : n_(n), unit_(display_scale) {}

  // The needle's value as given, or limited to its value range.
  needle_motion& set(float value) {
    // The value stays in the needle between updates; rudder and manpr read it back to move
    // gradually.
    n_.value = value;
    // Linear and without limits: with value_min 0, slope 0.02 and angle_min -1, a value of 50
    // gives 0. Compass cards and altimeter hands rely on running past their range.
    n_.angle = (value - n_.value_min) * n_.slope + n_.angle_min;
    return *this;
  }
  needle_motion& set_clamped(float value) {
    return set(clamped(value, n_.value_min, n_.value_max));
  }
  // The angle straight from the two ranges; the angle at minimum for a range of one value.
  needle_motion& set_direct(float value) {
    // Works from the ends of both ranges and ignores slope: 25 in a range of 0 to 100, with angles
    // 0 to 2, gives 0.5. A value outside the range runs on past the end angles, so callers that
    // need a stop limit it first.
    n_.value = value;
    const float span = n_.value_max - n_.value_min;
    n_.angle = span == 0.0f
                   ? n_.angle_min
                   : (n_.angle_max - n_.angle_min) * (value - n_.value_min) / span + n_.angle_min;
    return *this;
  }
  needle_motion& clamp_angle() {
    // Limits the angle alone; the stored value stays as it was given.
    n_.angle = clamped(n_.angle, n_.angle_min, n_.angle_max);
    return *this;
  }
  float angle() const { return n_.angle; }
  float& value() { return n_.value; }

  void turn() { turn_by(n_.angle); }
  // Rotations are passed as yaw, pitch, roll: turn() sets the third, tilt() the second and swing()
  // the first, with zero for the others.
  void turn_by(float a) { n_.root->set_rotation(0.0f, 0.0f, a); }
  void tilt() { n_.root->set_rotation(0.0f, n_.angle, 0.0f); }
  void swing() { n_.root->set_rotation(n_.angle, 0.0f, 0.0f); }
  // For the slides the angle is a distance, multiplied by the display scale. It is added to the
  // needle's rest position, not to the current one, so repeated updates do not add up.
  void slide_up() { n_.root->set_position(n_.x, n_.y + n_.angle * unit_, n_.z); }
  void slide_right() { n_.root->set_position(n_.x + n_.angle * unit_, n_.y, n_.z); }
  void slide_out() { n_.root->set_position(n_.x, n_.y, n_.z + n_.angle * unit_); }
  // Shown while the condition holds; a frame shown again takes its place under its parent anew.
  void lamp(bool on) {
    const std::uint8_t active = on ? 1 : 0;
    // The lamp is set on every update, but the frame's world transform is worked out again only
    // when the state changes.
    if (n_.root->active == active) return;
    n_.root->active = active;
    n_.root->update_world();
  }
  // An artificial horizon's or ball's card: rolled, then pitched about the parent's axes.
  void roll_and_pitch(float roll, float pitch) {
    // Roll is set afresh before pitch is added, so the pitch of earlier updates does not pile up.
    n_.root->set_rotation(0.0f, 0.0f, roll);
    n_.root->rotate_in_parent(0.0f, pitch, 0.0f);
  }

 private:
  panel_needle& n_;
  float unit_;
};

// The value of a switch kind: the flag its needles show.
bool switch_flag(std::int32_t kind, const slots& s) {
  // The kinds here must match the group of switch cases in update_needles; one listed only there
  // would show as off.
  switch (kind) {
    case k::engine:
      return s.flag(link_engine_on);
    case k::autop:
      return s.flag(link_autopilot_on);
    case k::autos:
      return s.flag(link_auto_sail_on);
    case k::lights:
      return s.flag(link_cockpit_light);
    case k::park:
      return s.flag(link_brakes_held);
    case k::reverse:
      return s.flag(link_reverse);
    case k::anchor:
      return s.flag(link_hook_down);
    case k::dock:
      return s.flag(link_docked);
    case k::cab_lights:
      return s.flag(link_cabin_lights);
    case k::nav_lights:
      return s.flag(link_nav_lights);
    case k::anc_lights:
      return s.flag(link_anchor_lights);
    case k::quad_mode1:
      // The two mode switches test separate bits of the flight mode, so a mode of 3 shows both on.
      return (s.whole(link_flight_mode) & 1) != 0;
    case k::quad_mode2:
      return (s.whole(link_flight_mode) & 2) != 0;
    default:
      return false;
  }
}

}  // namespace

// Measures the tuned station from the instrument's place in the world and leaves distance,
// elevation, bearing and course in the instrument for update_needles, which must call this before
// reading them. They are filled even when the station is out of reach; only the result and
// receiving tell the two apart.
bool panel_instrument::track_navaid() {
  // Without a valid station or a frame, the earlier bearing, course and distance remain, so
  // callers must look at the result first.
  if (tuned_navaid < 0 || tuned_navaid >= proxie.navaid_count || !root) {
    receiving = 0;
    return false;
  }
  const navaid& station = proxie.navaids[tuned_navaid];
  float sx = 0.0f;
  float sz = 0.0f;
  proxie.geo_to_world(station.longitude, station.latitude, sx, sz);
  const math::vector3 p = root->world_position();
  const float dx = sx - p.x;
  const float dz = sz - p.z;
  // The origin offset brings the station's elevation to the height reference of the world
  // position. The result is negative when the instrument is above the station.
  const float dy = station.elevation - proxie.origin_offset[1] - p.y;
  // Distance over the ground, without height; the elevation angle and the range test both use it.
  dme_distance = std::sqrt(dx * dx + dz * dz);
  elevation = std::atan2(dy, dme_distance);
  // Measured from +z towards +x: a station straight along +x has a bearing of pi / 2.
  bearing = std::atan2(dx, dz);
  course = station.heading / degrees_per_radian;
  bool received = station.range > dme_distance;
  // A localiser is heard only from within a quarter turn of its course.
  if (station.kind == navaid::ils)
    received = received && std::fabs(wrapped(course - bearing)) < pi / 2.0f;
  receiving = received ? 1 : 0;
  // Only a received station is published; losing it leaves the last one in proxie. With two
  // instruments receiving the same kind of station, the one updated last decides.
  if (received && owner && owner->publishes_radios()) {
    switch (station.kind) {
      case navaid::adf:
        proxie.tuned_adf = tuned_navaid;
        break;
      case navaid::vor:
        proxie.tuned_vor = tuned_navaid;
        proxie.vor_course = offset;
        break;
      case navaid::ils:
        proxie.tuned_ils = tuned_navaid;
        break;
      default:
        break;
    }
  }
  return received;
}

// Moves every needle of the instrument by its kind and its place in the list: the same index means
// a different part in each kind. Reception and the shared headings are worked out once before the
// loop, so all needles of one update agree.
void panel_instrument::update_needles() {
  if (!owner || needle_count == 0) return;
  const slots s(owner->inputs);
  // Relies on the radio kinds having codes in one run from adf to hsi; a radio kind numbered
  // outside it would never track its station.
  const bool radio = kind >= k::adf && kind <= k::hsi;
  const bool received = radio && track_navaid();
  // True for a tuned ILS station even when it is not received. The index is tested again here
  // because track_navaid may have refused it.
  const bool ils_tuned = radio && tuned_navaid >= 0 && tuned_navaid < proxie.navaid_count &&
                         proxie.navaids[tuned_navaid].kind == navaid::ils;
  // Three states: hidden without reception, shown when the selected course points within a quarter
  // turn of the station, and 0 when it points away. Reception is tested first because the bearing
  // may be an old one.
  const float to_from = !received                                          ? flag_hidden
                        : std::fabs(wrapped(offset - bearing)) < pi / 2.0f ? flag_shown
                                                                           : 0.0f;
  const float flag = received ? flag_shown : flag_hidden;
  const float heading = s.value(link_heading);
  const bool on_route = s.whole(link_next_waypoint) != 0;
  const float to_waypoint = s.value(link_waypoint_bearing);

  for (int i = 0; i < needle_count; ++i) {
    panel_needle& n = needles[i];
    // A needle without a frame is skipped here, as the motions use the frame unchecked.
    if (!n.root) continue;
    needle_motion m(n, display_scale);
    const bool first = i == 0;
    switch (kind) {
      case k::rpm:
      case k::rpm1:
      case k::rpm2: {
        // The rpm kinds, the engine speed slots and the throttle slots must each be numbered in a
        // row: rpm2 reads the slots two after the first.
        const int offset_slot = kind - k::rpm;
        if (first)
          m.set_clamped(s.value(link_engine_rpm + offset_slot)).turn();
        else if (i == 1)
          m.lamp(s.value(link_throttle_1 + offset_slot) < 0.5f);
        break;
      }
      case k::rpm_dual:
        m.set_clamped(s.value(i % 2 == 0 ? link_right_engine_rpm : link_left_engine_rpm)).turn();
        break;
      case k::speed:
        m.set_clamped(s.value(link_airspeed)).turn();
        break;
      case k::fuel:
        m.set_clamped(s.value(link_fuel_fraction)).turn();
        break;
      case k::alt:
        // Each needle applies its own slope to the same altitude, so one hand can turn faster than
        // another.
        m.set(s.value(link_altitude)).turn();
        break;
      case k::vsi:
        m.set_clamped(s.value(link_vertical_speed)).turn();
        break;
      case k::hcomp:
        if (first)
          m.set(heading).turn();
        else if (i == 1)
          m.set(on_route ? heading - to_waypoint : 0.0f).turn();
        break;
      case k::comp:
        m.set(heading).swing();
        break;
      case k::clock:
        m.set(proxie.hour).turn();
        break;
      case k::horiz:
        if (first)
          m.set(s.value(link_roll)).turn();
        else if (i == 1)
          m.set(-s.value(link_pitch)).clamp_angle().slide_up();
        break;
      case k::turn:
        if (first)
          m.set_clamped(s.value(link_turn_rate)).turn();
        else if (i == 1)
          m.set_clamped(s.value(link_sideslip)).slide_right();
        break;
      case k::accel:
        m.set_clamped(s.value(link_g_load)).turn();
        break;
      case k::ball:
        m.roll_and_pitch(s.value(link_roll), -s.value(link_pitch));
        break;
      case k::rudder:
        // Moves a tenth of the way to the input on each update: after a step from 0 to 1 it holds
        // 0.1, then 0.19, then 0.271.
        m.set_clamped(0.9f * n.value + 0.1f * s.value(link_roll_input)).turn();
        break;
      case k::rotor:
        m.set_clamped(s.value(link_rotor_speed)).turn();
        break;
      case k::torq:
        m.set_clamped(s.value(link_rotor_torque)).turn();
        break;
      case k::gyro:
        if (first) m.set(heading + offset).turn();
        break;
      case k::adf:
      case k::rmi:
        if (first)
          m.set(kind == k::adf ? offset : heading + offset).turn();
        else if (i == 1)
          m.set(received ? heading - bearing : 0.0f).turn();
        break;
      case k::vor:
      case k::ils: {
        float off_course = wrapped(offset - bearing);
        // Folded so that flying the selected course or its opposite gives the same small deviation
        // near the line.
        fold(off_course);
        if (first) {
          m.set(offset).turn();
        } else if (i == 1) {
          const float deviation =
              kind == k::ils && ils_tuned ? wrapped(course - bearing) : off_course;
          m.set(received ? deviation : 0.0f).clamp_angle();
          // The limits apply before the sign is changed: an angle held at 0.5 turns the needle by
          // -0.5.
          m.turn_by(-m.angle());
        } else if (kind == k::vor) {
          if (i == 2) m.set(to_from).tilt();
        } else if (i == 2) {
          // Centred when the station is seen 0.07 radians below the horizontal: 100 above it at a
          // distance of 1000, elevation is -0.0997 and the value -0.0297.
          m.set(ils_tuned && received ? elevation + 0.07f : 0.0f).clamp_angle().turn();
        } else if (i == 3) {
          m.set(ils_tuned ? flag : flag_hidden).tilt();
        } else if (i == 4) {
          // With an ILS station this flag only tells reception; with another station it also tells
          // towards from away.
          m.set(ils_tuned ? flag : to_from).tilt();
        }
        break;
      }
      case k::nsd:
      case k::hsi:
        if (first) {
          m.set(heading).turn();
        } else if (i == 1) {
          m.set(ils_tuned ? course : -offset).turn();
        } else if (i == 2) {
          float off_course = wrapped(bearing - offset);
          fold(off_course);
          const float deviation = ils_tuned ? wrapped(course - bearing) : off_course;
          m.set(received ? deviation : 0.0f).clamp_angle().slide_right();
        } else if (i == 3) {
          m.set(ils_tuned && received ? elevation + 0.07f : 0.0f).clamp_angle().slide_up();
        } else if (i == 4) {
          m.set(ils_tuned ? flag : flag_hidden).tilt();
        } else if (i == 5) {
          m.set(ils_tuned ? flag : to_from).tilt();
        } else if (i == 6 && kind == k::hsi) {
          m.set(heading - to_waypoint).turn();
        }
        break;
      case k::adi:
        if (first) {
          m.roll_and_pitch(s.value(link_roll), -s.value(link_pitch));
        } else if (i == 1) {
          m.set_clamped(s.value(link_sideslip)).slide_right();
        } else if (i == 2) {
          m.set(received ? wrapped(bearing - course) : 0.0f).clamp_angle().slide_right();
        } else if (i == 3) {
          m.set(received ? elevation + 0.07f : 0.0f).clamp_angle().slide_up();
        } else if (i == 4) {
          m.set(flag).tilt();
        }
        break;
      case k::flaps:
      case k::trim: {
        const float lever = s.value(kind == k::flaps ? link_flap_position : link_trim);
        if (first)
          m.set_clamped(lever).tilt();
        else if (i == 1)
          m.set_clamped(lever).slide_up();
        break;
      }
      case k::brakes:
        m.set_clamped(s.value(link_spoiler_position)).tilt();
        break;
      case k::gear:
        if (first)
          m.set_clamped(s.value(link_gear_position)).tilt();
        else if (i == 1)
          m.lamp(s.value(link_gear_position) < 0.5f);
        break;
      case k::yoke:
        if (first) {
          m.set_clamped(s.value(link_roll_input)).turn();
          // Measured from the rest position, so the column returns when the input does. The
          // needle's ranges limit the turn, not this push.
          n.root->set_position(n.x, n.y, n.z - 0.1f * s.value(link_pitch_input) * display_scale);
        } else if (i == 1) {
          n.root->set_rotation(0.0f, -0.2f * s.value(link_pitch_input), 0.0f);
        }
        break;
      case k::string: {
        // A new draw for each axis on each update, from 0.03 down to -0.03 radians.
        const auto jitter = [] {
          return 0.03f * (1.0f - 2.0f * static_cast<float>(platform::os::random_int()) /
                                     static_cast<float>(platform::os::random_max));
        };
        // This kind has no ranges: value_min and angle_min serve as fixed yaw and pitch added to
        // the airflow angles.
        const float yaw = s.value(link_sideslip) + n.value_min + jitter();
        const float pitch = s.value(link_angle_of_attack) + n.angle_min + jitter();
        n.root->set_rotation(yaw, pitch, 0.0f);
        break;
      }
      case k::car_gear: {
        // Held brakes win over reverse: 1 for brakes, 0 for reverse, -1 for neither.
        const float gear = s.flag(link_brakes_held) ? 1.0f : s.flag(link_reverse) ? 0.0f : -1.0f;
        m.set_clamped(gear).tilt();
        break;
      }
      case k::car_brakes:
        m.set_clamped(s.value(link_brake)).tilt();
        break;
      case k::pthrot:
        m.set_clamped(s.value(link_throttle_1)).slide_out();
        break;
      case k::throt:
      case k::throt1:
      case k::throt2: {
        const float lever = s.value(link_throttle_1 + (kind - k::throt));
        // On a marine instrument every needle follows the lever; otherwise the second shows
        // reverse.
        if (marine || first)
          m.set_clamped(lever).tilt();
        else if (i == 1)
          m.set_clamped(s.flag(link_reverse) ? 1.0f : 0.0f).tilt();
        break;
      }
      case k::azipod1:
      case k::azipod2: {
        const int pod = kind - k::azipod1;
        if (first)
          m.set_clamped(-s.value(link_azimuth_1 + pod)).turn();
        else if (i == 1)
          m.set_clamped(s.value(link_throttle_2 + pod)).tilt();
        break;
      }
      case k::ppitch:
        m.set_clamped(s.value(link_prop_pitch)).slide_out();
        break;
      case k::pmixt:
        m.set_clamped(s.value(link_mixture)).slide_out();
        break;
      case k::pitch:
        m.set_clamped(s.value(link_prop_pitch)).tilt();
        break;
      case k::mixt:
        m.set_clamped(s.value(link_mixture)).tilt();
        break;
      case k::manpr: {
        const float dt = proxie.frame_time;
        const float target = s.flag(link_engine_on) ? s.value(link_throttle_1) : 0.0f;
        // Closes a share dt of the gap on each update: from 0.2 towards 1.0 with dt 0.02 it moves
        // to 0.216. With the engine off it sinks towards 0.
        m.set_clamped(n.value + (target - n.value) * dt).turn();
        break;
      }
      case k::depth:
        m.set(s.value(link_height_above_surface)).turn();
        break;
      case k::flow:
        m.set(s.value(link_flow)).turn();
        break;
      case k::ballast:
        m.set(s.value(link_heat)).turn();
        break;
      case k::volume:
        m.set(s.value(link_envelope_volume)).turn();
        break;
      case k::temp:
        m.set(s.value(link_envelope_temperature)).turn();
        break;
      case k::dive: {
        // Between -0.1 and 0.1 neither lamp is lit.
        const float rate = s.value(link_flow);
        if (first)
          m.set(rate).tilt();
        else if (i == 1)
          m.lamp(rate < -0.1f);
        else if (i == 2)
          m.lamp(rate > 0.1f);
        break;
      }
      case k::thrust1:
        m.set_clamped(s.value(link_thruster_1)).swing();
        break;
      case k::thrust2:
        m.set_clamped(s.value(link_thruster_2)).swing();
        break;
      case k::marine_ball:
        if (i == 1) {
          m.set(on_route ? to_waypoint + pi - heading : 0.0f);
          // The half turn is added after the needle's mapping, so slope and angle_min do not
          // affect it.
          n.root->set_rotation(m.angle() + pi, 0.0f, 0.0f);
        }
        break;
      case k::hand:
        if (first) {
          const camera_view_pointers& c = proxie.current_camera;
          const float yaw = c.view_yaw ? *c.view_yaw : 0.0f;
          const float pitch = c.view_pitch ? *c.view_pitch : 0.0f;
          const math::matrix turned =
              math::matrix_multiply(math::matrix_rotation_y(-yaw), math::matrix_rotation_x(pitch));
          for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) n.root->local.m[row][col] = turned.m[row][col];
          // The rotation was written straight into the local matrix, leaving its fourth row and
          // column alone, so the world matrix has to be brought up to date here.
          n.root->update_world();
        } else if (i == 1) {
          const math::vector3 forward = matrix_forward(root->world);
          // The instrument's own heading in the world is taken off, so the pointer stays right
          // however the instrument is turned.
          const float own = std::atan2(forward.x, forward.z);
          m.set_direct(heading - s.value(link_apparent_wind_angle) - own).swing();
        } else if (i == 2) {
          const float dt = proxie.frame_time;
          // Keeps the spin to at most one radian per frame if the rate is in radians per second:
          // with dt 0.02 the limit is 50. A frame time of zero stops it.
          const float limit = dt > 0.0f ? 1.0f / dt : 0.0f;
          n.root->set_spin(0.0f, 0.0f, 1.0f, std::min(2.0f * s.value(link_true_airspeed), limit));
          n.root->update();
        }
        break;
      case k::horn: {
        // Widened to 64 bits so that the subtraction cannot overflow. 1500 ms left gives 1.5, and
        // a time already past gives 0.
        const auto until = static_cast<std::int64_t>(s.whole(link_horn_until));
        const float left = static_cast<float>(until - static_cast<std::int64_t>(proxie.clock_ms));
        m.set_clamped(std::max(0.0f, left * 0.001f)).tilt();
        break;
      }
      case k::joystl:
      case k::joystr: {
        const float across = kind == k::joystl ? s.value(link_yaw_input) : s.value(link_roll_input);
        // Throttle is centred to match a stick axis: 0.25 becomes -0.5.
        const float along = kind == k::joystl ? 2.0f * (s.value(link_throttle_1) - 0.5f)
                                              : -s.value(link_pitch_input);
        // One needle serves both axes with the same ranges, so the first angle must be taken out
        // before the second call overwrites it.
        const float a = m.set_clamped(across).angle();
        const float b = m.set_clamped(along).angle();
        n.root->set_rotation(a, -b, 0.0f);
        break;
      }
      case k::sailb:
      case k::sails: {
        const bool boom = kind == k::sailb;
        if (first) {
          m.set_direct(pi - s.value(boom ? link_main_sail : link_jib_sail)).turn();
        } else if (i == 1) {
          m.set_direct(s.value(link_apparent_wind_angle)).turn();
        } else if (i == 2 || i == 3) {
          const int slot = boom ? (i == 2 ? link_main_sail_drive : link_main_reef)
                                : (i == 2 ? link_jib_drive : link_jib_reef);
          m.set_direct(clamped(s.value(slot), n.value_min, n.value_max)).clamp_angle();
          // Scaled after the limits, which are therefore in unscaled units. The angle is set anew
          // on each update, so the factor does not build up.
          n.angle *= scale;
          m.slide_up();
        }
        break;
      }
      case k::wind:
        if (first)
          m.set_direct(clamped(s.value(link_true_airspeed), n.value_min, n.value_max)).turn();
        else if (i == 1)
          m.set_direct(s.value(link_apparent_wind_angle)).turn();
        break;
      case k::winchb:
        m.set_direct(s.value(link_main_sail)).swing();
        break;
      case k::winchs:
        m.set_direct(s.value(link_jib_sail)).swing();
        break;
      case k::engine:
      case k::autop:
      case k::autos:
      case k::lights:
      case k::park:
      case k::reverse:
      case k::anchor:
      case k::dock:
      case k::cab_lights:
      case k::nav_lights:
      case k::anc_lights:
      case k::quad_mode1:
      case k::quad_mode2: {
        const bool on = switch_flag(kind, s);
        if (first) {
          // The needle's range turns 1 and 0 into its two positions; is_switch chooses between
          // turning and tilting.
          m.set(on ? 1.0f : 0.0f);
          if (is_switch)
            m.turn();
          else
            m.tilt();
        } else if (i == 1) {
          m.lamp(on);
        }
        break;
      }
      case k::stall:
        m.lamp(s.flag(link_stall));
        break;
      default:
        // Leaving at once is right because the kind is the same for all needles.
        return;  // other kinds move nothing
    }
  }
}
