// The animals in the running program's passes: an animal big enough to surround the camera
// shows its colour in the near view, in the sea's reflection and in the shadow map, where the
// land's casters leave it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "environment/animal.h"
#include "program_scene.h"

namespace {

namespace gfx = platform::gfx;
using scene_test::rgb;

constexpr test_support::box_material magenta{0.9f, 0.1f, 0.9f};

bool magentaish(rgb p) {
  return p.r > 100 && p.b > 100 && p.r > 3 * p.g && p.b > 3 * p.g;
}

class AnimalDrawing : public scene_test::program_scene {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program.started());
    test_support::enter_running_scene();
    proxie.near_view = 1;
    // A still box of 100 m whose middle stays within 10 m of the camera, 1 m over the ground.
    const std::string box = test_support::solid_box(-1, -1, -1, 1, 1, 1, magenta);
    program.folder().write("animals/cloud/animal.cfg",
                           "50 [scale] 20 [rmax] 0 [min_vel] 0 [max_vel] 1 [min_alt] 1 [max_alt]");
    program.folder().write("animals/cloud/animal1.x", box);
    program.folder().write("animals/cloud/animal2.x", box);
  }
  void TearDown() override {
    world.remove_all_animals();
    app.use_refmap = 0;
    app.dynamic_shadows = 0;
    scene_test::program_scene::TearDown();
  }
  // The texels of the shadow map that hold a caster's depth (the cleared map holds none).
  static int shadow_texels() {
    gfx::surface* level = nullptr;
    EXPECT_EQ(proxie.land_shadow_texture->get_surface_level(0, &level), platform::os::s_ok);
    std::vector<gfx::argb> px;
    EXPECT_EQ(app.device->read_pixels(level, {0, 0, 1024, 1024}, px), platform::os::s_ok);
    level->release();
    return static_cast<int>(
        std::count_if(px.begin(), px.end(), [](gfx::argb c) { return (c & 0xFFFFFF) != 0; }));
  }
};

TEST_F(AnimalDrawing, AnAnimalAroundTheCameraShowsInTheViewTheReflectionAndTheShadowMap) {
  // Looking 20 degrees down at the sea 27 m ahead.
  const vector3 eye{0.0f, 10.0f, 0.0f}, ahead{0.0f, 0.0f, 27.5f};
  look(eye, ahead);
  app.use_refmap = 1;
  app.dynamic_shadows = 1;
  ASSERT_NE(proxie.reflection_texture, nullptr);
  ASSERT_NE(proxie.land_shadow_texture, nullptr);
  for (const bool with_animal : {false, true}) {
    SCOPED_TRACE(with_animal ? "with the animal" : "without");
    if (with_animal) {
      world.add_animal("cloud");
      ASSERT_TRUE(world.animals[0]->morph) << app.log_text();
    }
    run_frame();
    // Above the sea, which lies in front of the box's far wall.
    const rgb seen = pixel_at(ahead + vector3{0.0f, 5.0f, 0.0f});
    EXPECT_EQ(magentaish(seen), with_animal) << seen.r << "," << seen.g << "," << seen.b;

    // Where the view meets the sea beyond the point, the reflection shows what is above it.
    world.render_sea_pass_1();
    gfx::surface* level = nullptr;
    ASSERT_EQ(proxie.reflection_texture->get_surface_level(0, &level), platform::os::s_ok);
    const rgb mirrored = pixel_of(level, ahead + vector3{0.0f, -5.0f, 5.0f},
                                  world.camera.get_inverse_world(), world.camera.projection);
    level->release();
    EXPECT_EQ(magentaish(mirrored), with_animal)
        << mirrored.r << "," << mirrored.g << "," << mirrored.b;

    world.render_shadow_pass();
    EXPECT_EQ(shadow_texels() > 0, with_animal);
  }
}

}  // namespace
