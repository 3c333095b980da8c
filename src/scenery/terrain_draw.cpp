// The terrain's drawing passes: the main pass with its fog-layer, detail and shadow shaders, the
// passes under and through the water, the caustics, and the flat water of the far ring and the
// sea's stand-ins. Each pass sets the states it needs and puts back the scene's defaults.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/gfx/resources.h"
#include "platform/math/math.h"
#include "platform/os/resources.h"
#include "scene/scene_proxie.h"
#include "scenery/terrain.h"

namespace gfx = platform::gfx;
namespace math = platform::math;
namespace v = gfx::value;
using gfx::rs;
using gfx::sampler_state;
using gfx::tss;

namespace {

// Position, normal and one set of three-component texture coordinates. draw_list sets this
// together with a stride of sizeof(terrain_vertex), so the two must describe the same bytes.
constexpr std::uint32_t vertex_format =
    gfx::fvf::xyz | gfx::fvf::normal | gfx::fvf::tex1 | gfx::fvf::texcoord_size3(0);
constexpr float e = 2.718282f;
// Divided by a distance it gives the fog density: for 10000 the density is 0.00023, and exp(-2.3)
// is about 0.1.
constexpr float fog_density_visibility = 2.3f;  // exponential fog: a tenth left at the distance
// Squashes a tile's relief almost flat: a height of 500 ends 0.5 above the water plane. It is not
// zero, so the world matrix keeps an inverse for turning the normals.
constexpr float flat_water_scale = 0.001f;
constexpr float far_ring_color[3] = {0.5f, 0.65f, 0.88f};
constexpr float far_water_shade = 0.75f;

// Each value is the number in a resource name, so 160 is looked up as "160.vert". The first two
// are loaded as vertex shaders, the rest as pixel shaders.
enum shader_id : int { shaded = 160, layered = 179, underwater = 213, detail = 184, shadow = 186 };

// Render states take 32-bit integers, but the fog density is read as a float's bit pattern. A
// plain cast would turn a density such as 0.00023 into 0.
std::uint32_t float_bits(float f) {
  std::uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

const char* shader_text(int id, const char* extension) {
  const platform::os::resource_entry* r =
      platform::os::find_resource("shaders", std::to_string(id) + extension);
  // The resource's length is dropped here, so the text itself has to mark its end. Null tells the
  // loaders that there is nothing to create.
  return r ? reinterpret_cast<const char*>(r->data) : nullptr;
}

void constant(gfx::device& d, std::uint32_t reg, float x, float y, float z, float w) {
  const float c[4] = {x, y, z, w};
  d.set_vertex_shader_constant_f(reg, c, 1);
}

void pixel_constant(gfx::device& d, std::uint32_t reg, float x, float y, float z, float w) {
  const float c[4] = {x, y, z, w};
  d.set_pixel_shader_constant_f(reg, c, 1);
}

// Four registers of a matrix, transposed so that a shader's dot products with them transform a
// position as the row-vector product does.
void transposed(gfx::device& d, std::uint32_t reg, const math::matrix& m, math::matrix& scratch) {
  // The result stays in the caller's scratch matrix, and the next call with the same one
  // overwrites it.
  scratch = math::matrix_transpose(m);
  d.set_vertex_shader_constant_f(reg, &scratch.m[0][0], 4);
}

// Read back from the device, so the scene's view transform must be set before a pass starts.
math::matrix view_matrix(const gfx::device& d) {
  return d.get_transform(gfx::transform::view);
}

math::matrix view_projection(const gfx::device& d) {
  return math::matrix_multiply(d.get_transform(gfx::transform::view),
                               d.get_transform(gfx::transform::projection));
}

float camera_y() {
  const math::matrix* m = proxie.current_camera.world;
  // The fourth row of a row-vector matrix holds the translation, and its second element is the
  // height. Without a camera the height counts as 0.
  return m ? m->m[3][1] : 0.0f;
}

// The terrain's texture coordinates have a third component, which this mode governs. Passes that
// ask for clamping must end with wrapping, on both samplers.
void set_w_address(gfx::device& d, std::uint32_t mode) {
  d.set_sampler_state(0, sampler_state::address_w, mode);
  d.set_sampler_state(1, sampler_state::address_w, mode);
}

// The scene's default is table fog without vertex fog. The shader passes swap the two, because the
// fog a vertex shader puts out is used only while table fog is off.
void set_fog_modes(gfx::device& d, std::uint32_t table, std::uint32_t vertex) {
  d.set_render_state(rs::fog_table_mode, table);
  d.set_render_state(rs::fog_vertex_mode, vertex);
}

// Where a tile is drawn: its corner about the terrain origin, its heights (absolute metres)
// taken into the current world frame, or set on the sea level.
math::matrix tile_translation(const terrain_tile& t, float y) {
  return math::matrix_translation(proxie.terrain_origin[0] + t.x, y,
                                  proxie.terrain_origin[2] + t.z);
}

// With an origin offset of 100, a vertex at 130 metres lands at 30 in the current frame.
float ground_y() {
  return -proxie.origin_offset[1];
}

// The tide level is absolute too and needs the same shift: a tide of 2 with an offset of 100 gives
// -98.
float water_y() {
  return proxie.tide_alt - proxie.origin_offset[1];
}

bool in_view(const terrain_tile& t, const math::matrix& world, const gfx::device& d) {
  return t.in_view(math::matrix_multiply(world, view_projection(d)));
}

// One indexed draw of a tile's list; an empty list, a tile without buffers or one out of view
// draws nothing.
void draw_list(terrain_tile& t, gfx::index_buffer* list, std::uint32_t count,
               const math::matrix& world) {
  // The count is in indices, not triangles, so fewer than three make nothing to draw. Seven would
  // give two triangles and leave the last index unused.
  if (!t.usable() || count < 3) return;
  gfx::device& d = *app.device;
  if (!in_view(t, world, d)) return;
  // Recorded only once the tile has passed the view test, so a culled tile keeps the matrix of its
  // last draw.
  t.world = world;
  d.set_transform(gfx::transform::world, world);
  d.set_fvf(vertex_format);
  d.set_stream_source(0, t.vertices, 0, sizeof(terrain_vertex));
  d.set_indices(list);
  // Both index lists of a tile share its one vertex buffer, so the full vertex count is given
  // whichever list is drawn.
  d.draw_indexed_primitive(gfx::primitive::triangle_list, 0, 0, t.vertex_count, 0, count / 3);
}

// The constants of a tile for the layered and detail shaders.
void set_shader_constants(terrain_tile& t, const math::matrix& world) {
  gfx::device& d = *app.device;
  // Registers 0 to 3 hold world-view-projection and 8 to 11 world-view. Registers 4 to 7, 16 and
  // 17 belong to begin_shader_pass and must stay untouched between tiles.
  transposed(d, 0, math::matrix_multiply(world, view_projection(d)), t.shader_matrix);
  transposed(d, 8, math::matrix_multiply(world, view_matrix(d)), t.shader_matrix);
  // Sent without transposing, unlike the others, so register 15 holds the tile's translation.
  d.set_vertex_shader_constant_f(12, &world.m[0][0], 4);
  if (app.terrain_pass_flags[1]) {
    const math::matrix* sm = proxie.shadow_matrices;
    // With row vectors the product applies from left to right: the tile's world matrix first, then
    // the second shadow matrix, then the first.
    transposed(d, 20, math::matrix_multiply(math::matrix_multiply(world, sm[1]), sm[0]),
               t.shader_matrix);
  }
}

void draw_above(terrain_tile& t) {
  const math::matrix world = tile_translation(t, ground_y());
  // draw_list repeats these tests, but making them here first spares a hidden tile the matrix
  // products and constant uploads.
  if (!t.usable() || t.above_count < 3 || !in_view(t, world, *app.device)) return;
  // These constants are needed only while begin_shader_pass has the layered shader set, which
  // hangs on the same two flags.
  if (app.terrain_pass_flags[0] || app.terrain_pass_flags[1]) set_shader_constants(t, world);
  draw_list(t, t.above, t.above_count, world);
}

void draw_below(terrain_tile& t) {
  // Sets no shader constants, so it suits the passes that run on the world transform alone.
  draw_list(t, t.below, t.below_count, tile_translation(t, ground_y()));
}

void draw_below_shaded(terrain_tile& t) {
  gfx::device& d = *app.device;
  const math::matrix world = tile_translation(t, ground_y());
  // The same registers as for the layered shader, but without the shadow matrix. They are uploaded
  // before draw_list decides whether the tile is in view.
  transposed(d, 0, math::matrix_multiply(world, view_projection(d)), t.shader_matrix);
  transposed(d, 8, math::matrix_multiply(world, view_matrix(d)), t.shader_matrix);
  d.set_vertex_shader_constant_f(12, &world.m[0][0], 4);
  draw_list(t, t.below, t.below_count, world);
}

void draw_flat_water(terrain_tile& t) {
  math::matrix world = tile_translation(t, water_y());
  // Only the height scale changes and the translation stays, so the flattened tile lies at the
  // water level: a seabed vertex at -200 ends 0.2 below it.
  world.m[1][1] = flat_water_scale;
  draw_list(t, t.below, t.below_count, world);
}

void draw_water_cover(terrain_tile& t) {
  gfx::device& d = *app.device;
  const math::matrix world = tile_translation(t, water_y());
  transposed(d, 0, math::matrix_multiply(world, view_projection(d)), t.shader_matrix);
  // World-view goes to registers 4 to 7 here, not to 8 to 11 as for the ground shaders.
  transposed(d, 4, math::matrix_multiply(world, view_matrix(d)), t.shader_matrix);
  const math::matrix* eye = proxie.current_camera.world;
  const math::vector3 c =
      eye ? math::vector3{eye->m[3][0], eye->m[3][1], eye->m[3][2]} : math::vector3{};
  // The camera's position relative to the tile's corner at water level. The height is made
  // absolute, so it is the distance from the surface on either side: a camera at 5 over water at
  // -98 gives 103.
  pixel_constant(d, 17, c.x - world.m[3][0], std::abs(c.y - world.m[3][1]), c.z - world.m[3][2],
                 0.0f);
  draw_list(t, t.below, t.below_count, world);
}

// Calls f with a tile and its index. The far ring is recognised by its count alone, and its centre
// tile is left out; for this to work the near grid's count must differ from far_count. A null
// array draws nothing.
template <class draw>
void each_tile(terrain_tile* tiles, std::int32_t count, bool step_one_only, draw&& f) {
  if (!tiles) return;
  for (std::int32_t i = 0; i < count; ++i) {
    if (i == terrain::far_centre && count == terrain::far_count) continue;
    // Leaves out the tiles whose step is greater than one, for passes that draw only the finest
    // ones.
    if (step_one_only && tiles[i].step != 1) continue;
    f(tiles[i], i);
  }
}

}  // namespace

void terrain::load_shaders() {
  if (!app.device) return;
  gfx::device& d = *app.device;
  const auto vertex = [&](int id, gfx::vertex_shader*& out) {
    // A shader already held is left alone, so load_shaders can be called again to fill in what is
    // absent. A resource that isn't found is passed over without a log entry; only a failed
    // creation is logged.
    const char* text = out ? nullptr : shader_text(id, ".vert");
    if (!text) return;
    std::string log;
    if (platform::os::failed(d.create_vertex_shader(text, &out, &log))) {
      app.log("Failed to load shader %d: %s", id, log.c_str());
    }
  };
  const auto pixel = [&](int id, gfx::pixel_shader*& out) {
    const char* text = out ? nullptr : shader_text(id, ".frag");
    if (!text) return;
    std::string log;
    if (platform::os::failed(d.create_pixel_shader(text, &out, &log))) {
      app.log("Failed to load shader %d: %s", id, log.c_str());
    }
  };
  vertex(shaded, shaded_shader);
  vertex(layered, layered_shader);
  pixel(underwater, underwater_shader);
  pixel(detail, detail_shader);
  pixel(shadow, shadow_shader);
}

void terrain::release_shaders() {
  gfx::release(shaded_shader);
  gfx::release(layered_shader);
  gfx::release(underwater_shader);
  gfx::release(detail_shader);
  gfx::release(shadow_shader);
  // load_shaders creates a shader only where the pointer is null, so a stale pointer here would
  // keep it from ever being made again.
  shaded_shader = nullptr;
  layered_shader = nullptr;
  underwater_shader = detail_shader = shadow_shader = nullptr;
}

bool terrain::tile_has_photo(std::int32_t i) const {
  // The entries are one-based: 0 means no photo, and 3 stands for photos[2].
  return photo_count > 0 && app.use_photos && tile_photos && tile_photos[i] > 0;
}

gfx::base_texture* terrain::tile_texture(std::int32_t i) const {
  if (tile_has_photo(i)) return photos[tile_photos[i] - 1];
  // Tiles without a photo, or all of them while photos are switched off, share the texture of
  // their level.
  return level_textures[near_tiles[i].level];
}

void terrain::render(int flag) {
  if (!app.device || !near_tiles) return;
  gfx::device& d = *app.device;
  d.set_material(proxie.material_plain);
  set_w_address(d, v::address_clamp);
  // With flag 0 only the near tiles of step one are drawn, with level textures and without shaders
  // or photos.
  if (flag == 0) {
    each_tile(near_tiles.get(), near_count, true, [&](terrain_tile& t, std::int32_t) {
      d.set_texture(0, level_textures[t.level]);
      draw_above(t);
    });
    // This path returns early, so it must put the wrap mode back itself.
    set_w_address(d, v::address_wrap);
    return;
  }
  // Either flag brings in the layered vertex shader. The second one also adds the dense texture
  // and the pixel shader for the finest tiles, and the third is looked at only when the second is
  // set.
  const bool shaders = app.terrain_pass_flags[0] || app.terrain_pass_flags[1];
  if (shaders) begin_shader_pass();
  each_tile(far_tiles.get(), far_count, false, [&](terrain_tile& t, std::int32_t) {
    d.set_texture(0, level_textures[t.level]);
    draw_above(t);
  });
  if (!app.terrain_pass_flags[1]) {
    each_tile(near_tiles.get(), near_count, false, [&](terrain_tile& t, std::int32_t i) {
      d.set_texture(0, tile_texture(i));
      draw_above(t);
    });
  } else {
    const bool shadows = app.terrain_pass_flags[2] != 0;
    gfx::pixel_shader* finest = shadows ? shadow_shader : detail_shader;
    d.set_texture(1, dense);
    if (shadows) {
      d.set_texture(2, proxie.land_shadow_texture);
      // With a border colour of 0, a lookup outside the shadow texture reads 0 instead of smearing
      // its edge texels across the land.
      d.set_sampler_state(2, sampler_state::address_u, v::address_border);
      d.set_sampler_state(2, sampler_state::address_v, v::address_border);
      d.set_sampler_state(2, sampler_state::border_color, 0);
    }
    each_tile(near_tiles.get(), near_count, false, [&](terrain_tile& t, std::int32_t i) {
      const bool photo = tile_has_photo(i);
      // Chosen per tile: coarser tiles get no pixel shader, and neither do photo tiles while
      // clip_photos is set. With clip_photos off, a step-one photo tile gets the detail or shadow
      // shader like its neighbours.
      d.set_pixel_shader(t.step == 1 && (!photo || !clip_photos) ? finest : nullptr);
      d.set_texture(0, tile_texture(i));
      draw_above(t);
    });
    // Stages 1 and 2 were bound for this loop alone; left bound, they would reach into later
    // draws.
    d.set_texture(1, nullptr);
    d.set_pixel_shader(nullptr);
    if (shadows) {
      d.set_texture(2, nullptr);
      d.set_sampler_state(2, sampler_state::address_u, v::address_wrap);
      d.set_sampler_state(2, sampler_state::address_v, v::address_wrap);
      d.set_sampler_state(2, sampler_state::border_color, 0);
    }
  }
  // Must match the begin call above, or the layered shader and vertex fog would stay on for the
  // rest of the scene.
  if (shaders) end_shader_pass();
  set_w_address(d, v::address_wrap);
}

void terrain::begin_shader_pass() {
  gfx::device& d = *app.device;
  const scene_proxie& p = proxie;
  const gfx::light* sun = p.sun_light;
  // Without a sun the light falls straight down with white diffuse colour, so the constants are
  // defined in any case.
  const math::vector3 dir = sun ? sun->direction : math::vector3{0.0f, -1.0f, 0.0f};
  constant(d, 4, dir.x, dir.y, dir.z, 0.0f);
  const gfx::color_value diffuse = sun ? sun->diffuse : gfx::color_value{1, 1, 1, 1};
  const gfx::color_value ambient = sun ? sun->ambient : gfx::color_value{};
  constant(d, 5, diffuse.r, diffuse.g, diffuse.b, diffuse.a);
  constant(d, 6, ambient.r, ambient.g, ambient.b, ambient.a);
  constant(d, 7, p.fog_alt, p.camera_alt, p.fog_alt - p.camera_alt,
           std::max(1.0f, p.shadow_alt - p.camera_clearance));
  // The lower bound of 1 keeps the divisions below finite. A fog_air of 5000 gives a density of
  // 0.00046, and one of 0 gives 2.3.
  const float low = std::max(1.0f, p.fog_air), high = std::max(1.0f, p.fog_max);
  constant(d, 16, p.fog_air, 1.0f, fog_density_visibility / low, e);
  constant(d, 17, 0.0f, 0.0f, fog_density_visibility / high, e);
  set_fog_modes(d, v::fog_none, v::fog_exp);
  d.set_vertex_shader(layered_shader);
}

void terrain::end_shader_pass() {
  gfx::device& d = *app.device;
  set_fog_modes(d, v::fog_exp, v::fog_none);
  d.set_vertex_shader(nullptr);
}

void terrain::render_underwater() {
  if (!app.device || !near_tiles) return;
  gfx::device& d = *app.device;
  d.set_material(proxie.material_plain);
  if (app.use_dense_txt) {
    math::matrix m = proxie.identity_world;
    // Scales both texture coordinates by the grid spacing, so the dense texture repeats far more
    // finely than the level texture would.
    m.m[0][0] = m.m[1][1] = spacing;
    d.set_transform(gfx::texture_transform(0), m);
    d.set_texture_stage_state(0, tss::texture_transform_flags, v::ttf_count3);
    // The terrain's own dense texture comes first; the scene's shared one stands in when there is
    // none.
    d.set_texture(0, dense ? static_cast<gfx::base_texture*>(dense) : proxie.dense_texture);
    each_tile(near_tiles.get(), near_count, true,
              [&](terrain_tile& t, std::int32_t) { draw_below(t); });
    d.set_texture_stage_state(0, tss::texture_transform_flags, v::ttf_disable);
    // The texture transform would otherwise distort whatever is drawn next with stage 0 transforms
    // enabled.
    d.set_transform(gfx::texture_transform(0), proxie.identity_world);
  } else {
    each_tile(near_tiles.get(), near_count, true, [&](terrain_tile& t, std::int32_t) {
      d.set_texture(0, level_textures[t.level]);
      draw_below(t);
    });
  }
  // The caustics are added onto the ground just drawn, so they have to come last.
  if (app.caustics_on) render_caustics();
}

void terrain::render_refraction() {
  if (!app.device || !near_tiles) return;
  gfx::device& d = *app.device;
  const scene_proxie& p = proxie;
  d.set_material(p.material_plain);
  set_w_address(d, v::address_clamp);
  const gfx::light* sun = p.sun_light;
  const math::vector3 dir = sun ? sun->direction : math::vector3{0.0f, -1.0f, 0.0f};
  const float light = p.sun_color[1];
  const float visibility = std::max(1e-3f, app.visibility);
  constant(d, 4, dir.x, dir.y, dir.z, 0.0f);
  // Red is cut to a fifth to tint the ground blue-green: a light of 0.8 gives 0.16, 0.8, 0.8.
  constant(d, 5, 0.2f * light, light, light, 1.0f);
  constant(d, 6, 0.2f * light, light, light, 1.0f);
  constant(d, 7, p.tide_alt, p.camera_alt, 0.0f, 0.0f);
  constant(d, 16, app.visibility, 1.0f, fog_density_visibility / visibility, e);
  const gfx::argb fog = app.fog_color;
  // Unpacks the fog colour from its red, green and blue bytes into 0 to 1; a byte of 128 becomes
  // about 0.502.
  pixel_constant(d, 2, static_cast<float>((fog >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((fog >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(fog & 0xFF) / 255.0f, 1.0f);
  pixel_constant(d, 3, app.visibility, 1.0f, fog_density_visibility / visibility, e);
  // Vertex fog is interpolated between grid points, so it serves only while the fog distance
  // exceeds their spacing. In denser water the device's fog is switched off and the pixel shader
  // works with the fog colour and density in constants 2 and 3.
  if (p.fog_sea > spacing) {
    set_fog_modes(d, v::fog_none, v::fog_exp);
    d.set_vertex_shader(shaded_shader);
    d.set_pixel_shader(nullptr);
  } else {
    d.set_render_state(rs::fog_enable, 0);
    d.set_vertex_shader(shaded_shader);
    d.set_pixel_shader(underwater_shader);
  }
  const auto draw = [&](terrain_tile& t, std::int32_t) {
    d.set_texture(0, level_textures[t.level]);
    draw_below_shaded(t);
  };
  each_tile(far_tiles.get(), far_count, false, draw);
  each_tile(near_tiles.get(), near_count, false, draw);
  // Puts back both fog settings whichever branch was taken above.
  d.set_render_state(rs::fog_enable, 1);
  set_fog_modes(d, v::fog_exp, v::fog_none);
  set_w_address(d, v::address_wrap);
  d.set_vertex_shader(nullptr);
  d.set_pixel_shader(nullptr);
  // Comes after the shaders are taken off, because the caustics rely on the fixed pipeline's
  // generated texture coordinates.
  if (app.caustics_on) render_caustics();
}

void terrain::render_caustics() {
  if (!app.device || !near_tiles) return;
  gfx::device& d = *app.device;
  const scene_proxie& p = proxie;
  d.set_material(p.material_overlay);
  // The mask wraps the frame number only if the texture count is a power of two: with 32 textures,
  // frame 33 would pick texture 1.
  d.set_texture(0, p.wave_textures[p.wave_frame & (scene_proxie::wave_texture_count - 1)]);
  // The source is multiplied by itself and added to what is there, so black texels change nothing
  // and bright ones stand out.
  d.set_render_state(rs::src_blend, v::blend_src_color);
  d.set_render_state(rs::dest_blend, v::blend_one);
  // In an additive pass fog must fade to black, which adds nothing. The scene's fog colour would
  // brighten distant ground instead.
  d.set_render_state(rs::fog_color, 0);
  // A camera below the water counts as height 0. At 10 above it with a fog_sea of 30 the fog
  // distance is 50, which gives a density of 0.046.
  const float above = std::max(0.0f, camera_y() - p.camera_water);
  d.set_render_state(rs::fog_density, float_bits(fog_density_visibility /
                                                 std::max(1e-3f, 2.0f * above + p.fog_sea)));
  d.set_texture_stage_state(0, tss::texture_transform_flags, v::ttf_count2);
  // The coordinates come from the camera-space position, not from the vertices, so caustics_matrix
  // has to follow the camera for the pattern to stay put on the ground.
  d.set_texture_stage_state(0, tss::texcoord_index, v::tci_camera_space_position);
  d.set_transform(gfx::texture_transform(0), p.caustics_matrix);
  each_tile(near_tiles.get(), near_count, true,
            [&](terrain_tile& t, std::int32_t) { draw_below(t); });
  // From here on the scene's blending, fog and texture stage settings are put back.
  d.set_render_state(rs::src_blend, v::blend_src_alpha);
  d.set_render_state(rs::dest_blend, v::blend_inv_src_alpha);
  d.set_render_state(rs::fog_color, app.fog_color);
  d.set_render_state(rs::fog_density,
                     float_bits(fog_density_visibility / std::max(1e-3f, app.visibility)));
  d.set_texture_stage_state(0, tss::texture_transform_flags, v::ttf_disable);
  d.set_texture_stage_state(0, tss::texcoord_index, 0);
  d.set_transform(gfx::texture_transform(0), p.identity_world);
}

void terrain::render_far_ring() {
  if (!app.device || !near_tiles) return;
  gfx::device& d = *app.device;
  const gfx::color_value ring{far_ring_color[0], far_ring_color[1], far_ring_color[2], 1.0f};
  material.diffuse = material.ambient = ring;
  d.set_material(material);
  // A plain white texture lets the material's colour come through unchanged.
  d.set_texture(0, proxie.white_texture);
  // The flattening scale stretches the normals' vertical part a thousandfold, so they must be
  // brought back to unit length for the lighting.
  d.set_render_state(rs::normalize_normals, 1);
  const auto draw = [](terrain_tile& t, std::int32_t) { draw_flat_water(t); };
  each_tile(far_tiles.get(), far_count, false, draw);
  each_tile(near_tiles.get(), near_count, false, draw);
  // The material member is shared with render_far_water, so it is left white rather than tinted.
  material.diffuse = material.ambient = gfx::color_value{1.0f, 1.0f, 1.0f, 1.0f};
  d.set_material(proxie.material_plain);
  d.set_render_state(rs::normalize_normals, 0);
}

void terrain::render_far_water(bool above_water) {
  if (!app.device || !near_tiles) return;
  gfx::device& d = *app.device;
  const float* c = proxie.sea_color;
  // Darkens the sea colour by a quarter: a component of 0.4 becomes 0.3. Alpha stays at 1.
  const gfx::color_value water{far_water_shade * c[0], far_water_shade * c[1],
                               far_water_shade * c[2], 1.0f};
  material.diffuse = material.ambient = water;
  d.set_material(material);
  d.set_texture(0, proxie.white_texture);
  d.set_render_state(rs::specular_enable, 1);
  d.set_render_state(rs::normalize_normals, 1);
  // Not put back at the end, since this is the same density that render_caustics restores as the
  // scene's own.
  d.set_render_state(rs::fog_density,
                     float_bits(fog_density_visibility / std::max(1e-3f, app.visibility)));
  const auto draw = [](terrain_tile& t, std::int32_t) { draw_flat_water(t); };
  if (above_water) {
    each_tile(far_tiles.get(), far_count, false, draw);
    each_tile(near_tiles.get(), near_count, false, draw);
  } else {
    // From below, the surface shows its other side, which normal culling would drop. Only the
    // finest near tiles are drawn then, and the usual mode returns right after.
    d.set_render_state(rs::cull_mode, static_cast<std::uint32_t>(app.mirror_cull_mode));
    each_tile(near_tiles.get(), near_count, true, draw);
    d.set_render_state(rs::cull_mode, static_cast<std::uint32_t>(app.cull_mode));
  }
  material.diffuse = material.ambient = gfx::color_value{1.0f, 1.0f, 1.0f, 1.0f};
  d.set_material(proxie.material_plain);
  d.set_render_state(rs::specular_enable, 0);
  d.set_render_state(rs::normalize_normals, 0);
}

void terrain::render_water_cover(bool above_water) {
  if (!app.device || !near_tiles) return;
  gfx::device& d = *app.device;
  // Only the tile's constants are set in the helper, so the shaders that read them must already be
  // bound by the caller.
  const auto draw = [](terrain_tile& t, std::int32_t) { draw_water_cover(t); };
  if (above_water) {
    each_tile(far_tiles.get(), far_count, false, draw);
    each_tile(near_tiles.get(), near_count, false, draw);
  } else {
    d.set_render_state(rs::cull_mode, static_cast<std::uint32_t>(app.mirror_cull_mode));
    each_tile(near_tiles.get(), near_count, true, draw);
    d.set_render_state(rs::cull_mode, static_cast<std::uint32_t>(app.cull_mode));
  }
}
