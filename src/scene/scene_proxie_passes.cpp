// The pass state of the service object: the fog, ambient and clear colours, the visibility and
// the pass switches (terrain layers, detail, shadows, vehicle shaders, caustics) that every
// render pass sets first, above the water from the sky's light, below it from the water colour.
#include "app/d3d_app.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"

namespace {

constexpr std::uint32_t opaque = 0xFF000000u;
constexpr float vehicle_shadow_clearance = 1000.0f;

std::uint32_t opaque_rgb(std::int32_t r, std::int32_t g, std::int32_t b) {
  const auto byte = [](std::int32_t c) { return static_cast<std::uint32_t>(c) & 0xFFu; };
  return opaque | byte(r) << 16 | byte(g) << 8 | byte(b);
}

}  // namespace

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
    const std::int32_t level =
        world.camera.flood_light_on ? 255 : static_cast<std::int32_t>(sun_color[1] * 255.0f);
    a.ambient_color = opaque_rgb(level / 2, level / 2, level / 2);
    a.fog_color = opaque_rgb(sky_color_bytes[0], sky_color_bytes[1], sky_color_bytes[2]);
    a.clear_color = opaque;
    world.sky.apply_light();
    a.fog_on = 1;
    a.visibility = sky_far2;
    a.caustics_on = 0;
    if (pass_kind != 0) {
      all_pass_flags_off();
    } else {
      layered = a.use_layered;
      dense_detail = a.use_dense_txt && camera_clearance < shadow_alt;
      if (night) {
        object_shadows = a.vehicle_shadow_pass = a.vehicle_drawing_pass = 0;
      } else {
        object_shadows = dense_detail && a.use_obj_shadow;
        if (a.use_vhc_shadow) {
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
  a.heat_plume_request = 0;
  a.fog_mode = pass_kind;
}

bool scene_proxie::flood_light_on() const {
  return world.camera.flood_light_on;
}
