// Drawing arrays: the frame render (lights grown with distance, glide-slope bars, the strobe,
// point sprites, or billboards with the layered fog per instance), the distance-faded terrain
// arrays and the shadowed vegetation path through the vegetation shaders. Every instance is the
// shared quad with its own world matrix; every path restores the states it changed.
#include <algorithm>
#include <bit>
#include <cmath>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/gfx/resources.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "scenery/array.h"

namespace gfx = platform::gfx;
namespace math = platform::math;
namespace value = gfx::value;
using gfx::rs;
using math::vector3;

namespace {

constexpr std::uint32_t quad_fvf = gfx::fvf::xyz | gfx::fvf::diffuse | gfx::fvf::tex1;
constexpr float sway_k = 0.05f;
constexpr float current_k = 0.25f;
constexpr float euler = 2.7182817f;

// The static identity lets a reference be returned even when the camera lacks the matrix.
const math::matrix& camera_or_identity(math::matrix* const& m) {
  static const math::matrix identity = math::matrix_identity();
  return m ? *m : identity;
}

vector3 camera_position() {
  return matrix_position(camera_or_identity(proxie.current_camera.world));
}

std::uint32_t float_bits(float f) {
  return std::bit_cast<std::uint32_t>(f);
}

// The billboard's matrix: the camera's turn with an upright (or leaning) up axis, at `at`.
math::matrix instance_matrix(const math::matrix& turn, const vector3& at, float lean_x,
                             float lean_z) {
  math::matrix m = turn;
  // Replacing the up row moves a vertex sideways in proportion to its height: with lean_x = 0.1
  // the top of a quad 10 high shifts by 1, while the foot at y = 0 stays on the ground.
  m.m[1][0] = lean_x;
  m.m[1][1] = 1.0f;
  m.m[1][2] = lean_z;
  m.m[0][3] = m.m[1][3] = m.m[2][3] = 0.0f;
  m.m[3][0] = at.x;
  m.m[3][1] = at.y;
  m.m[3][2] = at.z;
  m.m[3][3] = 1.0f;
  return m;
}

// The pass's under-water flow (the sea's surge) or the wind.
void flow_of(bool under_water, float& x, float& z) {
  x = under_water ? proxie.surface_current_x : proxie.wind_x;
  z = under_water ? proxie.surface_current_z : proxie.wind_z;
}

void draw_quad(gfx::device& d, const billboard_vertex (&quad)[6]) {
  d.draw_primitive_up(gfx::primitive::triangle_list, 2, quad, sizeof(billboard_vertex));
}

}  // namespace

// The fog density of an instance whose middle stands at m, seen from the camera at c, through
// the layer at `altitude` between the low and the high visibility.
float layered_fog_density(float m, float c, float altitude, float low, float high) {
  // At the distance given as visibility, exponential fog of density 2.3 / visibility lets about a
  // tenth of the light through, as exp(-2.3) is about 0.1.
  if (std::min(m, c) > altitude) return 2.3f / high;
  if (std::max(m, c) < altitude) return 2.3f / low;
  const float t = std::fabs(m - c);
  // u is the part of the height difference that lies inside the layer. For m = 0, c = 100,
  // altitude 50 and low 1000, t is 100 and u is 50, so v = 100 x 1000 / 50 = 2000.
  const float u = std::min(t, altitude - std::min(m, c));
  // The floor of 1 keeps a very thin share of the layer from dividing by zero.
  const float v = t * low / std::max(1.0f, u);
  return 2.3f / std::min(v, high);
}

// The alpha of a faded instance d metres from the camera in an array of radius r.
float faded_alpha(float d, float r) {
  // Falls with the square of the distance and reaches 0 at 2r: for r = 100 the alpha is 0.75 at
  // 100 and 0 at 200.
  return std::max(0.0f, 1.0f - (d * d / 4.0f) / std::max(1.0f, r * r));
}

// The size factor of a light seen d metres away under the field of view.
float light_scale(float fov, float d) {
  // The factor never shrinks a light: with fov = 1 it stays 1 up to 50 away and reaches sqrt(100)
  // = 10 at 5000.
  return std::sqrt(std::max(1.0f, fov * 0.02f * d));
}

