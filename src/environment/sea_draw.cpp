// The sea's drawing: its device objects, the shader pair chosen by the waves, reflect and
// refract state, the Fresnel and glint lookups, the draw of the far mesh, the tiles or the flat
// cover with the constants the programs read, and the light shafts seen from under water.
#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "environment/sea.h"
#include "platform/gfx/device.h"
#include "platform/math/math.h"
#include "platform/os/resources.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"

namespace gfx = platform::gfx;
namespace math = platform::math;
namespace value = gfx::value;
using gfx::rs;
using gfx::sampler_state;
using gfx::tss;

namespace {

// Draws the sea for the current pass and owns the device objects this needs. Start-up makes the
// textures and buffers, then picks a shader pair from the waves, reflect and refract state; a
// change of that state picks again. Each draw sets the device state, fills two register arrays
// kept in the sea object, uploads them, draws tiles, the far mesh or the flat cover, and puts the
// device state back. From high above, the scene's far water replaces all of that. The light shafts
// are a separate additive pass that relies on none of the sea's buffers or shaders.
constexpr int n = sea::grid_size;
constexpr float fog_density_visibility = 2.3f;  // exponential fog: 10 % left at the visibility
constexpr float e = 2.7182817f;
// The height limit scales with the cell: at the 5 m that 6000 / 1200 gives the flat sea at great
// height, it is 1500 x 5 = 7500 m above the sea level.
constexpr float far_water_cells = 1500.0f;  // above this many cells only the far water draws

struct program_row {
  bool waves, reflect, refract;
  sea::program_ids ids;
};
// One row for each of the eight combinations of the three flags, so a lookup finds exactly one. A
// new flag would need the table doubled.
constexpr program_row program_table[8] = {
    {true, true, true, {151, 142}},    {true, true, false, {150, 141}},
    {true, false, true, {154, 145}},   {true, false, false, {156, 147}},
    {false, true, true, {168, 169}},   {false, true, false, {167, 166}},
    {false, false, true, {164, 165}},  {false, false, false, {162, 163}},
};

struct shaft_vertex {
  float x, y, z;
  std::uint32_t color;
  float u, v;
};
// The flags must describe shaft_vertex field for field: 12 bytes of position, 4 of colour and 8 of
// texture coordinates.
constexpr std::uint32_t shaft_fvf = gfx::fvf::xyz | gfx::fvf::diffuse | gfx::fvf::tex1;

// World y of the sea under the floating origin: a tide of 2 m with the origin raised by 500 m
// gives -498. Use it with world positions; height tests use camera_alt - tide_alt instead, where
// the origin does not enter.
float sea_level() {
  return proxie.tide_alt - proxie.origin_offset[1];
}

// The green part of the sun colour stands for the brightness of the light as a whole.
float light_level() {
  return proxie.sun_color[1];
}

// Without a camera matrix the eye is at the world origin, looking north, so that callers need no
// null test.
void camera_eye(math::vector3& position, math::vector3& forward) {
  const math::matrix* eye = proxie.current_camera.world;
  position = eye ? matrix_position(*eye) : math::vector3{};
  forward = eye ? matrix_forward(*eye) : math::vector3{0.0f, 0.0f, 1.0f};
}

// The direction the world's light shines in; straight down before the sky names one.
math::vector3 light_direction() {
  return proxie.sun_light ? proxie.sun_light->direction : math::vector3{0.0f, -1.0f, 0.0f};
}

void put(float (&reg)[4], float x, float y, float z, float w) {
  reg[0] = x;
  reg[1] = y;
  reg[2] = z;
  reg[3] = w;
}

// Four registers of a matrix, transposed for the programs' row-vector products.
void put_matrix(float (*regs)[4], const math::matrix& m) {
  // Register i receives column i, so the translation ends up in the w parts: regs[0][3] is
  // m.m[3][0]. A program then gets each output component from one dot product.
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) regs[i][j] = m.m[j][i];
  }
}

void put_colour(float (&reg)[4], const std::int32_t (&c)[3]) {
  put(reg, static_cast<float>(c[0]) / 255.0f, static_cast<float>(c[1]) / 255.0f,
      static_cast<float>(c[2]) / 255.0f, 1.0f);
}

void address(gfx::device& d, std::uint32_t sampler, std::uint32_t mode) {
  d.set_sampler_state(sampler, sampler_state::address_u, mode);
  d.set_sampler_state(sampler, sampler_state::address_v, mode);
}

