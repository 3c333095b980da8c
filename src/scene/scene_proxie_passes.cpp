// The pass state of the service object: the fog, ambient and clear colours, the visibility and
// the pass switches (terrain layers, detail, shadows, vehicle shaders, caustics) that every
// render pass sets first, above the water from the sky's light, below it from the water colour.
// Also the passes' drawing helpers (the stencil shadow overlay, the altitude grid, the animals)
// and the forwarders of the off-screen passes to the scene.
#include "app/d3d_app.h"
#include "environment/animal.h"
#include "platform/gfx/device.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"

namespace {

constexpr std::uint32_t opaque = 0xFF000000u;
constexpr float vehicle_shadow_clearance = 1000.0f;

// Packs three channels as alpha, red, green, blue with full alpha: 255, 128, 0 gives 0xFFFF8000.
// Only the low byte of each is kept, so 256 becomes 0 and callers must stay within 0 to 255.
std::uint32_t opaque_rgb(std::int32_t r, std::int32_t g, std::int32_t b) {
  const auto byte = [](std::int32_t c) { return static_cast<std::uint32_t>(c) & 0xFFu; };
  return opaque | byte(r) << 16 | byte(g) << 8 | byte(b);
}

}  // namespace

// Must run before a pass draws, since it sets the switches anew instead of adding to what the last
// pass left. visibility_at later reads the results: the layered flag, the visibility and the fog
// mode.
void scene_proxie::set_fog_and_light_colors(bool above_water, int pass_kind) {
  d3d_app& a = app;
  std::uint8_t& layered = a.terrain_pass_flags[0];
  std::uint8_t& dense_detail = a.terrain_pass_flags[1];
  std::uint8_t& object_shadows = a.terrain_pass_flags[2];
  const auto all_pass_flags_off = [&] {
    layered = dense_detail = object_shadows = 0;
    a.vehicle_shadow_pass = a.vehicle_drawing_pass = 0;
  };

  if (above_water) {
    // The ambient grey is half the sun's green channel: 0.5 gives level 127 and grey 63. The
    // camera's flood light replaces the sun with full level, grey 127, even at night.
    const std::int32_t level =
        world.camera.flood_light_on ? 255 : static_cast<std::int32_t>(sun_color[1] * 255.0f);
    a.ambient_color = opaque_rgb(level / 2, level / 2, level / 2);
    a.fog_color = opaque_rgb(sky_color_bytes[0], sky_color_bytes[1], sky_color_bytes[2]);
    a.clear_color = opaque;
    world.sky.apply_light();
    a.fog_on = 1;
    a.visibility = sky_far2;
    a.caustics_on = 0;
    // Only pass kind 0 above the water gets the extra terrain and vehicle work; the other kinds
    // draw plain.
    if (pass_kind != 0) {
      all_pass_flags_off();
    } else {
      layered = a.use_layered;
      dense_detail = a.use_dense_txt && camera_clearance < shadow_alt;
      if (night) {
        object_shadows = a.vehicle_shadow_pass = a.vehicle_drawing_pass = 0;
      } else {
        // Builds on dense_detail, so object shadows also end once the camera's clearance reaches
        // shadow_alt.
        object_shadows = dense_detail && a.use_obj_shadow;
        if (a.use_vhc_shadow) {
          // The separate vehicle shadow gives way where dynamic and object shadows are both on,
          // unless the camera is on deck. At a clearance of 500 with both on it is 0 off the deck
          // and 1 on it; from 1000 upwards it is 0 in either case.
          a.vehicle_shadow_pass = camera_clearance < vehicle_shadow_clearance &&
                                  (!a.dynamic_shadows || !object_shadows || camera_on_deck);
          a.vehicle_drawing_pass = a.use_vhc_shaders && world.current_vehicle != nullptr;
        } else {
          a.vehicle_shadow_pass = a.vehicle_drawing_pass = 0;
        }
      }
    }
  } else {
    const std::int32_t* water = sky_color_dark;
    a.fog_color = a.clear_color = opaque_rgb(water[0], water[1], water[2]);
    a.ambient_color = opaque_rgb(water[0] / 2, water[1] / 2, water[2] / 2);
    world.sky.apply_tinted_light();  // the water takes the red first
    a.fog_on = 0;
    a.visibility = fog_sea;
    a.caustics_on = a.use_caustics;
    all_pass_flags_off();
  }
  // Cleared for each pass, above and below the water, so a request has to be made after this call
  // to count.
  a.heat_plume_request = 0;
  a.fog_mode = pass_kind;
}

bool scene_proxie::flood_light_on() const {
  return world.camera.flood_light_on;
}

