// The land's billboard fields and draped geometry: the terrain arrays made from the rules' array
// lines (texture-bound vegetation following the camera under the managed root), the builders
// that lay lights along lines and runways and drape strips, roads and tracks on the ground, the
// plants' share of the frame update, the object draw hooks of the render passes, and the
// blinking markers on the shared route.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "scene_graph/visual.h"
#include "scenery/array.h"
#include "scenery/blinker.h"
#include "scenery/land.h"

namespace gfx = platform::gfx;
namespace math = platform::math;
using math::vector3;

namespace {

// A look-ahead move beyond this re-lays the arrays; beyond the smaller one only the footprint
// map is drawn again.
constexpr float relay_distance = 100.0f;
constexpr float footprint_distance = 50.0f;
constexpr const char* route_marker = "common\\blink_wpt.def";

// NaN fails the first comparison, so zero, negative and NaN spacings are all refused before a
// caller divides a length by one.
bool usable_spacing(float s, float length) {
  return s > 0.0f && std::isfinite(s) && std::isfinite(length);
}

// Falls back to the origin, as camera_forward falls back to +z, so callers need no test for a
// camera without a matrix.
vector3 camera_eye() {
  const math::matrix* w = proxie.current_camera.world;
  return w ? matrix_position(*w) : vector3{};
}

vector3 camera_forward() {
  const math::matrix* w = proxie.current_camera.world;
  return w ? matrix_forward(*w) : vector3{0.0f, 0.0f, 1.0f};
}

// The footprint map locked for reading while it lives: the land's footprint_bits point at its
// cells, so the ground the arrays lie on leaves out what the objects cover. Without the surface,
// the lock, or a surface of the map's size, the arrays see no footprint.
class footprint_lock {
 public:
  explicit footprint_lock(land& l) : land_(l) {
    gfx::surface* s = proxie.footprint_surface;
    gfx::surface_desc desc;
    if (!s || platform::os::failed(s->get_desc(desc))) return;
    constexpr auto cells = static_cast<std::uint32_t>(land::footprint_size);
    if (desc.width != cells || desc.height != cells) return;
    gfx::locked_rect r;
    if (platform::os::failed(s->lock_rect(r, nullptr, gfx::lock_read_only))) return;
    // Noted as soon as the lock succeeds and before the pitch test, so the destructor unlocks the
    // surface even when its rows turn out too short to use.
    surface_ = s;
    // A cell takes 4 bytes, so a shorter pitch could not hold a full row of the map.
    if (r.pitch < land::footprint_size * 4) return;
    l.footprint_bits = static_cast<const std::uint8_t*>(r.bits);
    l.footprint_pitch = r.pitch;
  }
  ~footprint_lock() {
    if (!surface_) return;
    // The bits are valid only while the lock is held, so the land lets go of them before the
    // unlock.
    land_.footprint_bits = nullptr;
    land_.footprint_pitch = 0;
    surface_->unlock_rect();
  }
  // A copy would unlock the same surface a second time.
  footprint_lock(const footprint_lock&) = delete;
  footprint_lock& operator=(const footprint_lock&) = delete;

 private:
  land& land_;
  gfx::surface* surface_ = nullptr;
};

// One row or column count of a draped surface from a length, kept to the instance limit.
std::int32_t row_count(float n) {
  return clamp_instance_count(n);
}

visual_vertex vertex_at(const vector3& p, float u, float v) {
  visual_vertex out;
  out.x = p.x;
  out.y = p.y;
  out.z = p.z;
  out.u = u;
  out.v = v;
  return out;
}

// Two triangles a quad over the grid of rows x columns points, their front face up; texture
// coordinates (row x u_step, column x v_step).
std::vector<visual_vertex> grid_triangles(const std::vector<vector3>& points, std::int32_t rows,
                                          std::int32_t columns, float u_step, float v_step) {
  std::vector<visual_vertex> out;
  // A grid of 3 x 3 points has 2 x 2 quads and gives 24 vertices. Both counts must be at least 1,
  // since a lone zero would turn into a huge unsigned size.
  out.reserve(6 * static_cast<std::size_t>(rows - 1) * static_cast<std::size_t>(columns - 1));
  for (std::int32_t i = 0; i + 1 < rows; ++i) {
    for (std::int32_t j = 0; j + 1 < columns; ++j) {
      const auto at = [&](std::int32_t r, std::int32_t c) {
        return vertex_at(points[static_cast<std::size_t>(r) * columns + c],
                         static_cast<float>(r) * u_step, static_cast<float>(c) * v_step);
      };
      const visual_vertex a = at(i, j), b = at(i, j + 1), c = at(i + 1, j), d = at(i + 1, j + 1);
      // Both triangles share the diagonal b-c and run the same way round, so the whole grid faces
      // one side.
      for (const visual_vertex& v : {a, c, b, b, c, d}) out.push_back(v);
    }
  }
  return out;
}

}  // namespace

