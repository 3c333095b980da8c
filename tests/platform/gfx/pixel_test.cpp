// The fixed-function pipeline drawn and read back: lighting, fog, alpha test, blending,
// texture stages, stencil, clip planes, border addressing, cube maps and point sprites.
// Expected colours come from the pipeline's formulas, compared with a tolerance.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "gfx_fixture.h"
#include "platform/math/math.h"

namespace gfx_test {
namespace {

// Sets device state, draws a simple shape into the back buffer and reads single pixels back to
// compare with colours worked out by hand. Most tests walk a table of cases, clearing and
// redrawing for each one. Device state persists from case to case, so a loop must set again
// whatever its cases vary; the fixture builds a new device for each test. Tests in eye space call
// camera() first and draw at a positive z, where one unit covers 120 / z pixels around (160, 120).
// Tests in screen space use draw_rect or rhw vertices, which bypass those matrices.
class pixel_test : public device_test {
 protected:
  // A camera at the origin looking along +z; objects sit at positive z.
  void camera() {
    // World and view are both identity, so model, world and eye coordinates agree until a test
    // replaces a matrix. The projection scales x by 0.75 and y by 1. On the 320 x 240 target both
    // come to 120 pixels per unit at depth 1: x = 1 at depth 4 lands at 160 + 30 = 190.
    dev_->set_transform(gfx::transform::view, identity());
    dev_->set_transform(gfx::world_matrix(0), identity());
    dev_->set_transform(gfx::transform::projection, perspective(0.5f, 100.0f));
  }

