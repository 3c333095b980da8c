// The cloud field: placing and drifting the puffs, their far-to-near order and the volumetric
// shapes, the lift around volumetric clouds, and the batched drawing of billboards and sprites.
#include "environment/clouds.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/gfx/resources.h"
#include "platform/math/math.h"
#include "platform/os/random.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"

namespace gfx = platform::gfx;
namespace math = platform::math;
namespace value = gfx::value;

namespace {

// Keeps a field of cloud puffs that drifts with the wind and wraps around the camera, and a flat
// overcast layer. The field's update moves its origin, wraps the puffs and sorts those in use from
// far to near, so it has to run before the drawing and the lift, which take the last and nearest
// puffs as the volumetric ones. Other puffs become single quads from one atlas, volumetric ones
// many small sprites on a shared template. The overcast layer slides its mesh and texture
// coordinates against each other to stay near the origin. Both drawings set fog, culling and depth
// writing and put them back at the end.
constexpr float pi = 3.14159265f;
// Divided by a visibility it gives the fog density: 2.3 over 1000 is 0.0023.
constexpr float fog_density_visibility = 2.3f;
// Must name the fields of cloud_vertex in their order: position, normal, one texture pair.
constexpr std::uint32_t cloud_fvf = gfx::fvf::xyz | gfx::fvf::normal | gfx::fvf::tex1;
constexpr const char* sprite_file = "graphics\\clouds.dds";
// The billboards' picture: eight cells of 256 x 128 in four columns and two rows.
constexpr int atlas_columns = 4, atlas_rows = 2;
constexpr int atlas_cell_width = 256, atlas_cell_height = 128;
constexpr int tile_columns = 4, tile_rows = 4;
constexpr int quad_vertices = 6;
// A batched quad keeps its four corners (top-left, top-right, bottom-left, bottom-right: the
// first four of the quad's layout) and draws its two triangles through shared indices.
constexpr int quad_corners = 4;
// The largest batch is the field repeated on its eight sides with every puff in use; that loop
// relies on this size and does not check for a full batch.
constexpr int batch_quads = 8 * clouds::max_puffs;  // the eight copies
constexpr int batch_vertices = batch_quads * quad_corners;
static_assert(batch_vertices <= 65536, "16-bit indices");

// Filled at compile time. Quad q owns the vertices 4q to 4q + 3, so quad 2 gets the indices 8, 9,
// 10, 11, 10, 9.
struct quad_indices {
  std::uint16_t index[batch_quads * quad_vertices];
  constexpr quad_indices() : index() {
    constexpr int layout[quad_vertices] = {0, 1, 2, 3, 2, 1};
    for (int q = 0; q < batch_quads; ++q) {
      for (int k = 0; k < quad_vertices; ++k) {
        index[q * quad_vertices + k] = static_cast<std::uint16_t>(q * quad_corners + layout[k]);
      }
    }
  }
};
constexpr quad_indices batch_indices;

float draw() {
  return static_cast<float>(platform::os::random_int()) / platform::os::random_max;
}

// Render states are 32-bit words, so a float is passed by its bits: 1.0 goes in as 0x3F800000, not
// as 1.
std::uint32_t float_bits(float f) {
  return std::bit_cast<std::uint32_t>(f);
}

gfx::material cloud_material() {
  gfx::material m;
  m.diffuse = {0.35f, 0.35f, 0.35f, 1.0f};
  m.ambient = {0.5f, 0.5f, 0.5f, 1.0f};
  m.emissive = {0.25f, 0.25f, 0.25f, 1.0f};
  return m;
}

void set_emissive(gfx::material& m, float scale) {
  const float* c = proxie.sky_color_scale;
  m.emissive = {c[0] * scale, c[1] * scale, c[2] * scale, 1.0f};
}

// A quad of half-width w and half-height h in the layout of the billboards: two triangles,
// top-left, top-right, bottom-left, bottom-right, bottom-left, top-right.
void build_quad(cloud_vertex* q, float w, float h) {
  const float corner[quad_vertices][4] = {{-w, h, 0, 0}, {w, h, 1, 0},  {-w, -h, 0, 1},
                                          {w, -h, 1, 1}, {-w, -h, 0, 1}, {w, h, 1, 0}};
  for (int i = 0; i < quad_vertices; ++i) {
    // The normal points straight up, so a billboard is lit alike whichever way it is turned. The
    // volumetric sprites replace it with their own.
    q[i] = {corner[i][0], corner[i][1], 0.0f, 0.0f, 1.0f, 0.0f, corner[i][2], corner[i][3]};
  }
}

// The camera's rotation (no translation), the frame every billboard is turned into.
math::matrix camera_rotation() {
  const math::matrix* r = proxie.current_camera.world_rotation;
  math::matrix m = r ? *r : math::matrix_identity();
  // Only the turning may remain: the positions go into the vertices through unturned, and a
  // translation here would be added to them.
  m.m[3][0] = m.m[3][1] = m.m[3][2] = 0.0f;
  return m;
}

// A world point in the camera's turned frame: with the rotation as the world transform, a
// quad built about this point faces the camera there.
math::vector3 unturned(const math::vector3& p, const math::matrix& r) {
  // The axes are perpendicular and of unit length, so these products undo the rotation that the
  // world transform applies again. With right (0, 0, -1) and forward (1, 0, 0), the point (10, 0,
  // 0) becomes (0, 0, 10).
  return {math::dot(p, matrix_right(r)), math::dot(p, matrix_up(r)), math::dot(p, matrix_forward(r))};
}

// The fog density for the field's height: the pass's visibility, or through the fog layer.
float cloud_fog_density(float field_y) {
  float v = proxie.sky_far;
  if (app.terrain_pass_flags[0]) {
    const math::matrix* eye = proxie.current_camera.world;
    const float ye = eye ? eye->m[3][1] : 0.0f;
    const float top = proxie.fog_alt - proxie.origin_offset[1];
    // Field and eye both above the fog's top see through the clearer air, both below through the
    // fog alone.
    if (top < field_y && top < ye) {
      v = proxie.fog_max;
    } else if (top > field_y && top > ye) {
      v = proxie.fog_air;
    } else {
      // Otherwise only part of the height between them lies in the fog, and the visibility grows
      // by the whole over that part. Eye at 0, field at 1000, top at 200 and fog_air 500 give 500
      // * 1000 / 200 = 2500, if fog_max allows it.
      const float d = std::fabs(field_y - ye);
      const float inside = std::min(d, top - std::min(field_y, ye));
      v = std::min(proxie.fog_max, d * proxie.fog_air / std::max(1.0f, inside));
    }
  }
  // The lower bound of 1 keeps a zero visibility from dividing.
  return fog_density_visibility / std::max(1.0f, v);
}

// Copies a picture into one cell of the atlas, scaled to the cell; false when it cannot.
bool copy_into_cell(gfx::texture* from, const gfx::locked_rect& to, int cell) {
  gfx::surface_desc desc;
  // The copy moves four bytes a pixel, so other formats are refused, and the cell keeps its white
  // filling.
  if (!from || from->get_level_desc(0, desc) != platform::os::s_ok ||
      desc.fmt != gfx::format::a8r8g8b8 || desc.width == 0 || desc.height == 0) {
    return false;
  }
  gfx::locked_rect src;
  if (from->lock_rect(0, src, nullptr, 0) != platform::os::s_ok) return false;
  // Cells run along the rows: cell 5 is column 1 of row 1, at pixel (256, 128).
  const int left = (cell % atlas_columns) * atlas_cell_width;
  const int top = (cell / atlas_columns) * atlas_cell_height;
  for (int y = 0; y < atlas_cell_height; ++y) {
    // Takes the nearest source row without blending: for a picture 64 high, row 127 of the cell
    // reads row 63.
    const auto sy = static_cast<std::uint32_t>(y) * desc.height / atlas_cell_height;
    const auto* in = static_cast<const std::uint8_t*>(src.bits) + sy * static_cast<std::uint32_t>(src.pitch);
    auto* out = static_cast<std::uint8_t*>(to.bits) + (top + y) * to.pitch + left * 4;
    for (int x = 0; x < atlas_cell_width; ++x) {
      const auto sx = static_cast<std::uint32_t>(x) * desc.width / atlas_cell_width;
      std::memcpy(out + x * 4, in + sx * 4u, 4);
    }
  }
  from->unlock_rect(0);
  return true;
}

// The eight billboard pictures, each loaded white with alpha from its brightness, in one
// texture; a picture that is missing leaves its cell plain white.
gfx::texture* build_billboard_atlas() {
  gfx::texture* atlas = nullptr;
  if (!app.create_filled_texture(&atlas, atlas_columns * atlas_cell_width,
                                 atlas_rows * atlas_cell_height, true, 0xFFFFFFFFu)) {
    return nullptr;
  }
  gfx::locked_rect to;
  // An atlas that cannot be locked is still returned, white all over.
  const bool locked = atlas->lock_rect(0, to, nullptr, 0) == platform::os::s_ok;
  for (int i = 0; i < clouds::billboard_texture_count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "graphics\\cloud%d.dds", i);
    gfx::texture* picture = nullptr;
    if (!app.load_texture(name, &picture, 2, true)) {
      app.log("Failed to load %s", name);
      continue;
    }
    if (locked) copy_into_cell(picture, to, i);
    app.release_texture(&picture);
  }
  if (locked) atlas->unlock_rect(0);
  return atlas;
}

}  // namespace