// --- terrain arrays ---

void land::load_terrain_arrays() {
  array_radius_max = 0.0f;
  for (std::int32_t i = 0; i < array_count; ++i) {
    // Slots already filled keep their array. Nothing is laid here; the rebuild below lays them all
    // together over one drawing of the footprint map.
    if (!arrays[i]) make_terrain_array(i);
  }
  rebuild_arrays();
}

void land::load_terrain_array(std::int32_t i) {
  if (i < 0 || i >= array_count) return;
  assert(!arrays[i] && "a terrain array slot is filled once");
  // The slot is tested again because the assert vanishes when NDEBUG is defined, and making a
  // second array would overwrite the pointer to the first.
  if (!arrays[i] && make_terrain_array(i)) arrays[i]->lay_on_textures();
}

bool land::make_terrain_array(std::int32_t i) {
  array* a = nullptr;
  if (platform::os::failed(create_array(nullptr, &a))) return false;
  const terrain_array_params& p = array_params[i];
  a->quad_width = p.width;
  a->quad_height = p.height;
  a->array_radius = p.radius;
  a->count = clamp_instance_count(p.count);
  a->texture_bound = 1;
  a->texture_mask = array_bits[i];
  // The length is bounded because a name may fill its whole slot and leave no room for a
  // terminator.
  const std::string name(array_names[i], strnlen(array_names[i], name_size));
  // Sway is on unless the array's name contains "fixed" anywhere in it.
  a->wind_sway = name.find("fixed") == std::string::npos;
  std::string path, wanted = name;
  // When the search finds nothing, the bare name is handed to the load instead of a path.
  if (!proxie.find_file(path, wanted)) path = name;
  a->load(path.c_str());
  proxie.attach_to_managed_frame(a);
  arrays[i] = a;
  // The largest radius decides in update_plants whether plants are shown at all and how far ahead
  // of the camera they are centred.
  array_radius_max = std::max(array_radius_max, p.radius);
  return true;
}

void land::refresh_array(std::int32_t i) {
  if (i < 0 || i >= array_count || !arrays[i]) return;
  array& a = *arrays[i];
  const terrain_array_params& p = array_params[i];
  a.quad_width = p.width;
  a.quad_height = p.height;
  a.array_radius = p.radius;
  a.count = clamp_instance_count(p.count);
  a.texture_bound = 1;
  a.texture_mask = array_bits[i];
  // These calls take no arguments, so the fields above have to be written before them, and the
  // laying comes after both.
  a.set_radius();
  a.set_quad_size();
  a.lay_on_textures();
}

void land::rebuild_arrays() {
  if (!app.use_plants) return;
  // The footprint map is drawn before it is locked below, since a surface cannot be drawn to while
  // a lock is held on it. The lock then lasts until the last array is laid.
  proxie.render_land_pass();
  footprint_lock footprint(*this);
  for (array* a : arrays) {
    if (a) a->lay_on_textures();
  }
}

void land::release_arrays() {
  for (array*& a : arrays) release_array(&a);
  array_count = 0;
  arrays_active = 0;
  array_radius_max = 0.0f;
}

// --- lights along lines ---

