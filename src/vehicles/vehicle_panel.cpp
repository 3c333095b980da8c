// The vehicle's own cockpit panel: made from [panel_name] when vehicle.cfg (or a component's
// file) names one, placed in the body, marine for the surface types, and reading this vehicle.
#include <new>

#include "cockpit/panel.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "vehicles/vehicle.h"

void vehicle::load_panel(float x, float y, float z) {
  if (panel_name[0] == '\0') return;
  delete panel;
  panel = new (std::nothrow)::panel;
  if (panel && panel->set_name(panel_name)) {
    panel->combined_scale = panel_scale;
    panel->x = panel_x + x;
    panel->y = panel_y + y;
    panel->z = panel_z + z;
    panel->alfa = panel_alfa;
    panel->beta = panel_beta;
    panel->gama = panel_gama;
    proxie.surface_panel = is_surface_type() ? 1 : 0;
    panel->load(body_frame);
    get_instrument_links(&panel->inputs);
    // It belongs to the component whose file named it.
    if (panel->root) panel->root->component = component_count;
  }
  panel_name[0] = '\0';
}
