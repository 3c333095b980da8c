// The installed scene device, its null form, and the form over the application's device.
#include "scene_graph/render_device.h"

#include <cstring>

#include "app/d3d_app.h"

namespace gfx = platform::gfx;

namespace {

render_device null_device;
// Starts at the null form, so scene_device can be called before anything is installed.
render_device* installed = &null_device;

// Reaches the device at every call, so a re-created device is followed without re-installing.
class application_form : public render_device {
 public:
  bool exists() const override { return app.device != nullptr; }
  int max_active_lights() const override { return app.device ? app.max_active_lights : 0; }
  void set_fog_density(float density) override {
    if (!app.device) return;
    std::uint32_t bits = 0;
    // Render states take 32-bit integers, so the float's bit pattern is passed: 1.0 goes as
    // 0x3F800000, where a cast would send 1.
    std::memcpy(&bits, &density, sizeof bits);
    app.device->set_render_state(gfx::rs::fog_density, bits);
  }
  void set_light(int index, const gfx::light& l) override {
    // A negative index is dropped, as the cast would turn -1 into 4294967295.
    if (app.device && index >= 0) app.device->set_light(static_cast<std::uint32_t>(index), l);
  }
  void enable_light(int index, bool on) override {
    if (app.device && index >= 0) app.device->light_enable(static_cast<std::uint32_t>(index), on);
  }
  view_port viewport() const override {
    // Without a device the rectangle has no width or height, and the depth range is 0 to 1.
    if (!app.device) return {};
    const gfx::viewport v = app.device->get_viewport();
    return {v.x, v.y, v.width, v.height, v.min_z, v.max_z};
  }
  void set_view(const platform::math::matrix& view) override {
    if (app.device) app.device->set_transform(gfx::transform::view, view);
  }
  void set_projection(const platform::math::matrix& projection) override {
    if (app.device) app.device->set_transform(gfx::transform::projection, projection);
  }
};

application_form application;

}  // namespace

render_device& scene_device() {
  return *installed;
}

// Only the pointer is kept: the device must outlive its installation and is not deleted here.
void install_scene_device(render_device* device) {
  installed = device ? device : &null_device;
}

// Returns the same object each time and does not install it; that takes a call of
// install_scene_device.
render_device& application_device() {
  return application;
}