void land::lay_line(array& a, float heading, float spacing, float base, float length, float turn) {
  // One light for every two spacings, later spread over the full length: length 1000 and spacing
  // 50 give 10 lights, 1000 / 9 = 111.1 apart, if the instance limit allows them.
  const std::int32_t n =
      usable_spacing(spacing, length) ? clamp_instance_count(0.5f * length / spacing) : 0;
  a.reserve(n);
  // The parameters are kept even when no light can be laid, and before the loop below turns the
  // heading.
  a.line_params[0] = heading;
  a.line_params[1] = spacing;
  a.line_params[2] = length;
  if (n <= 0 || !a.offsets) {
    // Unusable spacing or missing storage leaves an empty array whose bounds are still brought up
    // to date.
    a.count = 0;
    a.compute_bounds();
    return;
  }
  const vector3 origin = a.world_position();
  // Offsets are relative to the array, so its own height is taken out again. With the origin at
  // 100, base 2 and ground 120, the offset is 22 and the light stands at 122.
  const float dy = base - origin.y;
  // n lights have n - 1 gaps between them; a single light has no gap, and the test avoids a
  // division by zero.
  const float step = n > 1 ? length / static_cast<float>(n - 1) : 0.0f;
  const float turn_step = turn / static_cast<float>(n);
  float px = 0.0f, pz = 0.0f;
  for (std::int32_t i = 0; i < n; ++i) {
    float g = 0.0f;
    height_at(origin.x + px, origin.z + pz, g);
    // The heading turns before the step is taken, so the first gap already bends by one turn_step.
    heading += turn_step;
    a.offsets[3 * i] = px;
    a.offsets[3 * i + 1] = g + dy;
    a.offsets[3 * i + 2] = pz;
    px += std::cos(heading) * step;
    pz += std::sin(heading) * step;
    if (i == n - 2) heading += turn_step;
  }
  a.count = n;
  // Centring may move the offsets, so the bounds are computed after it. In design mode the first
  // light stays at the array's own position.
  if (!proxie.design_mode) a.centre_instances();
  a.compute_bounds();
}

void land::lay_runway_lights(array& a, float heading, float spacing, float base, float length,
                             float turn) {
  // A row holds up to three lights, so the rows are held to a third of the instance limit. Length
  // 1200 and spacing 60 give 20 rows, 63.2 apart.
  const std::int32_t rows =
      usable_spacing(spacing, length)
          ? std::min(clamp_instance_count(length / spacing), array::max_instances / 3)
          : 0;
  a.reserve(3 * rows);
  a.line_params[0] = heading;
  a.line_params[1] = spacing;
  a.line_params[2] = length;
  if (rows <= 0 || !a.offsets) {
    a.count = 0;
    a.compute_bounds();
    return;
  }
  const vector3 origin = a.world_position();
  const float dy = base - origin.y;
  const float step = rows > 1 ? length / static_cast<float>(rows - 1) : 0.0f;
  const float turn_step = turn / static_cast<float>(rows);
  float px = 0.0f, pz = 0.0f;
  std::int32_t placed = 0;
  for (std::int32_t i = 0; i < rows; ++i) {
    for (int j = -1; j <= 1; ++j) {
      // The centre light appears only when the spacing exceeds 20: spacing 30 puts lights at -15,
      // 0 and 15 across, while spacing 18 puts them at -9 and 9.
      if (j == 0 && !(spacing > 20.0f)) continue;
      const float across = static_cast<float>(j) * spacing / 2.0f;
      // The runway runs along (cos, sin) of the heading, and (-sin, cos) is the direction square
      // to it.
      const float x = px - across * std::sin(heading), z = pz + across * std::cos(heading);
      float g = 0.0f;
      height_at(origin.x + x, origin.z + z, g);
      a.offsets[3 * placed] = x;
      a.offsets[3 * placed + 1] = g + dy;
      a.offsets[3 * placed + 2] = z;
      ++placed;
    }
    heading += turn_step;
    px += std::cos(heading) * step;
    pz += std::sin(heading) * step;
    // The last row gets one extra turn so that it stands at the full turn: 4 rows and a turn of
    // 0.4 place the rows at 0, 0.1, 0.2 and 0.4 from the starting heading.
    if (i == rows - 2) heading += turn_step;
  }
  // With two lights a row this is less than the 3 * rows reserved, so the count comes from what
  // was placed.
  a.count = placed;
  if (!proxie.design_mode) a.centre_instances();
  a.compute_bounds();
}

// --- draped strips and tracks ---

