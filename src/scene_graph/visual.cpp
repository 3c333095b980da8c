// Visuals: their buffer, path and texture, draping, bounds, the drawing forms (overlay, solid,
// hook, beam with its flare, plain, shadowed surface, scan map) and the ray test.
#include "scene_graph/visual.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/math/math.h"
#include "platform/os/random.h"
#include "scene/scene_proxie.h"

namespace gfx = platform::gfx;
namespace math = platform::math;
namespace value = gfx::value;

namespace {

// Geometry enters through build_buffer, which copies vertices into a device buffer and works out
// the primitive count that draw_buffer later submits. compute_bounds rereads the buffer after
// building and draping, and its radius and boxes serve the selection box and the ray test. The
// render functions set transforms or shader constants, call draw_buffer and then set the render
// states they touched to the values other drawing expects, because the device is shared through
// app. A beam or a draw hook takes the place of the buffer in render.
constexpr std::uint32_t visual_fvf = gfx::fvf::xyz | gfx::fvf::normal | gfx::fvf::tex1;

struct color_vertex {
  float x, y, z;
  std::uint32_t color;
};
// The field order has to follow the xyz, diffuse and tex1 format set in draw_beam: position, then
// colour, then texture coordinates.
struct flare_vertex {
  float x, y, z;
  std::uint32_t color;
  float u, v;
};

// Matrices here are for row vectors, with the translation in row 3. The transpose puts one column
// in each register, so a shader gets each output component from one dot product. Four registers
// are taken: reg 8 fills 8 to 11.
void vertex_matrix(std::uint32_t reg, const math::matrix& m) {
  const math::matrix t = math::matrix_transpose(m);
  app.device->set_vertex_shader_constant_f(reg, &t.m[0][0], 4);
}

void vertex_constant(std::uint32_t reg, float x, float y, float z, float w) {
  const float v[4] = {x, y, z, w};
  app.device->set_vertex_shader_constant_f(reg, v, 1);
}

// A camera matrix that is not set counts as identity, so callers need no null test of their own.
math::matrix camera_matrix(math::matrix* const& pointer) {
  return pointer ? *pointer : math::matrix_identity();
}

}  // namespace

visual::visual() {
  kind = kind_visual;
  set_name("visual");
  set_color(1.0f, 1.0f, 1.0f, 1.0f);
}

visual::~visual() {
  clear();
}

// The destructor runs this too. The points array is owned and freed here, while the hook's context
// is merely forgotten, so its memory stays the business of whoever set it.
void visual::clear() {
  frame::clear();
  gfx::release(vertex_buffer);
  if (texture) app.release_texture(&texture);
  delete[] points;
  points = nullptr;
  point_count = 0;
  draw_hook = nullptr;
  draw_context = nullptr;
}

void visual::set_color(float r, float g, float b, float a) {
  // The reset also drops any specular, emissive or power value the material had before.
  material = {};
  material.diffuse = material.ambient = {r, g, b, a};
}

// Keeps every step-th point from start on. A count of 10 with step 3 and start 1 keeps 10 / 3 = 3
// points, at 1, 4 and 7. Because start is below step, the last index read stays below count.
bool visual::set_points(int count, int step, int start, const vector3* source) {
  step = std::max(1, step);
  if (count < 0 || start < 0 || start >= step || !source) return false;
  const int kept = count / step;
  vector3* copy = new (std::nothrow) vector3[static_cast<std::size_t>(kept)];
  if (!copy) return false;
  for (int i = 0; i < kept; ++i) copy[i] = source[start + i * step];
  // The old points go after the copy is complete, so a refused call or a failed allocation leaves
  // them in place, and source may even be the current array.
  delete[] points;
  points = copy;
  point_count = kept;
  return true;
}

