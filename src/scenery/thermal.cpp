// Thermals: the lift model refreshed from the cloud base and the wind, the lift profile at a
// point, the tube rebuilt and drawn while thermals are shown, and the ray test against it.
#include "scenery/thermal.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"

namespace gfx = platform::gfx;
namespace math = platform::math;
namespace value = gfx::value;
using gfx::rs;
using gfx::tss;
using math::vector3;

namespace {

// Keeps a leaning, widening column of air in step with the cloud base and the wind, and answers
// for its lift, its picture and ray hits. The update derives height, growth and drift, which the
// lift calculation reads directly, so it has to run after the placement, the radii, the rise or
// the weather change. When the thermal is shown, the update also rewrites the vertex buffer, and
// drawing and the ray test use the vertices, box and radius that the last rebuild left.
constexpr std::uint32_t tube_fvf = gfx::fvf::xyz | gfx::fvf::tex1;
constexpr const char* thermal_texture = "graphics\\thermal.dds";
constexpr float pi = 3.14159265f;
static_assert(sizeof(thermal::tube_vertex) == 20);

// The cloud base in world coordinates.
float cloud_base() {
  return proxie.cloud_base - proxie.origin_offset[1];
}

// A scroll offset that leaves -10..10 moves back 5 towards 0.
float wrap_scroll(float s) {
  // Five is a whole number of texture repeats, so on a repeating texture 10.2 becoming 5.2 does
  // not show as a jump.
  if (s < -10.0f) return s + 5.0f;
  if (s > 10.0f) return s - 5.0f;
  return s;
}

// Other modes pass through unchanged, so with culling off both drawing passes use the same
// setting.
std::uint32_t reverse_cull(std::uint32_t mode) {
  if (mode == value::cull_cw) return value::cull_ccw;
  if (mode == value::cull_ccw) return value::cull_cw;
  return mode;
}

}  // namespace

thermal::thermal() {
  kind = kind_thermal;
  set_name("thermal");
}

thermal::~thermal() {
  release_resources();
}

void thermal::release_resources() {
  gfx::release(vertex_buffer);
  if (texture) app.release_texture(&texture);
}

void thermal::clear() {
  frame::clear();
  release_resources();
}

bool thermal::init() {
  // Clearing first lets go of the buffer and texture of an earlier call before new ones are made.
  clear();
  const bool made = app.device &&
                    KS_CHECK(app.device->create_vertex_buffer(
                        buffer_vertices * sizeof(tube_vertex), 0, tube_fvf, gfx::pool::managed,
                        &vertex_buffer));
  if (!made) {
    // The rebuild, the drawing and the ray test each check this pointer for null to learn that
    // there is no tube.
    vertex_buffer = nullptr;
    return false;
  }
  set_name("[Thermal]");
  app.load_texture(thermal_texture, &texture, 2, true);
  update();
  return true;
}

void thermal::update() {
  // The lower limit also keeps the next division away from zero. A base at 300 under a cloud base
  // at 1500 gives 1200, and radii of 100 and 200 then grow by about 0.083 per metre.
  height = std::max(min_height, cloud_base() - world.m[3][1]);
  radius_growth = (top_radius - base_radius) / height;
  // A column without updraft does not lean: the drift of a zero rise would be infinite.
  drift_x = rise != 0.0f ? proxie.wind_x / rise : 0.0f;
  // A wind of 5 with a rise of 10 shifts the centre by 0.5 m per metre climbed.
  drift_z = rise != 0.0f ? proxie.wind_z / rise : 0.0f;
  if (visible && app.see_thermals && vertex_buffer) rebuild_tube();
}

void thermal::rebuild_tube() {
  void* data = nullptr;
  // When the lock fails, the former vertices, count and bounds stay in use.
  if (!KS_CHECK(vertex_buffer->lock(0, 0, &data, 0))) return;
  auto* v = static_cast<tube_vertex*>(data);
  const float dt = proxie.frame_time;
  scroll_u = wrap_scroll(scroll_u - rise * dt / 1500.0f);
  scroll_v = wrap_scroll(scroll_v - rise * dt / 500.0f);
  top_offset_x = height * drift_x;
  top_offset_z = height * drift_z;
  vertex_count = 0;
  // Thirteen steps of 30 degrees: the last pair lies on the first but with u one higher, which
  // closes the texture around the column.
  for (int k = 0; k <= 12; ++k) {
    const float a = static_cast<float>(k) * pi / 6.0f;
    const float u = scroll_u + static_cast<float>(k) / 12.0f;
    const float c = std::cos(a), s = std::sin(a);
    // Base vertices get even indices and top vertices odd ones, and the ray test picks its
    // triangles by that parity.
    v[vertex_count++] = {c * base_radius, 0.0f, s * base_radius, u, scroll_v};
    v[vertex_count++] = {c * top_radius + top_offset_x, height, s * top_radius + top_offset_z, u,
                         scroll_v + 0.002f * height};
  }
  // The bounds are read from the locked memory, so this has to finish before the unlock.
  vector3 lo{v[0].x, v[0].y, v[0].z}, hi = lo;
  for (int i = 1; i < vertex_count; ++i) {
    lo = {std::min(lo.x, v[i].x), std::min(lo.y, v[i].y), std::min(lo.z, v[i].z)};
    hi = {std::max(hi.x, v[i].x), std::max(hi.y, v[i].y), std::max(hi.z, v[i].z)};
  }
  vertex_buffer->unlock();
  box_min = lo;
  box_max = hi;
  // The whole diagonal is used because the frame's origin is at the foot of the tube, not at the
  // box centre; a sphere of this radius around the origin still holds every vertex.
  radius = own_radius = math::length(hi - lo);
}

