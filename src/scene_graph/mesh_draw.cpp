// Drawing of meshes: the upload of the geometry into device buffers, the choice of path by the
// render pass and the mesh's flags, and each path with the states it sets and restores and the
// shader constants it uploads.
#include <algorithm>
#include <cstring>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/math/math.h"
#include "platform/model/vertex_mesh.h"
#include "scene/scene_proxie.h"
#include "scene_graph/mesh.h"
#include "scene_graph/shadow_depth.h"

namespace gfx = platform::gfx;
namespace math = platform::math;
namespace model = platform::model;
namespace value = gfx::value;

namespace {

// Ambient render state used around the night-lit and glow draws; both put ambient back to 0 when
// they are done.
constexpr std::uint32_t white = 0x00FFFFFF;

// The light the shaders are lit by when the sky has not named its sun.
const gfx::light& sun() {
  // Built once, on the first call. The choice below is made on each call, so a sun set later in
  // proxie takes over at once.
  static const gfx::light overhead = [] {
    gfx::light l;
    l.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    l.ambient = {0.3f, 0.3f, 0.3f, 1.0f};
    l.direction = {0.0f, -1.0f, 0.0f};
    return l;
  }();
  return proxie.sun_light ? *proxie.sun_light : overhead;
}

// The shaders take constants as whole registers of four floats, so a lone value is padded by the
// caller, as the textured mark is with three zeros.
void vertex_constant(std::uint32_t reg, float x, float y, float z, float w) {
  const float v[4] = {x, y, z, w};
  app.device->set_vertex_shader_constant_f(reg, v, 1);
}

void pixel_constant(std::uint32_t reg, float x, float y, float z, float w) {
  const float v[4] = {x, y, z, w};
  app.device->set_pixel_shader_constant_f(reg, v, 1);
}

void pixel_color(std::uint32_t reg, const gfx::color_value& c) {
  pixel_constant(reg, c.r, c.g, c.b, c.a);
}

// Matrices go to the shaders transposed, one row of the transpose a register.
void vertex_matrix(std::uint32_t reg, const math::matrix& m) {
  const math::matrix t = math::matrix_transpose(m);
  // A matrix fills four registers from reg on: 0 takes c0 to c3, 12 takes c12 to c15 and 16 takes
  // c16 to c19. That leaves vertex c4 free for a single constant.
  app.device->set_vertex_shader_constant_f(reg, &t.m[0][0], 4);
}

// Row vectors: world comes first, then view, then projection. The last two are asked of the
// device, so they must be set there before a shader path calls this.
math::matrix world_view_projection(const math::matrix& world) {
  const gfx::device& d = *app.device;
  return math::matrix_multiply(math::matrix_multiply(world, d.get_transform(gfx::transform::view)),
                               d.get_transform(gfx::transform::projection));
}

// Pixel registers c4 to c6, which are separate from the vertex registers of the same numbers. c7
// is left to subset_inputs, which changes it for each subset.
void sun_constants() {
  const gfx::light& l = sun();
  pixel_constant(4, l.direction.x, l.direction.y, l.direction.z, 0.0f);
  pixel_color(5, l.diffuse);
  pixel_color(6, l.ambient);
}

// The eye position is the translation row of the camera's world matrix. Without a camera the
// origin is sent, so the register does not keep the value of an earlier draw.
void camera_constant(std::uint32_t reg) {
  const math::matrix* eye = proxie.current_camera.world;
  if (eye) {
    pixel_constant(reg, eye->m[3][0], eye->m[3][1], eye->m[3][2], 0.0f);
  } else {
    pixel_constant(reg, 0.0f, 0.0f, 0.0f, 0.0f);
  }
}

// Null leaves the device's projection as it is.
void set_projection(const math::matrix* projection) {
  if (projection) app.device->set_transform(gfx::transform::projection, *projection);
}

// Per subset of a shader path: its texture (the shared white one when it has none), the
// textured mark in vertex c4 and the diffuse colour in pixel c7.
void subset_inputs(const mesh& m, std::uint32_t i, bool mark) {
  gfx::texture* t = m.textures[i] ? m.textures[i] : proxie.white_texture;
  app.device->set_texture(0, t);
  // The caustics shader passes false here because it keeps its wave scale and offset in vertex c4,
  // which the mark would overwrite.
  if (mark) vertex_constant(4, m.textures[i] ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f);
  pixel_color(7, m.materials[i].diffuse);
}

}  // namespace