bool visual::build_buffer(int type, int count, const visual_vertex* vertices) {
  // The count changes and the old buffer is released before the arguments are checked, so a
  // refused call still gives up the earlier geometry.
  vertex_count = count;
  gfx::release(vertex_buffer);
  if (!app.device || count <= 0 || !vertices) return false;
  const std::uint32_t bytes = static_cast<std::uint32_t>(count) * sizeof(visual_vertex);
  if (!KS_CHECK(app.device->create_vertex_buffer(bytes, 0, visual_fvf, gfx::pool::managed,
                                                 &vertex_buffer))) {
    return false;
  }
  void* p = nullptr;
  if (KS_CHECK(vertex_buffer->lock(0, 0, &p, 0))) {
    std::memcpy(p, vertices, bytes);
    vertex_buffer->unlock();
  }
  compute_bounds(false);
  primitive_type = type;
  // Twelve vertices make 4 triangles as a list (type 4) and 10 as a strip (type 5), where each
  // vertex after the second adds a triangle. Types other than 4, 5 and 6 get a count of 0.
  primitive_count = type == 4 ? count / 3 : type == 5 ? count - 2 : type == 6 ? count - 1 : 0;
  return true;
}

void visual::set_texture(const char* file, int mode) {
  // The name doubles as the record of the current texture file, so asking for the same file again
  // costs no reload.
  if (!file || std::strcmp(file, name) == 0) return;
  if (texture) app.release_texture(&texture);
  std::string chosen = file;
  night = proxie.night_variant(chosen);
  set_name(chosen.c_str());
  app.load_texture(name, &texture, mode, true);
}

// Reads the world matrix as it stands, so the frame must already be placed. Heights are written
// into the buffer itself, replacing the earlier ones.
void visual::drape_on_terrain() {
  if (!vertex_buffer) return;
  void* p = nullptr;
  if (!KS_CHECK(vertex_buffer->lock(0, 0, &p, 0))) return;
  auto* v = static_cast<visual_vertex*>(p);
  const std::int32_t n = static_cast<std::int32_t>(vertex_buffer->size() / sizeof(visual_vertex));
  for (std::int32_t i = 0; i < n; ++i) {
    const vector3 w = transform_point({v[i].x, v[i].y, v[i].z}, world);
    float ground = 0.0f;
    proxie.get_ground_height(w.x, w.z, ground);
    // Solves for the local height whose world height is the ground: ground 120, frame at 100 and
    // vertical scale 2 give 10. This holds for an upright frame whose vertical scale comes from
    // local alone, and that scale must not be zero.
    v[i].y = (ground - world.m[3][1]) / local.m[1][1];
  }
  vertex_buffer->unlock();
  compute_bounds(false);
}

void visual::make_laser_beam() {
  if (texture) app.release_texture(&texture);
  app.load_texture("graphics\\sun.dds", &texture, 0, true);
  set_name("laser_beam");
  // compute_bounds sets the same radius while beam is on, so a later recalculation does not change
  // it.
  own_radius = radius = 10.0f;
  beam = 1;
}

// The radius is measured from the local origin, not from the middle of the box. The boxes start at
// zero and so include the origin: vertices with x from 5 to 8 give a box from 0 to 8. With right
// and forward axes of length 2 and 3 and an own_radius of 4, radius becomes 12. Without a readable
// buffer the bounds stay zero.
void visual::compute_bounds(bool) {
  own_box_min = own_box_max = box_min = box_max = {};
  own_radius = radius = 0.0f;
  void* p = nullptr;
  if (vertex_buffer && KS_CHECK(vertex_buffer->lock(0, 0, &p, gfx::lock_read_only))) {
    const auto* v = static_cast<const visual_vertex*>(p);
    const std::size_t n = vertex_buffer->size() / sizeof(visual_vertex);
    for (std::size_t i = 0; i < n; ++i) {
      const vector3 q{v[i].x, v[i].y, v[i].z};
      own_radius = std::max(own_radius, math::length(q));
      own_box_min = {std::min(own_box_min.x, q.x), std::min(own_box_min.y, q.y),
                     std::min(own_box_min.z, q.z)};
      own_box_max = {std::max(own_box_max.x, q.x), std::max(own_box_max.y, q.y),
                     std::max(own_box_max.z, q.z)};
    }
    vertex_buffer->unlock();
  }
  // A beam's extent does not come from vertices, so fixed bounds replace whatever the buffer gave.
  if (beam) {
    box_min = {-1.0f, -1.0f, -1.0f};
    box_max = {1.0f, 1.0f, 1.0f};
    own_radius = radius = 10.0f;
    return;
  }
  box_min = own_box_min;
  box_max = own_box_max;
  // The vertical scale does not widen a surface's reach.
  radius =
      std::max(math::length(matrix_right(local)), math::length(matrix_forward(local))) * own_radius;
}