void thermal::lift_at(float x, float y, float z, float& lift) const {
  const float top = cloud_base();
  const float band = base_radius + top_radius;
  // Written as a negation so that a height that is not a number is turned away as well.
  if (!(y < top + band)) return;
  const vector3 p = world_position();
  const float dy = y - p.y;
  const float r = base_radius + dy * radius_growth;
  // A column that has narrowed to nothing at this height lifts nothing (no 0 / 0).
  if (!(r > 0.0f)) return;
  // Distance from the leaning axis in units of the local radius, so one profile fits every height.
  const float d = std::hypot(x - (p.x + dy * drift_x), z - (p.z + dy * drift_z)) / r;
  if (!(d < 3.0f)) return;
  // The cosine changes sign at d of about 1.05, which makes the ring of sinking air. With a rise
  // of 10 the centre gives 10, and d = 2 gives about -0.69.
  const float profile = std::exp(-d * d / 1.5f) * std::cos(1.5f * d);
  // Above the cloud base the lift fades linearly: with radii of 100 and 200 the band is 300 m, and
  // 150 m up half is left.
  const float added = y < top ? profile * rise : profile * rise * (top + band - y) / band;
  // Settings out of range give no lift rather than an endless one.
  if (std::isfinite(lift + added)) lift += added;
}

void thermal::render() {
  frame::render();
  if (!visible || !app.see_thermals || !in_view() || !app.device) return;
  gfx::device& d = *app.device;
  d.set_transform(gfx::transform::world, world);
  if (vertex_buffer && vertex_count > 2) {
    const auto normal = static_cast<std::uint32_t>(app.cull_mode);
    // With depth writes off, the translucent tube does not hide what is drawn behind it later.
    d.set_render_state(rs::zwrite_enable, 0);
    d.set_texture_stage_state(0, tss::alpha_op, value::top_select_arg1);
    d.set_render_state(rs::ambient, app.fog_color);
    d.set_material(proxie.material_plain);
    d.set_texture(0, texture);
    d.set_stream_source(0, vertex_buffer, 0, sizeof(tube_vertex));
    d.set_fvf(tube_fvf);
    const auto triangles = static_cast<std::uint32_t>(vertex_count - 2);
    // The far, inner side first, then the near side over it.
    d.set_render_state(rs::cull_mode, reverse_cull(normal));
    d.draw_primitive(gfx::primitive::triangle_strip, 0, triangles);
    d.set_render_state(rs::cull_mode, normal);
    d.draw_primitive(gfx::primitive::triangle_strip, 0, triangles);
    d.set_render_state(rs::zwrite_enable, 1);
    d.set_texture_stage_state(0, tss::alpha_op, value::top_modulate);
    d.set_render_state(rs::ambient, 0);
  }
  if (selected && !app.no_cull) draw_design_box(box_min, box_max);
}

bool thermal::hit_ray(const vector3& direction, const vector3& origin, frame*& hit,
                      float& distance) {
  if (!active || !collidable || vertex_count <= 0 || !vertex_buffer) {
    return frame::hit_ray(direction, origin, hit, distance);
  }
  // The cross product's length is the distance from the centre to the ray's line, which holds for
  // a direction of unit length.
  if (math::length(math::cross(direction, world_position() - origin)) > radius) return false;
  void* data = nullptr;
  if (!KS_CHECK(vertex_buffer->lock(0, 0, &data, gfx::lock_read_only))) return false;
  const auto* v = static_cast<const tube_vertex*>(data);
  const int n = vertex_count;
  const auto corner = [&](int i) {
    const tube_vertex& t = v[((i % n) + n) % n];
    return transform_point({t.x, t.y, t.z}, world);
  };
  for (int i = 0; i < n; ++i) {
    const bool even = i % 2 == 0;
    // Even and odd steps take the two halves of one side panel, such as 0, 1, 3 and then 3, 2, 0.
    // Both wind the same way, so their normals agree.
    const vector3 a = corner(even ? i : i + 2), b = corner(i + 1), c = corner(even ? i + 3 : i - 1);
    float value = 0.0f;
    if (!intersect_ray_triangle(origin, direction, a, b, c, value) || !(value < 0.0f)) continue;
    // The corners are copies, so they stay valid after the unlock, which each way out past the
    // lock needs.
    vertex_buffer->unlock();
    const vector3 normal = math::vec3_normalize(math::cross(b - a, c - a));
    proxie.last_hit_normal[0] = normal.x;
    proxie.last_hit_normal[1] = normal.y;
    proxie.last_hit_normal[2] = normal.z;
    hit = this;
    distance = value;
    return true;
  }
  vertex_buffer->unlock();
  return frame::hit_ray(direction, origin, hit, distance);
}

platform::os::hresult create_thermal(frame* parent, thermal** out) {
  if (!out) return platform::os::e_fail;
  *out = new (std::nothrow) thermal;
  if (!*out) return platform::os::e_fail;
  (*out)->owned = 1;
  if (parent) parent->add_child(*out);
  return platform::os::s_ok;
}

bool release_thermal(thermal** p) {
  if (!p) return false;
  // The pointer is copied to the base type that release_frame takes, and the caller's is nulled
  // before the release.
  frame* f = *p;
  *p = nullptr;
  return release_frame(&f);
}