const char* shader_text(int id, const char* extension) {
  const platform::os::resource_entry* text =
      platform::os::find_resource("shaders", std::to_string(id) + extension);
  return text ? reinterpret_cast<const char*>(text->data) : nullptr;
}

// One texel with the index's low byte in red, Fresnel in green and glint in blue. With k = 0.5 the
// Fresnel term above water falls from 1 at t = 0 to 2^-4 = 0.0625, stored as 15, at t = 1. Below
// water it holds at 1 up to t = 0.5 and then falls to the same end. The glint is t^125, so it is 1
// at t = 1 and already about 0.28 at t = 0.99.
std::uint32_t lookup_texel(int i, float k, bool below) {
  const float t = static_cast<float>(i) / static_cast<float>(sea::lookup_width - 1);
  const float fresnel = std::pow(below ? std::max(1.0f, 2.0f * t) : 1.0f + t, -8.0f * k);
  const float glint = std::pow(t, 250.0f * k);
  const auto byte = [](float v) { return static_cast<std::uint32_t>(255.0f * v) & 0xFFu; };
  return static_cast<std::uint32_t>(i % 256) << 16 | byte(fresnel) << 8 | byte(glint);
}

}  // namespace

sea::program_ids sea::programs_for(bool waves, bool reflect, bool refract) {
  for (const program_row& r : program_table) {
    if (r.waves == waves && r.reflect == reflect && r.refract == refract) return r.ids;
  }
  return {};
}

// Folds the table's vertex numbers into two sources: 150 for the four wave states and 164 for the
// four flat ones. The states within each group differ in their pixel program.
int sea::vertex_source(int id) {
  switch (id) {
    case 151:
    case 154:
    case 156:
      return 150;
    case 162:
    case 167:
    case 168:
      return 164;
    default:
      return id;
  }
}

// Releases first, so it can run again on a live sea. A texture that fails to load is logged and
// passed over, while a failed buffer ends the start-up. The buffers come before the mesh that
// fills them, and the reset comes last because it also rebuilds the grid for the new patch size.
bool sea::init() {
  release();
  material.diffuse = material.ambient = material.specular = {1.0f, 1.0f, 1.0f, 1.0f};
  material.emissive = {0.0f, 0.0f, 0.0f, 0.0f};
  material.power = 50.0f;
  if (app.device) {
    if (!app.load_texture("graphics\\spray.jpg", &foam_texture, 0, true)) {
      app.log("Sea: no foam texture");
    }
    if (!app.load_bump_texture("graphics\\water.jpg", &bump_texture, true, false, true)) {
      app.log("Sea: no bump texture");
    }
    for (gfx::texture** t : {&lookup_above, &lookup_below}) {
      KS_CHECK(app.device->create_texture(lookup_width, 1, 1, 0, gfx::format::a8r8g8b8,
                                          gfx::pool::managed, t));
    }
    build_lookup_textures();
  }
  // Sized for the largest far mesh and zeroed by the trailing parentheses, so a rebuild needs no
  // new allocation.
  far_cell_x.reset(new std::int32_t[far_vertex_limit]());
  far_cell_z.reset(new std::int32_t[far_vertex_limit]());
  far_weight.reset(new float[far_vertex_limit]());
  ready_ = create_buffers();
  if (!ready_) return false;
  load_shaders();
  build_mesh();
  reset_waves();
  return true;
}

// The chain stops at the first failure, and the buffers made before it stay until release. Sizes
// are in bytes, hence the factor 2 for 16-bit indices: the grid's 64 x 64 x 6 indices take 49152
// bytes.
bool sea::create_buffers() {
  gfx::device* d = app.device.get();
  if (!d) return false;
  constexpr auto vertex_bytes = static_cast<std::uint32_t>(sizeof(sea_vertex));
  return KS_CHECK(d->create_vertex_buffer(far_vertex_limit * vertex_bytes, 0, vertex_fvf,
                                          gfx::pool::managed, &far_vb)) &&
         KS_CHECK(d->create_index_buffer(far_index_limit * 2, 0, gfx::format::index16,
                                         gfx::pool::managed, &far_ib)) &&
         KS_CHECK(d->create_vertex_buffer(grid_edge * grid_edge * vertex_bytes, 0, vertex_fvf,
                                          gfx::pool::managed, &grid_vb)) &&
         KS_CHECK(d->create_index_buffer(grid_index_limit * 2, 0, gfx::format::index16,
                                         gfx::pool::managed, &grid_ib));
}