// Expects a device and a buffer. The caller chooses transforms, shader and render states
// beforehand; this sets only material, texture stage 0 and the vertex source.
void visual::draw_buffer() {
  gfx::device& d = *app.device;
  d.set_material(material);
  d.set_texture(0, texture);
  d.set_stream_source(0, vertex_buffer, 0, sizeof(visual_vertex));
  d.set_fvf(visual_fvf);
  d.draw_primitive(static_cast<gfx::primitive>(primitive_type), 0,
                   static_cast<std::uint32_t>(primitive_count));
}

void visual::render() {
  frame::render();
  if (!visible || !in_view() || !app.device) return;
  gfx::device& d = *app.device;
  d.set_transform(gfx::transform::world, world);
  if (beam) {
    if (firing && proxie.transparent_pass != 1) draw_beam();
  } else if (draw_hook && draw_context) {
    if (proxie.transparent_pass != 1) draw_hook(draw_context);
    // The hook stands in for the whole drawing: neither the vertex buffer nor the selection box
    // follows.
    return;
  } else if (vertex_buffer) {
    if (!solid) {
      if (proxie.current_camera.projection_offset) {
        d.set_transform(gfx::transform::projection, *proxie.current_camera.projection_offset);
      }
      // A non-solid visual writes no depth, so it cannot hide things drawn later at nearly the
      // same depth.
      d.set_render_state(gfx::rs::zwrite_enable, 0);
      if (night) d.set_render_state(gfx::rs::lighting, 0);
    } else if (proxie.current_camera.projection) {
      d.set_transform(gfx::transform::projection, *proxie.current_camera.projection);
    }
    d.set_render_state(gfx::rs::cull_mode, value::cull_none);
    // The world matrix may scale, which would stretch the normals and change the brightness of the
    // lighting.
    d.set_render_state(gfx::rs::normalize_normals, 1);
    draw_buffer();
    d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(app.cull_mode));
    d.set_render_state(gfx::rs::normalize_normals, 0);
    d.set_render_state(gfx::rs::zwrite_enable, 1);
    d.set_render_state(gfx::rs::lighting, 1);
    // The non-solid branch may have switched to the offset projection, and later drawing relies on
    // the camera's usual one.
    if (proxie.current_camera.projection) {
      d.set_transform(gfx::transform::projection, *proxie.current_camera.projection);
    }
  }
  if (selected && !app.no_cull) draw_design_box(box_min, box_max);
}

