// The scenes of the object tests: a small georeferenced scenery with the camera over its
// middle, and object-list lines written at grid positions and read through the list reader.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scenery_fixture.h"

namespace scenery_test {

// A georeferenced scenery "s" of level ground 10 m high, the camera above its middle.
class object_scene_test : public land_device_test {
 protected:
  void SetUp() override {
    land_device_test::SetUp();
    world.land.init();
    write_scenery("s", grid_spec{}, plane(8, 8, 10, 0, 0));
    world.land.load("s");
    ASSERT_EQ(proxie.scenery_loaded, 1);
    centre = 3.5f * world.land.spacing;
    world.camera.publish();
    put_camera(centre, centre);
    proxie.night = 0;
    proxie.design_mode = 0;
    proxie.objects_max = 300.0f;
    proxie.objects_density = 1.0f;
  }
  void TearDown() override {
    proxie.objects_density = 0.5f;
    proxie.night = 0;
    proxie.design_mode = 0;
    proxie.objects_max = 5000.0f;
    land_device_test::TearDown();
  }
  static void put_camera(float x, float z) { world.camera.set_position(x, 100.0f, z); }
  // One list line of an entry at grid metres (x, z).
  static std::string line(const std::string& name, float x, float z, float y = 0.0f,
                          float a = 0.0f, float b = 1.0f, float c = 1.0f, float d = 1.0f) {
    double lon = 0.0, lat = 0.0;
    world.land.grid_to_geo(x, z, lon, lat);
    char text[256];
    std::snprintf(text, sizeof text, "%s\t%.9f\t%.9f\t%f\t%f\t%f\t%f\t%f\n", name.c_str(), lon,
                  lat, y, a, b, c, d);
    return text;
  }
  void read(const std::string& list_text, const char* list = "objects.txt") {
    folder.write(std::string("scenery/s/") + list, list_text);
    ASSERT_TRUE(world.land.load_object_list(list, 0, 0.0f));
  }
  // A file the search finds (its content is not a model: the object is made all the same).
  void file(const std::string& name) { folder.write("scenery/s/" + name, "not a model\n"); }
  const object_entry& entry(int i) const { return world.land.objects[i]; }
  static int generated_children(const frame* root) {
    int n = 0;
    for (int i = 0; i < root->child_count; ++i) n += root->children[i]->generated;
    return n;
  }
  float centre = 0.0f;
};

}  // namespace scenery_test