// Whether a glide-slope row shows white (else red) for the camera's slope: the lower row turns
// red below angle - 0.0075, the upper row below angle + 0.0075.
bool glide_slope_white(float slope, float angle, bool upper) {
  // At the default angle of 0.0610865 the rows change at 0.0535865 and 0.0685865, so a slope of
  // 0.061 shows white below red. Both rows are red when too low and white when too high.
  return !(slope < angle + (upper ? 0.0075f : -0.0075f));
}

void array::render() {
  // Comes before the checks, so the base frame's rendering happens even when this array has
  // nothing to draw.
  frame::render();
  if (count <= 0 || !visible || !sort_list || !in_view() || !app.device) return;
  if (lights) {
    render_lights();
  } else {
    render_billboards();
  }
  if (selected && !app.no_cull) draw_design_box(box_min, box_max);
}

void array::render_lights() {
  gfx::device& d = *app.device;
  // Lights are not thinned by the complexity setting.
  drawn_count = count;
  d.set_render_state(rs::cull_mode, value::cull_none);
  // Light is added to what is already on the screen. The fog colour has to be black for this, so
  // that a fogged light fades to nothing instead of adding the fog's colour.
  d.set_render_state(rs::dest_blend, value::blend_one);
  d.set_render_state(rs::fog_color, 0xFF000000u);
  d.set_render_state(rs::ambient, 0x00FFFFFFu);
  d.set_render_state(rs::specular_enable, 0);
  d.set_texture(0, texture);
  d.set_fvf(quad_fvf);

  const float fov = proxie.current_camera.fov ? *proxie.current_camera.fov : 1.0f;
  // One factor from the array's camera distance serves all its lights, so they grow together.
  const float s = light_scale(fov, camera_distance);
  // Scaling comes first, so it acts on the quad before the camera's turn. draw_at then overwrites
  // the translation row, which still holds the camera's position.
  const math::matrix base = math::matrix_multiply(math::matrix_scaling(s, s, s),
                                                  camera_or_identity(proxie.current_camera.world));
  const vector3 here = world_position();
  const auto draw_at = [&](const vector3& at) {
    math::matrix m = base;
    m.m[3][0] = at.x;
    m.m[3][1] = at.y;
    m.m[3][2] = at.z;
    d.set_transform(gfx::transform::world, m);
    draw_quad(d, quad);
  };

  if (glide_slope) {
    // Height over distance, with the distance kept to at least 1 to avoid dividing by zero when
    // the camera is at the lights.
    const float slope = (camera_position().y - here.y) / std::max(1.0f, camera_distance);
    // A copy takes the row colours, leaving the array's own material unchanged.
    gfx::material row = material;
    for (int upper = 0; upper < 2; ++upper) {
      const float c = glide_slope_white(slope, glide_slope_angle, upper != 0) ? 1.0f : 0.0f;
      row.diffuse = row.ambient = {1.0f, c, c, 1.0f};
      d.set_material(row);
      const vector3 raise{0.0f, upper ? quad_height : 0.0f, 0.0f};
      for (std::int32_t i = 0; i < drawn_count; ++i) {
        draw_at(here + offset(drawn_instance(i)) + raise);
      }
    }
  } else if (strobe) {
    d.set_material(material);
    // update wraps the position by the count it saw, so the clamp guards against count having
    // shrunk since. The result indexes the offsets directly, not through the sorted order.
    const auto lit = std::clamp(static_cast<std::int32_t>(strobe_position), 0, count - 1);
    draw_at(here + offset(lit));
  } else {
    d.set_material(material);
    // The points are raw offsets, so the frame's world matrix has to place them.
    d.set_transform(gfx::transform::world, world);
    d.set_render_state(rs::point_sprite_enable, 1);
    d.set_render_state(rs::point_scale_enable, 1);
    d.set_render_state(rs::point_size, float_bits(2.0f));
    d.set_render_state(rs::point_size_min, float_bits(5.0f));
    d.set_render_state(rs::point_scale_a, float_bits(0.0f));
    d.set_render_state(rs::point_scale_b, float_bits(0.0f));
    // With only the squared term set, point size falls as 1 / distance. At a viewport height of
    // 1000 a point is 1000 x 2 / 100 = 20 pixels at 100, and at 1000 its 2 pixels are raised to
    // the minimum of 5.
    d.set_render_state(rs::point_scale_c, float_bits(1.0f));
    d.set_fvf(gfx::fvf::xyz);
    // The offsets serve directly as a vertex buffer: 12 bytes are the three packed floats of one
    // instance.
    d.draw_primitive_up(gfx::primitive::point_list, static_cast<std::uint32_t>(count), offsets, 12);
    d.set_render_state(rs::point_sprite_enable, 0);
    d.set_render_state(rs::point_scale_enable, 0);
  }

  d.set_render_state(rs::cull_mode, static_cast<std::uint32_t>(app.cull_mode));
  d.set_render_state(rs::dest_blend, value::blend_inv_src_alpha);
  d.set_render_state(rs::fog_color, app.fog_color);
  d.set_render_state(rs::specular_enable, 0);
  d.set_render_state(rs::ambient, 0);
}