void visual::draw_beam() {
  gfx::device& d = *app.device;
  d.set_render_state(gfx::rs::dest_blend, value::blend_inv_src_alpha);
  d.set_render_state(gfx::rs::lighting, 0);
  d.set_render_state(gfx::rs::zwrite_enable, 0);
  d.set_render_state(gfx::rs::cull_mode, value::cull_none);
  d.set_material(proxie.material_plain);
  d.set_texture(0, nullptr);
  // The beam flickers: a new alpha every frame.
  const int r = platform::os::random_int();
  // Maps the random number to 0 to 255: half of random_max gives 127 after truncation, and the
  // packed colour is then 0x7FFF0000, a half-transparent red.
  const std::uint32_t alpha =
      static_cast<std::uint32_t>(static_cast<float>(r) / platform::os::random_max * 255.0f);
  const std::uint32_t color = alpha << 24 | 0x00FF0000u;

  // A ribbon turned towards the camera, in pieces along the beam.
  const vector3 start = world_position();
  const vector3 end = start + beam_length * math::vec3_normalize(matrix_forward(world));
  const math::matrix eye = camera_matrix(proxie.current_camera.world);
  // The cross product is perpendicular both to the beam and to the line from the camera to its
  // start, which turns the flat side to the viewer. The offset goes both ways, so a beam_width of
  // 2 draws a ribbon 4 wide.
  const vector3 side =
      beam_width * math::vec3_normalize(math::cross(end - start, start - matrix_position(eye)));
  constexpr int pieces = 8;
  const vector3 step = (1.0f / pieces) * (end - start);
  color_vertex ribbon[pieces * 6] = {};
  for (int i = 0; i < pieces; ++i) {
    const vector3 a = start + static_cast<float>(i) * step;
    const vector3 b = a + step;
    // Two triangles per piece share the diagonal from a + side to b + side's opposite pair, so 8
    // pieces fill 48 vertices and 16 triangles.
    const vector3 corners[6] = {a - side, a + side, b + side, b + side, b - side, a - side};
    for (int k = 0; k < 6; ++k)
      ribbon[i * 6 + k] = {corners[k].x, corners[k].y, corners[k].z, color};
  }
  // The ribbon's corners are already in world space, so the object's own matrix must not be
  // applied again.
  d.set_transform(gfx::transform::world, proxie.identity_world);
  d.set_fvf(gfx::fvf::xyz | gfx::fvf::diffuse);
  d.draw_primitive_up(gfx::primitive::triangle_list, pieces * 2, ribbon, sizeof(color_vertex));

  if (flare) {
    // Taking the camera's rotation and putting the beam's end in the translation row keeps the
    // flare square parallel to the screen.
    math::matrix facing = camera_matrix(proxie.current_camera.world_rotation);
    facing.m[3][0] = end.x;
    facing.m[3][1] = end.y;
    facing.m[3][2] = end.z;
    const float s = flare_size;
    const flare_vertex square[4] = {{-s, -s, 0.0f, color, 0.0f, 1.0f},
                                    {-s, s, 0.0f, color, 0.0f, 0.0f},
                                    {s, -s, 0.0f, color, 1.0f, 1.0f},
                                    {s, s, 0.0f, color, 1.0f, 0.0f}};
    d.set_transform(gfx::transform::world, facing);
    d.set_texture(0, texture);
    // Without the depth test the surface at the beam's end does not cut into the square; the flare
    // also shows through things in front of it.
    d.set_render_state(gfx::rs::zenable, 0);
    d.set_fvf(gfx::fvf::xyz | gfx::fvf::diffuse | gfx::fvf::tex1);
    d.draw_primitive_up(gfx::primitive::triangle_strip, 2, square, sizeof(flare_vertex));
    d.set_texture(0, nullptr);
    d.set_render_state(gfx::rs::zenable, 1);
  }
  d.set_render_state(gfx::rs::dest_blend, value::blend_inv_src_alpha);
  d.set_render_state(gfx::rs::lighting, 1);
  d.set_render_state(gfx::rs::zwrite_enable, 1);
  d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(app.cull_mode));
}

// Has no view test, beam, hook or selection box, and leaves depth and lighting states as the
// caller set them.
void visual::render_plain() {
  frame::render();
  if (!visible || !vertex_buffer || !app.device) return;
  gfx::device& d = *app.device;
  d.set_transform(gfx::transform::world, world);
  d.set_render_state(gfx::rs::cull_mode, value::cull_none);
  draw_buffer();
  d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(app.cull_mode));
}