// Clearing buffers_device_ with the pointers makes the next bind_geometry upload afresh.
void mesh::release_buffers() {
  // Buffers of a device that has gone went with it.
  if (buffers_device_ == app.device.get()) {
    gfx::release(vertex_buffer_);
    gfx::release(index_buffer_);
    gfx::release(declaration_);
  }
  vertex_buffer_ = nullptr;
  index_buffer_ = nullptr;
  declaration_ = nullptr;
  buffers_device_ = nullptr;
}

// Brings the device buffers up to date with the mesh and binds them. The upload is stamped with
// its device, vertex revision and index revision, and a difference in any of them causes a new
// one. draw_subset relies on the bindings made here, so callers must not draw after false.
bool mesh::bind_geometry() {
  gfx::device* d = app.device.get();
  if (!d || !d3dx_mesh) return false;
  const model::vertex_mesh& geometry = *d3dx_mesh;
  const std::span<const std::uint8_t> moved = geometry.vertex_data();
  // The buffer can be refilled only if device, indices, vertex format and byte size are all
  // unchanged. With 32-byte vertices, 100 moved ones still need 3200 bytes and go in here; a 101st
  // makes it 3232 and the block below rebuilds. A layout without an fvf code is also left to the
  // rebuild.
  if (buffers_device_ == d && vertex_buffer_ && uploaded_indices_ == geometry.index_revision() &&
      uploaded_vertices_ != geometry.vertex_revision() && geometry.format().fvf() != 0 &&
      geometry.format().fvf() == uploaded_fvf_ && moved.size() == uploaded_vertex_bytes_) {
    // Vertices changed in place (a morph's blend): the same buffer takes them again.
    void* p = nullptr;
    if (KS_CHECK(vertex_buffer_->lock(0, 0, &p, 0))) {
      std::memcpy(p, moved.data(), moved.size());
      vertex_buffer_->unlock();
    }
    // With the stamp level again, the test below finds nothing to rebuild and the refilled buffer
    // is kept.
    uploaded_vertices_ = geometry.vertex_revision();
  }
  if (buffers_device_ != d || uploaded_vertices_ != geometry.vertex_revision() ||
      uploaded_indices_ != geometry.index_revision() || !vertex_buffer_) {
    release_buffers();
    const std::span<const std::uint8_t> vertices = geometry.vertex_data();
    const std::span<const std::uint16_t> indices = geometry.index_data();
    // The old buffers are already released at this point, so an emptied mesh holds none and the
    // next call tests it again.
    if (vertices.empty() || indices.empty()) return false;
    const std::uint32_t vertex_bytes = static_cast<std::uint32_t>(vertices.size());
    const std::uint32_t index_bytes = static_cast<std::uint32_t>(indices.size_bytes());
    const std::uint32_t fvf = geometry.format().fvf();
    if (!KS_CHECK(d->create_vertex_buffer(vertex_bytes, gfx::usage_write_only, fvf,
                                          gfx::pool::managed, &vertex_buffer_)) ||
        !KS_CHECK(d->create_index_buffer(index_bytes, gfx::usage_write_only, gfx::format::index16,
                                         gfx::pool::managed, &index_buffer_))) {
      // The vertex buffer may exist although the index buffer failed, so both are released before
      // giving up.
      gfx::release(vertex_buffer_);
      gfx::release(index_buffer_);
      return false;
    }
    // Set only once both buffers exist. After a failed creation it is still null, so the next call
    // tries again.
    buffers_device_ = d;
    void* p = nullptr;
    if (KS_CHECK(vertex_buffer_->lock(0, 0, &p, 0))) {
      std::memcpy(p, vertices.data(), vertex_bytes);
      vertex_buffer_->unlock();
    }
    if (KS_CHECK(index_buffer_->lock(0, 0, &p, 0))) {
      std::memcpy(p, indices.data(), index_bytes);
      index_buffer_->unlock();
    }
    // An fvf of 0 means the layout has no fixed vertex format code and needs a declaration. All
    // its elements are read from stream 0, and decl_end has to come last because creation finds
    // the end of the list by it.
    if (!fvf) {
      std::vector<gfx::vertex_element> elements;
      for (const model::vertex_element& e : geometry.format().elements()) {
        elements.push_back({0, e.offset, static_cast<gfx::decl_type>(e.type), 0,
                            static_cast<gfx::decl_usage>(e.usage), e.usage_index});
      }
      elements.push_back(gfx::decl_end);
      KS_CHECK(d->create_vertex_declaration(elements.data(), &declaration_));
    }
    uploaded_vertices_ = geometry.vertex_revision();
    uploaded_indices_ = geometry.index_revision();
    // Size and format are kept so that a later change of vertices can be tested for a refill in
    // place.
    uploaded_vertex_bytes_ = vertex_bytes;
    uploaded_fvf_ = fvf;
  }
  if (declaration_) {
    d->set_vertex_declaration(declaration_);
  } else if (geometry.format().fvf()) {
    d->set_fvf(geometry.format().fvf());
  } else {
    return false;  // a layout of elements whose declaration could not be made
  }
  // The base vertex of each draw is 0, so the indices count from the start of this stream.
  d->set_stream_source(0, vertex_buffer_, 0, geometry.format().stride());
  d->set_indices(index_buffer_);
  return true;
}

