// The running program's scene for drawing tests: vehicles written into their own folders and
// added to the scene's table, the free camera turned as the mouse turns it, the pause key for
// still frames, and the colour where a world point shows on the screen or in a pass's target.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "app/d3d_app.h"
#include "platform/math/math.h"
#include "platform/os/messages.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/camera.h"
#include "scene_graph/mesh.h"
#include "support/program_harness.h"
#include "support/solid_box.h"
#include "vehicles/vehicle.h"

namespace scene_test {

struct rgb {
  int r, g, b;
};

class program_scene : public ::testing::Test {
 protected:
  using vector3 = platform::math::vector3;

  program_scene() = default;
  // The program in a copy of the generated default world.
  program_scene(test_support::default_world w, const std::string& settings)
      : program(std::move(w), settings) {}

  void TearDown() override {
    if (app.paused) press_pause();
    clear_world();
  }

  // Empties the vehicle table and takes the added objects away.
  void clear_world() {
    world.remove_all_vehicles();
    for (mesh* m : objects_) world.land.objects_frame->remove_child(m);
    for (mesh* m : objects_) delete m;
    objects_.clear();
  }

  // Writes a one-box airplane (with more vehicle.cfg lines when given) into its own folder,
  // adds it to the scene's table and places it at `at` as a situation does: in flight keeping
  // its height, or else on the surface below.
  vehicle& add_vehicle(const char* name, const test_support::box_material& colour,
                       const vector3& lo, const vector3& hi, const vector3& at,
                       bool airborne = true, const std::string& more_cfg = "") {
    const std::string folder = std::string("vehicles/") + name + "/";
    program.folder().write(folder + "vehicle.cfg", "airplane [type]\r\n" + more_cfg);
    program.folder().write(folder + "vehicle.x",
                           test_support::solid_box(lo.x, lo.y, lo.z, hi.x, hi.y, hi.z, colour));
    EXPECT_TRUE(world.add_vehicle(name)) << app.log_text();
    vehicle& v = *world.vehicles[world.vehicle_count - 1];
    v.mass_frame->set_position(at.x, at.y, at.z);
    v.place(0.0f, 0.0f, 0.0f, airborne);
    return v;
  }

  // The menu key's system command, which pauses the simulation or restores it; a frame runs.
  void press_pause() {
    program.post(platform::os::wm_syscommand, platform::os::sc_keymenu);
    run_frame();
  }
  // A still scene from now on: the vehicles keep where their last step left them.
  void pause() {
    if (!app.paused) press_pause();
    ASSERT_TRUE(app.paused);
  }

  // A box among the land's objects.
  void add_object(const test_support::box_material& colour, const vector3& lo,
                  const vector3& hi) {
    const std::string file = "object" + std::to_string(objects_.size()) + ".x";
    program.folder().write(file, test_support::solid_box(lo.x, lo.y, lo.z, hi.x, hi.y, hi.z,
                                                         colour));
    auto* m = new mesh;
    ASSERT_TRUE(m->load(file.c_str()));
    world.land.objects_frame->add_child(m);
    world.land.objects_frame->update_world();
    objects_.push_back(m);
  }

  // The camera's mouse angles turned from `from` towards `to`, as a settled mouse look leaves
  // them; a free camera also moves to `from`.
  static void look(const vector3& from, const vector3& to) {
    const vector3 d = platform::math::vec3_normalize(to - from);
    const float yaw = -std::atan2(d.x, d.z), pitch = std::asin(d.y);
    world.mouse.yaw = world.camera.view_yaw = yaw;
    world.mouse.pitch = world.camera.view_pitch = pitch;
    if (world.camera.parent) return;
    world.camera.set_position(from.x, from.y, from.z);
    world.camera.update_world();
  }

  // One pass of the program's loop: the frame's update, then its render.
  void run_frame() { ASSERT_TRUE(program.settle()); }

  // The colour of a target where a world point shows through a view and projection.
  static rgb pixel_of(platform::gfx::surface* target, const vector3& p,
                      const platform::math::matrix& view,
                      const platform::math::matrix& projection) {
    namespace math = platform::math;
    const vector3 s = math::vec3_transform_coord(p, math::matrix_multiply(view, projection));
    platform::gfx::surface_desc desc;
    target->get_desc(desc);
    const int x = static_cast<int>((s.x + 1.0f) * 0.5f * static_cast<float>(desc.width));
    const int y = static_cast<int>((1.0f - s.y) * 0.5f * static_cast<float>(desc.height));
    std::vector<platform::gfx::argb> px;
    EXPECT_EQ(app.device->read_pixels(target, {x, y, x + 1, y + 1}, px), platform::os::s_ok);
    const platform::gfx::argb c = px.empty() ? 0 : px[0];
    return {static_cast<int>(c >> 16 & 0xFF), static_cast<int>(c >> 8 & 0xFF),
            static_cast<int>(c & 0xFF)};
  }

  // The back buffer's colour where a world point shows through the main camera.
  static rgb pixel_at(const vector3& p) {
    platform::gfx::surface* bb = nullptr;
    app.device->get_back_buffer(&bb);
    const rgb c = pixel_of(bb, p, world.camera.get_inverse_world(), world.camera.projection);
    bb->release();
    return c;
  }

  test_support::program_harness program;
  std::vector<mesh*> objects_;
};

}  // namespace scene_test