void puff_template::build() {
  for (int i = 0; i < sprite_count && i < max_sprites; ++i) {
    // An elevation and a turn around the vertical give a direction on the unit sphere. The
    // position stretches it to a flat ellipsoid, while the normal stays the sphere's. For a cloud
    // size of 1000 the half axes are 625 across and 125 up.
    const float a = (1.0f - 2.0f * draw()) * pi / 2.0f;
    const float b = (1.0f - 2.0f * draw()) * pi;
    cloud_sprite& s = sprites[i];
    s.normal = {std::cos(a) * std::cos(b), std::sin(a), std::cos(a) * std::sin(b)};
    s.position = {s.normal.x * width / 2.0f, s.normal.y * height / 2.0f, s.normal.z * width / 2.0f};
    s.tile = i % clouds::tile_count;
  }
}

void puff_template::sort_sprites(const math::vector3& at, const math::matrix& view,
                                 std::uint8_t* order) const {
  float depth[max_sprites];
  const int n = std::clamp(sprite_count, 0, max_sprites);
  for (int i = 0; i < n; ++i) {
    // Depth along the view, not distance, since the sprites face the camera. Only indices are
    // sorted; the sprites stay in place for other clouds on the same template.
    depth[i] = math::vec3_transform_coord(at + sprites[i].position, view).z;
    order[i] = static_cast<std::uint8_t>(i);
  }
  std::sort(order, order + n, [&](std::uint8_t p, std::uint8_t q) { return depth[p] > depth[q]; });
}