void array::render_billboards() {
  gfx::device& d = *app.device;
  // Scattered instances lie in random order, so drawing only the first part thins the field
  // evenly; 1000 at a complexity of 0.6 draws 600. A line is drawn whole. The clamp covers factors
  // above 1.
  drawn_count = line ? count
                     : std::clamp(static_cast<std::int32_t>(static_cast<float>(count) *
                                                            proxie.objects_complexity),
                                  0, count);
  d.set_render_state(rs::cull_mode, value::cull_none);
  d.set_render_state(rs::ambient, night_texture ? 0xFFFFFFFFu : app.ambient_color);
  d.set_material(material);
  d.set_texture(0, texture);
  d.set_fvf(quad_fvf);
  const math::matrix& turn = camera_or_identity(proxie.current_camera.billboard_rotation);

  // The fog layer, in the current world frame.
  const bool under_water_pass = app.fog_mode == 2;
  const float low = proxie.fog_air;
  const float high = under_water_pass ? proxie.fog_sea : proxie.fog_max;
  const float altitude =
      (under_water_pass ? proxie.tide_alt : proxie.fog_alt) - proxie.origin_offset[1];
  const vector3 here = world_position();
  // A texture-bound field moves its instances in follow_camera without recomputing the box, so its
  // height range is taken from the radius instead.
  const bool reaches = texture_bound
                           ? here.y - array_radius <= altitude && altitude <= here.y + array_radius
                           : here.y + box_min.y <= altitude && altitude <= here.y + box_max.y;
  const bool layered = app.use_layered && proxie.camera_above_water && reaches;
  const float camera_y = camera_position().y;
  const float sea = proxie.tide_alt - proxie.origin_offset[1];

  for (std::int32_t i = 0; i < drawn_count; ++i) {
    const std::int32_t k = drawn_instance(i);
    const vector3 o = offset(k);
    // Instances marked as having no ground keep their slot and are skipped here.
    if (o.y < hidden_below) continue;
    const vector3 at = here + o;
    float lean_x = 0.0f, lean_z = 0.0f;
    if (wind_sway) {
      // With the layered fog the quad's middle is compared with the tide level, otherwise its foot
      // with altitude zero in the current frame.
      const bool under =
          layered ? sea > at.y + quad_height / 2.0f : at.y < -proxie.origin_offset[1];
      float fx = 0.0f, fz = 0.0f;
      flow_of(under, fx, fz);
      // The stored sine stays near -0.5 to 0.5, so at a sway rate of 1 the lean swings between
      // 0.025 and 0.075 per unit of flow.
      const float lean = (sway_sine[k] + 1.0f) * sway_k * sway_rate;
      lean_x = lean * fx;
      lean_z = lean * fz;
    }
    if (layered) {
      // Density is set per instance because each quad's middle sits at its own height in the
      // layer.
      const float density =
          layered_fog_density(at.y + quad_height / 2.0f, camera_y, altitude, low, high);
      d.set_render_state(rs::fog_density, float_bits(density));
    }
    d.set_transform(gfx::transform::world, instance_matrix(turn, at, lean_x, lean_z));
    draw_quad(d, quad);
  }
  d.set_render_state(rs::cull_mode, static_cast<std::uint32_t>(app.cull_mode));
  d.set_render_state(rs::ambient, 0);
}