void land::lay_strip(visual& v, const char* texture, float heading, float width, float length,
                     float turn) {
  if (!texture || !std::isfinite(width) || !std::isfinite(length) || !std::isfinite(heading) ||
      !std::isfinite(turn)) {
    return;
  }
  // The texture's name alone chooses the layout: a road is three columns with a repeating texture,
  // while other strips get a grid that follows the terrain's spacing.
  const bool road = std::strstr(texture, "road") != nullptr;
  std::int32_t columns = 3, rows = 0;
  float repeat = 1.0f;
  if (road) {
    // A road has about one row per 10 units of length and asks for at least 3. Length 250 gives 25
    // rows.
    rows = row_count(std::max(3.0f, length / 10.0f));
    // One repeat covers twice the width along the road: length 250 and width 10 give 12.5 repeats
    // of 20 units each.
    repeat = length * 0.5f / width;
  } else {
    // The columns follow the local z axis and the rows the local x axis.
    columns = row_count(
        std::max(2.0f, math::length(matrix_forward(v.local)) * 2.0f * width / spacing + 2.0f));
    // Two rows per terrain spacing plus two, with the length scaled by the visual's local matrix.
    // Length 600 on spacing 100 without scaling gives 14 rows.
    rows = row_count(
        std::max(2.0f, math::length(matrix_right(v.local)) * 2.0f * length / spacing + 2.0f));
  }
  // Tested before anything is written to the visual, so a refused strip leaves it as it was. The
  // product is taken in 64 bits so that it cannot overflow.
  if (rows < 2 || columns < 2 || static_cast<std::int64_t>(rows) * columns > array::max_instances) {
    return;
  }
  // Records which builder laid the visual: 1 for a plain strip, 2 for a road, 3 for a track. The
  // parameters are saved with it before the loop changes the heading.
  v.laid = road ? 2 : 1;
  const float kept[5] = {heading, width, length, turn, 0.0f};
  std::copy(kept, kept + 5, v.builder_params);

  const vector3 origin = v.world_position();
  std::vector<vector3> points(static_cast<std::size_t>(rows) * columns);
  const float step = length / static_cast<float>(rows - 1);
  const float turn_step = turn / static_cast<float>(rows);
  float px = 0.0f, pz = 0.0f;
  for (std::int32_t i = 0; i < rows; ++i) {
    for (std::int32_t j = 0; j < columns; ++j) {
      // Runs from -0.5 to 0.5 across the width, so the middle of the strip follows the line px,
      // pz.
      const float t = static_cast<float>(j) / static_cast<float>(columns - 1) - 0.5f;
      const float x = px + t * width * std::sin(heading), z = pz - t * width * std::cos(heading);
      float g = 0.0f;
      height_at(origin.x + x, origin.z + z, g);
      // Points are kept row by row, the order grid_triangles reads them in, with the height
      // relative to the visual's origin.
      points[static_cast<std::size_t>(i) * columns + j] = {x, g - origin.y, z};
    }
    heading += turn_step;
    px += std::cos(heading) * step;
    pz += std::sin(heading) * step;
    // Brings the last row to the full turn, as for the runway lights.
    if (i == rows - 2) heading += turn_step;
  }
  const std::vector<visual_vertex> triangles =
      grid_triangles(points, rows, columns, repeat / static_cast<float>(rows - 1),
                     1.0f / static_cast<float>(columns - 1));
  v.build_buffer(4, static_cast<int>(triangles.size()), triangles.data());
  v.set_texture(texture, 1);
  // Only roads hand over their points. The 3 has to agree with the column count a road starts
  // with.
  if (road) v.set_points(rows * columns, 3, 1, points.data());
}

void land::lay_track(visual& v, const char* texture, float heading, float width, float length,
                     float turn, float bed) {
  if (!texture || !std::isfinite(width) || !std::isfinite(length) || !std::isfinite(heading) ||
      !std::isfinite(turn) || !std::isfinite(bed)) {
    return;
  }
  // The three inner columns form a level bed and the two outer ones run down to the ground as its
  // sides.
  constexpr std::int32_t columns = 5;
  // Holding the rows to a fifth of the limit keeps rows x columns within max_instances, so a long
  // track gets wider steps instead of being refused.
  const std::int32_t rows =
      std::min(row_count(std::max(3.0f, length / 10.0f)), array::max_instances / columns);
  const float repeat = length * 0.5f / width;
  v.laid = 3;
  const float kept[5] = {heading, width, length, turn, bed};
  std::copy(kept, kept + 5, v.builder_params);

  const vector3 origin = v.world_position();
  std::vector<vector3> points(static_cast<std::size_t>(rows) * columns);
  const float step = length / static_cast<float>(rows - 1);
  const float turn_step = turn / static_cast<float>(rows);
  float px = 0.0f, pz = 0.0f;
  for (std::int32_t i = 0; i < rows; ++i) {
    float g0 = 0.0f;
    // The ground is sampled once on the centre line for each row, which keeps the bed level from
    // side to side on a slope.
    height_at(origin.x + px, origin.z + pz, g0);
    for (std::int32_t j = 0; j < columns; ++j) {
      const float t = static_cast<float>(j) * 0.25f - 0.5f;
      const float x = px + t * width * std::sin(heading), z = pz - t * width * std::cos(heading);
      float y = g0 + bed;
      if (j == 0 || j == columns - 1) {
        float g = 0.0f;
        height_at(origin.x + x, origin.z + z, g);
        // An edge follows the ground down but not up. With centre ground 100 and bed 1 the bed
        // lies at 101; an edge over ground 97 goes to 97, and one over ground 103 stays at 100.
        y = std::min(g, g0);
      }
      points[static_cast<std::size_t>(i) * columns + j] = {x, y - origin.y, z};
    }
    heading += turn_step;
    px += std::cos(heading) * step;
    pz += std::sin(heading) * step;
    if (i == rows - 2) heading += turn_step;
  }
  const std::vector<visual_vertex> triangles =
      grid_triangles(points, rows, columns, repeat / static_cast<float>(rows - 1), 0.25f);
  v.build_buffer(4, static_cast<int>(triangles.size()), triangles.data());
  v.set_texture(texture, 1);
  v.set_points(rows * columns, 5, 2, points.data());
}

