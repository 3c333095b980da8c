// The designer's outlines of selected objects and the marks of lights and sounds, drawn in the
// 3D view through the 2D drawing record's wireframe box and cross.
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
