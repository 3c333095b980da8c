// The panel's three receivers: receiver 1 is the ADF, 2 is NAV 1 (with the ILS) and 3 is NAV 2,
// each made of the radio instrument that holds its role. Tuning, reading back, the DME, the
// reset and the calibration of the gyro and ADF cards.
#include "cockpit/panel.h"
#include "plugins/plugin_abi.h"
#include "scene/scene_proxie.h"

namespace {

// A navaid index is only ever used within the scenery's current table: one left by an older
// table or read from a file may point anywhere.
bool in_table(std::int32_t index) {
  return index >= 0 && index < proxie.navaid_count;
}

}  // namespace

panel_instrument* panel::receiver_instrument(receiver role) const {
  const std::int32_t index = receivers[role];
  return index >= 0 && index < instrument_count ? instruments[index] : nullptr;
}

bool panel::tune_navaid(std::int32_t index, int r) {
  if (!in_table(index)) return false;
  receiver role = receiver_count;
  switch (proxie.navaids[index].kind) {
    case navaid::adf:
      if (r == 1) role = adf_receiver;
      break;
    case navaid::ils:
      if (r == 2) role = ils_receiver;
      break;
    case navaid::vor:
      if (r == 2) role = nav_1;
      if (r == 3) role = nav_2;
      break;
    default:
      break;
  }
  if (role == receiver_count) return false;
  panel_instrument* in = receiver_instrument(role);
  if (!in) return false;
  in->tuned_navaid = index;
  return true;
}

const panel_instrument* panel::tuned_receiver(int r) const {
  const auto tuned = [this](receiver role) -> const panel_instrument* {
    const panel_instrument* in = receiver_instrument(role);
    return in && in_table(in->tuned_navaid) ? in : nullptr;
  };
  switch (r) {
    case 1:
      return tuned(adf_receiver);
    case 2:
      if (const panel_instrument* nav = tuned(nav_1)) return nav;
      return tuned(ils_receiver);
    case 3:
      return tuned(nav_2);
    default:
      return nullptr;
  }
}

bool panel::tuned_navaid(std::int32_t& index, int r) const {
  const panel_instrument* in = tuned_receiver(r);
  if (!in) return false;
  index = in->tuned_navaid;
  return true;
}

bool panel::dme_distance(float& metres, int r) const {
  const panel_instrument* in = tuned_receiver(r);
  // The ADF gives a distance only while it hears its station.
  if (!in || (r == 1 && !in->receiving)) return false;
  metres = in->dme_distance;
  return true;
}

void panel::reset_radios() {
  for (int i = 0; i < instrument_count; ++i) {
    if (panel_instrument* in = instruments[i]) {
      in->offset = 0.0f;
      in->tuned_navaid = -1;
    }
  }
}

void panel::calibrate_gyro_adf() {
  const float heading = *static_cast<const float*>(inputs.slots[link_heading]);
  for (int i = 0; i < instrument_count; ++i) {
    panel_instrument* in = instruments[i];
    if (!in) continue;
    if (in->kind == kind_code::gyro) in->offset = 0.0f;
    if (in->kind == kind_code::adf) in->offset = heading;
  }
}