void visual::render_surface() {
  frame::render();
  if (!visible || !in_view() || !vertex_buffer || !app.device) return;
  gfx::shader_program* program = proxie.shader(189);
  // Without the shader nothing is drawn; there is no fallback to the fixed pipeline.
  if (!program) return;
  gfx::device& d = *app.device;
  const math::matrix view = camera_matrix(proxie.current_camera.view);
  const math::matrix projection = camera_matrix(solid ? proxie.current_camera.projection
                                                      : proxie.current_camera.projection_offset);
  const math::matrix world_view = math::matrix_multiply(world, view);
  d.set_shader_program(program);
  gfx::light sun;
  if (proxie.sun_light) sun = *proxie.sun_light;
  vertex_constant(4, sun.direction.x, sun.direction.y, sun.direction.z, 0.0f);
  vertex_constant(5, sun.diffuse.r, sun.diffuse.g, sun.diffuse.b, sun.diffuse.a);
  vertex_constant(6, sun.ambient.r, sun.ambient.g, sun.ambient.b, sun.ambient.a);
  vertex_constant(7, proxie.fog_alt, proxie.camera_alt, proxie.fog_alt - proxie.camera_alt, 0.0f);
  constexpr float e = 2.7182817f;
  // fog_air here and fog_max in the next constant are divisors, so neither may be zero.
  vertex_constant(16, proxie.fog_air, 1.0f, 2.3f / proxie.fog_air, e);
  vertex_constant(17, proxie.sky_far, 1.0f, 2.3f / proxie.fog_max, e);
  vertex_matrix(0, math::matrix_multiply(world_view, projection));
  vertex_matrix(8, world_view);
  // Registers 12 to 15 receive the rows of world, while 24 to 27 below receive its columns, so the
  // two uploads are not interchangeable.
  d.set_vertex_shader_constant_f(12, &world.m[0][0], 4);  // as stored
  const math::matrix* sm = proxie.shadow_matrices;
  // With row vectors a position passes through world, then sm[1], then sm[0]; swapping the factors
  // would change the result.
  vertex_matrix(20, math::matrix_multiply(math::matrix_multiply(world, sm[1]), sm[0]));
  vertex_matrix(24, world);
  const vector3 eye = matrix_position(camera_matrix(proxie.current_camera.world));
  const vector3 here = world_position();
  // A height difference of 4 gives 1 - 1/4 = 0.75, and differences of 1 or less give 0. The inner
  // limit keeps the divisor from reaching zero or turning negative.
  const float fade =
      std::max(0.0f, 1.0f - 1.0f / std::max(1.0f, proxie.shadow_alt - proxie.camera_clearance));
  const float pixel[4] = {eye.x - here.x, eye.y - here.y, eye.z - here.z, fade};
  d.set_pixel_shader_constant_f(0, pixel, 1);
  // This draw takes its fog per vertex instead of from the table; the two modes are swapped back
  // afterwards.
  d.set_render_state(gfx::rs::fog_table_mode, value::fog_none);
  d.set_render_state(gfx::rs::fog_vertex_mode, value::fog_exp);
  if (!solid) d.set_render_state(gfx::rs::zwrite_enable, 0);
  d.set_render_state(gfx::rs::cull_mode, value::cull_none);
  d.set_render_state(gfx::rs::normalize_normals, 1);
  d.set_texture(1, proxie.land_shadow_texture);
  d.set_texture(2, proxie.dense_texture);
  draw_buffer();
  d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(app.cull_mode));
  d.set_render_state(gfx::rs::normalize_normals, 0);
  d.set_render_state(gfx::rs::zwrite_enable, 1);
  d.set_render_state(gfx::rs::fog_table_mode, value::fog_exp);
  d.set_render_state(gfx::rs::fog_vertex_mode, value::fog_none);
  // The fixed-pipeline draws set only stage 0, so textures left on stages 1 and 2, or a program
  // left bound, would carry over into them.
  d.set_texture(1, nullptr);
  d.set_texture(2, nullptr);
  d.set_shader_program(nullptr);
  if (selected && !app.no_cull) draw_design_box(box_min, box_max);
}