void sea::release() {
  ready_ = false;
  // The current pair points into the stage slots, which own the programs, so it is cleared here
  // and released through the slots below.
  vertex_shader = nullptr;
  pixel_shader = nullptr;
  for (int i = 0; i < stage_slots; ++i) {
    gfx::release(vertex_stages_[i]);
    gfx::release(pixel_stages_[i]);
    vertex_ids_[i] = pixel_ids_[i] = 0;
  }
  gfx::release(far_vb);
  gfx::release(far_ib);
  gfx::release(grid_vb);
  gfx::release(grid_ib);
  gfx::release(lookup_above);
  gfx::release(lookup_below);
  app.release_texture(&foam_texture);
  app.release_texture(&bump_texture);
  far_cell_x.reset();
  far_cell_z.reset();
  far_weight.reset();
  // The draws test these counts. Zeroing them keeps old index ranges, such as those left in
  // level_count, from being used before a mesh is built again.
  far_vertex_count = far_index_count = grid_vertex_count = grid_index_count = 0;
  patch_vertex_count = 0;
}

// Finds a program by number or compiles it into the first free slot, where id 0 means free. Slots
// fill from the front and empty together in release, so the first free one ends the search. A
// failed compile keeps its slot and gives null on later calls without another attempt.
gfx::vertex_shader* sea::vertex_stage(int id) {
  for (int i = 0; i < stage_slots; ++i) {
    if (vertex_ids_[i] == id) return vertex_stages_[i];
    if (vertex_ids_[i] != 0) continue;
    vertex_ids_[i] = id;  // tried once, made or not
    const char* text = shader_text(id, ".vert");
    std::string log = "no resource";
    if (!text || !app.device ||
        platform::os::failed(app.device->create_vertex_shader(text, &vertex_stages_[i], &log))) {
      app.log("Failed to load shader %d: %s", id, log.c_str());
    }
    return vertex_stages_[i];
  }
  return nullptr;
}

// Works as vertex_stage does, but the table names eight different pixel programs, which fill all
// eight slots. A ninth number would get null unless stage_slots grows.
gfx::pixel_shader* sea::pixel_stage(int id) {
  for (int i = 0; i < stage_slots; ++i) {
    if (pixel_ids_[i] == id) return pixel_stages_[i];
    if (pixel_ids_[i] != 0) continue;
    pixel_ids_[i] = id;
    const char* text = shader_text(id, ".frag");
    std::string log = "no resource";
    if (!text || !app.device ||
        platform::os::failed(app.device->create_pixel_shader(text, &pixel_stages_[i], &log))) {
      app.log("Failed to load shader %d: %s", id, log.c_str());
    }
    return pixel_stages_[i];
  }
  return nullptr;
}

// With waves and refraction but no reflection the table gives 154 and 145, so vertex source 150 is
// paired with pixel program 145. Either stage may come back null, and render then skips the draw.
void sea::load_shaders() {
  const program_ids ids = programs_for(shader_waves, shader_reflect, shader_refract);
  vertex_shader = vertex_stage(vertex_source(ids.vertex));
  pixel_shader = pixel_stage(ids.pixel);
}

void sea::build_lookup_textures() {
  // The floor keeps both exponents clear of zero and of a change of sign, which would lift the
  // Fresnel value above 1 and make its byte wrap. A k_fresn that is not a number also ends up as
  // 0.25.
  const float k = std::max(0.25f, k_fresn);
  for (gfx::texture* t : {lookup_above, lookup_below}) {
    if (!t) continue;
    gfx::locked_rect r;
    if (!KS_CHECK(t->lock_rect(0, r, nullptr, 0))) continue;
    auto* texels = static_cast<std::uint32_t*>(r.bits);
    // The textures are one row high, so the row pitch plays no part.
    for (int i = 0; i < lookup_width; ++i) texels[i] = lookup_texel(i, k, t == lookup_below);
    t->unlock_rect(0);
  }
}

