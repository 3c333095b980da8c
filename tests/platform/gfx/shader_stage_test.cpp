// Vertex and pixel shaders as separate stages beside the fixed ones: what each stage hands the
// other, the alpha test and fog the device applies after them, how stages and pairs replace
// one another, and the failures they report.
#include <functional>

#include "gfx_fixture.h"

namespace gfx_test {
namespace {

// Positions through the transposed world x view x projection in c0..c3; the colour
// (1, 0.5, 0); with `fog` also v_fog from c4.x and v_tc0 = (0.75, 0.5).
const char* fog_vertex_shader = R"(#version 330 core
layout(location = 0) in vec3 a_position;
uniform vec4 c[5];
out vec4 v_diffuse;
out vec4 v_tc0;
out float v_fog;
void main() {
  gl_Position = vec4(a_position, 1.0) * mat4(c[0], c[1], c[2], c[3]);
  v_diffuse = vec4(1.0, 0.5, 0.0, 1.0);
  v_tc0 = vec4(0.75, 0.5, 0.0, 1.0);
  v_fog = c[4].x;
})";

// Declares neither v_fog nor v_tc0, so it can show what the device does when a vertex shader
// leaves them out. Its array ends at c[3], one short of the c4 that the fog shader reads.
const char* plain_vertex_shader = R"(#version 330 core
layout(location = 0) in vec3 a_position;
uniform vec4 c[4];
out vec4 v_diffuse;
void main() {
  gl_Position = vec4(a_position, 1.0) * mat4(c[0], c[1], c[2], c[3]);
  v_diffuse = vec4(1.0, 0.5, 0.0, 1.0);
})";

// Takes no input from the vertex stage, so it can sit behind a fixed or a programmed one and the
// result depends on pc[0] alone.
const char* constant_pixel_shader = R"(#version 330 core
uniform vec4 pc[1];
out vec4 o_color;
void main() { o_color = pc[0]; })";

// Stages meet by name and type: v_tc0 is a vec4 here as in the fog vertex shader, though only xy
// is used.
const char* texture_pixel_shader = R"(#version 330 core
in vec4 v_tc0;
uniform sampler2D s0;
out vec4 o_color;
void main() { o_color = texture(s0, v_tc0.xy); })";

// Fixture that gives the fixed vertex stage and the shaders the same projection, so draw_square
// lands in the same place whichever stage transforms it. Shaders from make_vertex and make_pixel
// belong to the test, which has to release them.
class shader_stage_test : public device_test {
 protected:
  void SetUp() override {
    device_test::SetUp();
    dev_->set_transform(gfx::transform::projection, perspective(0.5f, 100.0f));
    // c0..c3: the transposed projection (world and view are the identity).
    const math::matrix p = perspective(0.5f, 100.0f);
    // Register i receives column i of p. In the shaders vec4 * mat4(c[0], ...) takes the dot
    // product of the position with each register, which is the row vector times p. Copying
    // p.m[i][j] instead would transform by the transpose.
    float columns[16];
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) columns[i * 4 + j] = p.m[j][i];
    }
    dev_->set_vertex_shader_constant_f(0, columns, 4);
  }

  // Also runs after an ASSERT has left a test early and skipped its own unbinding. The base class
  // goes last, the reverse of SetUp.
  void TearDown() override {
    dev_->set_shader_program(nullptr);
    dev_->set_texture(0, nullptr);
    device_test::TearDown();
  }

  // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function returning
  // void. A failure is therefore recorded with the compile log while the caller carries on with
  // whatever pointer creation left, initially null.
  gfx::vertex_shader* make_vertex(const char* glsl) {
    gfx::vertex_shader* v = nullptr;
    std::string log;
    EXPECT_EQ(dev_->create_vertex_shader(glsl, &v, &log), os::s_ok) << log;
    return v;
  }
  gfx::pixel_shader* make_pixel(const char* glsl) {
    gfx::pixel_shader* p = nullptr;
    std::string log;
    EXPECT_EQ(dev_->create_pixel_shader(glsl, &p, &log), os::s_ok) << log;
    return p;
  }

  // A square at eye depth z covering the middle of the view.
  os::hresult draw_square(float z) {
    // The half width equals the depth, so the edges lie at x/z = ±1 and y/z = ±1 and the square
    // has the same size on screen at any z.
    const float s = z;
    // Strip order: top left, top right, bottom left, bottom right, four vertices for two
    // triangles. White shows only when the fixed stages supply the colour, since the vertex
    // shaders here ignore it.
    const color_vertex q[4] = {{-s, s, z, 0xFFFFFFFF},
                               {s, s, z, 0xFFFFFFFF},
                               {-s, -s, z, 0xFFFFFFFF},
                               {s, -s, z, 0xFFFFFFFF}};
    dev_->set_fvf(color_fvf);
    return dev_->draw_primitive_up(gfx::primitive::triangle_strip, 2, q, sizeof(color_vertex));
  }

  // Render states carry integers, so the density travels as the bit pattern of the float, not as a
  // converted value, which would turn 0.1 into 0.
  void set_fog(bool on, std::uint32_t table, std::uint32_t vertex, gfx::argb color, float density) {
    dev_->set_render_state(gfx::rs::fog_enable, on);
    dev_->set_render_state(gfx::rs::fog_table_mode, table);
    dev_->set_render_state(gfx::rs::fog_vertex_mode, vertex);
    dev_->set_render_state(gfx::rs::fog_color, color);
    dev_->set_render_state(gfx::rs::fog_density, float_bits(density));
  }
};