// Needs the buffers bound by bind_geometry. The index offset is three per face: a subset whose
// face_start is 10 begins at index 30. A material with no subset, or with a subset of no faces,
// draws nothing.
void mesh::draw_subset(std::uint32_t i) {
  const model::x_subset* s = d3dx_mesh->find_subset(i);
  if (!s || !s->face_count) return;
  app.device->draw_indexed_primitive(gfx::primitive::triangle_list, 0, s->vertex_start,
                                     s->vertex_count, s->face_start * 3, s->face_count);
}

// Splits the materials between two passes: 1 takes the opaque ones, 2 the translucent ones, and
// other values take both. Each loop that asks this therefore draws a subset once over the pair of
// passes.
bool mesh::subset_passes(std::uint32_t i) const {
  const bool translucent = is_translucent(materials[i]);
  if (proxie.transparent_pass == 1) return !translucent;
  if (proxie.transparent_pass == 2) return translucent;
  return true;
}

void mesh::render() {
  // Called before the tests, so the base's part runs even when this mesh is hidden, has no
  // materials or is out of view.
  frame::render();
  if (!visible || !material_count || !in_view()) return;
  if (!bind_geometry()) return;
  app.device->set_transform(gfx::transform::world, world);
  // The first test that holds picks the path, so their order matters. In render pass 1 a mesh
  // gives depth or nothing; a self-lit mesh never reaches caustics, shadow or bump; and a mesh
  // that takes caustics while they are on is not drawn as shadowed, even in render pass 2.
  if (proxie.render_pass == 1) {
    if (casts_shadow && !self_lit) draw_shadow_depth(app.shader_pass);
  } else if (self_lit) {
    draw_self_lit();
  } else if (app.caustics_on && takes_caustics) {
    if (proxie.camera_above_water) {
      draw_caustics_shader();
    } else {
      draw_caustics_fixed();
    }
  } else if (proxie.render_pass == 2 && casts_shadow) {
    draw_shadowed(app.shader_pass);
  } else if (app.shader_pass && bump_mapped) {
    draw_bump();
  } else {
    draw_plain();
  }
  if (selected && !app.no_cull) draw_design_box(own_box_min, own_box_max);
}