// Needs the device's view and projection set for the pass beforehand. The choice of mesh follows
// shader_waves, the state the programs were built for, so mesh and shader agree. end_draw runs
// even when a program is null, because begin_draw has already changed the device state.
void sea::render(int) {
  if (!ready_ || !app.device) return;
  if (proxie.camera_alt - proxie.tide_alt >= far_water_cells * cell_size) {
    proxie.render_far_water();
    return;
  }
  begin_draw();
  set_shader_constants();
  if (vertex_shader && pixel_shader) {
    if (shader_waves && app.use_tiles) {
      draw_tiles();
    } else if (shader_waves) {
      draw_far_mesh();
    } else {
      proxie.render_water_cover();
    }
  }
  end_draw();
}

void sea::begin_draw() {
  gfx::device& d = *app.device;
  world = math::matrix_translation(pattern_offset_x, sea_level(), pattern_offset_z);
  d.set_transform(gfx::transform::world, world);
  // From under water the surface is seen from its other side, so the winding to be culled is
  // swapped.
  const std::int32_t cull = proxie.camera_above_water ? app.cull_mode : app.mirror_cull_mode;
  d.set_render_state(rs::cull_mode, static_cast<std::uint32_t>(cull));
  d.set_render_state(rs::specular_enable, 1);
  d.set_render_state(rs::ambient_material_source, value::mcs_color1);
  d.set_render_state(rs::alpha_blend_enable, 0);
  d.set_material(material);
}

// Vertex registers 0 to 3 take world x view x projection, 4 to 7 world x view, and pixel register
// 17 the eye relative to the world matrix's origin, its height made positive for a camera under
// water. It runs again for each tile and uploads these registers alone, so the others keep their
// values from tile to tile.
void sea::set_world_constants() {
  gfx::device& d = *app.device;
  const math::matrix world_view =
      math::matrix_multiply(world, d.get_transform(gfx::transform::view));
  put_matrix(vertex_constants,
             math::matrix_multiply(world_view, d.get_transform(gfx::transform::projection)));
  put_matrix(vertex_constants + 4, world_view);
  math::vector3 eye, forward;
  camera_eye(eye, forward);
  put(pixel_constants[17], eye.x - world.m[3][0], std::fabs(eye.y - world.m[3][1]),
      eye.z - world.m[3][2], 0.0f);
  d.set_vertex_shader_constant_f(0, &vertex_constants[0][0], 8);
  d.set_pixel_shader_constant_f(17, pixel_constants[17], 1);
}