// --- the frame update's plants and the draw hooks ---

void land::update_plants() {
  if (!(app.use_plants && array_count > 0 && array_radius_max > proxie.camera_clearance)) {
    // The draw hooks test this flag, so clearing it hides the plants without releasing them.
    arrays_active = 0;
    return;
  }
  arrays_active = 1;
  const vector3 eye = camera_eye();
  const vector3 ahead = camera_forward() * array_radius_max;
  // Adding the origin offset gives a position that does not depend on where the local origin sits,
  // so moving the origin does not count as camera movement.
  const float q[3] = {eye.x + proxie.origin_offset[0] + ahead.x,
                      eye.y + proxie.origin_offset[1] + ahead.y,
                      eye.z + proxie.origin_offset[2] + ahead.z};
  // The point lies a full radius ahead, so turning moves it too: with radius 400 a quarter turn
  // shifts it by 566 and lays the arrays again.
  const float e = math::length(
      {q[0] - arrays_position[0], q[1] - arrays_position[1], q[2] - arrays_position[2]});
  if (e > relay_distance) {
    std::copy(q, q + 3, arrays_position);
    rebuild_arrays();  // which draws the footprint map first
  } else if (e > footprint_distance) {
    // A move of 60, for example, redraws the map but keeps the layout. The distance is then
    // measured from the new point.
    proxie.render_land_pass();
    std::copy(q, q + 3, arrays_position);
  }
  update_arrays();
}

void land::update_arrays() {
  // Any map drawing and the lock of rebuild_arrays are finished by now, so this lock does not
  // overlap them.
  footprint_lock footprint(*this);
  for (array* a : arrays) {
    if (a) a->update();
  }
}

void land::draw_objects() {
  if (!objects_frame || !app.device) return;
  gfx::device& d = *app.device;
  const bool shadows = app.terrain_pass_flags[2] != 0;
  if (!shadows) {
    visuals_frame->render();
    objects_frame->render();
    proxie.render_animals();
    if (arrays_active) {
      for (array* a : arrays) {
        if (a) a->draw_faded();
      }
    }
    return;
  }
  // Lookups outside the stage 1 texture now read border value 0 instead of repeating it. Wrapping
  // is put back at the end for later drawing.
  d.set_sampler_state(1, gfx::sampler_state::address_u, gfx::value::address_border);
  d.set_sampler_state(1, gfx::sampler_state::address_v, gfx::value::address_border);
  d.set_sampler_state(1, gfx::sampler_state::border_color, 0);
  for (std::int32_t i = 0; i < visuals_frame->child_count; ++i) {
    frame* c = visuals_frame->children[i];
    // Compares the nearest edge, not the centre: at distance 500 with radius 80 the visual counts
    // as 420 away. The kind is tested first because the cast below is unchecked.
    if (c->kind == kind_visual && c->camera_distance - c->radius < proxie.shadow_distance) {
      static_cast<visual*>(c)->render_surface();
    } else {
      c->render();
    }
  }
  // The pass number is shared state that covers the objects alone; it returns to 0 before the
  // animals are drawn.
  proxie.render_pass = 2;
  objects_frame->render();
  proxie.render_pass = 0;
  proxie.render_animals();
  if (arrays_active) {
    for (std::int32_t i = 0; i < max_arrays; ++i) {
      if (!arrays[i]) continue;
      // Arrays below the split are drawn shaded; those at or above it are drawn faded, and they
      // cast shadows even without dynamic shadows.
      if (array_params[i].height < proxie.array_split) {
        arrays[i]->draw_shaded();
      } else {
        arrays[i]->draw_faded();
      }
    }
  }
  d.set_sampler_state(1, gfx::sampler_state::address_u, gfx::value::address_wrap);
  d.set_sampler_state(1, gfx::sampler_state::address_v, gfx::value::address_wrap);
}