// Darkens the pixels that the shadow volumes marked in the stencil buffer, with one black quad
// over the whole viewport at about half alpha. The stencil must be filled before this call.
void scene_proxie::draw_shadow_overlay() {
  namespace gfx = platform::gfx;
  namespace v = gfx::value;
  using gfx::rs;
  gfx::device& d = *app.device;
  d.set_texture(0, nullptr);
  d.set_material(material_overlay);
  // The quad lies at depth 0 and is no part of the scene, so depth test and fog are off while it
  // is drawn.
  d.set_render_state(rs::zenable, v::zb_false);
  d.set_render_state(rs::stencil_enable, 1);
  d.set_render_state(rs::fog_enable, 0);
  d.set_render_state(rs::stencil_ref, 1);
  d.set_render_state(rs::stencil_func, v::cmp_less_equal);  // 1 <= the stencil value
  d.set_render_state(rs::stencil_pass, v::stencil_keep);
  struct screen_vertex {
    float x, y, z, rhw;
    std::uint32_t colour;
  };
  static_assert(sizeof(screen_vertex) == 20);
  const gfx::viewport vp = d.get_viewport();
  const auto w = static_cast<float>(vp.width), h = static_cast<float>(vp.height);
  constexpr std::uint32_t shade = 0x7F000000u;
  // Already in screen pixels, so no transform applies. The order bottom left, top left, bottom
  // right, top right makes two triangles as a strip.
  const screen_vertex quad[4] = {
      {0.0f, h, 0.0f, 1.0f, shade}, {0.0f, 0.0f, 0.0f, 1.0f, shade},
      {w, h, 0.0f, 1.0f, shade},    {w, 0.0f, 0.0f, 1.0f, shade}};
  d.set_fvf(gfx::fvf::xyzrhw | gfx::fvf::diffuse);
  d.draw_primitive_up(gfx::primitive::triangle_strip, 2, quad, sizeof(screen_vertex));
  // These are fixed values, not the ones found on entry: depth test and fog are on afterwards even
  // if they were off before.
  d.set_render_state(rs::zenable, v::zb_true);
  d.set_render_state(rs::stencil_enable, 0);
  d.set_render_state(rs::fog_enable, 1);
}

void scene_proxie::draw_height_grid(float height) {
  namespace gfx = platform::gfx;
  using gfx::rs;
  gfx::device& d = *app.device;
  // Kept so that the caller's transforms can be put back at the end; a camera matrix that is null
  // leaves the device's own in use.
  const platform::math::matrix saved[3] = {d.get_transform(gfx::transform::world),
                                           d.get_transform(gfx::transform::view),
                                           d.get_transform(gfx::transform::projection)};
  d.set_transform(gfx::transform::world, identity_world);
  if (current_camera.view) d.set_transform(gfx::transform::view, *current_camera.view);
  if (current_camera.projection) {
    d.set_transform(gfx::transform::projection, *current_camera.projection);
  }
  d.set_render_state(rs::zenable, gfx::value::zb_true);

  struct line_vertex {
    float x, y, z;
    std::uint32_t colour;
  };
  static_assert(sizeof(line_vertex) == 16);
  // Lines from -40 to 40 steps of 1000 make 81 each way, out to 40000 on each side: 162 lines and
  // 324 vertices, four for each step. Spacing, extent and the loop's bounds must change together,
  // or the array overflows or the lines miss the edges.
  constexpr int lines_each_way = 81;
  constexpr float spacing = 1000.0f, extent = 40000.0f;
  constexpr std::uint32_t yellow = 0xFFFFFF00u;
  static line_vertex grid[lines_each_way * 4];  // rebuilt in place: nothing allocated per frame
  // The height is above sea level and the world's y is relative to the origin: 1000 with an offset
  // of 300 is drawn at 700.
  const float y = height - origin_offset[1];
  int n = 0;
  for (int i = -40; i <= 40; ++i) {
    const float at = static_cast<float>(i) * spacing;
    grid[n++] = {at, y, -extent, yellow};
    grid[n++] = {at, y, extent, yellow};
    grid[n++] = {-extent, y, at, yellow};
    grid[n++] = {extent, y, at, yellow};
  }
  d.set_fvf(gfx::fvf::xyz | gfx::fvf::diffuse);
  d.draw_primitive_up(gfx::primitive::line_list, lines_each_way * 2, grid, sizeof(line_vertex));

  d.set_transform(gfx::transform::world, saved[0]);
  d.set_transform(gfx::transform::view, saved[1]);
  d.set_transform(gfx::transform::projection, saved[2]);
  d.set_render_state(rs::zenable, gfx::value::zb_false);  // the grid leaves the z test off
}

void scene_proxie::render_animals() {
  for (int i = 0; i < world.animal_count; ++i) {
    // An animal without a frame has nothing to draw and is passed over.
    if (::frame* f = world.animals[i]->frame) f->render();
  }
}

void scene_proxie::render_scan_map() {
  world.render_scan_map();
}

void scene_proxie::render_land_pass() {
  world.render_land_pass();
}

void scene_proxie::render_shadow_pass() {
  world.render_shadow_pass();
}

void scene_proxie::render_sea_pass_1() {
  world.render_sea_pass_1();
}

void scene_proxie::render_sea_pass_2() {
  world.render_sea_pass_2();
}

void scene_proxie::render_sea_pass_3() {
  world.render_sea_pass_3();
}