void sea::set_shader_constants() {
  gfx::device& d = *app.device;
  const scene_proxie& p = proxie;
  const float level = light_level();
  const math::vector3 to_light = -light_direction();
  light_vector[0] = to_light.x;
  light_vector[1] = to_light.y;
  light_vector[2] = to_light.z;
  float (*c)[4] = vertex_constants;
  float (*pc)[4] = pixel_constants;
  const float patch = static_cast<float>(n) * cell_size;
  // The time term wraps at 100, after about 3333 s, which keeps the float's fraction fine on long
  // runs. The w part is the light level, which draw_tiles replaces for each tile.
  put(c[8], 2.0f / patch, 1.0f / patch, std::fmod(0.03f * wave_time, 100.0f), level);
  // At least 1, because it divides below. A visibility of 1000 m gives a density of 0.0023, and
  // e^-2.3 leaves 10 % at that distance.
  const float visibility = std::max(1.0f, p.camera_above_water ? p.sky_far2 : p.fog_sea);
  put(c[10], visibility, 1.0f, fog_density_visibility / visibility, e);
  put(c[11], level * to_light.x, level * to_light.y, level * to_light.z, 0.75f * level);
  put(c[22], 5.0f / std::max(1.0f, p.fog_sea), k_bump, p.tide_alt, 0.5f * k_bump);

  put(pc[20], to_light.x, to_light.y, to_light.z, level);
  // The lit water colour and the fog colour trade places under water.
  const auto& water = p.sky_color_dark;
  const auto& fog = p.sky_color_bytes;
  put_colour(pc[3], p.camera_above_water ? water : fog);
  put_colour(pc[4], p.camera_above_water ? fog : water);
  // The mean of the water colour and the light, with none of the light in red and 0.8 of it in
  // blue. Water bytes (51, 51, 102) at level 1 give 0.1, 0.6 and 0.6.
  put(pc[7], static_cast<float>(water[0]) / 510.0f,
      (static_cast<float>(water[1]) / 255.0f + level) / 2.0f,
      (static_cast<float>(water[2]) / 255.0f + 0.8f * level) / 2.0f, 1.0f);
  put(pc[5], p.sun_color[0], p.sun_color[1], p.sun_color[2], 0.0f);
  put(pc[6], 0.1f * k_bump, 0.25f * k_bump, k_bump, cell_size);
  // This uploads vertex registers 0 to 7, which is why the next upload starts at 8. It also
  // refreshes pixel register 17 in the array before the whole array is sent.
  set_world_constants();
  d.set_vertex_shader_constant_f(8, &c[8][0], vertex_registers - 8);
  d.set_pixel_shader_constant_f(0, &pc[0][0], pixel_registers);

  gfx::texture* lookup = p.camera_above_water ? lookup_above : lookup_below;
  // The programs with reflection or refraction read six stages and the plain ones four, in another
  // order, so the stage numbers here and in the shaders must change together. Screen maps and
  // lookups are clamped so their edges do not bleed round; the wake map has a border so that it
  // does not repeat across the sea.
  if (shader_reflect || shader_refract) {
    gfx::base_texture* stages[6] = {bump_texture,  p.refraction_texture, p.reflection_texture,
                                    foam_texture,  lookup,               p.wake_texture};
    for (std::uint32_t i = 0; i < 6; ++i) d.set_texture(i, stages[i]);
    for (std::uint32_t i : {1u, 2u, 4u}) address(d, i, value::address_clamp);
    address(d, 5, value::address_border);
  } else {
    gfx::base_texture* stages[4] = {foam_texture, bump_texture, lookup, p.wake_texture};
    for (std::uint32_t i = 0; i < 4; ++i) d.set_texture(i, stages[i]);
    address(d, 2, value::address_clamp);
    address(d, 3, value::address_border);
  }
  d.set_fvf(vertex_fvf);
  d.set_vertex_shader(vertex_shader);
  d.set_pixel_shader(pixel_shader);
  // The vertex programs give the fog factor; the device fogs after the pixel stage.
  d.set_render_state(rs::fog_table_mode, value::fog_none);
  d.set_render_state(rs::fog_vertex_mode, value::fog_exp);
}

void sea::draw_far_mesh() {
  // Fewer than three indices make no triangle. The world matrix from begin_draw still holds, so
  // the vertices are placed relative to the pattern's offset.
  if (far_index_count < 3) return;
  gfx::device& d = *app.device;
  d.set_indices(far_ib);
  d.set_stream_source(0, far_vb, 0, sizeof(sea_vertex));
  d.draw_indexed_primitive(gfx::primitive::triangle_list, 0, 0, far_vertex_count, 0,
                           far_index_count / 3u);
}

