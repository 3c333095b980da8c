// What the sky builds on the device: the dome and glow meshes and their colours, the star
// quads from the star map (and from maps that are short, long or wrong), and the moon disc.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "environment/sky.h"
#include "platform/gfx/device.h"
#include "platform/math/math.h"
#include "scene/scene.h"
#include "support/headless_device.h"
#include "support/temp_folder.h"

namespace {

namespace gfx = platform::gfx;
namespace math = platform::math;

// Mirrors byte for byte the vertices that the dome and glow buffers hold, since read_vertices
// copies raw memory into it: a position of three floats, then a packed colour with alpha in the
// top byte. A change to the mesh's vertex layout has to be made here too.
struct dome_vertex {
  float x, y, z;
  std::uint32_t color;
};

// The count is not checked against the buffer, so it must not exceed what the buffer holds. A null
// buffer or a failed lock gives an empty vector, so check the size before indexing.
template <class vertex>
std::vector<vertex> read_vertices(gfx::vertex_buffer* vb, std::int32_t count) {
  std::vector<vertex> out(static_cast<std::size_t>(count));
  void* data = nullptr;
  if (!vb || vb->lock(0, 0, &data, gfx::lock_read_only) != platform::os::s_ok) return {};
  std::memcpy(out.data(), data, out.size() * sizeof(vertex));
  vb->unlock();
  return out;
}

math::vector3 placed(const dome_vertex& v, const math::matrix& m) {
  return math::vec3_transform_coord({v.x, v.y, v.z}, m);
}

// A failed ASSERT in SetUp skips the test body, but TearDown still runs.
class SkyMeshes : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = test_support::open_headless_device(320, 240, "sky meshes");
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    // Textures go while their device still exists, and the window system is shut down last.
    app.release_all_textures();
    app.device.reset();
    platform::os::shutdown_windows();
  }

  test_support::temp_folder folder_;
  platform::os::window* window_ = nullptr;
};

TEST_F(SkyMeshes, TheDomeIsAConeWithASkirtBelowItsRim) {
  hemisphere dome;
  ASSERT_TRUE(dome.create(15000.0f, 6000.0f, 15000.0f));
  ASSERT_EQ(dome.vertex_count, 1134);
  const std::vector<dome_vertex> v = read_vertices<dome_vertex>(dome.vertex_buffer, 1134);
  ASSERT_EQ(v.size(), 1134u);
  float top = -1e9f, bottom = 1e9f, widest = 0.0f;
  for (const dome_vertex& d : v) {
    const math::vector3 p = placed(d, dome.matrix);
    top = std::max(top, p.y);
    bottom = std::min(bottom, p.y);
    // Only vertices at the height of the position count, so the cone above and the skirt below
    // cannot widen the result.
    if (std::fabs(p.y) < 1e-3f) widest = std::max(widest, std::hypot(p.x, p.z));
    EXPECT_EQ(d.color, 0xFF3F7FFFu);
  }
  EXPECT_FLOAT_EQ(top, 6000.0f);        // the apex
  EXPECT_NEAR(widest, 15000.0f, 0.1f);  // the rim, at the height of the position
  EXPECT_FLOAT_EQ(bottom, -60000.0f);   // the skirt's point
}

TEST_F(SkyMeshes, TheGlowFallsFromItsApexToItsRimAndKeepsItsOwnColour) {
  hemisphere dome, glow;
  glow.glow_mode = true;
  ASSERT_TRUE(dome.create(15000.0f, 6000.0f, 15000.0f));
  ASSERT_TRUE(glow.create(1000.0f, 1000.0f, 1000.0f));
  ASSERT_EQ(glow.vertex_count, 1080);
  // The dome first: the glow is recoloured all the same.
  dome.set_color(0.25f, 0.25f, 0.25f, 1.0f);
  glow.set_color(0.25f, 0.25f, 0.25f, 1.0f);
  const std::vector<dome_vertex> v = read_vertices<dome_vertex>(glow.vertex_buffer, 1080);
  ASSERT_EQ(v.size(), 1080u);
  for (const dome_vertex& d : v) {
    const math::vector3 p = placed(d, glow.matrix);
    // The two bands pick out just the ends of the ramp; vertices between apex and rim go
    // unchecked.
    if (p.z > 999.0f) {
      EXPECT_EQ(d.color, 0xFF1F1F1Fu) << "the apex: int(127 x 0.25)";
    } else if (p.z < 1e-3f) {
      EXPECT_EQ(d.color, 0xFF000000u) << "the rim";
    }
  }
  // The dome scales from the full 255, int(255 x 0.25) = 63 = 0x3F, twice the glow's 127. Reading
  // it after the glow was recoloured also shows that the dome kept its own colour.
  EXPECT_EQ(read_vertices<dome_vertex>(dome.vertex_buffer, 1)[0].color, 0xFF3F3F3Fu);
}

class StarMaps : public SkyMeshes {
 protected:
  void TearDown() override {
    stars_.release();  // before the device goes
    SkyMeshes::TearDown();
  }
  // A test may call this repeatedly: each call overwrites the map and loads into the same object.
  // The ASSERT leaves only this helper, so the test carries on after a failure.
  void load(const std::string& map) {
    folder_.write("graphics/star_map.txt", map);
    ASSERT_TRUE(stars_.load());
  }
  // Sized by the stars built, not by those drawn, so it also returns quads beyond the draw limit.
  std::vector<star_vertex> quads() {
    return read_vertices<star_vertex>(stars_.vertex_buffer, stars_.star_count * 6);
  }

  ::stars stars_;
};