clouds::clouds() : field_matrix(math::matrix_identity()), material(cloud_material()) {}

clouds::~clouds() {
  release();
}

void clouds::init() {
  set_size(cloud_size);
  for (int i = 0; i < max_puffs; ++i) {
    puff& p = puffs[i];
    p.z = (1.0f - 2.0f * draw()) * extent;
    p.y = (1.0f - 2.0f * draw()) * 5.0f;
    p.x = (1.0f - 2.0f * draw()) * extent;
    // Truncating gives the index back, 3.1 becoming 3. The value travels with the puff through
    // every sort, so a puff keeps its picture and template.
    p.variant = static_cast<float>(i) + 0.1f;
  }
  // Lets go of the textures of an earlier call, so that init can run again.
  release();
  billboard_atlas = build_billboard_atlas();
  if (!app.load_texture(sprite_file, &sprite_atlas, 0, true)) {
    app.log("Failed to load %s", sprite_file);
  }
  // The drawing does nothing until this buffer exists.
  batch_ = std::make_unique<cloud_vertex[]>(batch_vertices);
}

void clouds::release() {
  gfx::release(billboard_atlas);
  app.release_texture(&sprite_atlas);
}

void clouds::set_coverage(float fraction) {
  // A value that is not finite leaves the cover as it was.
  if (!std::isfinite(fraction)) return;
  // Rounded, so that a coverage written out and read back keeps its count of puffs.
  low_count = static_cast<int>(std::lround(std::clamp(fraction, 0.0f, 1.0f) * max_puffs));
  shuffle();
}

float clouds::coverage() const {
  return static_cast<float>(low_count) / max_puffs;
}

