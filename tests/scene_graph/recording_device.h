// A stand-in device for the tests: a viewport and a light limit of their choosing, and a record
// of the fog, light and view calls the scene graph makes.
#pragma once

#include <map>

#include "platform/gfx/types.h"
#include "platform/math/types.h"
#include "scene_graph/render_device.h"

struct recording_device : render_device {
  recording_device() { install_scene_device(this); }
  ~recording_device() override { install_scene_device(nullptr); }

  bool exists() const override { return true; }
  int max_active_lights() const override { return light_limit; }
  void set_fog_density(float density) override { fog_density = density; }
  void set_light(int index, const platform::gfx::light& l) override { lights[index] = l; }
  void enable_light(int index, bool on) override { enabled[index] = on; }
  view_port viewport() const override { return port; }
  void set_view(const platform::math::matrix& m) override { view = m; }
  void set_projection(const platform::math::matrix& m) override { projection = m; }

  int enabled_count() const {
    int n = 0;
    for (const auto& [index, on] : enabled) n += on;
    return n;
  }

  int light_limit = 8;
  view_port port{0, 0, 640, 480};
  float fog_density = 0.0f;
  std::map<int, platform::gfx::light> lights;
  std::map<int, bool> enabled;
  platform::math::matrix view;
  platform::math::matrix projection;
};