// The fixed-function path, also used by draw_self_lit for most of its cases. It leaves blending,
// depth writes and ambient alone, which lets that caller set them around it.
void mesh::draw_plain() {
  gfx::device& d = *app.device;
  d.set_transform(gfx::transform::world, world);
  d.set_render_state(gfx::rs::specular_enable, 1);
  d.set_render_state(gfx::rs::normalize_normals, 1);
  for (std::uint32_t i = 0; i < material_count; ++i) {
    if (!subset_passes(i)) continue;
    const gfx::material& m = materials[i];
    // Only an untextured subset of a mesh that is not self-lit can be glass. An alpha of 0.9 still
    // counts, 0.95 is drawn as a plain material.
    if (!self_lit && !textures[i] && m.diffuse.a <= 0.9f) {
      // Glass: the reflection cube map blended over by the texture factor's alpha.
      d.set_texture_stage_state(0, gfx::tss::texture_transform_flags, value::ttf_count3);
      d.set_texture_stage_state(0, gfx::tss::texcoord_index,
                                value::tci_camera_space_reflection_vector);
      // The reflection vector is in camera space, and the camera's world rotation turns it into
      // world space for the cube map. The translation is cleared because a direction must not be
      // shifted.
      math::matrix rotation = math::matrix_identity();
      if (proxie.current_camera.world_rotation) rotation = *proxie.current_camera.world_rotation;
      rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0.0f;
      d.set_transform(gfx::texture_transform(0), rotation);
      // Alpha 0x80 is 128 of 255, so reflection and lit colour are mixed about half and half.
      d.set_render_state(gfx::rs::texture_factor, 0x80000000u);
      d.set_texture_stage_state(0, gfx::tss::color_op, value::top_blend_factor_alpha);
      // The shared glass material stands in only during the cockpit pass and only up to alpha 0.5;
      // a pane of 0.7 keeps its own material there.
      d.set_material(app.cockpit_pass && m.diffuse.a <= 0.5f ? proxie.material_glass : m);
      d.set_texture(0, proxie.reflection_map);
      draw_subset(i);
      // Stage 0 goes back to plain modulation within the loop, since the next subset may be a
      // textured one that reads its own coordinates.
      d.set_texture_stage_state(0, gfx::tss::texture_transform_flags, value::ttf_disable);
      d.set_transform(gfx::texture_transform(0), proxie.identity_world);
      d.set_texture_stage_state(0, gfx::tss::texcoord_index, 0);
      d.set_texture_stage_state(0, gfx::tss::color_op, value::top_modulate);
    } else {
      d.set_material(m);
      d.set_texture(0, textures[i]);
      draw_subset(i);
    }
  }
  d.set_render_state(gfx::rs::normalize_normals, 0);
  d.set_render_state(gfx::rs::specular_enable, 0);
}

// The flags are tried in the order draped, glow, night_lit, so a draped mesh that also glows is
// handled as draped. Meshes with none of the three are left out of the shadow caster pass, and so
// are draped ones.
void mesh::draw_self_lit() {
  gfx::device& d = *app.device;
  if (draped) {
    if (app.shadow_caster_pass) return;
    // The overhead pass keeps the projection and the depth writes it was given.
    if (app.overhead_pass) {
      draw_plain();
      return;
    }
    // Drawn just in front of the surface it lies on.
    d.set_render_state(gfx::rs::zwrite_enable, 0);
    // Either projection may be null, which leaves the device's as it is. What comes back after the
    // draw is the camera's own projection, not a saved copy of the earlier one.
    set_projection(proxie.current_camera.projection_offset);
    draw_plain();
    d.set_render_state(gfx::rs::zwrite_enable, 1);
    set_projection(proxie.current_camera.projection);
  } else if (glow) {
    draw_glow();
  } else if (night_lit) {
    // White ambient lets the material's ambient colour through in full, whatever the lights do.
    d.set_render_state(gfx::rs::ambient, white);
    draw_plain();
    d.set_render_state(gfx::rs::ambient, 0);
  } else if (!app.shadow_caster_pass) {
    draw_plain();
  }
}