  // A square facing the camera at depth z, from -s to s in x and y, with a normal.
  void draw_square(float z, float s, gfx::argb c) {
    // Strip order: top left, top right, bottom left, bottom right. The vertices are transformed,
    // unlike those of draw_rect, so camera() or another set of matrices must be in place. With s
    // equal to z the square reaches 120 pixels each way from the centre.
    const color_vertex q[4] = {{-s, s, z, c}, {s, s, z, c}, {-s, -s, z, c}, {s, -s, z, c}};
    ASSERT_EQ(dev_->set_fvf(color_fvf), os::s_ok);
    ASSERT_EQ(dev_->draw_primitive_up(gfx::primitive::triangle_strip, 2, q, sizeof(color_vertex)),
              os::s_ok);
  }
};

// ---- Lighting ----------------------------------------------------------------------------

struct sphere {
  // Position and normal per vertex, in the layout that lit_fvf describes.
  std::vector<lit_vertex> vertices;
  // Triangle list, three entries per triangle, with 16-bit indices to match the index16 format the
  // draw passes.
  std::vector<std::uint16_t> indices;
};

// A unit sphere at (0, 0, z0), triangles clockwise seen from outside.
sphere make_sphere(float z0) {
  // Builds a latitude and longitude grid of (24 + 1) * (32 + 1) = 825 vertices, so the highest
  // index is 824 and fits 16 bits. Raising rings or segments has to keep that product within
  // 65536. The last segment repeats the positions of the first, which lets the index loop run
  // across the seam without wrapping.
  sphere s;
  constexpr int rings = 24, segments = 32;
  for (int r = 0; r <= rings; ++r) {
    const float phi = 3.14159265f * r / rings;
    for (int g = 0; g <= segments; ++g) {
      const float theta = 2.0f * 3.14159265f * g / segments;
      const float x = std::sin(phi) * std::cos(theta), y = std::cos(phi),
                  z = std::sin(phi) * std::sin(theta);
      // On a unit sphere the normal equals the position relative to the centre, so it already has
      // length 1. The offset z0 goes into the position alone.
      s.vertices.push_back({x, y, z + z0, x, y, z});
    }
  }
  for (int r = 0; r < rings; ++r) {
    for (int g = 0; g < segments; ++g) {
      // Here a is a grid point and b the point below it on the next ring, 33 entries further on: r
      // = 1, g = 2 gives a = 35 and b = 68. The cell becomes the triangles (a, a+1, b) and (a+1,
      // b+1, b). At the poles a whole ring falls on one point, so one triangle of each cell there
      // has no area.
      const auto a = static_cast<std::uint16_t>(r * (segments + 1) + g);
      const auto b = static_cast<std::uint16_t>(a + segments + 1);
      s.indices.insert(s.indices.end(),
                       {a, static_cast<std::uint16_t>(a + 1), b, static_cast<std::uint16_t>(a + 1),
                        static_cast<std::uint16_t>(b + 1), b});
    }
  }
  return s;
}

TEST_F(pixel_test, lit_sphere_under_directional_and_point_lights) {
  // The centre is at depth 4, so the point nearest the camera is (0, 0, 3) with normal (0, 0, -1).
  // The expected centre colours are worked out for that point.
  const sphere sp = make_sphere(4.0f);
  gfx::material m;
  // Diffuse has no blue and ambient has blue alone, so the two contributions can be told apart:
  // ambient light 0x40 adds 64 to blue and leaves red and green as they were.
  m.diffuse = {1.0f, 0.5f, 0.0f, 1.0f};
  m.ambient = {0.0f, 0.0f, 1.0f, 1.0f};
  m.specular = {1.0f, 1.0f, 1.0f, 1.0f};
  m.power = 10.0f;
  struct light_case {
    const char* name;
    gfx::light light;
    gfx::argb ambient;
    int center[3];  // expected at the point nearest the camera
    // Chooses the comparison of the two side pixels: left brighter than right by more than 20, or
    // the two equal within 6.
    bool left_brighter;
    bool specular = false;
  };
  gfx::light directional;
  directional.type = gfx::light_type::directional;
  directional.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  directional.direction = {0.0f, 0.0f, 1.0f};  // shining away from the camera onto the sphere
  // Copied before directional gets its specular colour below, so this light keeps the default one.
  // The cosine at the nearest point is 0.707, which gives red 255 * 0.707 = 180 and green 90. The
  // light travels towards +x and so favours the left side.
  gfx::light slanted = directional;
  slanted.direction = {0.70710678f, 0.0f, 0.70710678f};  // from the left
  gfx::light point;
  point.type = gfx::light_type::point;
  point.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  point.position = {-2.0f, 0.0f, 1.0f};
  point.range = 100.0f;
  point.attenuation0 = 1.0f;
  gfx::light attenuated = point;
  attenuated.position = {0.0f, 0.0f, 1.0f};  // 2 in front of the nearest point
  attenuated.attenuation0 = 0.0f;
  attenuated.attenuation2 = 0.5f;  // 1 / (0.5 * 2 * 2) = 0.5
  // The copy keeps the constant attenuation of 1, so distance does not dim the beam. The nearest
  // point lies on the axis and gets the full diffuse colour.
  gfx::light spot = point;         // at the camera, shining along the view
  spot.type = gfx::light_type::spot;
  spot.position = {0.0f, 0.0f, 0.0f};
  spot.direction = {0.0f, 0.0f, 1.0f};
  spot.theta = 0.4f;
  spot.phi = 0.8f;
  spot.falloff = 1.0f;
  // Must come before the table, which copies the lights. The first two cases use this light too,
  // but they leave specular_enable off and so still expect plain diffuse. In the last case normal,
  // light and viewer line up, the highlight is full, and the sum saturates to white.
  directional.specular = {1.0f, 1.0f, 1.0f, 1.0f};
  const light_case cases[] = {
      {"directional", directional, 0, {255, 128, 0}, false},
      {"directional with ambient", directional, 0xFF404040, {255, 128, 64}, false},
      {"slanted directional", slanted, 0, {180, 90, 0}, true},
      {"point", point, 0, {0, 0, 0}, true},
      {"attenuated point", attenuated, 0, {128, 64, 0}, false},
      {"spot on the axis", spot, 0, {255, 128, 0}, false},
      {"directional with specular", directional, 0, {255, 255, 255}, false, true},
  };
  camera();
  // The fixture switches lighting off, so a lit test has to switch it on.
  dev_->set_render_state(gfx::rs::lighting, 1);
  dev_->set_material(m);
  dev_->set_fvf(lit_fvf);
  for (const light_case& c : cases) {
    SCOPED_TRACE(c.name);
    clear(0xFF000000);
    dev_->set_render_state(gfx::rs::ambient, c.ambient);
    dev_->set_render_state(gfx::rs::specular_enable, c.specular);
    // Each case overwrites the same slot, so its light replaces the previous one instead of adding
    // to it.
    ASSERT_EQ(dev_->set_light(7, c.light), os::s_ok);
    ASSERT_EQ(dev_->light_enable(7, true), os::s_ok);
    ASSERT_EQ(dev_->draw_indexed_primitive_up(
                  gfx::primitive::triangle_list, 0, static_cast<std::uint32_t>(sp.vertices.size()),
                  static_cast<std::uint32_t>(sp.indices.size() / 3), sp.indices.data(),
                  gfx::format::index16, sp.vertices.data(), sizeof(lit_vertex)),
              os::s_ok);
    const gfx::argb center = pixel(160, 120);

    // A case with neither red nor blue in its expected centre skips this check. The "point" case
    // does so, and is judged by its two sides alone.
    if (c.center[0] || c.center[2]) {
      EXPECT_TRUE(near_color(center, c.center[0], c.center[1], c.center[2], 6));
    }
    // The sphere spans x 160 +- about 45 pixels at depth 3.
    const int left = red(pixel(130, 120)), right = red(pixel(189, 120));
    // Columns 130 and 189 mirror each other on a target 320 wide (319 - 130 = 189), so a light on
    // the axis must give them the same level.
    if (c.left_brighter)
      EXPECT_GT(left, right + 20);
    else
      EXPECT_NEAR(left, right, 6);
  }
  dev_->light_enable(7, false);
}

// ---- Fog ---------------------------------------------------------------------------------

TEST_F(pixel_test, fog_at_known_distances) {
  struct fog_case {
    const char* name;
    // Each case sets one of the two modes and leaves the other at 0, so the fog comes from a
    // single source.
    std::uint32_t table_mode, vertex_mode;
    float depth, density, start, end;
    float factor;          // the share of the object's colour
    bool scaling = false;  // the map passes' projection: a scaling by (0.01, 0.01, 0.0001)
  };
  // The exponential cases pick depth * density = 1, so exp and exp2 both give e^-1, about 0.368.
  // The linear ones follow (end - depth) / (end - start): (25 - 10) / 20 = 0.75, and depth 30 is
  // past the end and clamps to 0. In the scaling cases depth 500 becomes 500 * 0.0001 = 0.05, half
  // way to 0.1, while 2000 becomes 0.2, past the end.
  const fog_case cases[] = {
      {"table exp", gfx::value::fog_exp, 0, 10.0f, 0.1f, 0, 0, std::exp(-1.0f)},
      {"table exp2", gfx::value::fog_exp2, 0, 10.0f, 0.1f, 0, 0, std::exp(-1.0f)},
      {"table linear", gfx::value::fog_linear, 0, 10.0f, 0, 5.0f, 25.0f, 0.75f},
      {"table linear beyond end", gfx::value::fog_linear, 0, 30.0f, 0, 5.0f, 25.0f, 0.0f},
      {"vertex linear", 0, gfx::value::fog_linear, 20.0f, 0, 10.0f, 30.0f, 0.5f},
      {"vertex exp", 0, gfx::value::fog_exp, 5.0f, 0.2f, 0, 0, std::exp(-1.0f)},
      // Under an affine projection table fog measures the 0..1 depth.
      {"scaling, linear to a tenth, half way", gfx::value::fog_linear, 0, 500.0f, 0, 0.0f, 0.1f,
       0.5f, true},
      {"scaling, linear to a tenth, beyond", gfx::value::fog_linear, 0, 2000.0f, 0, 0.0f, 0.1f,
       0.0f, true},
  };
  camera();
  dev_->set_render_state(gfx::rs::fog_enable, 1);
  dev_->set_render_state(gfx::rs::fog_color, 0xFF0000FF);
  // Elements not written here have to start at zero, as identity() in the fixture also assumes.
  // With m[2][3] at 0 and m[3][3] at 1, w stays 1 for each vertex, which makes the projection
  // affine; perspective() sets m[2][3] to 1 so that w is the depth.
  math::matrix scaling;
  scaling.m[0][0] = scaling.m[1][1] = 0.01f;
  scaling.m[2][2] = 0.0001f;
  scaling.m[3][3] = 1.0f;
  for (const fog_case& c : cases) {
    SCOPED_TRACE(c.name);
    clear(0xFF000000);
    // Set for each case, since the table mixes both kinds of projection.
    dev_->set_transform(gfx::transform::projection,
                        c.scaling ? scaling : perspective(0.5f, 100.0f));
    dev_->set_render_state(gfx::rs::fog_table_mode, c.table_mode);
    dev_->set_render_state(gfx::rs::fog_vertex_mode, c.vertex_mode);
    // Render states are 32-bit integers, so float values travel as their bit pattern; an ordinary
    // conversion would turn 0.1 into 0.
    dev_->set_render_state(gfx::rs::fog_density, float_bits(c.density));
    dev_->set_render_state(gfx::rs::fog_start, float_bits(c.start));
    dev_->set_render_state(gfx::rs::fog_end, float_bits(c.end));
    // The square must cover the centre pixel under either projection. Under the scaling, 50 * 0.01
    // = 0.5 reaches half way to the screen edge; under perspective a half size equal to the depth
    // reaches 120 pixels.
    draw_square(c.depth, c.scaling ? 50.0f : c.depth, 0xFFFFFFFF);
    // A white object in blue fog mixes to (f, f, 255): blue is full on both sides of the mix, and
    // red and green show the object's share. A factor of 0.75 gives 191.
    const int f = static_cast<int>(std::lround(255.0f * c.factor));
    EXPECT_TRUE(near_color(pixel(160, 120), f, f, 255, 3));
  }
}

// ---- Alpha test and blending -------------------------------------------------------------

TEST_F(pixel_test, alpha_test_and_blending) {
  struct blend_case {
    const char* name;
    // Separate switches: the alpha test cases run with blending off, so their blend factors of 0
    // are placeholders that take no part.
    bool alpha_test, blend;
    std::uint32_t src, dest;
    gfx::argb background, color;
    int expect[3];
  };
  using namespace gfx::value;
  // Source alpha 0x80 is 128 / 255, so red keeps 128 and the blue background 127. "Source colour
  // and one" multiplies the source by itself and adds the background: red 128 * 128 / 255 + 100 =
  // 164, green 64 * 64 / 255 + 100 = 116, blue 0 + 100. "Blend factor" multiplies white by the
  // constant colour set below and drops the background.
  const blend_case cases[] = {
      {"alpha 0 fails reference 1", true, false, 0, 0, 0xFF0000FF, 0x00FF0000, {0, 0, 255}},
      {"alpha 1 passes reference 1", true, false, 0, 0, 0xFF0000FF, 0x01FF0000, {255, 0, 0}},
      {"source alpha",
       false,
       true,
       blend_src_alpha,
       blend_inv_src_alpha,
       0xFF0000FF,
       0x80FF0000,
       {128, 0, 127}},
      {"source colour and one",
       false,
       true,
       blend_src_color,
       blend_one,
       0xFF646464,
       0xFF804000,
       {164, 116, 100}},
      {"blend factor",
       false,
       true,
       blend_factor,
       blend_zero,
       0xFF000000,
       0xFFFFFFFF,
       {0x20, 0x40, 0x60}},
  };
  // With greater-or-equal and reference 1, alpha 0 is the one value rejected. The tested alpha is
  // the vertex alpha, because the fixture modulates it with the white that an untextured stage
  // reads.
  dev_->set_render_state(gfx::rs::alpha_ref, 1);
  dev_->set_render_state(gfx::rs::alpha_func, cmp_greater_equal);
  dev_->set_render_state(gfx::rs::blend_factor, 0xFF204060);
  for (const blend_case& c : cases) {
    SCOPED_TRACE(c.name);
    clear(c.background);
    // Both switches are written for each case, so a blend case does not inherit the alpha test
    // from an earlier one.
    dev_->set_render_state(gfx::rs::alpha_test_enable, c.alpha_test);
    dev_->set_render_state(gfx::rs::alpha_blend_enable, c.blend);
    dev_->set_render_state(gfx::rs::src_blend, c.src);
    dev_->set_render_state(gfx::rs::dest_blend, c.dest);
    draw_rect(0, 0, 64, 64, c.color);
    EXPECT_TRUE(near_color(pixel(32, 32), c.expect[0], c.expect[1], c.expect[2], 2));
  }
}

// ---- Texture stages ----------------------------------------------------------------------

TEST_F(pixel_test, texture_stage_operations) {
  using namespace gfx::value;
  struct stage_case {
    const char* name;
    // Operation and arguments for stage 0. By case: modulate gives 255 * 128 / 255 = 128 in red;
    // blend-factor-alpha weighs the texture by 0x40 / 255, about 0.25, and the diffuse by the
    // rest, so red is 64 and blue 191; the complement turns (255, 128, 0) into (0, 127, 255).
    std::uint32_t op, arg1, arg2;
    gfx::argb diffuse, factor;
    int expect[3];
  };
  // The texture is (255, 128, 0).
  const stage_case cases[] = {
      {"modulate", top_modulate, ta_texture, ta_diffuse, 0xFF80FFFF, 0, {128, 128, 0}},
      {"select texture", top_select_arg1, ta_texture, ta_diffuse, 0xFF0000FF, 0, {255, 128, 0}},
      {"add", top_add, ta_texture, ta_diffuse, 0xFF0000FF, 0, {255, 128, 255}},
      {"texture factor with blend-factor-alpha",
       top_blend_factor_alpha,
       ta_texture,
       ta_diffuse,
       0xFF0000FF,
       0x40000000,
       {64, 32, 191}},
      {"complemented texture",
       top_select_arg1,
       ta_texture | ta_complement,
       ta_diffuse,
       0,
       0,
       {0, 127, 255}},
      {"texture factor", top_modulate, ta_texture, ta_tfactor, 0, 0xFF808080, {128, 64, 0}},
  };
  // One colour throughout, so neither filtering nor the exact coordinates can affect the result.
  gfx::texture* t = make_texture(4, 4, [](int, int) { return 0xFFFF8000u; });
  dev_->set_texture(0, t);
  for (const stage_case& c : cases) {
    SCOPED_TRACE(c.name);
    clear(0xFF000000);
    dev_->set_texture_stage_state(0, gfx::tss::color_op, c.op);
    dev_->set_texture_stage_state(0, gfx::tss::color_arg1, c.arg1);
    dev_->set_texture_stage_state(0, gfx::tss::color_arg2, c.arg2);
    dev_->set_render_state(gfx::rs::texture_factor, c.factor);
    draw_rect(0, 0, 32, 32, c.diffuse);
    EXPECT_TRUE(near_color(pixel(16, 16), c.expect[0], c.expect[1], c.expect[2], 2));
  }
  // A second stage works on the first one's result.
  clear(0xFF000000);
  dev_->set_texture_stage_state(0, gfx::tss::color_op, top_select_arg1);
  dev_->set_texture_stage_state(0, gfx::tss::color_arg1, ta_texture);
  // Stage 1 has no texture of its own. It multiplies what stage 0 passes on by the texture factor:
  // (255, 128, 0) times (128, 255, 128) over 255 is (128, 128, 0). Without stage 1 red would stay
  // at 255.
  dev_->set_texture_stage_state(1, gfx::tss::color_op, top_modulate);
  dev_->set_texture_stage_state(1, gfx::tss::color_arg1, ta_current);
  dev_->set_texture_stage_state(1, gfx::tss::color_arg2, ta_tfactor);
  dev_->set_render_state(gfx::rs::texture_factor, 0xFF80FF80);
  draw_rect(0, 0, 32, 32, 0xFFFFFFFF);
  EXPECT_TRUE(near_color(pixel(16, 16), 128, 128, 0, 2));
  // The stage lets go of the texture before the test gives up its reference, so no stage still
  // names it after the release. The other textured tests keep this order.
  dev_->set_texture(0, nullptr);
  t->release();
}

TEST_F(pixel_test, border_addressing_uses_the_border_colour) {
  gfx::texture* t = make_texture(4, 4, [](int, int) { return 0xFFFFFFFFu; });
  dev_->set_texture(0, t);
  dev_->set_sampler_state(0, gfx::sampler_state::address_u, gfx::value::address_border);
  dev_->set_sampler_state(0, gfx::sampler_state::address_v, gfx::value::address_border);
  dev_->set_sampler_state(0, gfx::sampler_state::border_color, 0xFF0000FF);
  clear(0xFF000000);
  // Coordinates -1..2: the middle third is the texture, the rest the border.
  draw_rect(0, 0, 90, 90, 0xFFFFFFFF, -1.0f, -1.0f, 2.0f, 2.0f);
  // One unit of texture coordinate covers 30 pixels, so the texture lies on pixels 30 to 59. Pixel
  // 45 is inside in both directions. Pixel (85, 45) is outside in u alone, which is enough to get
  // the border.
  EXPECT_TRUE(near_color(pixel(45, 45), 255, 255, 255, 0));
  EXPECT_TRUE(near_color(pixel(5, 5), 0, 0, 255, 0));
  EXPECT_TRUE(near_color(pixel(85, 45), 0, 0, 255, 0));
  // Wrapping repeats the texture instead.
  dev_->set_sampler_state(0, gfx::sampler_state::address_u, gfx::value::address_wrap);
  // Addressing in v is still the border, so v now stays within 0..1 and u alone leaves the
  // texture. Pixel 5 has u of about -0.8, which wraps to about 0.2 and reads white where it was
  // blue before.
  draw_rect(0, 0, 90, 90, 0xFFFFFFFF, -1.0f, 0.0f, 2.0f, 1.0f);
  EXPECT_TRUE(near_color(pixel(5, 45), 255, 255, 255, 0));
  dev_->set_texture(0, nullptr);
  t->release();
}

TEST_F(pixel_test, texture_origin_is_the_top_left) {
  // Top half red, bottom half green; left column blue.
  gfx::texture* t = make_texture(4, 4, [](int x, int y) {
    // The column test comes first, so blue fills column 0 in all four rows and the red and green
    // halves cover columns 1 to 3.
    return x == 0 ? 0xFF0000FFu : y < 2 ? 0xFFFF0000u : 0xFF00FF00u;
  });
  dev_->set_texture(0, t);
  clear(0xFF000000);
  // Each texel covers 10 pixels. Rows 5 and 35 fall in the first and last texel rows, so a
  // vertical flip would swap red and green, and a horizontal flip would take blue away from column
  // 5.
  draw_rect(0, 0, 40, 40, 0xFFFFFFFF);
  EXPECT_TRUE(near_color(pixel(30, 5), 255, 0, 0, 0));
  EXPECT_TRUE(near_color(pixel(30, 35), 0, 255, 0, 0));
  EXPECT_TRUE(near_color(pixel(5, 20), 0, 0, 255, 0));
  dev_->set_texture(0, nullptr);
  t->release();
}

// ---- Stencil and clip planes -------------------------------------------------------------

TEST_F(pixel_test, stencil_marks_then_darkens) {
  using namespace gfx::value;
  // The fixture's clear also sets the stencil to 0, the unmarked value that the second pass relies
  // on.
  clear(0xFFC8C8C8);
  // Mark a shadow rectangle without drawing colour.
  dev_->set_render_state(gfx::rs::stencil_enable, 1);
  // The test passes for each pixel of the rectangle, and the replace operation then writes the
  // reference, 1, into the stencil.
  dev_->set_render_state(gfx::rs::stencil_func, cmp_always);
  dev_->set_render_state(gfx::rs::stencil_ref, 1);
  dev_->set_render_state(gfx::rs::stencil_pass, stencil_replace);
  dev_->set_render_state(gfx::rs::color_write_enable, 0);
  draw_rect(100, 100, 200, 150, 0xFFFFFFFF);
  // One overlay quad darkens what is marked.
  dev_->set_render_state(gfx::rs::color_write_enable, 0xF);
  // The reference is still 1, so the overlay is drawn where the first quad left its mark and
  // rejected where the stencil is 0. The keep operation leaves the marks unchanged.
  dev_->set_render_state(gfx::rs::stencil_func, cmp_equal);
  dev_->set_render_state(gfx::rs::stencil_pass, stencil_keep);
  dev_->set_render_state(gfx::rs::alpha_blend_enable, 1);
  dev_->set_render_state(gfx::rs::src_blend, blend_src_alpha);
  dev_->set_render_state(gfx::rs::dest_blend, blend_inv_src_alpha);
  // Black at alpha 0x80 leaves 200 * (1 - 128 / 255), about 100, inside the mark. Pixel (210, 125)
  // lies just beyond the right edge at 200 and keeps its 200.
  draw_rect(0, 0, width, height, 0x80000000);
  EXPECT_TRUE(near_color(pixel(150, 125), 100, 100, 100, 2));
  EXPECT_TRUE(near_color(pixel(50, 50), 200, 200, 200, 0));
  EXPECT_TRUE(near_color(pixel(210, 125), 200, 200, 200, 0));
}

TEST_F(pixel_test, clip_plane_cuts_a_quad_in_world_space) {
  camera();
  math::matrix shift = identity();
  // Points are row vectors, so row 3 of a matrix holds the translation.
  shift.m[3][0] = 1.0f;  // the world moves the quad 1 to the right
  dev_->set_transform(gfx::world_matrix(0), shift);
  // Keep x >= 1 in world space: the quad's left half (in its own space) goes.
  dev_->set_clip_plane(0, {1.0f, 0.0f, 0.0f, -1.0f});
  // The same transform in c0..c3 (transposed world x view x projection) for the shaders.
  const math::matrix wvp = math::matrix_multiply(shift, perspective(0.5f, 100.0f));
  // Register c[i] receives column i of the matrix, so the shader's vector-times-matrix product
  // takes the dot product of the position with each column. The shift of 1 times the x scale of
  // 0.75 ends up in columns[3], the last component of c[0].
  float columns[16];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) columns[i * 4 + j] = wvp.m[j][i];
  }
  dev_->set_vertex_shader_constant_f(0, columns, 4);
  // Neither shader writes a clip distance, yet the cases with mask 1 expect the same cut as the
  // fixed pipeline, so the device has to apply the plane to shader draws itself.
  const char* vertex_glsl = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 5) in vec4 a_diffuse;