TEST_F(shader_stage_test, each_stage_with_the_other_fixed_or_programmed) {
  using namespace gfx::value;
  gfx::vertex_shader* fogging = make_vertex(fog_vertex_shader);
  gfx::vertex_shader* plain = make_vertex(plain_vertex_shader);
  gfx::pixel_shader* constant = make_pixel(constant_pixel_shader);
  gfx::pixel_shader* sampling = make_pixel(texture_pixel_shader);
  // Left half black, right half white: v_tc0 = (0.75, 0.5) reads white.
  gfx::texture* halves =
      make_texture(2, 1, [](int x, int) { return x ? 0xFFFFFFFFu : 0xFF000000u; });
  // Row by row: red and green above, blue and white below. Stretched over the 64 pixel rectangle
  // each texel covers 32 pixels, so probes at 16 and 48 fall on texel centres.
  gfx::texture* quarters = make_texture(2, 2, [](int x, int y) {
    static constexpr gfx::argb c[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    return c[y * 2 + x];
  });
  struct probe {
    int x, y, r, g, b;
  };
  struct stage_case {
    const char* name;
    gfx::vertex_shader* vertex;  // null: the fixed stage, drawing a screen rectangle
    gfx::pixel_shader* pixel;
    gfx::texture* texture;
    float v_fog;   // c4.x
    float pc0[4];  // the constant pixel shader's colour
    bool fog;      // with blue fog, 0.1 density
    std::uint32_t table, vertex_mode;
    bool alpha_test;  // reference 1, greater or equal
    std::vector<probe> expect;
  };
  // Fog mixes colour * f + fog * (1 - f). With v_fog 0.5, (255, 127.5, 0) into blue gives (128,
  // 64, 128). The exponential mode at density 0.1 and depth 10 would give f = exp(-1) = 0.368 and
  // (94, 47, 161), so the first case proves that v_fog wins over the vertex mode, and the last
  // case expects exactly those table fog numbers. With v_fog 0.25 into black, (204, 102, 255)
  // becomes (51, 26, 64).
  const stage_case cases[] = {
      {"vertex shader alone, vertex fog 0.5",
       fogging,
       nullptr,
       nullptr,
       0.5f,
       {},
       true,
       0,
       fog_exp,
       false,
       {{160, 120, 128, 64, 128}}},
      {"the same modulating a texture read at v_tc0",
       fogging,
       nullptr,
       halves,
       0.5f,
       {},
       true,
       0,
       fog_exp,
       false,
       {{160, 120, 128, 64, 128}}},
      {"both shaders, v_fog 0.25 into black fog",
       fogging,
       constant,
       nullptr,
       0.25f,
       {0.8f, 0.4f, 1.0f, 1.0f},
       true,
       0,
       fog_exp,
       false,
       {{160, 120, 51, 26, 64}}},
      {"fog off gives the shader's colour",
       fogging,
       constant,
       nullptr,
       0.25f,
       {0.8f, 0.4f, 1.0f, 1.0f},
       false,
       0,
       fog_exp,
       false,
       {{160, 120, 204, 102, 255}}},
      {"pixel shader behind screen vertices reads its texel in place",
       nullptr,
       sampling,
       quarters,
       1.0f,
       {},
       false,
       0,
       0,
       false,
       {{16, 16, 255, 0, 0}, {48, 16, 0, 255, 0}, {16, 48, 0, 0, 255}, {48, 48, 255, 255, 255}}},
      {"alpha 0 fails the alpha test",
       nullptr,
       constant,
       nullptr,
       1.0f,
       {1.0f, 0.0f, 0.0f, 0.0f},
       false,
       0,
       0,
       true,
       {{32, 32, 0, 0, 0}}},
      {"alpha 1/255 passes it",
       nullptr,
       constant,
       nullptr,
       1.0f,
       {1.0f, 0.0f, 0.0f, 1.0f / 255},
       false,
       0,
       0,
       true,
       {{32, 32, 255, 0, 0}}},
      {"a vertex shader without v_fog is clear of vertex fog",
       plain,
       nullptr,
       nullptr,
       0.0f,
       {},
       true,
       0,
       fog_exp,
       false,
       {{160, 120, 255, 128, 0}}},
      {"table fog at eye depth 10 behind a vertex shader",
       plain,
       nullptr,
       nullptr,
       0.0f,
       {},
       true,
       fog_exp,
       0,
       false,
       {{160, 120, 94, 47, 161}}},
  };
  for (const stage_case& c : cases) {
    SCOPED_TRACE(c.name);
    clear(0xFF000000);
    // Set on every pass, because constants persist from one case to the next; only the fog shader
    // reads c4.
    const float fog_value[4] = {c.v_fog, 0.0f, 0.0f, 0.0f};
    dev_->set_vertex_shader_constant_f(4, fog_value, 1);
    dev_->set_pixel_shader_constant_f(0, c.pc0, 1);
    // The constant shader's colour already has full blue, so blue fog would leave that channel at
    // 255 and hide the blend; black fog dims all three channels.
    const bool black_fog = c.pixel == constant;
    set_fog(c.fog, c.table, c.vertex_mode, black_fog ? 0xFF000000 : 0xFF0000FF, 0.1f);
    // Alpha is compared in steps of 1/255 against a reference of 1: alpha 0 is rejected and leaves
    // the black of the clear, while 1/255 equals the reference and passes.
    dev_->set_render_state(gfx::rs::alpha_test_enable, c.alpha_test);
    dev_->set_render_state(gfx::rs::alpha_ref, 1);
    dev_->set_render_state(gfx::rs::alpha_func, cmp_greater_equal);
    dev_->set_texture(0, c.texture);
    ASSERT_EQ(dev_->set_vertex_shader(c.vertex), os::s_ok);
    ASSERT_EQ(dev_->set_pixel_shader(c.pixel), os::s_ok);
    // The shaders transform positions by c0..c3, so they need the square in eye space; the fixed
    // stage gets a rectangle given in screen pixels.
    if (c.vertex) {
      ASSERT_EQ(draw_square(10.0f), os::s_ok);
    } else {
      draw_rect(0, 0, 64, 64, 0xFFFFFFFF);
    }
    for (const probe& p : c.expect) {
      EXPECT_TRUE(near_color(pixel(p.x, p.y), p.r, p.g, p.b, 3)) << "at " << p.x << ", " << p.y;
    }
  }
  // Checked once after the loop: no combination of stages above may have made the device report
  // anything.
  EXPECT_TRUE(log_.empty());
  // A pixel shader behind the fixed vertex stage reads stage 0's coordinates even while that
  // stage's colour operation is off.
  dev_->set_render_state(gfx::rs::alpha_test_enable, 0);
  // The last case left table fog enabled, which would tint the exact colours expected below.
  set_fog(false, 0, 0, 0, 0.0f);
  dev_->set_texture_stage_state(0, gfx::tss::color_op, top_disable);
  dev_->set_vertex_shader(nullptr);
  dev_->set_pixel_shader(sampling);
  dev_->set_texture(0, quarters);
  clear(0xFF000000);
  draw_rect(0, 0, 64, 64, 0xFFFFFFFF);
  EXPECT_TRUE(near_color(pixel(16, 16), 255, 0, 0, 0));
  EXPECT_TRUE(near_color(pixel(48, 48), 255, 255, 255, 0));
  // Restores the operation switched off above, so that stage 0 modulates again.
  dev_->set_texture_stage_state(0, gfx::tss::color_op, top_modulate);
  dev_->set_shader_program(nullptr);
  dev_->set_texture(0, nullptr);
  // The element type is spelled out because the pointers are of three different types and
  // deduction would fail.
  for (gfx::resource* r : std::initializer_list<gfx::resource*>{fogging, plain, constant, sampling,
                                                                halves, quarters}) {
    r->release();
  }
}

// Fog colour, density, alpha reference and shader constants must reach the existing program as
// values. If one became part of what selects a program, each change would link another one in the
// middle of drawing.
TEST_F(shader_stage_test, values_never_link_a_new_program) {
  gfx::vertex_shader* v = make_vertex(fog_vertex_shader);
  dev_->set_vertex_shader(v);
  set_fog(true, 0, gfx::value::fog_exp, 0xFF0000FF, 0.1f);
  ASSERT_EQ(draw_square(10.0f), os::s_ok);
  // Counted after the first draw, so a program linked by that draw is already included and only
  // additional ones show up.
  const std::size_t linked = dev_->program_count();
  for (float density : {0.2f, 0.3f}) {
    set_fog(true, 0, gfx::value::fog_exp, 0xFF00FF00, density);
    const float fog_value[4] = {density, 0.0f, 0.0f, 0.0f};
    dev_->set_vertex_shader_constant_f(4, fog_value, 1);
    dev_->set_render_state(gfx::rs::alpha_ref, 20);
    ASSERT_EQ(draw_square(10.0f), os::s_ok);
  }
  EXPECT_EQ(dev_->program_count(), linked);
  dev_->set_vertex_shader(nullptr);
  v->release();
}

TEST_F(shader_stage_test, stages_and_pairs_replace_one_another) {
  const char* pair_vertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
uniform vec4 c[4];
void main() { gl_Position = vec4(a_position, 1.0) * mat4(c[0], c[1], c[2], c[3]); })";
  const char* pair_fragment = R"(#version 330 core
out vec4 o;
void main() { o = vec4(0.0, 1.0, 0.0, 1.0); })";
  gfx::shader_program* green = nullptr;
  std::string log;
  ASSERT_EQ(dev_->create_shader_program(pair_vertex, pair_fragment, &green, &log), os::s_ok) << log;
  gfx::pixel_shader* red = make_pixel(constant_pixel_shader);
  const float red_color[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  // Set once for the whole test: the constant has to survive the pair being bound and unbound, as
  // red is drawn again later.
  dev_->set_pixel_shader_constant_f(0, red_color, 1);
  // The steps build on each other: each bind starts from what the previous one left, so their
  // order is part of the test. The last expects white, the vertex colour, which neither the pair
  // nor the pixel shader outputs.
  struct step {
    const char* name;
    std::function<os::hresult()> bind;
    int r, g, b;
  } steps[] = {
      {"the pair", [&] { return dev_->set_shader_program(green); }, 0, 255, 0},
      {"a pixel shader unbinds the pair", [&] { return dev_->set_pixel_shader(red); }, 255, 0, 0},
      {"the pair replaces the pixel shader", [&] { return dev_->set_shader_program(green); }, 0,
       255, 0},
      {"no pair is fixed function", [&] { return dev_->set_shader_program(nullptr); }, 255, 255,
       255},
  };
  for (const step& st : steps) {
    SCOPED_TRACE(st.name);
    ASSERT_EQ(st.bind(), os::s_ok);
    clear(0xFF000000);
    ASSERT_EQ(draw_square(10.0f), os::s_ok);
    EXPECT_TRUE(near_color(pixel(160, 120), st.r, st.g, st.b, 0));
  }
  // A bound stage outlives its last release until it is unbound.
  dev_->set_pixel_shader(red);
  // The binding now holds the only remaining reference, so red must not be used after the
  // unbinding below.
  red->release();
  clear(0xFF000000);
  ASSERT_EQ(draw_square(10.0f), os::s_ok);
  EXPECT_TRUE(near_color(pixel(160, 120), 255, 0, 0, 0));
  dev_->set_pixel_shader(nullptr);
  green->release();
}