// Draws the grid once and then a square of copies of one patch, each moved by its world matrix and
// drawn with the index list for its distance. With tile_count 8 that is 17 x 17 = 289 tiles.
void sea::draw_tiles() {
  gfx::device& d = *app.device;
  math::vector3 eye, forward;
  camera_eye(eye, forward);
  // Moves the square forward along the view, by 8 x 0.85 x 64 = 435.2 cells at tile_count 8, so
  // that most of it lies in front of the camera.
  const float ahead = static_cast<float>(tile_count) * 0.85f * n;
  int cx = static_cast<int>((eye.x - pattern_offset_x) / cell_size + ahead * forward.x);
  int cz = static_cast<int>((eye.z - pattern_offset_z) / cell_size + ahead * forward.z);
  // Snaps to whole patches, toward zero: 417 becomes 384 and -100 becomes -64. The wave pattern
  // repeats per patch, so the waves stay in place when the square jumps; a finer step would make
  // them slide with the camera.
  cx -= cx % n;
  cz -= cz % n;
  const float base_x = static_cast<float>(cx) * cell_size + pattern_offset_x;
  const float base_z = static_cast<float>(cz) * cell_size + pattern_offset_z;
  const float y = sea_level();
  indices_drawn = 0;

  const auto place = [&](float x, float z) {
    world = math::matrix_translation(x, y, z);
    d.set_transform(gfx::transform::world, world);
    set_world_constants();
  };
  // The grid is drawn while register 8 still holds the full light level from set_shader_constants;
  // the loop below overwrites it.
  place(base_x, base_z);
  if (grid_index_count >= 3) {
    d.set_indices(grid_ib);
    d.set_stream_source(0, grid_vb, 0, sizeof(sea_vertex));
    d.draw_indexed_primitive(gfx::primitive::triangle_list, 0, 0, grid_vertex_count, 0,
                             grid_index_count / 3u);
  }
  // In tiles mode the far buffers hold the patch, so they are bound once and the tiles differ in
  // matrix and index range.
  if (patch_vertex_count == 0) return;
  d.set_indices(far_ib);
  d.set_stream_source(0, far_vb, 0, sizeof(sea_vertex));
  const float level = light_level();
  const float tiles = static_cast<float>(std::max(1, tile_count));
  const float patch = static_cast<float>(n) * cell_size;
  for (int tz = -tile_count; tz <= tile_count; ++tz) {
    for (int tx = -tile_count; tx <= tile_count; ++tx) {
      const float x = base_x + static_cast<float>(tx) * patch;
      const float z = base_z + static_cast<float>(tz) * patch;
      place(x, z);
      // Measured from the tile's middle, hence the half patch, and then divided by the patch size,
      // because tile_level expects patches.
      const float ox = eye.x - x - 0.5f * patch, oz = eye.z - z - 0.5f * patch;
      const float oy = std::fabs(eye.y - y);
      const float distance = std::sqrt(ox * ox + oy * oy + oz * oz) / patch;
      const int l = tile_level(distance);
      // The far tiles fade their foam (and shift their bump) toward the square's rim.
      vertex_constants[8][3] = (static_cast<float>(tile_count) - 0.5f * distance) * level / tiles;
      // Sends the new w with x, y and z as set_shader_constants left them. At tile_count 8 a tile
      // 4 patches away gets (8 - 2) / 8 = 0.75 of the light level.
      d.set_vertex_shader_constant_f(8, vertex_constants[8], 1);
      if (level_count[l] >= 3) {
        d.draw_indexed_primitive(gfx::primitive::triangle_list, 0, 0, patch_vertex_count,
                                 level_start[l], level_count[l] / 3u);
      }
      indices_drawn += level_count[l];
    }
  }
}

// Undoes begin_draw and set_shader_constants for the fixed-function drawing that follows. It
// covers six stages, the larger of the two layouts, whichever was bound; a state added in either
// of those methods needs its counterpart here.
void sea::end_draw() {
  gfx::device& d = *app.device;
  d.set_vertex_shader(nullptr);
  d.set_pixel_shader(nullptr);
  for (std::uint32_t i = 0; i < 6; ++i) {
    address(d, i, value::address_wrap);
    if (i > 0) d.set_texture(i, nullptr);  // no render target stays bound to a stage
  }
  d.set_texture_stage_state(0, tss::color_op, value::top_modulate);
  d.set_texture_stage_state(0, tss::color_arg1, value::ta_texture);
  d.set_texture_stage_state(0, tss::color_arg2, value::ta_current);
  for (std::uint32_t i = 1; i <= 3; ++i) {
    d.set_texture_stage_state(i, tss::color_op, value::top_disable);
  }
  d.set_render_state(rs::cull_mode, static_cast<std::uint32_t>(app.cull_mode));
  d.set_render_state(rs::specular_enable, 0);
  d.set_render_state(rs::ambient_material_source, value::mcs_material);
  d.set_render_state(rs::alpha_blend_enable, 1);
  d.set_render_state(rs::fog_table_mode, value::fog_exp);
  d.set_render_state(rs::fog_vertex_mode, value::fog_none);
}

