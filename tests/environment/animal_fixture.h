// Animals for the tests: folders under "animals" in a temporary working folder with a small
// skinned strip, an animated hierarchy or a morph pair, over a flat fixture with a lake, and the
// camera the animals follow.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/d3d_app.h"
#include "environment/animal.h"
#include "platform/os/random.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene/surface_fixture.h"
#include "scene_graph/frame.h"
#include "scene_graph/skinned_fixture.h"
#include "support/temp_folder.h"

namespace animal_test {

using platform::math::vector3;

// Dry flat ground at 0 west of x = 1000; east of it a lake at 0, 3 m deep up to x = 1100 and
// 40 m deep beyond.
struct lake_surface : surface_fixture {
  static constexpr float shore = 1000.0f, shallows_end = 1100.0f;
  float ground_height(float x, float) const override {
    return x < shore ? 0.0f : x < shallows_end ? -3.0f : -40.0f;
  }
  float water_height(float x, float z) const override {
    return x < shore ? surface_fixture::water_height(x, z) : 0.0f;
  }
  vector3 wind(float, float, float) const override { return air; }
  vector3 air;  // still unless a test sets it
};

// The skinned strip with animation sets of the given names and lengths in ticks (30 a second).
inline std::string skinned_with_sets(const std::vector<std::pair<std::string, int>>& sets) {
  std::string s = skinned_test::skinned_strip(false);
  for (const auto& [name, ticks] : sets) {
    s += "AnimationSet " + name + " { Animation { {arm} AnimationKey { 0; 2; 0;4;1.0,0.0,0.0,0.0;;, " +
         std::to_string(ticks) + ";4;1.0,0.0,0.0,0.0;;; } } }\n";
  }
  return s;
}

// One frame with a square, turning once about y in `ticks` ticks.
inline std::string hierarchy(int ticks) {
  return "xof 0303txt 0032\nAnimTicksPerSecond { 30; }\nFrame body {\n"
         " FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, "
         "0.0,0.0,0.0,1.0;; }\n" +
         skinned_test::strip_mesh() +
         " }\n}\nAnimationSet cycle { Animation { {body} AnimationKey { 0; 2; "
         "0;4;1.0,0.0,0.0,0.0;;, " +
         std::to_string(ticks) + ";4;1.0,0.0,0.0,0.0;;; } } }\n";
}

// A square 2 wide from y = `lift` to `lift` + 2, with normals, and texture coordinates when
// asked: the two shapes of a morph need not share a vertex layout.
inline std::string square(float lift, bool with_uv) {
  const std::string y0 = std::to_string(lift), y1 = std::to_string(lift + 2.0f);
  std::string s = "xof 0303txt 0032\nMesh square { 4; -1.0;" + y0 + ";0.0;, 1.0;" + y0 +
                  ";0.0;, -1.0;" + y1 + ";0.0;, 1.0;" + y1 +
                  ";0.0;; 2; 3;0,2,3;, 3;0,3,1;;\n"
                  " MeshNormals { 4; 0.0;0.0;-1.0;, 0.0;0.0;-1.0;, 0.0;0.0;-1.0;, "
                  "0.0;0.0;-1.0;; 2; 3;0,2,3;, 3;0,3,1;; }\n";
  if (with_uv) s += " MeshTextureCoords { 4; 0.0;1.0;, 1.0;1.0;, 0.0;0.0;, 1.0;0.0;; }\n";
  return s + " MeshMaterialList { 1; 2; 0,0;; Material { 0.8;0.8;0.8;1.0;; 0.0; 0.0;0.0;0.0;; "
             "0.0;0.0;0.0;; } }\n}\n";
}

// The service object over the lake, the camera at a place, a frame time of 0.1 s and a seeded
// random sequence; every animal made is released before the fixture's folder goes.
class animals : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_surface_ = proxie.surface;
    saved_fog_air_ = proxie.fog_air;
    saved_fog_sea_ = proxie.fog_sea;
    proxie.surface = &surface_;
    proxie.frame_time = 0.1f;
    proxie.night = 0;
    proxie.camera_above_water = 1;
    proxie.clock_ms = 1000;
    proxie.fog_air = 5000.0f;
    proxie.fog_sea = 30.0f;
    proxie.tide_alt = 0.0f;
    for (float& o : proxie.origin_offset) o = 0.0f;
    proxie.current_x = proxie.current_z = 0.0f;
    view_from({0.0f, 2.0f, 0.0f});
    platform::os::seed_random(48);
    app.clear_log();
  }
  void TearDown() override {
    made_.clear();
    proxie.surface = saved_surface_;
    proxie.night = 0;
    proxie.frame_time = 0.1f;
    proxie.fog_air = saved_fog_air_;
    proxie.fog_sea = saved_fog_sea_;
    app.clear_log();
  }

  static void view_from(const vector3& p) {
    world.camera.set_position(p.x, p.y, p.z);
    world.camera.publish();
  }
  // A folder "animals\<name>" with its animal.cfg and other files.
  void add_folder(const std::string& name, const std::string& config,
                  const std::vector<std::pair<std::string, std::string>>& files = {}) {
    folder.write("animals/" + name + "/animal.cfg", config);
    for (const auto& [file, text] : files) folder.write("animals/" + name + "/" + file, text);
  }
  animal& make(const char* name) {
    made_.push_back(std::make_unique<animal>());
    animal& a = *made_.back();
    loaded = a.load(name);
    return a;
  }
  // One frame of the simulation for the animal, the clock moving with it.
  static void step(animal& a, int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      proxie.clock_ms += 100;
      a.update();
    }
  }
  static void place(animal& a, const vector3& p) {
    a.frame->set_position(p.x, p.y, p.z);
  }

  test_support::temp_folder folder;
  lake_surface surface_;
  bool loaded = false;

 private:
  const surface_fixture* saved_surface_ = nullptr;
  float saved_fog_air_ = 0.0f, saved_fog_sea_ = 0.0f;
  std::vector<std::unique_ptr<animal>> made_;
};

}  // namespace animal_test