void land::draw_overhead() {
  if (!objects_frame || !app.device) return;
  gfx::device& d = *app.device;
  app.overhead_pass = 1;
  app.no_cull = 1;
  // Without the depth test the drawing order decides what is on top: ground visuals first, then
  // objects, then the transparent frame.
  d.set_render_state(gfx::rs::zenable, gfx::value::zb_false);
  for (std::int32_t i = 0; i < visuals_frame->child_count; ++i) {
    frame* c = visuals_frame->children[i];
    if (c->kind == kind_visual) static_cast<visual*>(c)->render_plain();
  }
  objects_frame->render();
  transps_frame->render();
  // The flags and the depth test are shared with the other passes, so each one is put back before
  // leaving.
  app.overhead_pass = 0;
  app.no_cull = 0;
  d.set_render_state(gfx::rs::zenable, gfx::value::zb_true);
}

void land::draw_shadow_casters() {
  if (!objects_frame) return;
  app.shadow_caster_pass = 1;
  app.no_cull = 1;
  proxie.render_pass = 1;
  for (std::int32_t i = 0; i < objects_frame->child_count; ++i) {
    frame* c = objects_frame->children[i];
    if (c->camera_distance - c->radius < proxie.shadow_distance) c->render();
  }
  if (arrays_active) {
    for (std::int32_t i = 0; i < max_arrays; ++i) {
      // Dynamic shadows let every array cast; otherwise only those at least as high as the split
      // do.
      if (arrays[i] && (app.dynamic_shadows || array_params[i].height >= proxie.array_split)) {
        arrays[i]->draw_faded();
      }
    }
  }
  app.shadow_caster_pass = 0;
  app.no_cull = 0;
  proxie.render_pass = 0;
}

bool land::hit_arrays(const vector3& direction, const vector3& origin, float& distance) {
  bool found = false;
  for (std::int32_t i = 0; i < max_arrays; ++i) {
    array* a = arrays[i];
    // Low plants stop nothing: only arrays taller than the split are solid.
    if (!a || !(array_params[i].height > proxie.array_split)) continue;
    frame* hit = nullptr;
    float d = 0.0f;
    if (!a->hit_ray(direction, origin, hit, d)) continue;
    // Outside nearest-hit mode the first array hit in slot order ends the search, whether or not
    // another lies closer.
    if (!proxie.nearest_hit_mode) {
      distance = d;
      return true;
    }
    // The larger value is therefore the nearer hit: -20 replaces -50.
    if (!found || d > distance) distance = d;  // distances are negative ahead of the origin
    found = true;
  }
  return found;
}

// --- route markers ---

void land::create_blink_waypoints() {
  if (!transps_frame) return;
  // Sea level in local height: a tide of 12 with an origin offset of 10 gives 2.
  const float sea = proxie.tide_alt - proxie.origin_offset[1];
  const std::int32_t n = proxie.route.used();
  std::int32_t next = 0;
  const auto place = [&](frame& marker, std::int32_t k) {
    float x = 0.0f, z = 0.0f;
    geo_to_local(proxie.route.longitude[k], proxie.route.latitude[k], x, z);
    marker.set_position(x, sea, z);
    float ground = 0.0f;
    height_at(x, z, ground);
    // A marker shows only where the ground lies below the sea, so route points over land stay
    // hidden.
    marker.active = ground < sea;
  };
  for (std::int32_t i = 0; i < transps_frame->child_count; ++i) {
    frame* c = transps_frame->children[i];
    // Only markers made by this function are reused; other blinkers in the frame are left alone.
    if (c->kind != kind_blinker || !c->generated) continue;
    if (next < n) {
      place(*c, next++);
    } else {
      // Surplus markers are hidden rather than released, so a longer route can take them up again.
      c->active = 0;
    }
  }
  // Creates what the reuse above did not cover: a route of 5 points with 3 markers at hand makes 2
  // more.
  for (; next < n; ++next) {
    blinker* b = nullptr;
    if (platform::os::failed(create_blinker(transps_frame, &b))) return;
    // Marks the blinker for reuse by the next call, which would otherwise add another on the same
    // point.
    b->generated = 1;
    b->load(route_marker, 1.0f, 1.0f, 1.0f);
    place(*b, next);
  }
}