uniform vec4 c[4];
out vec4 v_diffuse;
void main() {
  gl_Position = vec4(a_position, 1.0) * mat4(c[0], c[1], c[2], c[3]);
  v_diffuse = a_diffuse;
})";
  const char* fragment_glsl = R"(#version 330 core
in vec4 v_diffuse;
out vec4 o;
void main() { o = v_diffuse; })";
  gfx::vertex_shader* vs = nullptr;
  gfx::shader_program* pair = nullptr;
  // The same vertex source is used twice: alone, leaving the pixel side to the fixed pipeline, and
  // in a program with its own fragment shader.
  ASSERT_EQ(dev_->create_vertex_shader(vertex_glsl, &vs, nullptr), os::s_ok);
  ASSERT_EQ(dev_->create_shader_program(vertex_glsl, fragment_glsl, &pair, nullptr), os::s_ok);
  struct clip_case {
    const char* stage;
    // Bit i switches on plane i. With mask 0 the plane stays defined but must have no effect.
    std::uint32_t mask;
    bool left_drawn;
  } cases[] = {{"fixed", 0, true},          {"fixed", 1, false}, {"vertex shader", 0, true},
               {"vertex shader", 1, false}, {"pair", 0, true},   {"pair", 1, false}};
  for (const clip_case& c : cases) {
    SCOPED_TRACE(c.stage);
    // A std::string, so that the comparisons below look at the text and not at pointers.
    const std::string stage = c.stage;
    if (stage == "pair")
      dev_->set_shader_program(pair);
    else
      dev_->set_vertex_shader(stage == "fixed" ? nullptr : vs);
    clear(0xFF000000);
    dev_->set_render_state(gfx::rs::clip_plane_enable, c.mask);
    draw_square(4.0f, 2.0f, 0xFFFFFFFF);
    // The quad spans world x -1..3 at depth 4, screen x 130..250; the plane is at x 190.
    EXPECT_EQ(red(pixel(180, 120)) == 255, c.left_drawn) << "mask " << c.mask;
    // Column 200 is at world x 1.33, on the kept side. It must be drawn in each case, which shows
    // that the plane cuts the quad and does not discard it whole.
    EXPECT_EQ(red(pixel(200, 120)), 255);
  }
  // A camera that cannot be inverted takes no clip plane into clip space: the planes are off
  // for its draws, and the log says so once. (The shader's registers keep the real transform.)
  EXPECT_TRUE(log_.empty());
  // Drawn with the vertex shader because the fixed pipeline would use the zero projection below
  // and collapse the quad, leaving nothing to read.
  dev_->set_vertex_shader(vs);
  dev_->set_render_state(gfx::rs::clip_plane_enable, 1);
  dev_->set_transform(gfx::transform::projection, math::matrix{});
  // Two draws under the same bad camera: the left part shows in both, although plane 0 is enabled,
  // and the second draw must not add another line to the log.
  for (int draw = 0; draw < 2; ++draw) {
    clear(0xFF000000);
    draw_square(4.0f, 2.0f, 0xFFFFFFFF);
    EXPECT_EQ(red(pixel(180, 120)), 255);
  }
  EXPECT_EQ(log_.size(), 1u);
  dev_->set_render_state(gfx::rs::clip_plane_enable, 0);
  dev_->set_shader_program(nullptr);
  vs->release();
  pair->release();
}