// Adds the mesh to what is already drawn, so it waits out the opaque pass. It does not ask
// subset_passes: outside that pass all the subsets are drawn, whatever their alpha.
void mesh::draw_glow() {
  if (proxie.transparent_pass == 1) return;
  gfx::device& d = *app.device;
  d.set_transform(gfx::transform::world, world);
  d.set_render_state(gfx::rs::dest_blend, value::blend_one);
  // Fog is blended into the source before it is added. With a coloured fog a distant glow would
  // add that colour to the picture; with black it fades to nothing.
  d.set_render_state(gfx::rs::fog_color, 0);
  d.set_render_state(gfx::rs::zwrite_enable, 0);
  d.set_render_state(gfx::rs::ambient, white);
  d.set_render_state(gfx::rs::cull_mode, value::cull_none);
  for (std::uint32_t i = 0; i < material_count; ++i) {
    d.set_material(materials[i]);
    d.set_texture(0, textures[i]);
    draw_subset(i);
  }
  // The states return to the values the other paths count on, not to saved ones. A new state set
  // above needs its counterpart here.
  d.set_render_state(gfx::rs::dest_blend, value::blend_inv_src_alpha);
  d.set_render_state(gfx::rs::fog_color, app.fog_color);
  d.set_render_state(gfx::rs::zwrite_enable, 1);
  d.set_render_state(gfx::rs::ambient, 0);
  d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(app.cull_mode));
}

void mesh::draw_caustics_fixed() {
  gfx::device& d = *app.device;
  d.set_transform(gfx::transform::world, world);
  d.set_render_state(gfx::rs::specular_enable, 1);
  d.set_render_state(gfx::rs::normalize_normals, 1);
  // The mask wraps the frame number and works only while the texture count is a power of two. With
  // a count of 32, frame 33 would give 33 & 31 = 1.
  gfx::texture* waves =
      proxie.wave_textures[proxie.wave_frame & (scene_proxie::wave_texture_count - 1)];
  for (std::uint32_t i = 0; i < material_count; ++i) {
    if (!subset_passes(i)) continue;
    d.set_material(materials[i]);
    d.set_texture(0, textures[i]);
    draw_subset(i);
    // The light pattern of the waves added over the subset, projected from camera space.
    d.set_texture_stage_state(0, gfx::tss::texture_transform_flags, value::ttf_count2);
    d.set_texture_stage_state(0, gfx::tss::texcoord_index, value::tci_camera_space_position);
    d.set_transform(gfx::texture_transform(0), proxie.caustics_matrix);
    // The source is multiplied by itself and added to the target: a pattern value of 0.5 adds
    // 0.25, so the dark parts of the waves nearly vanish and the bright lines stand out.
    d.set_render_state(gfx::rs::src_blend, value::blend_src_color);
    d.set_render_state(gfx::rs::dest_blend, value::blend_one);
    // Black fog, as otherwise the second draw would add the fog colour a second time.
    d.set_render_state(gfx::rs::fog_color, 0);
    d.set_material(proxie.material_plain);
    d.set_texture(0, waves);
    draw_subset(i);
    // Undone for each subset, because the next one starts with its ordinary draw, which needs its
    // own coordinates and normal blending.
    d.set_texture_stage_state(0, gfx::tss::texture_transform_flags, value::ttf_disable);
    d.set_texture_stage_state(0, gfx::tss::texcoord_index, 0);
    d.set_transform(gfx::texture_transform(0), proxie.identity_world);
    d.set_render_state(gfx::rs::src_blend, value::blend_src_alpha);
    d.set_render_state(gfx::rs::dest_blend, value::blend_inv_src_alpha);
    d.set_render_state(gfx::rs::fog_color, app.fog_color);
  }
  d.set_render_state(gfx::rs::normalize_normals, 0);
  d.set_render_state(gfx::rs::dest_blend, value::blend_inv_src_alpha);
  d.set_render_state(gfx::rs::fog_color, app.fog_color);
  d.set_render_state(gfx::rs::specular_enable, 0);
  d.set_render_state(gfx::rs::ambient, 0);
  d.set_render_state(gfx::rs::zwrite_enable, 1);
}

