// The mission script's reset, the statements that only set state (engage, disengage, until,
// done, verbal) and the fast-forward that restores a saved script without flying it.
#include "missions/script.h"

#include <algorithm>

#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "vehicles/vehicle.h"

namespace {

constexpr float metres_per_mile = 1852.0f;  // nautical
constexpr float seconds_per_minute = 60.0f;
constexpr float feet_per_metre = 3.28084f;

}  // namespace

void script::reset() {
  *this = script{};
}

void script::run_engage(vehicle& v) {
  const float* p = param[current];
  v.pursuit_active = 0;
  engage_active = 1;
  engage_who = static_cast<std::int32_t>(p[0]);
  engage_what = static_cast<std::int32_t>(p[1]);
  engage_range = p[2] * metres_per_mile;
  fire_range = p[3] * metres_per_mile;
  ++current;
}

void script::run_disengage(vehicle& v) {
  v.selected_station = 0;
  v.pursuit_active = 0;
  engage_active = 0;
  engage_who = engage_what = 0;
  engage_range = fire_range = 0.0f;
  ++current;
}

void script::run_until() {
  const float* p = param[current];
  // The condition is one of the compiler's codes 0..6; any other sets no limit.
  switch (static_cast<std::int32_t>(p[0])) {
    case 1:
      until_distance = p[1] * metres_per_mile;
      break;
    case 2:
      until_time = p[1] * seconds_per_minute;
      break;
    case 3:
      until_altitude = p[1] / feet_per_metre;
      break;
    case 4:
      until_kills = p[1];
      break;
    case 5:
      until_fuel = p[1];
      break;
    case 6:
      until_engage = p[1];
      break;
    default:
      break;
  }
  elapsed = distance = 0.0f;
  kills = 0;
  ++current;
}

void script::run_done(vehicle& v) {
  v.pursuit_active = 0;
  until_distance = until_time = until_altitude = 0.0f;
  until_kills = until_fuel = until_engage = 0.0f;
  elapsed = distance = 0.0f;
  kills = 0;
  ++current;
}

void script::run_verbal() {
  verbal_on = param[current][0] == 1.0f ? 1 : 0;
  ++current;
}

void script::fast_forward(vehicle& v, std::int32_t index) {
  // A saved index past the table ends the script; a negative one leaves it where it is.
  index = std::clamp(index, 0, statement_count);
  if (current >= index) return;
  if (v.mass_frame) {
    const platform::math::vector3 p = v.mass_frame->world_position();
    double longitude = 0.0, latitude = 0.0;
    proxie.world_to_geo(p.x, p.z, longitude, latitude);
    start_longitude = static_cast<float>(longitude);
    start_latitude = static_cast<float>(latitude);
  }
  while (current < index) {
    switch (opcode[current]) {
      case opcode_engage:
        run_engage(v);
        break;
      case opcode_disengage:
        run_disengage(v);
        break;
      case opcode_until:
        run_until();
        break;
      case opcode_done:
        run_done(v);
        break;
      case opcode_verbal:
        run_verbal();
        break;
      default:
        ++current;
        break;
    }
  }
}