void clouds::set_volumetric(float n) {
  if (!std::isfinite(n)) return;
  // Clamped before the cast, because converting a float beyond the integer's range is undefined.
  // Fractions are cut off: 2.9 gives 2.
  volumetric = static_cast<std::int32_t>(std::clamp(n, 0.0f, static_cast<float>(max_volumetric)));
}

void clouds::set_suck(float strength) {
  if (std::isfinite(strength)) cloud_suck = strength;
}

void clouds::set_size(float size) {
  if (!std::isfinite(size)) return;
  cloud_size = size;
  // The billboard is twice as wide as high: size 1000 makes a quad of 2000 by 1000.
  build_quad(billboard_quad, size, 0.5f * size);
  for (puff_template& t : templates) {
    t.width = 1.25f * size;
    t.height = 0.25f * size;
    t.sprite_size = 0.25f * size;
    // After the widths and heights, from which it places the sprites. Each change of size draws
    // new random places.
    t.build();
  }
}

// Orders the puffs by height, highest first. The heights are random from init and the update
// leaves them alone, so the puffs taken from the front are spread over the field. Without this
// they would be the farthest ones of the last update's order.
void clouds::shuffle() {
  std::sort(puffs, puffs + max_puffs, [](const puff& a, const puff& b) { return a.y > b.y; });
}

math::vector3 clouds::origin() const {
  return matrix_position(field_matrix);
}

math::vector3 clouds::puff_position(int i) const {
  const puff& p = puffs[i];
  // Puffs are stored relative to the field's origin, so the wind moves them all by moving that one
  // point.
  return origin() + math::vector3{p.x, p.y, p.z};
}

bool clouds::repeats() const {
  return proxie.camera_alt > proxie.cloud_base + cloud_size;
}

void clouds::update() {
  // A clear sky draws nothing: the count of the cover before must not stay in use.
  if (low_count == 0 && volumetric == 0) {
    puff_count = 0;
    return;
  }
  // Keeps the indexing below inside the arrays whatever the two counts were.
  low_count = std::clamp(low_count, 0, max_puffs);
  volumetric = std::clamp(volumetric, 0, max_volumetric);
  puff_count = std::min(max_puffs, low_count + volumetric);

  math::vector3 o = origin();
  // A pause stops only the wind. Wrapping and sorting go on, as the camera can still move.
  if (!app.paused) {
    o.x += proxie.wind_x * proxie.sim_frame_time;
    o.z += proxie.wind_z * proxie.sim_frame_time;
  }
  // The middle of the field lies half a cloud above the base: size 1000 over a base of 1500 gives
  // 2000, less the origin's offset.
  o.y = 0.5f * cloud_size + proxie.cloud_base - proxie.origin_offset[1];
  const math::matrix* eye = proxie.current_camera.world;
  if (eye) {
    const math::vector3 cam = matrix_position(*eye);
    // Far from the field: its origin moves onto the camera, the puffs keep their places.
    if (std::fabs(cam.x - o.x) > extent || std::fabs(cam.z - o.z) > extent) {
      const float dx = cam.x - o.x, dz = cam.z - o.z;
      o.x += dx, o.z += dz;
      // Taking from the puffs what the origin gained leaves them where they were: origin 0 and
      // puff 100 become 5000 and -4900, still 100 together.
      for (puff& p : puffs) p.x -= dx, p.z -= dz;
    }
    // More cloud ahead of the camera: each puff stays within the extent of a point ahead.
    const math::vector3 c = cam + matrix_forward(*eye) * extent - o;
    for (puff& p : puffs) {
      // Leaving on one side brings a puff in on the other. With extent 10000 and the point ahead
      // at 4000, a puff at -7000 is 11000 behind it and moves to 13000, now 9000 in front. Each
      // call shifts a puff by at most one field width per axis.
      if (p.x - c.x > extent) p.x -= 2.0f * extent;
      if (p.x - c.x < -extent) p.x += 2.0f * extent;
      if (p.z - c.z > extent) p.z -= 2.0f * extent;
      if (p.z - c.z < -extent) p.z += 2.0f * extent;
    }
  }
  // Stored before the test for a camera, so the field drifts on without one.
  field_matrix.m[3][0] = o.x, field_matrix.m[3][1] = o.y, field_matrix.m[3][2] = o.z;
  if (!eye) return;

  const math::vector3 cam = matrix_position(*eye);
  for (int i = 0; i < puff_count; ++i) puffs[i].distance = math::length(puff_position(i) - cam);
  // Sorts only the puffs in use, so the same ones stay in use from frame to frame. Far to near is
  // the order blending needs, and it leaves the nearest at the end for the volumetric clouds.
  std::sort(puffs, puffs + puff_count,
            [](const puff& a, const puff& b) { return a.distance > b.distance; });
  const math::matrix* view = proxie.current_camera.view;
  const int first = billboard_count();
  for (int j = 0; j < volumetric_shown(); ++j) {
    const int i = first + j;
    puff_template& t = templates[static_cast<int>(puffs[i].variant) % template_count];
    // Clouds that share a template overwrite this, so the drawing takes the position from the puff
    // instead.
    t.position = puff_position(i);
    // Each cloud keeps its own order: two clouds may share a template.
    t.sort_sprites(t.position, view ? *view : math::matrix_identity(), sprite_order_[j]);
  }
}

