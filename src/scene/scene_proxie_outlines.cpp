// The designer's outlines of selected objects, the marks of lights and sounds and the overlay
// symbols of the vehicle drawing, drawn in the 3D view through the 2D drawing record's
// wireframe box, cross and symbols.
#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "platform/gfx/device.h"
#include "scene/scene_proxie.h"

void scene_proxie::draw_line_3d(const platform::math::vector3& corner_1,
                                const platform::math::vector3& corner_2, float height) {
  if (!app.device) return;
  app.device->set_material(material_overlay);
  graphics_record.submit(*app.device, graphics_record.draw_box_3d(corner_1, corner_2, height));
}

void scene_proxie::draw_marker(float size, std::uint32_t colour) {
  if (!app.device) return;
  app.device->set_material(material_plain);
  graphics_record.submit(*app.device,
                         graphics_record.draw_cross_3d(0.0f, 0.0f, 0.0f, size, colour));
}

void scene_proxie::draw_shape(float x, float y, float c, int code, std::uint32_t colour) {
  if (!app.device) return;
  constexpr float quarter_turn = 1.5708f;
  graphics& g = graphics_record;
  overlay_draw draw;
  switch (code) {
    case 0: draw = g.draw_cross_3d(x, y, 0.0f, c, colour); break;
    case 1: draw = g.draw_arrow(x, y, c, 0.0f, colour); break;
    case 2: draw = g.draw_circle(x, y, c, colour, 12.0f, 0.0f, 1.0f); break;
    case 3: draw = g.draw_arrow(x, y, c, quarter_turn, colour); break;
    case 4: draw = g.draw_spokes(x, y, c, 2.0f * c, colour); break;
    case 5: draw = g.draw_rect(x - 2.0f * c, y - c, x + 2.0f * c, y + c, colour); break;
    default: return;
  }
  app.device->set_material(material_plain);
  g.submit(*app.device, draw);
}
