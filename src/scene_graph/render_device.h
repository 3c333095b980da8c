// What the scene graph asks of the graphics device: fog density, lights and their limit, the
// viewport, view and projection. The scene installs the application's device once it exists;
// until then the null form does nothing and reports no device.
#pragma once

#include <cstdint>

namespace platform::gfx {
struct light;
}
namespace platform::math {
struct matrix;
}

// The device viewport: the rectangle drawn into and its depth range.
struct view_port {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  float min_z = 0.0f, max_z = 1.0f;
};

class render_device {
 public:
  virtual ~render_device() = default;

  // False for the null form: there is no device to draw with.
  virtual bool exists() const { return false; }
  virtual int max_active_lights() const { return 0; }
  virtual void set_fog_density(float /*density*/) {}
  virtual void set_light(int /*index*/, const platform::gfx::light& /*light*/) {}
  virtual void enable_light(int /*index*/, bool /*on*/) {}
  virtual view_port viewport() const { return {}; }
  virtual void set_view(const platform::math::matrix& /*view*/) {}
  virtual void set_projection(const platform::math::matrix& /*projection*/) {}
};

// The device the frames draw with: the null form until one is installed.
render_device& scene_device();
// Installs a device; null puts the null form back.
void install_scene_device(render_device* device);
// The form over the application object's graphics device. It follows that device through
// creation, reset and release, and acts as the null form while there is none.
render_device& application_device();