void clouds::lift_at(float x, float y, float z, float& lift) const {
  // Written as negated comparisons so that a NaN also ends here.
  if (!(cloud_suck > 0.5f) || volumetric == 0 || !(cloud_size > 0.0f)) return;
  const math::vector3 o = origin();
  // Fades evenly with the height difference: full at the field's level, nothing one cloud size
  // above or below.
  const float f = 1.0f - std::fabs(o.y - y) / cloud_size;
  if (!(f > 0.0f)) return;
  const int first = billboard_count();
  for (int i = first; i < puff_count; ++i) {
    const math::vector3 p = puff_position(i);
    const float d = std::hypot(p.x - x, p.z - z) / cloud_size;
    // Adds to what the caller passed in. The pull is strongest at the centre, turns to sinking at
    // a little over one cloud size and is cut off at three. With strength 2 at the field's level,
    // d = 0 adds 2 and d = 2 adds about -0.14.
    if (d < 3.0f) lift += std::exp(-d * d / 1.5f) * std::cos(1.5f * d) * cloud_suck * f;
  }
}

void clouds::flush(int vertex_count) {
  const int quads = vertex_count / quad_corners;
  // An empty batch draws nothing and is not counted.
  if (quads <= 0) return;
  // Starts at vertex 0, as the index table does. The callers set their own vertex count back to
  // zero afterwards.
  app.device->draw_indexed_primitive_up(
      gfx::primitive::triangle_list, 0, static_cast<std::uint32_t>(quads * quad_corners),
      static_cast<std::uint32_t>(quads * 2), batch_indices.index, gfx::format::index16,
      batch_.get(), sizeof(cloud_vertex));
  ++draws;
}

