// The panels' receivers as the navigation windows and the situations reach them: the current
// vehicle's panel answers first, the external panel only while it is shown.
#include "cockpit/panel.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "vehicles/vehicle.h"

namespace {

// The panels asked in order: the current vehicle's, then the external one while shown.
struct radio_panels {
  panel* list[2] = {};
  int count = 0;
  radio_panels() {
    if (world.current_vehicle && world.current_vehicle->panel)
      list[count++] = world.current_vehicle->panel;
    if (world.panel_on) list[count++] = &world.external_panel;
  }
  panel** begin() { return list; }
  panel** end() { return list + count; }
};

}  // namespace

bool scene_proxie::tune_navaid(std::int32_t index, int receiver) {
  for (panel* p : radio_panels())
    if (p->tune_navaid(index, receiver)) return true;
  return false;
}

bool scene_proxie::get_tuned_navaid(std::int32_t& index, int receiver) {
  for (panel* p : radio_panels())
    if (p->tuned_navaid(index, receiver)) return true;
  return false;
}

bool scene_proxie::get_dme_distance(float& metres, int receiver) {
  for (panel* p : radio_panels())
    if (p->dme_distance(metres, receiver)) return true;
  return false;
}

void scene_proxie::reset_panel_radios() {
  for (panel* p : radio_panels()) p->reset_radios();
}

void scene_proxie::calibrate_panels() {
  for (panel* p : radio_panels()) p->calibrate_gyro_adf();
}
