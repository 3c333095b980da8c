// Construction and release of the vehicle record, and its small queries.
#include "vehicles/vehicle.h"

#include <cstring>

#include "app/d3d_app.h"
#include "cockpit/panel.h"
#include "environment/flame.h"
#include "missions/weapon.h"
#include "platform/audio/device.h"
#include "platform/os/library.h"
#include "scene_graph/camera.h"
#include "scene_graph/light.h"
#include "scene_graph/shierarchy.h"
#include "scene_graph/skinned_mesh.h"
#include "vehicles/body_point.h"
#include "vehicles/crew_figure.h"
#include "vehicles/ejector.h"

namespace {

constexpr float pi = 3.14159265f;

}  // namespace

float wrap_angle(float a) {
  if (a > pi) a -= 2.0f * pi;
  if (a < -pi) a += 2.0f * pi;
  return a;
}

vehicle::vehicle() {
  for (std::uint8_t& on : light_on) on = 1;
}

vehicle::~vehicle() {
  release();
  // A tree read without frames (a vehicle that never reached its structure) is freed too.
  clear_elements();
  script.reset();
}

void vehicle::release() {
  if (!mass_frame) return;
  for (int i = 0; i < crew_count; ++i) {
    delete crew[i];
    crew[i] = nullptr;
  }
  crew_count = 0;
  // The weapons first: their frames hang under the vehicle's.
  for (int i = 0; i < station_count; ++i) {
    delete stations[i];
    stations[i] = nullptr;
  }
  station_count = 0;
  delete ejector;
  ejector = nullptr;
  if (pov_camera) {
    pov_camera->detach();
    delete pov_camera;
    pov_camera = nullptr;
  }
  for (SHierarchy** m : {&gear_mesh, &anim_mesh, &engine_mesh, &wheels_mesh}) {
    release_SHierarchy(m);
  }
  release_CSkinnedMesh(&wing_mesh);
  release_CSkinnedMesh(&pilot_mesh);
  clear_elements();
  release_effects(true);
  for (platform::gfx::texture** t :
       {&rope_texture, &chain_texture, &light_texture, &deck_texture}) {
    app.release_texture(t);
  }
  release_light(&cockpit_lamp);
  release_light(&burner_light);
  release_flame(&exhaust_flame);
  delete panel;  // its frames hang under the body frame
  panel = nullptr;
  // A quad's pilot stands on the land's effects frame, outside the vehicle's tree.
  if (pilot_frame && pilot_frame->root() != mass_frame) release_frame(&pilot_frame);
  release_frame(&mass_frame);
  // Everything below the mass frame went with it.
  body_frame = wing_frame = pilot_frame = view_frame = smoke_frame = nullptr;
  wakes[0] = wakes[1] = nullptr;
  body_mesh = simple_mesh = broken_mesh = nullptr;
  parachute_mesh = nullptr;
  std::memset(named_parts, 0, sizeof named_parts);
  std::memset(wheel_nodes, 0, sizeof wheel_nodes);
  std::memset(components, 0, sizeof components);
  component_count = selected_component = 0;
  for (auto& sound : sounds) sound.reset();
}

int vehicle::get_dock_state() const {
  int bits = 0;
  for (int i = 0; i < 4; ++i) {
    if (mooring_lines[i]) bits |= 1 << i;
  }
  return bits;
}

bool vehicle::folder_path(std::string& path, std::string_view file) const {
  path.clear();
  const std::string_view folder(name, strnlen(name, sizeof name));
  if (!platform::os::is_single_component(folder)) return false;
  path.append("vehicles\\").append(folder).append("\\").append(file);
  return true;
}
