// The service object's air at a point: the wind the weather sets, the slope lift of the terrain
// with the thermals' and clouds' lift, the wind shadow behind other vehicles and the drifting
// turbulence field.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/d3d_app.h"
#include "platform/math/math.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene/surface_fixture.h"
#include "scene_graph/frame.h"
#include "scenery/thermal.h"

namespace math = platform::math;
using math::vector3;

namespace {

constexpr float turn = 2.0f * std::numbers::pi_v<float>;
constexpr int buffet_cells = 100;      // the field repeats every 100 cells on both axes
constexpr float buffet_fade = 100.0f;  // metres below the cloud top over which turbulence fades
constexpr float shadow_floor = 0.25f;  // the shadow never takes more than three quarters

// How much of the wind reaches the point in the lee of the other vehicles: 1 in free air, down to
// a quarter behind them. `wind` is the air's motion before the shadow.
float wind_shadow_factor(const scene_proxie& p, const vector3& point, const vector3& wind) {
  const vector3 u = math::vec3_normalize(wind);
  float f = 1.0f;
  for (const vehicle_contact& v :
       world.contacts.current(p.stepping_vehicle).lees_around(point.x, point.z)) {
    const vector3 r = point - v.mass;
    const float a = math::dot(u, r);
    const float d2 = math::dot(r, r);
    // Downwind within 60 degrees (a > d / 2) and within ten sizes, tested without roots first;
    // a point at the vehicle itself has no lee.
    if (!(a > 0.0f && 4.0f * a * a > d2)) continue;
    const float reach = vehicle_contacts::lee_sizes * v.size;
    if (!(d2 < reach * reach)) continue;
    const float d = std::sqrt(d2);
    if (!(d > 0.0f && a > d / 2.0f && d < reach)) continue;
    const float width = v.size * std::max(shadow_floor, std::fabs(math::dot(v.across, r) / d));
    // The lee when the angular half size atan(width / d) exceeds the angle off the wind line
    // acos(a / d); both lie below a right angle, so their tangents compare alike.
    const float off_line = std::sqrt(std::max(0.0f, d2 - a * a));
    if (!(width * a > d * off_line)) continue;
    const float b = std::atan2(width, d);
    const float c = std::acos(std::clamp(a / d, -1.0f, 1.0f));
    if (b > c) f = std::max(shadow_floor, f - (b - c) / std::max(0.1f, b) * width / d);
  }
  return f;
}

// The turbulence field's vector at a horizontal position, blended over the four cells around it.
// Absolute cell coordinates mirror the field about the drift origin. False when the position or
// the cell size cannot address the field.
bool buffet_at(const scene_proxie& p, float x, float z, vector3& out) {
  const float cell = p.buffet_cell_size;
  if (!(std::isfinite(cell) && cell > 0.0f && std::isfinite(x) && std::isfinite(z))) return false;
  const float u = std::fabs((x - p.buffet_drift[0]) / cell);
  const float w = std::fabs((z - p.buffet_drift[1]) / cell);
  if (!std::isfinite(u) || !std::isfinite(w)) return false;
  const float fu0 = std::floor(u), fw0 = std::floor(w);
  const float fu = u - fu0, fw = w - fw0;
  // The cell index wraps before it becomes an integer, so a far position never overflows.
  const int i = static_cast<int>(std::fmod(fu0, static_cast<float>(buffet_cells)));
  const int j = static_cast<int>(std::fmod(fw0, static_cast<float>(buffet_cells)));
  const int i1 = (i + 1) % buffet_cells, j1 = (j + 1) % buffet_cells;
  const auto at = [&p](int a, int b) {
    const float* c = p.buffet_field[a][b];
    return vector3{c[0], c[1], c[2]};
  };
  out = (1.0f - fu) * (1.0f - fw) * at(i, j) + fu * (1.0f - fw) * at(i1, j) +
        (1.0f - fu) * fw * at(i, j1) + fu * fw * at(i1, j1);
  return true;
}

}  // namespace

void scene_proxie::set_wind(float speed, float direction) {
  // Outside values (situations, the network) that are not numbers leave the wind as it was.
  if (!std::isfinite(speed) || !std::isfinite(direction)) return;
  if (direction < 0.0f) {
    direction += turn;
  } else if (direction > turn) {
    direction -= turn;
  }
  wind_speed = speed;
  wind_dir = direction;
  wind_x = std::sin(direction) * speed;
  wind_z = std::cos(direction) * speed;
}

void scene_proxie::get_lift_at(float x, float y, float z, float& lift) {
  lift = 0.0f;
  if (std::isfinite(x) && std::isfinite(z)) {
    float ground = 0.0f;
    vector3 normal;
    get_ground_height_normal(x, z, ground, normal);
    // Air blowing up a slope rises; over high ground the lift fades with the height above it.
    lift = -(wind_x * normal.x + wind_z * normal.z);
    const float g = ground + origin_offset[1];
    if (g > 10.0f) lift *= g / std::max(g, y + origin_offset[1]);
  }
  get_thermal_lift(x, y, z, lift);
  world.sky.clouds.lift_at(x, y, z, lift);
}

namespace {

// Runs `f` on every thermal among the children of the land's transparent-objects root.
template <class F>
void for_each_thermal(F f) {
  frame* root = world.land.transps_frame;
  if (!root) return;
  for (std::int32_t i = 0; i < root->child_count; ++i) {
    frame* c = root->children[i];
    if (c && c->kind == kind_thermal) f(*static_cast<thermal*>(c));
  }
}

}  // namespace

void scene_proxie::get_thermal_lift(float x, float y, float z, float& lift) {
  for_each_thermal([&](const thermal& t) { t.lift_at(x, y, z, lift); });
}

void scene_proxie::apply_thermal_settings() {
  for_each_thermal([this](thermal& t) {
    t.base_radius = 0.75f * thermal_rd;
    t.top_radius = 1.25f * thermal_rd;
    t.rise = thermal_vy;
    // The column's widening and lean follow at once from the new radii and rise and from the
    // wind and cloud base set with them: the vehicles step before the next frame's update.
    t.update();
  });
}

void scene_proxie::get_local_wind(vector3& out, float x, float y, float z) {
  if (surface) {
    out = surface->wind(x, y, z);
    return;
  }
  float lift = 0.0f;
  get_lift_at(x, y, z, lift);
  out = {wind_x, lift, wind_z};
  if (app.use_wind_shadow) {
    const float f = wind_shadow_factor(*this, {x, y, z}, out);
    if (f < 1.0f) out *= f;
  }
  // The top of the cloud layer: its base and the clouds' size.
  const float top = cloud_base + world.sky.clouds.cloud_size - origin_offset[1];
  vector3 b;
  if (!app.use_buffet || !(y <= top) || !buffet_at(*this, x, z, b)) return;
  const float k = top - y < buffet_fade ? (top - y) / buffet_fade : 1.0f;
  out += vector3{buffet_scale_x * k * b.x, buffet_scale_y * k * b.y, buffet_scale_x * k * b.z};
}