void array::draw_faded() {
  frame::render();
  // Unlike render, this path does not test in_view.
  if (count <= 0 || !visible || !sort_list || !app.device) return;
  gfx::device& d = *app.device;
  drawn_count = std::clamp(
      static_cast<std::int32_t>(static_cast<float>(count) * proxie.objects_complexity), 0, count);
  d.set_render_state(rs::cull_mode, value::cull_none);
  d.set_render_state(rs::ambient, app.ambient_color);
  d.set_material(material);
  d.set_texture(0, texture);
  d.set_fvf(quad_fvf);
  const math::matrix& turn = camera_or_identity(proxie.current_camera.billboard_rotation);
  const vector3 here = world_position();
  const vector3 eye = camera_position();
  for (std::int32_t i = 0; i < drawn_count; ++i) {
    const std::int32_t k = drawn_instance(i);
    const vector3 o = offset(k);
    if (o.y < hidden_below) continue;
    const vector3 at = here + o;
    const float f = faded_alpha(math::length(at - eye), array_radius);
    // Alpha goes into the top byte over white: 0.75 x 255 is cut to 191, giving 0xBFFFFFFF.
    const std::uint32_t color = static_cast<std::uint32_t>(255.0f * f) << 24 | 0x00FFFFFFu;
    // All instances share the quad, so its colour must be rewritten before each draw.
    for (billboard_vertex& v : quad) v.color = color;
    float lean_x = 0.0f, lean_z = 0.0f;
    if (wind_sway) {
      float fx = 0.0f, fz = 0.0f;
      flow_of(at.y < -proxie.origin_offset[1], fx, fz);
      const float lean = (sway_sine[k] + 1.0f) * sway_k * sway_rate;
      lean_x = lean * fx;
      lean_z = lean * fz;
    }
    d.set_transform(gfx::transform::world, instance_matrix(turn, at, lean_x, lean_z));
    draw_quad(d, quad);
  }
  d.set_render_state(rs::cull_mode, static_cast<std::uint32_t>(app.cull_mode));
  d.set_render_state(rs::ambient, 0);
}

void array::draw_shaded() {
  if (!proxie.vegetation_vertex || !proxie.vegetation_pixel) {
    // Must come before frame::render, because draw_faded calls that itself and the base rendering
    // would otherwise run twice.
    draw_faded();  // without its shaders the vegetation draws unshadowed
    return;
  }
  frame::render();
  if (count <= 0 || !visible || !sort_list || !in_view() || !app.device) return;
  gfx::device& d = *app.device;
  drawn_count = std::clamp(
      static_cast<std::int32_t>(static_cast<float>(count) * proxie.objects_complexity), 0, count);
  d.set_render_state(rs::cull_mode, value::cull_none);
  const math::matrix& turn = camera_or_identity(proxie.current_camera.billboard_rotation);
  d.set_material(material);
  d.set_texture(0, texture);
  d.set_fvf(quad_fvf);
  // One visibility, taken at the middle height of the bounds, serves the whole array, in contrast
  // to the per-instance fog of render_billboards.
  begin_shader(proxie.visibility_at(world.m[3][1] + (box_min.y + box_max.y) / 2.0f));
  const vector3 here = world_position();
  for (std::int32_t i = 0; i < drawn_count; ++i) {
    const std::int32_t k = drawn_instance(i);
    const vector3 o = offset(k);
    if (o.y < hidden_below) continue;
    const vector3 at = here + o;
    float lean_x = 0.0f, lean_z = 0.0f;
    if (wind_sway) {
      const bool under = at.y < -proxie.origin_offset[1];
      const float fx = under ? proxie.current_x : proxie.wind_x;
      const float fz = under ? proxie.current_z : proxie.wind_z;
      // Under water a fixed factor replaces the one that depends on the sway rate, so quad height
      // does not affect the lean there.
      const float lean = (sway_sine[k] + 1.0f) * (under ? current_k : sway_k * sway_rate);
      lean_x = lean * fx;
      lean_z = lean * fz;
    }
    // Transposed, so that each register holds one output coordinate with the position in w.
    const math::matrix m = math::matrix_transpose(instance_matrix(turn, at, lean_x, lean_z));
    // Registers 12 to 15 change with each instance; begin_shader fills the ones around them once
    // per array.
    d.set_vertex_shader_constant_f(12, &m.m[0][0], 4);
    draw_quad(d, quad);
  }
  end_shader();
  d.set_render_state(rs::cull_mode, static_cast<std::uint32_t>(app.cull_mode));
}