void visual::render_scan() {
  frame::render_scan();
  // Tests active rather than visible, and skips the view test because the scan uses its own
  // matrices instead of the camera's.
  if (!active || !vertex_buffer || !app.device) return;
  gfx::shader_program* program = proxie.shader(270);
  if (!program) return;
  gfx::device& d = *app.device;
  d.set_shader_program(program);
  vertex_matrix(0, math::matrix_multiply(math::matrix_multiply(world, proxie.scan_matrices[1]),
                                         proxie.scan_matrices[0]));
  // These are the world heights gained by one unit along the local x and y axes.
  vertex_constant(4, world.m[0][1], world.m[1][1], 0.0f, 0.0f);
  d.set_render_state(gfx::rs::cull_mode, value::cull_none);
  d.set_render_state(gfx::rs::normalize_normals, 1);
  draw_buffer();
  d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(app.cull_mode));
  d.set_render_state(gfx::rs::normalize_normals, 0);
  d.set_shader_program(nullptr);
}

bool visual::hit_ray(const vector3& direction, const vector3& origin, frame*& hit,
                     float& distance) {
  // Only a triangle list (type 4) can be tested triangle by triangle; everything else is left to
  // the frame's own test.
  if (!active || !collidable || !vertex_buffer || primitive_type != 4) {
    return frame::hit_ray(direction, origin, hit, distance);
  }
  const vector3 c = world_position();
  // For a unit direction the cross product's length is the distance from the ray's line to the
  // centre. Direction (0, 0, 1) and an offset of (3, 4, 10) give 5, so a radius of 4 ends the test
  // before any vertex is read.
  if (math::length(math::cross(direction, c - origin)) > radius) return false;
  void* p = nullptr;
  if (KS_CHECK(vertex_buffer->lock(0, 0, &p, gfx::lock_read_only))) {
    const auto* v = static_cast<const visual_vertex*>(p);
    const std::int32_t n = static_cast<std::int32_t>(vertex_buffer->size() / sizeof(visual_vertex));
    // Leftover vertices that do not complete a triangle are ignored: 8 vertices give 2 triangles.
    for (std::int32_t i = 0; i + 2 < n; i += 3) {
      const vector3 a = transform_point({v[i].x, v[i].y, v[i].z}, world);
      const vector3 b = transform_point({v[i + 1].x, v[i + 1].y, v[i + 1].z}, world);
      const vector3 cc = transform_point({v[i + 2].x, v[i + 2].y, v[i + 2].z}, world);
      float t = 0.0f;
      // The first triangle in buffer order with t below 0 ends the search, and distance keeps that
      // negative sign.
      if (intersect_ray_triangle(origin, direction, a, b, cc, t) && t < 0.0f) {
        vertex_buffer->unlock();
        // The corners are already in world space, so the normal is too; its side follows the
        // vertex order. last_hit_normal is written here only on a hit, so a miss leaves the
        // earlier value.
        const vector3 normal = math::vec3_normalize(math::cross(b - a, cc - a));
        proxie.last_hit_normal[0] = normal.x;
        proxie.last_hit_normal[1] = normal.y;
        proxie.last_hit_normal[2] = normal.z;
        hit = this;
        distance = t;
        return true;
      }
    }
    vertex_buffer->unlock();
  }
  return frame::hit_ray(direction, origin, hit, distance);
}

platform::os::hresult create_visual(frame* parent, visual** out) {
  if (!out) return platform::os::e_fail;
  *out = new (std::nothrow) visual;
  // A failed allocation leaves *out null and the parent untouched.
  if (!*out) return platform::os::e_fail;
  if (parent) parent->add_child(*out);
  (*out)->owned = 1;
  return platform::os::s_ok;
}