TEST_F(shader_stage_test, bad_shaders_are_refused_and_reported_once) {
  gfx::vertex_shader* v = nullptr;
  std::string log;
  // Source that does not compile gives e_fail, a null result and a filled log, while the null
  // arguments below are refused as an invalid call.
  EXPECT_EQ(dev_->create_vertex_shader("#version 330 core\nnot glsl", &v, &log), os::e_fail);
  EXPECT_EQ(v, nullptr);
  EXPECT_FALSE(log.empty());
  EXPECT_EQ(dev_->create_pixel_shader(nullptr, nullptr, &log), os::err_invalidcall);
  // A released shader is no longer one of the device's.
  gfx::vertex_shader* gone = make_vertex(plain_vertex_shader);
  // Never bound, so this release is the last one, unlike red in the test above, which its binding
  // kept alive.
  gone->release();
  EXPECT_EQ(dev_->set_vertex_shader(gone), os::err_invalidcall);
  const float big[4] = {};
  // The register index 256 is what gets refused; the array is large enough for the one register
  // asked for.
  EXPECT_EQ(dev_->set_pixel_shader_constant_f(256, big, 1), os::err_invalidcall);

  // Outputs of another type than the pipeline's: the stages do not link; its draws fail, the
  // log has one line for the combination, and the next stages draw.
  gfx::vertex_shader* wrong = make_vertex(R"(#version 330 core
layout(location = 0) in vec3 a_position;
uniform vec4 c[4];
out vec2 v_tc0;
void main() {
  gl_Position = vec4(a_position, 1.0) * mat4(c[0], c[1], c[2], c[3]);
  v_tc0 = vec2(0.5);
})");
  // It compiles on its own. The vec2 v_tc0 clashes with the pipeline's vec4 only once the stages
  // are joined, so the error appears at the draw.
  ASSERT_NE(wrong, nullptr);
  dev_->set_vertex_shader(wrong);
  EXPECT_EQ(draw_square(10.0f), os::err_invalidcall);
  // The same combination again: it must keep failing without adding a second line. The count of
  // one also shows that the refusals above wrote nothing to log_.
  EXPECT_EQ(draw_square(10.0f), os::err_invalidcall);
  EXPECT_EQ(log_.size(), 1u);
  gfx::vertex_shader* right = make_vertex(plain_vertex_shader);
  dev_->set_vertex_shader(right);
  clear(0xFF000000);
  ASSERT_EQ(draw_square(10.0f), os::s_ok);
  // A tolerance of 1 because 0.5 * 255 = 127.5 may round either way.
  EXPECT_TRUE(near_color(pixel(160, 120), 255, 128, 0, 1));
  dev_->set_vertex_shader(nullptr);
  wrong->release();
  right->release();
}

}  // namespace
}  // namespace gfx_test