// ---- Cube maps and texture coordinate generation -----------------------------------------

TEST_F(pixel_test, cube_map_by_reflection_vector) {
  // Indexed by cube_face value. The cases below rely on 0 being +x, 1 being -x and 5 being -z.
  static constexpr gfx::argb face_colors[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                               0xFFFFFF00, 0xFFFF00FF, 0xFF00FFFF};
  gfx::cube_texture* cube = nullptr;
  ASSERT_EQ(dev_->create_cube_texture(4, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, &cube),
            os::s_ok);
  for (int f = 0; f < 6; ++f) {
    gfx::locked_rect lr;
    ASSERT_EQ(cube->lock_rect(static_cast<gfx::cube_face>(f), 0, lr, nullptr, 0), os::s_ok);
    for (int i = 0; i < 16; ++i) static_cast<gfx::argb*>(lr.bits)[i] = face_colors[f];
    cube->unlock_rect(static_cast<gfx::cube_face>(f), 0);
  }
  camera();
  dev_->set_texture(0, cube);
  // The vertices carry no texture coordinates; the stage makes them from the eye-space position
  // and normal.
  dev_->set_texture_stage_state(0, gfx::tss::texcoord_index,
                                gfx::value::tci_camera_space_reflection_vector);
  dev_->set_texture_stage_state(0, gfx::tss::color_op, gfx::value::top_select_arg1);
  // The view ray e is about (0, 0, 1) and the reflection is e - 2(e.n)n. Normal (0, 0, -1) gives
  // (0, 0, -1), face 5. Normal (-0.707, 0, -0.707) has e.n = -0.707 and gives (-1, 0, 0), face 1.
  struct reflect_case {
    const char* name;
    float nx, nz;
    int face;
  } cases[] = {{"facing the camera reflects to -z", 0.0f, -1.0f, 5},
               {"turned 45 degrees left reflects to -x", -0.70710678f, -0.70710678f, 1},
               {"turned 45 degrees right reflects to +x", 0.70710678f, -0.70710678f, 0}};
  dev_->set_fvf(lit_fvf);
  for (const reflect_case& c : cases) {
    SCOPED_TRACE(c.name);
    clear(0xFF000000);
    // A small square in the middle of the view, every normal the same.
    const lit_vertex q[4] = {{-0.1f, 0.1f, 4, c.nx, 0, c.nz},
                             {0.1f, 0.1f, 4, c.nx, 0, c.nz},
                             {-0.1f, -0.1f, 4, c.nx, 0, c.nz},
                             {0.1f, -0.1f, 4, c.nx, 0, c.nz}};
    // The square reaches 3 pixels from the centre, so the view ray hardly varies across it and the
    // lookup stays well inside one face. A face has a single colour, hence the tolerance of 0
    // below.
    ASSERT_EQ(dev_->draw_primitive_up(gfx::primitive::triangle_strip, 2, q, sizeof(lit_vertex)),
              os::s_ok);
    const gfx::argb want = face_colors[c.face];
    EXPECT_TRUE(near_color(pixel(160, 120), red(want), green(want), blue(want), 0));
  }
  dev_->set_texture(0, nullptr);
  cube->release();
}