void clouds::render() {
  draws = 0;
  if (!app.device || !batch_) return;
  gfx::device& d = *app.device;
  d.set_render_state(gfx::rs::fog_density, float_bits(cloud_fog_density(origin().y)));
  d.set_render_state(gfx::rs::cull_mode, value::cull_none);
  // The clouds are see-through: writing depth would let a near one cut holes into what is drawn
  // behind it later.
  d.set_render_state(gfx::rs::zwrite_enable, 0);
  d.set_fvf(cloud_fvf);
  if (puff_count != 0 || volumetric != 0) {
    const math::matrix r = camera_rotation();
    // One transform for all the quads lets them go into one batch; their places are in the
    // vertices.
    d.set_transform(gfx::transform::world, r);
    set_emissive(material, 0.75f);
    d.set_material(material);
    d.set_texture(0, billboard_atlas);
    int n = 0;
    const auto add_billboard = [&](const math::vector3& at, int variant) {
      const int cell = variant % billboard_texture_count;
      // Shrinks the quad's 0 to 1 coordinates into the picture's cell: cell 5 starts at u 0.25 and
      // v 0.5.
      const float u0 = static_cast<float>(cell % atlas_columns) / atlas_columns;
      const float v0 = static_cast<float>(cell / atlas_columns) / atlas_rows;
      const math::vector3 c = unturned(at, r);
      for (int k = 0; k < quad_corners; ++k) {
        cloud_vertex v = billboard_quad[k];
        v.x += c.x, v.y += c.y, v.z += c.z;
        v.u = u0 + v.u / atlas_columns;
        v.v = v0 + v.v / atlas_rows;
        batch_[n++] = v;
      }
    };
    if (repeats()) {
      // Seen from above the cover reaches the horizon: the field again on every side.
      for (int a = -1; a <= 1; ++a) {
        for (int b = -1; b <= 1; ++b) {
          if (a == 0 && b == 0) continue;
          const math::vector3 copy{2.0f * extent * static_cast<float>(a), 0.0f,
                                   2.0f * extent * static_cast<float>(b)};
          // The copies use billboards for every puff in use, also for those that are volumetric in
          // the field itself.
          for (int i = 0; i < puff_count; ++i) {
            add_billboard(puff_position(i) + copy, static_cast<int>(puffs[i].variant));
          }
        }
      }
      // Drawn before the field, which lies nearer. Emptying the batch also leaves room for the
      // field's own quads.
      flush(n);
      n = 0;
    }
    for (int i = 0; i < billboard_count(); ++i) {
      add_billboard(puff_position(i), static_cast<int>(puffs[i].variant));
    }
    flush(n);
    n = 0;

    // The volumetric clouds, far to near, each sprite lit with its own normal.
    set_emissive(material, 0.5f);
    d.set_material(material);
    d.set_texture(0, sprite_atlas);
    const math::matrix* view = proxie.current_camera.view;
    const math::matrix to_view = view ? *view : math::matrix_identity();
    const int first = billboard_count();
    for (int j = 0; j < volumetric_shown(); ++j) {
      const puff& p = puffs[first + j];
      const puff_template& t = templates[static_cast<int>(p.variant) % template_count];
      const math::vector3 at = puff_position(first + j);
      cloud_vertex quad[quad_vertices];
      build_quad(quad, t.sprite_size, t.sprite_size);
      const int sprites = std::clamp(t.sprite_count, 0, puff_template::max_sprites);
      for (int s = 0; s < sprites; ++s) {
        // The slot j must be the one the update sorted for this cloud, so both loops count from
        // the same first puff.
        const cloud_sprite& sp = t.sprites[sprite_order_[j][s]];
        const math::vector3 c = unturned(at + sp.position, r);
        // The view's rotation undoes the camera rotation set as the world transform, so the
        // lighting sees the sprite's own direction in the world.
        const math::vector3 normal = math::vec3_transform_normal(sp.normal, to_view);
        const int tile = sp.tile % tile_count;
        // Tiles run down the columns here, unlike the billboards' cells: tile 6 is column 1, row
        // 2, so u starts at 0.25 and v at 0.5.
        const float u0 = static_cast<float>(tile / tile_rows) / tile_columns;
        const float v0 = static_cast<float>(tile % tile_rows) / tile_rows;
        for (int k = 0; k < quad_corners; ++k) {
          cloud_vertex q = quad[k];
          q.x += c.x, q.y += c.y, q.z += c.z;
          q.nx = normal.x, q.ny = normal.y, q.nz = normal.z;
          q.u = u0 + q.u / tile_columns;
          q.v = v0 + q.v / tile_rows;
          batch_[n++] = q;
          // The batch holds a whole number of quads, so it fills up only after a fourth corner and
          // no quad is split.
          if (n == batch_vertices) flush(n), n = 0;
        }
      }
    }
    flush(n);
  }
  // Later drawing counts on the general fog, culling and depth writing, so all three are put back.
  d.set_render_state(gfx::rs::fog_density,
                     float_bits(fog_density_visibility / std::max(1.0f, app.visibility)));
  d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(app.cull_mode));
  d.set_render_state(gfx::rs::zwrite_enable, 1);
}

// ---- the overcast layer ----

cloud_layer::cloud_layer() : layer_matrix(math::matrix_identity()), material(cloud_material()) {}

cloud_layer::~cloud_layer() {
  release();
}

