// The mesh without a device: loading and the material rules, refused texture names, saving,
// offsetting, the hit tests against its triangles and draping onto the ground.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "app/d3d_app.h"
#include "mesh_model_test.h"
#include "platform/model/vertex_mesh.h"
#include "scene/scene_proxie.h"
#include "scene_graph/mesh.h"
#include "support/temp_folder.h"

namespace {

using namespace mesh_test;
using vector3 = platform::math::vector3;

// The tests share the global app and proxie, so state set there outlives a test. Each test writes
// its model text into its own folder_, loads it by bare name and checks the public fields of the
// mesh.
class mesh_files : public ::testing::Test {
 protected:
  void TearDown() override {
    // These two are put back to fixed values, not to what was there before, so a changed default
    // must be changed here too. The log is cleared so that a later search of it can't find an
    // older message.
    app.specular_limit = 1.0f;
    proxie.hit_margin = 2.0f;
    app.clear_log();
  }
  // Uses EXPECT rather than ASSERT because a fatal assertion can't be used in a function that
  // returns a value. After a failed load the test goes on with the mesh as it is.
  std::unique_ptr<mesh> load(const std::string& name, const std::string& text) {
    folder_.write(name, text);
    auto m = std::make_unique<mesh>();
    EXPECT_TRUE(m->load(name.c_str())) << app.log_text();
    return m;
  }
  test_support::temp_folder folder_;
};

TEST_F(mesh_files, MaterialsFollowTheCopyRules) {
  // Must be set before the load, which applies it: the file's specular 0.8, 0.5, 0.2 becomes 0.25,
  // 0.25, 0.2, so only the parts above the limit change.
  app.specular_limit = 0.25f;
  const auto m =
      load("wall.x", two_material_wall(material(1, 0, 0, 0.0f, ""), material(0, 1, 0, 0.7f, "")));
  ASSERT_EQ(m->material_count, 2u);
  const platform::gfx::material& a = m->materials[0];
  EXPECT_FLOAT_EQ(a.diffuse.a, 0.01f);  // raised from 0, and not translucent
  EXPECT_FALSE(mesh::is_translucent(a));
  EXPECT_TRUE(mesh::is_translucent(m->materials[1]));
  EXPECT_FLOAT_EQ(a.ambient.r, 1.0f);  // ambient takes the diffuse colour
  EXPECT_FLOAT_EQ(a.specular.r, 0.25f);
  EXPECT_FLOAT_EQ(a.specular.g, 0.25f);
  EXPECT_FLOAT_EQ(a.specular.b, 0.2f);
  EXPECT_STREQ(m->name, "wall.x");
  // The corners lie at x and y of plus or minus 1, so the farthest is sqrt(1 + 1) from the origin.
  EXPECT_FLOAT_EQ(m->radius, std::sqrt(2.0f));
  EXPECT_EQ(m->d3dx_mesh->format().stride(), mesh::plain_stride);
  // Untextured glass-like material: no shadow.
  m->clear_shadow_if_translucent();
  // One translucent material is enough: the first, at alpha 0.01, doesn't count as such, the
  // second, at 0.7, does.
  EXPECT_FALSE(m->casts_shadow);
}

TEST_F(mesh_files, MissingFileAndNoMaterialsFail) {
  mesh m;
  EXPECT_FALSE(m.load("nothing.x"));
  // A sound quad with no material list still fails to load, and the count stays 0.
  folder_.write("bare.x", file(quad_mesh(false, "")));
  EXPECT_FALSE(m.load("bare.x"));
  EXPECT_EQ(m.material_count, 0u);
}

TEST_F(mesh_files, TextureNamesLeavingTheFolderAreRefused) {
  // Four backslashes here put two into the model text. A refused name costs only the texture: the
  // load itself succeeds and the slot stays null.
  for (const char* bad : {"..\\\\secret.dds", "/etc/passwd", "c:\\\\x.dds"}) {
    const auto m = load("t.x", file(quad_mesh(false, one_material(material(1, 1, 1, 1, bad)))));
    EXPECT_EQ(m->textures[0], nullptr);
    EXPECT_NE(app.log_text().find("Refused texture name"), std::string::npos) << bad;
    app.clear_log();
  }
}

TEST_F(mesh_files, SaveWritesAMeshThatLoadsAgain) {
  const auto m =
      load("wall.x", two_material_wall(material(1, 0, 0, 1, ""), material(0, 1, 0, 1, "")));
  ASSERT_TRUE(m->save("saved.x"));
  mesh again;
  ASSERT_TRUE(again.load("saved.x")) << app.log_text();
  EXPECT_EQ(again.material_count, 2u);
  EXPECT_EQ(again.d3dx_mesh->face_count(), m->d3dx_mesh->face_count());
  // Green is 0 in the first material and 1 in the second, so this also shows that their order
  // survives the saving.
  EXPECT_FLOAT_EQ(again.materials[1].diffuse.g, 1.0f);
}

TEST_F(mesh_files, OffsetMovesVerticesAndBoxes) {
  const auto m = load("wall.x", file(quad_mesh(false, one_material(material(1, 1, 1, 1, "")))));
  m->offset_vertices(3.0f, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(m->own_box_min.x, 2.0f);
  EXPECT_FLOAT_EQ(m->box_max.x, 4.0f);
  // The radius is measured from the mesh's origin, not from the middle of its box: x now runs from
  // 2 to 4, and the farthest corner is (4, 1, 0).
  EXPECT_FLOAT_EQ(m->radius, std::sqrt(16.0f + 1.0f));
  vector3 lo, hi;
  // Measured afresh from the vertices, to show that they moved along with the stored boxes.
  ASSERT_TRUE(platform::model::compute_bounding_box(*m->d3dx_mesh, lo, hi));
  EXPECT_FLOAT_EQ(lo.x, 2.0f);
}

TEST_F(mesh_files, RayTests) {
  const auto wall = load("wall.x", file(quad_mesh(false, one_material(material(1, 1, 1, 1, "")))));
  struct ray_case {
    vector3 origin, direction;
    bool hit;
    float distance;
  };
  // A hit ahead of the origin has a negative distance, counted in lengths of the direction: 2
  // units away with a direction of length 2 gives -1. The last case, at x = 1.2, lies between the
  // quad's edge at 1 and the radius of about 1.414, so only the triangles can rule it out.
  const ray_case cases[] = {
      {{0, 0, -5}, {0, 0, 1}, true, -5.0f},        // the front face
      {{0.5f, 0.5f, -2}, {0, 0, 2}, true, -1.0f},  // distance in units of the direction
      {{0, 0, 5}, {0, 0, -1}, false, 0.0f},        // the back side is not hit
      {{5, 0, -5}, {0, 0, 1}, false, 0.0f},        // the line passes beyond the radius
      {{1.2f, 0, -5}, {0, 0, 1}, false, 0.0f},     // inside the radius, beside the quad
  };
  for (const ray_case& c : cases) {
    frame* hit = nullptr;
    float distance = 0.0f;
    // The direction comes before the origin here, the reverse of their order in ray_case.
    EXPECT_EQ(wall->hit_ray(c.direction, c.origin, hit, distance), c.hit) << c.origin.x;
    if (!c.hit) continue;
    EXPECT_EQ(hit, wall.get());
    EXPECT_NEAR(distance, c.distance, 1e-5f);
    EXPECT_NEAR(proxie.last_hit_normal[2], -1.0f, 1e-6f);
  }
}

TEST_F(mesh_files, PointTests) {
  const auto wall = load("wall.x", file(quad_mesh(false, one_material(material(1, 1, 1, 1, "")))));
  wall->set_position(10.0f, 0.0f, 0.0f);
  proxie.hit_margin = 0.1f;
  struct point_case {
    vector3 p;
    bool hit;
  };
  // Moved to x = 10, the wall spans x from 9 to 11 and y from -1 to 1.
  const point_case cases[] = {
      {{10.0f, 0.2f, 0.0f}, true},     // on the plane, inside
      {{10.0f, 0.2f, 0.05f}, true},    // just off the plane
      {{10.0f, 0.0f, 0.5f}, false},    // beyond the margin from the plane
      {{9.05f, -0.95f, 0.05f}, true},  // within the margin of a corner
      {{13.0f, 0.0f, 0.0f}, false},    // outside the coarse box
  };
  for (const point_case& c : cases) {
    frame* hit = nullptr;
    EXPECT_EQ(wall->hit_point(c.p.x, c.p.y, c.p.z, hit), c.hit) << c.p.x << " " << c.p.z;
    EXPECT_EQ(hit, c.hit ? wall.get() : nullptr);
  }
  frame probe;
  probe.set_position(10.0f, 0.2f, 0.0f);
  frame* hit = nullptr;
  // The probe stands at the first case's point, so the answer must be the same.
  EXPECT_TRUE(wall->hit_frame(&probe, hit));
  wall->collidable = 0;
  EXPECT_FALSE(wall->hit_point(10.0f, 0.2f, 0.0f, hit));
}

TEST_F(mesh_files, HeightTests) {
  const auto floor = load("floor.x", file(quad_mesh(true, one_material(material(1, 1, 1, 1, "")))));
  floor->set_position(0.0f, 3.0f, 0.0f);
  struct height_case {
    float start;
    float x_scale;
    float expected;
    bool hit;
  };
  // The height goes in as a starting value and is only ever raised; without a hit, both it and the
  // frame pointer keep what they held. A negative x scale reverses the winding of the faces, which
  // turns the floor's upward side down.
  const height_case cases[] = {
      {-100.0f, 1.0f, 3.0f, true},       // raised to the floor
      {10.0f, 1.0f, 10.0f, false},       // already above it
      {-100.0f, -1.0f, -100.0f, false},  // mirrored: its faces look down
  };
  for (const height_case& c : cases) {
    floor->set_scale(c.x_scale, 1.0f, 1.0f);
    float height = c.start;
    frame* hit = nullptr;
    floor->height_at(0.2f, 0.3f, height, hit);
    EXPECT_FLOAT_EQ(height, c.expected);
    EXPECT_EQ(hit, c.hit ? floor.get() : nullptr);
  }
}

TEST_F(mesh_files, DrapingDividesByTheVerticalScale) {
  const auto floor = load("floor.x", file(quad_mesh(true, one_material(material(1, 1, 1, 1, "")))));
  floor->set_position(0.0f, 5.0f, 0.0f);
  floor->set_scale(1.0f, 2.0f, 1.0f);
  float ground = 0.0f;
  proxie.get_ground_height(0.0f, 0.0f, ground);
  floor->drape_on_terrain();
  EXPECT_TRUE(floor->draped);
  EXPECT_TRUE(floor->self_lit);
  const auto bytes = floor->d3dx_mesh->vertex_data();
  float y = 0.0f;
  // Skips the x of the first vertex; memcpy reads the float out of raw bytes without relying on
  // their alignment.
  std::memcpy(&y, bytes.data() + 4, sizeof y);
  // Vertices are kept in the mesh's own space, where world height = 5 + 2 * y. Ground at 0 would
  // give y = -2.5. The ground was asked for at the origin but this vertex is at (-1, -1), so the
  // check needs level ground between them.
  EXPECT_FLOAT_EQ(y, (ground - 5.0f) / 2.0f);
}

TEST_F(mesh_files, EmissionReachesChildMeshes) {
  mesh top;
  mesh* child = nullptr;
  // Neither mesh has loaded a model, so the flags must pass down the tree without any geometry.
  ASSERT_EQ(create_mesh(&top, &child), platform::os::s_ok);
  top.set_emission(false, true);
  EXPECT_TRUE(child->glow);
  EXPECT_TRUE(child->self_lit);
  EXPECT_FALSE(child->casts_shadow);
  top.set_bump_map(0.0f, 0.5f, nullptr);
  // The flag is set even though the texture passed is null.
  EXPECT_TRUE(child->bump_mapped);
  EXPECT_EQ(child->bump_texture, nullptr);
}

}  // namespace