// Keeps twelve shafts in a 20 m square around the point where the light reaching the eye crosses
// the surface, shifted 20 m along the view, and draws each as a strip hanging down the light's
// direction.
void sea::render_light_shafts() {
  if (!app.device) return;
  gfx::device& d = *app.device;
  const scene_proxie& p = proxie;
  const math::vector3 dir = light_direction();
  light_vector[0] = -dir.x;
  light_vector[1] = -dir.y;
  light_vector[2] = -dir.z;
  math::vector3 eye, forward;
  camera_eye(eye, forward);
  const float surface = sea_level();
  // The distance back along the light to the surface: 10 m deep with dir.y = -0.5 gives t = 20.
  // The floor of 0.01 avoids a division by zero or a negative divisor when the light is level or
  // shines upward.
  const float t = (surface - eye.y) / std::max(0.01f, -dir.y);
  const float centre[2] = {eye.x - t * dir.x + 20.0f * forward.x,
                           eye.z - t * dir.z + 20.0f * forward.z};
  if (!app.paused) {
    const bool waves = app.waves_active;
    float move[2] = {(waves ? std::sin(p.wind_dir) : p.current_x) * p.frame_time,
                     (waves ? std::cos(p.wind_dir) : p.current_z) * p.frame_time};
    // A jump of the centre (a new position, an origin shift) takes the shafts along.
    for (int a = 0; a < 2; ++a) {
      const float jump = centre[a] - shaft_centre[a];
      if (std::fabs(jump) > 50.0f) move[a] += jump;
    }
    for (int k = 0; k < shaft_count; ++k) {
      shaft_x[k] += move[0];
      shaft_z[k] += move[1];
    }
  }
  // Stored while paused too, so the first running frame measures its jump from the last frame
  // drawn.
  shaft_centre[0] = centre[0];
  shaft_centre[1] = centre[1];
  // Moves a shaft at most one 20 m period per call: around a centre of 100, 89 becomes 109. A
  // larger jump would take many frames to catch up, which is why the step above adds it whole.
  const auto wrap_into = [](float& s, float c) {
    if (s < c - 10.0f) {
      s += 20.0f;
    } else if (s > c + 10.0f) {
      s -= 20.0f;
    }
  };
  for (int k = 0; k < shaft_count; ++k) {
    wrap_into(shaft_x[k], centre[0]);
    wrap_into(shaft_z[k], centre[1]);
  }

  const math::vector3 right = p.current_camera.world ? matrix_right(*p.current_camera.world)
                                                     : math::vector3{1.0f, 0.0f, 0.0f};
  // The frame number is set by the caustics update, so it is clamped here to stay a valid index
  // whatever it holds.
  const int frame_index = std::clamp(p.wave_frame, 0, scene_proxie::wave_texture_count - 1);
  d.set_texture(0, p.wave_textures[frame_index]);
  // With additive blending, black fog makes distant shafts fade to nothing; the scene's fog colour
  // would be added as a glow.
  d.set_render_state(rs::fog_color, 0xFF000000u);
  d.set_render_state(rs::cull_mode, value::cull_none);
  // The shafts are still depth tested but leave no depth, so they cannot hide what is drawn after
  // them.
  d.set_render_state(rs::zwrite_enable, 0);
  d.set_render_state(rs::dest_blend, value::blend_one);
  // The shafts' vertices carry no normals: their colour and alpha are the light.
  d.set_render_state(rs::lighting, 0);
  d.set_material(p.material_plain);
  d.set_fvf(shaft_fvf);
  // Alpha per pair of vertices: nothing at the surface, about half 20 m down the light, nothing
  // again at 40 m, so neither end shows a hard edge.
  constexpr std::uint32_t alpha[3] = {0x00, 0x80, 0x00};
  for (int k = 0; k < shaft_count; ++k) {
    d.set_transform(gfx::transform::world, math::matrix_translation(shaft_x[k], 0.0f, shaft_z[k]));
    // Each shaft takes its own tenth of the texture's width: shaft 3 spans 0.3 to 0.4. With v
    // fixed at 0, the brightness varies across the strip and not along it.
    const float u = 0.1f * static_cast<float>(k);
    shaft_vertex v[6];
    for (int pair = 0; pair < 3; ++pair) {
      const math::vector3 left = math::vector3{0.0f, surface, 0.0f} + dir * (20.0f * pair);
      const math::vector3 r = left + right;
      const std::uint32_t colour = alpha[pair] << 24 | 0xFFFFFFu;
      v[2 * pair] = {left.x, left.y, left.z, colour, u, 0.0f};
      v[2 * pair + 1] = {r.x, r.y, r.z, colour, u + 0.1f, 0.0f};
    }
    d.draw_primitive_up(gfx::primitive::triangle_strip, 4, v, sizeof(shaft_vertex));
  }
  // Restores the states changed above, since later draws count on the usual fog colour, blending,
  // lighting and depth writes.
  d.set_render_state(rs::fog_color, app.fog_color);
  d.set_render_state(rs::cull_mode, static_cast<std::uint32_t>(app.cull_mode));
  d.set_render_state(rs::zwrite_enable, 1);
  d.set_render_state(rs::dest_blend, value::blend_inv_src_alpha);
  d.set_render_state(rs::lighting, 1);
}