TEST_F(pixel_test, texture_transform_of_camera_space_positions) {
  // Left half red, right half green.
  gfx::texture* t =
      make_texture(8, 8, [](int x, int) { return x < 4 ? 0xFFFF0000u : 0xFF00FF00u; });
  camera();
  dev_->set_texture(0, t);
  dev_->set_texture_stage_state(0, gfx::tss::color_op, gfx::value::top_select_arg1);
  dev_->set_texture_stage_state(0, gfx::tss::texcoord_index, gfx::value::tci_camera_space_position);
  dev_->set_texture_stage_state(0, gfx::tss::texture_transform_flags, gfx::value::ttf_count2);
  // u = x / 8 + 0.5 and v = 0.5 for the eye-space x of the quad at depth 4.
  math::matrix m;
  // The generated coordinate is the row vector (x, y, z, 1), so row 3 supplies the constant terms.
  // The quad's x of -2..2 maps to u of 0.25..0.75. Pixel 140 is x = -0.67 and u = 0.42, in the red
  // half; pixel 180 is x = 0.67 and u = 0.58, in the green half.
  m.m[0][0] = 0.125f;
  m.m[3][0] = 0.5f;
  m.m[3][1] = 0.5f;
  dev_->set_transform(gfx::texture_transform(0), m);
  clear(0xFF000000);
  draw_square(4.0f, 2.0f, 0xFFFFFFFF);
  EXPECT_TRUE(near_color(pixel(140, 120), 255, 0, 0, 0));
  EXPECT_TRUE(near_color(pixel(180, 120), 0, 255, 0, 0));
  dev_->set_texture(0, nullptr);
  t->release();
}