// Loads what stays constant for the array and binds the shaders. It must run before the instance
// loop, and end_shader must follow, since the fog modes and the second texture stage are changed
// here.
void array::begin_shader(float visibility) {
  gfx::device& d = *app.device;
  const auto constant = [&d](std::uint32_t reg, float x, float y, float z, float w) {
    const float v[4] = {x, y, z, w};
    d.set_vertex_shader_constant_f(reg, v, 1);
  };
  // Without a sun light the default-constructed values are sent, so the registers never keep data
  // from an earlier draw.
  gfx::light sun;
  if (proxie.sun_light) sun = *proxie.sun_light;
  constant(4, sun.direction.x, sun.direction.y, sun.direction.z, 0.0f);
  constant(5, sun.diffuse.r, sun.diffuse.g, sun.diffuse.b, sun.diffuse.a);
  constant(6, sun.ambient.r, sun.ambient.g, sun.ambient.b, sun.ambient.a);
  const vector3 eye = camera_position();
  constant(7, eye.x, eye.y, eye.z, std::max(1.0f, proxie.shadow_alt - proxie.camera_clearance));
  // The same fade as in faded_alpha, prepared as a factor for the squared distance: r = 100 gives
  // 0.000025, which times 200 squared is 1.
  constant(8, 0.25f / std::max(1.0f, array_radius * array_radius), 1.0f, 0.0f, 0.0f);
  const float v = std::max(1.0f, visibility);
  constant(16, v, 1.0f, 2.3f / v, euler);
  // Fog moves from the table to the vertex stage while the shaders are bound.
  d.set_render_state(rs::fog_table_mode, value::fog_none);
  d.set_render_state(rs::fog_vertex_mode, value::fog_exp);
  const math::matrix view_projection =
      math::matrix_multiply(camera_or_identity(proxie.current_camera.view),
                            camera_or_identity(proxie.current_camera.projection));
  const math::matrix vp = math::matrix_transpose(view_projection);
  d.set_vertex_shader_constant_f(0, &vp.m[0][0], 4);
  const math::matrix* sm = proxie.shadow_matrices;
  // The product applies matrix 1 first and then matrix 0; it is transposed like the others for the
  // shader registers.
  const math::matrix light = math::matrix_transpose(math::matrix_multiply(sm[1], sm[0]));
  d.set_vertex_shader_constant_f(20, &light.m[0][0], 4);
  // The flags are 1 or 0 for whether the billboard texture and the land's shadow texture exist.
  const float pixel[4] = {texture ? 1.0f : 0.0f, proxie.land_shadow_texture ? 1.0f : 0.0f, 0.0f,
                          0.0f};
  d.set_pixel_shader_constant_f(0, pixel, 1);
  d.set_vertex_shader(proxie.vegetation_vertex);
  d.set_pixel_shader(proxie.vegetation_pixel);
  d.set_texture(1, proxie.land_shadow_texture);
}

// Undoes begin_shader: table fog returns, and clearing the shaders and stage 1 keeps later
// fixed-function draws from using the vegetation shaders or the shadow texture.
void array::end_shader() {
  gfx::device& d = *app.device;
  d.set_render_state(rs::fog_table_mode, value::fog_exp);
  d.set_render_state(rs::fog_vertex_mode, value::fog_none);
  d.set_vertex_shader(nullptr);
  d.set_pixel_shader(nullptr);
  d.set_texture(1, nullptr);
}