void mesh::draw_caustics_shader() {
  gfx::device& d = *app.device;
  gfx::shader_program* program = proxie.shader(274);
  // Leaves before any state is changed, so there is nothing to restore; the mesh is simply not
  // drawn by this path.
  if (!program) return;
  d.set_shader_program(program);
  vertex_matrix(0, world_view_projection(world));
  vertex_constant(4, proxie.wave_scale, proxie.caustics_matrix.m[3][0],
                  proxie.caustics_matrix.m[3][1], 0.0f);
  vertex_matrix(12, world);
  // The deep water's colour, which the light fades into with depth.
  pixel_constant(3, proxie.sea_color[0], proxie.sea_color[1], proxie.sea_color[2], 1.0f);
  sun_constants();
  // The sea level is moved into the scene's shifted coordinates by taking off the origin offset.
  // The third value is 2 over the fog distance, 0.01 for 200; the floor of 1 keeps it at 2 or less
  // and avoids a division by zero.
  pixel_constant(8, proxie.tide_alt - proxie.origin_offset[1], proxie.fog_sea,
                 2.0f / std::max(1.0f, proxie.fog_sea), 0.0f);
  d.set_texture(1,
                proxie.wave_textures[proxie.wave_frame & (scene_proxie::wave_texture_count - 1)]);
  // The shader clips by no plane; the pass gets back the planes it had on.
  const std::uint32_t pass_planes = d.get_render_state(gfx::rs::clip_plane_enable);
  d.set_render_state(gfx::rs::clip_plane_enable, 0);
  d.set_render_state(gfx::rs::fog_enable, 0);
  for (std::uint32_t i = 0; i < material_count; ++i) {
    if (!subset_passes(i)) continue;
    subset_inputs(*this, i, false);
    draw_subset(i);
  }
  d.set_render_state(gfx::rs::clip_plane_enable, pass_planes);
  // Fog is switched on whatever it was before, unlike the clip planes, which get their saved value
  // back.
  d.set_render_state(gfx::rs::fog_enable, 1);
  d.set_texture(1, nullptr);
  d.set_shader_program(nullptr);
}

// Stage 0 changes with each subset, while stages 1 and 2 hold the normal map and the reflection
// map for the whole mesh. Both are unbound at the end because the fixed-function paths set only
// stage 0.
void mesh::draw_bump() {
  gfx::device& d = *app.device;
  gfx::shader_program* program = proxie.shader(193);
  if (!program) return;
  d.set_shader_program(program);
  vertex_matrix(0, world_view_projection(world));
  vertex_matrix(12, world);
  pixel_constant(2, bump_strength, bump_param, 0.0f, 0.0f);
  sun_constants();
  camera_constant(8);
  // A mesh without its own bump texture uses the shared normal map, so the shader has one to read
  // either way.
  d.set_texture(1, bump_texture ? bump_texture : proxie.normal_map);
  d.set_texture(2, proxie.reflection_map);
  d.set_render_state(gfx::rs::specular_enable, 1);
  for (std::uint32_t i = 0; i < material_count; ++i) {
    if (!subset_passes(i)) continue;
    subset_inputs(*this, i, true);
    draw_subset(i);
  }
  d.set_render_state(gfx::rs::specular_enable, 0);
  d.set_texture(1, nullptr);
  d.set_texture(2, nullptr);
  d.set_shader_program(nullptr);
}