// A volume of four slices, one colour each, on stage 0 of the fixed pipeline: the third
// coordinate picks the slice, through the sampler's W addressing and a three-component
// texture transform.
TEST_F(pixel_test, volume_slices_by_the_third_coordinate) {
  static constexpr gfx::argb slice_colors[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
  gfx::volume_texture* volume = nullptr;
  ASSERT_EQ(dev_->create_volume_texture(4, 4, 4, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed,
                                        &volume),
            os::s_ok);
  gfx::locked_box lb;
  ASSERT_EQ(volume->lock_box(0, lb, 0), os::s_ok);
  for (int k = 0; k < 4; ++k) {
    for (int y = 0; y < 4; ++y) {
      // Both pitches count bytes, so the address is worked out on a byte pointer and converted to
      // texels afterwards.
      auto* row = reinterpret_cast<gfx::argb*>(static_cast<std::uint8_t*>(lb.bits) +
                                               k * lb.slice_pitch + y * lb.row_pitch);
      std::fill_n(row, 4, slice_colors[k]);
    }
  }
  volume->unlock_box(0);
  struct volume_vertex {
    // Three position floats, then three texture coordinate floats, in the order the vertex format
    // declares. The texcoord_size3 flag is what makes set 0 carry w.
    float x, y, z, u, v, w;
  };
  camera();
  dev_->set_texture(0, volume);
  dev_->set_texture_stage_state(0, gfx::tss::color_op, gfx::value::top_select_arg1);
  dev_->set_texture_stage_state(0, gfx::tss::color_arg1, gfx::value::ta_texture);
  dev_->set_fvf(gfx::fvf::xyz | gfx::fvf::tex1 | gfx::fvf::texcoord_size3(0));
  math::matrix shift_w = identity();
  // Row 3, column 2 adds to the third coordinate and leaves u and v alone.
  shift_w.m[3][2] = 0.5f;  // w + 0.5: two slices deeper
  // The four slices have their centres at w = 0.125, 0.375, 0.625 and 0.875. A w of 1.125 wraps to
  // 0.125, slice 0, but clamps to the last slice, 3. The transform moves 0.125 to 0.625, slice 2.
  struct volume_case {
    const char* name;
    float w;
    std::uint32_t address_w, transform;
    int slice;
  } cases[] = {
      {"first slice", 0.125f, gfx::value::address_wrap, gfx::value::ttf_disable, 0},
      {"third slice", 0.625f, gfx::value::address_wrap, gfx::value::ttf_disable, 2},
      {"past the last, wrapped", 1.125f, gfx::value::address_wrap, gfx::value::ttf_disable, 0},
      {"past the last, clamped", 1.125f, gfx::value::address_clamp, gfx::value::ttf_disable, 3},
      {"moved by the transform", 0.125f, gfx::value::address_wrap, gfx::value::ttf_count3, 2},
  };
  for (const volume_case& c : cases) {
    SCOPED_TRACE(c.name);
    dev_->set_sampler_state(0, gfx::sampler_state::address_w, c.address_w);
    dev_->set_texture_stage_state(0, gfx::tss::texture_transform_flags, c.transform);
    // The matrix is set for each case, even with the transform disabled, so those cases also show
    // that a disabled transform ignores it.
    dev_->set_transform(gfx::texture_transform(0), shift_w);
    clear(0xFF000000);
    const volume_vertex q[4] = {
        {-2, 2, 4, 0, 0, c.w}, {2, 2, 4, 1, 0, c.w}, {-2, -2, 4, 0, 1, c.w}, {2, -2, 4, 1, 1, c.w}};
    ASSERT_EQ(dev_->draw_primitive_up(gfx::primitive::triangle_strip, 2, q, sizeof q[0]), os::s_ok);
    const gfx::argb want = slice_colors[c.slice];
    EXPECT_TRUE(near_color(pixel(160, 120), red(want), green(want), blue(want), 2));
  }
  dev_->set_texture_stage_state(0, gfx::tss::texture_transform_flags, gfx::value::ttf_disable);
  dev_->set_sampler_state(0, gfx::sampler_state::address_w, gfx::value::address_wrap);
  dev_->set_texture(0, nullptr);
  volume->release();
}

// A world matrix that scales by 2 shortens the transformed normals to half their length: the
// lit colour halves unless the normals are normalised.
TEST_F(pixel_test, normalised_normals_undo_a_scaling_world_matrix) {
  camera();
  math::matrix twice = identity();
  // The quad's corners at z = 2 move to depth 4 and from 1 to 2 units out, so it still covers the
  // centre pixel.
  twice.m[0][0] = twice.m[1][1] = twice.m[2][2] = 2.0f;
  dev_->set_transform(gfx::world_matrix(0), twice);
  gfx::material m;
  m.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  dev_->set_material(m);
  gfx::light sun;
  sun.type = gfx::light_type::directional;
  sun.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  // The light shines straight against the normals (0, 0, -1), so the cosine is 1 and the level
  // depends on the normal's length alone: length 0.5 gives 128, length 1 gives 255.
  sun.direction = {0.0f, 0.0f, 1.0f};
  ASSERT_EQ(dev_->set_light(0, sun), os::s_ok);
  ASSERT_EQ(dev_->light_enable(0, true), os::s_ok);
  dev_->set_render_state(gfx::rs::lighting, 1);
  // Without ambient light the measured level comes from the directional light alone.
  dev_->set_render_state(gfx::rs::ambient, 0);
  const lit_vertex q[4] = {
      {-1, 1, 2, 0, 0, -1}, {1, 1, 2, 0, 0, -1}, {-1, -1, 2, 0, 0, -1}, {1, -1, 2, 0, 0, -1}};
  dev_->set_fvf(lit_fvf);
  for (const auto& [normalize, level] : {std::pair{0, 128}, std::pair{1, 255}}) {
    SCOPED_TRACE(normalize ? "normalised" : "as transformed");
    dev_->set_render_state(gfx::rs::normalize_normals, static_cast<std::uint32_t>(normalize));
    clear(0xFF000000);
    ASSERT_EQ(dev_->draw_primitive_up(gfx::primitive::triangle_strip, 2, q, sizeof q[0]), os::s_ok);
    EXPECT_TRUE(near_color(pixel(160, 120), level, level, level, 3));
  }
  dev_->set_render_state(gfx::rs::normalize_normals, 0);
  dev_->light_enable(0, false);
  dev_->set_transform(gfx::world_matrix(0), identity());
}

TEST_F(pixel_test, vertex_blending_between_world_matrices) {
  struct blend_vertex {
    // The blend weight sits between position and colour, the order the xyzb1 format expects.
    float x, y, z, weight;
    gfx::argb color;
  };
  camera();
  math::matrix moved = identity();
  moved.m[3][0] = 2.0f;  // 60 pixels to the right at depth 4
  dev_->set_transform(gfx::world_matrix(1), moved);
  // One weight per vertex blends two matrices; the second gets 1 minus that weight.
  dev_->set_render_state(gfx::rs::vertex_blend, gfx::value::vbf_1weight);
  ASSERT_EQ(dev_->set_fvf(gfx::fvf::xyzb1 | gfx::fvf::diffuse), os::s_ok);
  // Matrix 0 is the identity from camera(), so the shift is (1 - weight) * 2 units at 30 pixels
  // each: weight 0.5 moves the square 30 pixels, to column 190.
  struct weight_case {
    float weight;  // of world matrix 0; matrix 1 gets the rest
    int center_x;
  } cases[] = {{1.0f, 160}, {0.0f, 220}, {0.5f, 190}};
  for (const weight_case& c : cases) {
    clear(0xFF000000);
    // A half size of 0.2 is 6 pixels at depth 4, so the check 10 pixels left of the centre falls
    // outside the square and proves its position, not just its presence.
    const float w = c.weight, s = 0.2f;
    const blend_vertex q[4] = {{-s, s, 4, w, 0xFFFFFFFF},
                               {s, s, 4, w, 0xFFFFFFFF},
                               {-s, -s, 4, w, 0xFFFFFFFF},
                               {s, -s, 4, w, 0xFFFFFFFF}};
    ASSERT_EQ(dev_->draw_primitive_up(gfx::primitive::triangle_strip, 2, q, sizeof q[0]), os::s_ok);
    EXPECT_EQ(red(pixel(c.center_x, 120)), 255) << "weight " << c.weight;
    EXPECT_EQ(red(pixel(c.center_x - 10, 120)), 0) << "weight " << c.weight;
  }
}

TEST_F(pixel_test, mip_levels_follow_the_mip_filter) {
  gfx::texture* t = nullptr;
  ASSERT_EQ(dev_->create_texture(8, 8, 2, 0, gfx::format::a8r8g8b8, gfx::pool::managed, &t),
            os::s_ok);
  EXPECT_EQ(t->level_count(), 2u);
  for (std::uint32_t level = 0; level < 2; ++level) {
    gfx::surface_desc d;
    // Level 1 is 4 x 4, so the number of texels to fill is taken from each level's own
    // description.
    ASSERT_EQ(t->get_level_desc(level, d), os::s_ok);
    gfx::locked_rect lr;
    ASSERT_EQ(t->lock_rect(level, lr, nullptr, 0), os::s_ok);
    for (std::uint32_t i = 0; i < d.width * d.height; ++i) {
      static_cast<gfx::argb*>(lr.bits)[i] = level ? 0xFF00FF00u : 0xFFFF0000u;
    }
    ASSERT_EQ(t->unlock_rect(level), os::s_ok);
  }
  // A texture that makes its own levels shows the top level's colour at level 1.
  gfx::texture* automatic = nullptr;
  ASSERT_EQ(dev_->create_texture(8, 8, 2, gfx::usage_auto_gen_mipmap, gfx::format::a8r8g8b8,
                                 gfx::pool::managed, &automatic),
            os::s_ok);
  gfx::locked_rect top;
  ASSERT_EQ(automatic->lock_rect(0, top, nullptr, 0), os::s_ok);
  // Level 0 is the one level written here; level 1 is left to the device.
  for (int i = 0; i < 64; ++i) static_cast<gfx::argb*>(top.bits)[i] = 0xFF0000FFu;
  ASSERT_EQ(automatic->unlock_rect(0), os::s_ok);
  // Expected colour of the hand-filled texture: point filtering between levels reads the green
  // level 1, and no mip filter stays on the red level 0.
  struct mip_case {
    std::uint32_t mip_filter;
    int r, g;
  } cases[] = {{gfx::value::filter_point, 0, 255}, {gfx::value::filter_none, 255, 0}};
  for (const mip_case& c : cases) {
    clear(0xFF000000);
    dev_->set_sampler_state(0, gfx::sampler_state::mip_filter, c.mip_filter);
    dev_->set_texture(0, t);
    draw_rect(0, 0, 4, 4, 0xFFFFFFFF);  // 8 texels over 4 pixels: level 1
    EXPECT_TRUE(near_color(pixel(2, 2), c.r, c.g, 0, 0)) << "mip filter " << c.mip_filter;
    dev_->set_texture(0, automatic);
    // Same reduction, so with the point filter this reads level 1 of the self-filling texture.
    // Blue there shows that the level was made from level 0.
    draw_rect(0, 0, 4, 4, 0xFFFFFFFF);
    EXPECT_TRUE(near_color(pixel(2, 2), 0, 0, 255, 0)) << "mip filter " << c.mip_filter;
  }
  dev_->set_texture(0, nullptr);
  automatic->release();
  t->release();
}

// ---- Points ------------------------------------------------------------------------------

TEST_F(pixel_test, point_sprites_are_textured_squares) {
  // Left half red, right half green, bottom-right quarter blue.
  gfx::texture* t = make_texture(8, 8, [](int x, int y) {
    return x < 4 ? 0xFFFF0000u : y < 4 ? 0xFF00FF00u : 0xFF0000FFu;
  });
  dev_->set_texture(0, t);
  dev_->set_render_state(gfx::rs::point_sprite_enable, 1);
  dev_->set_render_state(gfx::rs::point_size, float_bits(32.0f));
  clear(0xFF000000);
  // A single vertex with coordinates (0, 0). The three colours below appear only if the sprite
  // spreads the whole texture over its square instead of using the vertex's own coordinates.
  const rhw_vertex p = {160, 120, 0.5f, 1.0f, 0xFFFFFFFF, 0, 0};
  dev_->set_fvf(rhw_fvf);
  ASSERT_EQ(dev_->draw_primitive_up(gfx::primitive::point_list, 1, &p, sizeof p), os::s_ok);
  // The sprite runs from 144 to 176 across and 104 to 136 down, so these three pixels sit in its
  // top left, top right and bottom right quarters. Column 180 is outside.
  EXPECT_TRUE(near_color(pixel(150, 110), 255, 0, 0, 0));
  EXPECT_TRUE(near_color(pixel(170, 110), 0, 255, 0, 0));
  EXPECT_TRUE(near_color(pixel(170, 130), 0, 0, 255, 0));
  EXPECT_TRUE(near_color(pixel(160 + 20, 120), 0, 0, 0, 0));  // 32 pixels wide
  // Scaled points shrink with distance: size * height * sqrt(1 / (c * d^2)).
  camera();
  // Scaling depends on the distance from the eye, so the second point is an untransformed vertex
  // that goes through the camera, not an rhw one.
  dev_->set_render_state(gfx::rs::point_scale_enable, 1);
  dev_->set_render_state(gfx::rs::point_size, float_bits(0.1f));
  dev_->set_render_state(gfx::rs::point_scale_a, 0);
  dev_->set_render_state(gfx::rs::point_scale_c, float_bits(1.0f));
  // Well above the expected 12 pixels, so the limit does not shape the result.
  dev_->set_render_state(gfx::rs::point_size_max, float_bits(256.0f));
  clear(0xFF000000);
  const color_vertex far_point = {0.0f, 0.0f, 2.0f, 0xFFFFFFFF};  // 0.1 * 240 / 2 = 12 pixels
  dev_->set_fvf(color_fvf);
  ASSERT_EQ(dev_->draw_primitive_up(gfx::primitive::point_list, 1, &far_point, sizeof far_point),
            os::s_ok);
  // Half of 12 pixels is 6: column 155 is inside the point and column 152 outside.
  EXPECT_NE(pixel(160 - 5, 120), 0xFF000000u);
  EXPECT_EQ(pixel(160 - 8, 120), 0xFF000000u);
  dev_->set_texture(0, nullptr);
  t->release();
}

// ---- Buffers and declarations ------------------------------------------------------------

TEST_F(pixel_test, indexed_draws_from_buffers_and_declarations) {
  gfx::vertex_buffer* vb = nullptr;
  gfx::index_buffer* ib = nullptr;
  ASSERT_EQ(dev_->create_vertex_buffer(8 * sizeof(rhw_vertex), 0, rhw_fvf, gfx::pool::managed, &vb),
            os::s_ok);
  ASSERT_EQ(dev_->create_index_buffer(6 * 4, 0, gfx::format::index32, gfx::pool::managed, &ib),
            os::s_ok);
  rhw_vertex* v = nullptr;
  ASSERT_EQ(vb->lock(0, 0, reinterpret_cast<void**>(&v), 0), os::s_ok);
  // Two quads: the first red at the left, the second green at the right.
  for (int q = 0; q < 2; ++q) {
    const float l = q ? 200.0f : 0.0f;
    const gfx::argb c = q ? 0xFF00FF00 : 0xFFFF0000;
    // The corners go top left, top right, bottom left, bottom right, and the indices 0, 1, 2 and
    // 2, 1, 3 split them into two triangles.
    v[q * 4 + 0] = {l, 0, 0.5f, 1, c, 0, 0};
    v[q * 4 + 1] = {l + 50, 0, 0.5f, 1, c, 0, 0};
    v[q * 4 + 2] = {l, 50, 0.5f, 1, c, 0, 0};
    v[q * 4 + 3] = {l + 50, 50, 0.5f, 1, c, 0, 0};
  }
  ASSERT_EQ(vb->unlock(), os::s_ok);
  std::uint32_t* idx = nullptr;
  ASSERT_EQ(ib->lock(0, 0, reinterpret_cast<void**>(&idx), 0), os::s_ok);
  const std::uint32_t quad[6] = {0, 1, 2, 2, 1, 3};
  std::memcpy(idx, quad, sizeof quad);
  ASSERT_EQ(ib->unlock(), os::s_ok);

  // The offsets repeat the layout of rhw_vertex: four position floats in bytes 0 to 15, the colour
  // at 16 and two coordinates at 20. They have to change together with that struct.
  const gfx::vertex_element elements[] = {
      {0, 0, gfx::decl_type::float4, 0, gfx::decl_usage::position_t, 0},
      {0, 16, gfx::decl_type::color, 0, gfx::decl_usage::color, 0},
      {0, 20, gfx::decl_type::float2, 0, gfx::decl_usage::texcoord, 0},
      gfx::decl_end};
  gfx::vertex_declaration* decl = nullptr;
  ASSERT_EQ(dev_->create_vertex_declaration(elements, &decl), os::s_ok);
  clear(0xFF000000);
  dev_->set_vertex_declaration(decl);
  dev_->set_stream_source(0, vb, 0, sizeof(rhw_vertex));
  dev_->set_indices(ib);
  // Both draws use the same six indices. The base vertex of 4 in the second is added to each
  // index, so 0..3 reach vertices 4..7, the green quad.
  ASSERT_EQ(dev_->draw_indexed_primitive(gfx::primitive::triangle_list, 0, 0, 4, 0, 2), os::s_ok);
  ASSERT_EQ(dev_->draw_indexed_primitive(gfx::primitive::triangle_list, 4, 0, 4, 0, 2), os::s_ok);
  EXPECT_TRUE(near_color(pixel(25, 25), 255, 0, 0, 0));
  EXPECT_TRUE(near_color(pixel(225, 25), 0, 255, 0, 0));
  EXPECT_TRUE(near_color(pixel(120, 25), 0, 0, 0, 0));
  // Lines and strips of the same buffer.
  clear(0xFF000000);
  // This draw takes no indices: it starts at vertex 4 and makes one line, from (200, 0) to (250,
  // 0), which passes through column 220.
  ASSERT_EQ(dev_->draw_primitive(gfx::primitive::line_strip, 4, 1), os::s_ok);
  EXPECT_TRUE(near_color(pixel(220, 0), 0, 255, 0, 0));
  dev_->set_stream_source(0, nullptr, 0, 0);
  dev_->set_indices(nullptr);
  decl->release();
  ib->release();
  vb->release();
}

TEST_F(pixel_test, programs_are_cached_by_state) {
  camera();
  draw_square(4.0f, 1.0f, 0xFFFFFFFF);
  // Taken after a first draw, so the count already includes the program for the state without fog.
  const std::size_t first = dev_->program_count();
  dev_->set_render_state(gfx::rs::fog_enable, 1);
  draw_square(4.0f, 1.0f, 0xFFFFFFFF);
  dev_->set_render_state(gfx::rs::fog_enable, 0);
  draw_square(4.0f, 1.0f, 0xFFFFFFFF);
  // Uniform-only changes reuse the program.
  dev_->set_render_state(gfx::rs::fog_density, float_bits(0.5f));
  draw_square(4.0f, 1.0f, 0xFFFFFFFF);
  // Three further draws add one program: switching fog on needs a new one, switching it off finds
  // the first again, and the density change adds none.
  EXPECT_EQ(dev_->program_count(), first + 1);
}

}  // namespace
}  // namespace gfx_test