TEST_F(StarMaps, ALongMapBuilds2048StarsOfWhichTheVisibleLimitIsDrawn) {
  std::string map = "3000\n1 0 90\n";
  for (int i = 1; i < 3000; ++i) map += "2.5 " + std::to_string(i % 360) + " 10\n";
  load(map);
  EXPECT_EQ(stars_.star_count, 2048);
  EXPECT_EQ(stars_.draw_vertex_count, 512 * 6);
  // A = 0, B = 90 is the pole: straight up, a quad 6.4 m a side facing down at the centre.
  const std::vector<star_vertex> v = quads();
  ASSERT_EQ(v.size(), 2048u * 6);
  math::vector3 centre;
  // The two triangles share a diagonal, so the corners counted twice lie opposite each other and
  // the plain mean of all six vertices is still the centre.
  for (int i = 0; i < 6; ++i) centre += math::vector3{v[i].x, v[i].y, v[i].z} * (1.0f / 6.0f);
  EXPECT_NEAR(centre.x, 0.0f, 0.01f);
  EXPECT_NEAR(centre.y, 32000.0f, 0.01f);
  EXPECT_NEAR(centre.z, 0.0f, 0.01f);
  EXPECT_NEAR(std::hypot(v[1].x - v[0].x, v[1].z - v[0].z), 6.4f, 1e-3f);
}

TEST_F(StarMaps, TheLeadingCountSizesNothingAndReadingStopsAtTheFirstBadValue) {
  struct map_case {
    const char* name;
    const char* map;
    int stars;
    int zero_sized;  // index of a star whose quad must be a point, or -1
  };
  // The first number is read and then ignored, and each star takes three more. An incomplete trio
  // is dropped: "3 1 0 0 1 10" leaves one star. 1e99 ends the reading, while nan and inf are
  // accepted as numbers, so their star keeps its place at index 1 and the one after it is still
  // read.
  const map_case cases[] = {
      {"a count of 5 before ten records",
       "5 1 0 0 1 10 0 1 20 0 1 30 0 1 40 0 1 50 0 1 60 0 "
       "1 70 0 1 80 0 1 90 0",
       10, -1},
      {"a count far beyond the buffer", "99999999 1 0 0 1 10 0", 2, -1},
      {"a record cut short", "3 1 0 0 1 10", 1, -1},
      {"a word for a number", "3 1 0 0 1 north 0 1 20 0", 1, -1},
      {"a value beyond the float range", "3 1 0 0 1e99 10 0 1 20 0", 1, -1},
      {"not a number", "3 1 0 0 nan 10 0 1 20 0", 3, 1},
      {"an infinite angle", "3 1 0 0 1 inf 0 1 20 0", 3, 1},
      {"no count at all", "", 0, -1},
  };
  for (const map_case& c : cases) {
    SCOPED_TRACE(c.name);
    load(c.map);
    EXPECT_EQ(stars_.star_count, c.stars);
    EXPECT_EQ(stars_.draw_vertex_count, c.stars * 6);
    if (c.zero_sized < 0) continue;
    const std::vector<star_vertex> v = quads();
    ASSERT_GE(v.size(), static_cast<std::size_t>(c.zero_sized + 1) * 6);
    // Equality alone would let infinite corners through, as infinity equals itself, hence the
    // separate finite check.
    for (int i = 1; i < 6; ++i) {
      const star_vertex &a = v[c.zero_sized * 6], &b = v[c.zero_sized * 6 + i];
      EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << "a point, nothing to see";
      EXPECT_TRUE(std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.z));
    }
  }
}

TEST_F(StarMaps, WithoutAMapTheFieldIsEmptyButTheTextureIsLoaded) {
  folder_.write("graphics/star.dds", "");
  // Emptied first so that the message found below can only come from this load.
  app.clear_log();
  ASSERT_TRUE(stars_.load());
  EXPECT_EQ(stars_.star_count, 0);
  EXPECT_NE(app.log_text().find("Failed to load graphics\\star.dds"), std::string::npos)
      << "the texture was tried";
}

TEST(MoonDisc, ItsNormalsBendLikeASpheres) {
  sky s;
  s.build_moon_disc();
  ASSERT_EQ(s.moon_vertex_count, 384);
  // Half the side of the square grid. It maps x from -edge to edge onto u from 0 to 1, with the
  // middle at 0.5; v runs the other way, 0 at the top.
  const float edge = 4.0f * s.moon_disc_size * 5000.0f;
  int inside = 0;
  for (int i = 0; i < s.moon_vertex_count; ++i) {
    const moon_vertex& v = s.moon_vertices[i];
    EXPECT_FLOAT_EQ(v.z, -10000.0f);
    EXPECT_NEAR(v.u, (v.x / edge + 1.0f) / 2.0f, 1e-5f);
    EXPECT_NEAR(v.v, (1.0f - v.y / edge) / 2.0f, 1e-5f);
    // Grid corners outside the circle have no point on the sphere above them, so their normals are
    // not checked.
    if (v.x * v.x + v.y * v.y > edge * edge) continue;
    ++inside;
    EXPECT_NEAR(std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz), 1.0f, 1e-5f);
    EXPECT_GE(v.nz, 0.0f) << "facing the camera";
  }
  // Keeps the normal checks from passing on an empty set: a circle fills about 79% of its square,
  // roughly 300 of the 384 vertices.
  EXPECT_GT(inside, 250);
}

// Inspects the global world directly, with no device opened and no lighting update made by the
// test.
TEST(SunLight, TheSkysSunLightIsTheFirstLightAndLightsTheWorld) {
  EXPECT_EQ(world.sky.sun_light.index, 0);
  EXPECT_EQ(world.sky.sun_light.d3d_light.type, gfx::light_type::directional);
}

}  // namespace