bool cloud_layer::init() {
  vertices = std::make_unique<cloud_vertex[]>(capacity);
  vertex_count = 0;
  const int half = cells / 2;
  const auto corner = [&](int a, int b) {
    const auto fa = static_cast<float>(a), fb = static_cast<float>(b);
    vertices[vertex_count++] = {fa * cell_size, 0.0f, fb * cell_size, 0.0f, 1.0f, 0.0f,
                                fa * uv_scale, fb * uv_scale};
  };
  // Both ends are included, which makes one cell more than an even cell count: 8 would give 9 by 9
  // cells with six vertices each, or 486. The buffer must hold them all.
  for (int i = -half; i <= half; ++i) {
    for (int j = -half; j <= half; ++j) {
      corner(i, j), corner(i + 1, j), corner(i + 1, j + 1);
      corner(i + 1, j + 1), corner(i, j + 1), corner(i, j);
    }
  }
  return true;
}

void cloud_layer::release() {
  app.release_texture(&texture);
}

void cloud_layer::set_overcast(float fraction) {
  if (!std::isfinite(fraction)) return;
  app.release_texture(&texture);
  // The added quarter keeps an eighth that was written out and read back from falling to the level
  // below. 0.5 gives 4.25 and so 4, and 0.09 gives 0.97 and so 0.
  level = std::clamp(static_cast<int>(std::clamp(fraction, 0.0f, 1.0f) * 8.0f + 0.25f), 0, 8);
  if (level == 0) return;
  char name[32];
  std::snprintf(name, sizeof name, "graphics\\clouds%d.dds", level);
  // The level stays set when the picture is missing, so overcast() still reports it.
  if (!app.load_texture(name, &texture, 0, false)) app.log("Failed to load %s", name);
}

float cloud_layer::overcast() const {
  return static_cast<float>(level) / 8.0f;
}

void cloud_layer::scroll(float dx, float dz) {
  layer_matrix.m[3][0] += dx;
  layer_matrix.m[3][2] += dz;
  // The mesh moves and its coordinates follow, so the picture stays still in the world. A move by
  // one cell to the left takes uv_scale off u: the corner that was third now stands at the
  // second's place with the second's u.
  const float du = uv_scale * dx / cell_size, dv = uv_scale * dz / cell_size;
  for (int i = 0; i < vertex_count; ++i) vertices[i].u += du, vertices[i].v += dv;
}

void cloud_layer::update() {
  if (!app.paused) {
    layer_matrix.m[3][0] += proxie.wind_x * proxie.sim_frame_time;
    layer_matrix.m[3][2] += proxie.wind_z * proxie.sim_frame_time;
  }
  layer_matrix.m[3][1] = proxie.cloud_high - proxie.origin_offset[1];
  // Past one cell of drift the mesh is set back by a cell, so the wind does not carry it away from
  // the origin. Each call takes back at most one cell per direction.
  if (layer_matrix.m[3][0] > cell_size) scroll(-cell_size, 0.0f);
  if (layer_matrix.m[3][2] > cell_size) scroll(0.0f, -cell_size);
  if (layer_matrix.m[3][0] < -cell_size) scroll(cell_size, 0.0f);
  if (layer_matrix.m[3][2] < -cell_size) scroll(0.0f, cell_size);
}

void cloud_layer::render() {
  if (level == 0 || !texture || !app.device || vertex_count < 3) return;
  gfx::device& d = *app.device;
  set_emissive(material, 0.5f);
  d.set_material(material);
  // Uses the sky's visibility as it is, without the fog layer that the puffs take into account.
  d.set_render_state(gfx::rs::fog_density,
                     float_bits(fog_density_visibility / std::max(1.0f, proxie.sky_far)));
  d.set_render_state(gfx::rs::cull_mode, value::cull_none);
  d.set_render_state(gfx::rs::zwrite_enable, 0);
  d.set_transform(gfx::transform::world, layer_matrix);
  d.set_texture(0, texture);
  d.set_fvf(cloud_fvf);
  // The triangles are not indexed: every three vertices make one.
  d.draw_primitive_up(gfx::primitive::triangle_list, static_cast<std::uint32_t>(vertex_count / 3),
                      vertices.get(), sizeof(cloud_vertex));
  // Restores the same three states as the puffs' drawing does.
  d.set_render_state(gfx::rs::fog_density,
                     float_bits(fog_density_visibility / std::max(1.0f, app.visibility)));
  d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(app.cull_mode));
  d.set_render_state(gfx::rs::zwrite_enable, 1);
}