// Draws the mesh with the shadow map applied. The flag picks the program, the pair of shadow
// matrices and the textures together; these belong to each other and must be changed together.
void mesh::draw_shadowed(bool vehicle) {
  gfx::device& d = *app.device;
  gfx::shader_program* program = proxie.shader(vehicle ? 219 : 268);
  if (!program) return;
  const math::matrix* sm = proxie.shadow_matrices;
  d.set_shader_program(program);
  vertex_matrix(0, world_view_projection(world));
  vertex_matrix(12, world);
  // Takes a mesh vertex through world and then through the pair of shadow matrices, the higher
  // index first: 3 then 2 for a vehicle, 1 then 0 otherwise.
  vertex_matrix(16, vehicle ? math::matrix_multiply(math::matrix_multiply(world, sm[3]), sm[2])
                            : math::matrix_multiply(math::matrix_multiply(world, sm[1]), sm[0]));
  pixel_constant(2, bump_strength, bump_param, 0.0f, 0.0f);
  sun_constants();
  camera_constant(8);
  if (vehicle) {
    d.set_texture(1, bump_texture ? bump_texture : proxie.normal_map);
    d.set_texture(2, proxie.reflection_map);
    d.set_texture(3, proxie.vehicle_shadow_texture);
  } else {
    d.set_texture(1, proxie.land_shadow_texture);
  }
  // Outside the shadow map a vehicle's receivers are lit, the scenery's dark edge is none.
  d.set_sampler_state(3, gfx::sampler_state::address_u, value::address_border);
  d.set_sampler_state(3, gfx::sampler_state::address_v, value::address_border);
  d.set_sampler_state(3, gfx::sampler_state::border_color, vehicle ? 0xFFFFFFFFu : 0u);
  d.set_render_state(gfx::rs::specular_enable, 1);
  for (std::uint32_t i = 0; i < material_count; ++i) {
    // The same limit as in draw_shadow_depth, so a vehicle's thin panes neither cast nor receive:
    // 0.7 is skipped, 0.75 is drawn. Opaque and translucent passes are not told apart here.
    if (vehicle && materials[i].diffuse.a < 0.75f) continue;
    subset_inputs(*this, i, true);
    draw_subset(i);
  }
  d.set_render_state(gfx::rs::specular_enable, 0);
  // Sampler states stay with the stage and not with the texture, so unbinding alone would leave
  // the border mode to the next user of stage 3.
  d.set_sampler_state(3, gfx::sampler_state::address_u, value::address_wrap);
  d.set_sampler_state(3, gfx::sampler_state::address_v, value::address_wrap);
  d.set_sampler_state(3, gfx::sampler_state::border_color, 0);
  for (std::uint32_t stage = 1; stage <= 3; ++stage) d.set_texture(stage, nullptr);
  d.set_shader_program(nullptr);
}

// Uses the buffers render has already bound; the pass object is asked whether it is drawing before
// anything is sent.
void mesh::draw_shadow_depth(bool vehicle) {
  const shadow_depth_pass pass(vehicle);
  if (!pass.drawing()) return;
  pass.set_world(world);
  for (std::uint32_t i = 0; i < material_count; ++i) {
    if (vehicle && materials[i].diffuse.a < 0.75f) continue;
    draw_subset(i);
  }
}

// Asks active rather than visible and does no view test, so a mesh the camera cannot see is still
// scanned. It binds the geometry itself, since it does not depend on render having run.
void mesh::render_scan() {
  frame::render_scan();
  if (!casts_shadow || !active || !material_count) return;
  gfx::shader_program* program = proxie.shader(270);
  if (!program || !bind_geometry()) return;
  gfx::device& d = *app.device;
  d.set_shader_program(program);
  vertex_matrix(0, math::matrix_multiply(math::matrix_multiply(world, proxie.scan_matrices[1]),
                                         proxie.scan_matrices[0]));
  // The second column of the world matrix: its dot product with a vertex (w 1) is the vertex's
  // height. For an unrotated, unscaled mesh at height 50, an origin offset of 100 and a level of
  // 10, w is 160, and a vertex at y 2 gives 162.
  vertex_constant(4, world.m[0][1], world.m[1][1], world.m[2][1],
                  world.m[3][1] + proxie.origin_offset[1] + proxie.scan_map_level);
  for (std::uint32_t i = 0; i < material_count; ++i) draw_subset(i);
  d.set_shader_program(nullptr);
}
