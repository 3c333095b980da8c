// The render passes on the real device in the running program: the stencil shadow overlay, the
// night-vision image and the external panel's light, the near view's steps as a probe sees
// them, the scan map of a notched box, the thumbnail, the remote camera's timing, the night
// light's index, and where the shadow map looks from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "platform/image/image.h"
#include "platform/math/math.h"
#include "scene/offscreen_views.h"
#include "scene/render_probe.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/camera.h"
#include "scene_graph/light.h"
#include "scene_graph/mesh.h"
#include "support/program_harness.h"
#include "vehicles/vehicle.h"

namespace {

namespace gfx = platform::gfx;
namespace math = platform::math;
namespace os = platform::os;
using gfx::rs;

// Records every begin and end it is told of.
class trace_probe : public render_probe {
 public:
  // The name is copied behind a sign, so the events keep the nesting and order of the steps and do
  // not depend on the caller's pointer.
  void begin(const char* name) override { events.push_back(std::string("+") + name); }
  void end(const char* name) override { events.push_back(std::string("-") + name); }
  // Compares the whole name, so "near_view" does not count "near.sky". Each match adds 1, as a
  // true comparison converts to 1.
  int begins(const std::string& name) const {
    int n = 0;
    for (const std::string& e : events) n += e == "+" + name;
    return n;
  }
  // Grows for as long as the probe lives; a test that needs the count for one frame takes a
  // difference.
  std::vector<std::string> events;
};

struct rgb {
  int r, g, b;
};

// Alpha is dropped: 0xFFC8C8C8 becomes 200, 200, 200.
rgb split(gfx::argb c) {
  return {static_cast<int>(c >> 16 & 0xFF), static_cast<int>(c >> 8 & 0xFF),
          static_cast<int>(c & 0xFF)};
}

class RenderPasses : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program.started());
    ASSERT_NE(app.device, nullptr);
    test_support::enter_running_scene();
  }
  // The probes are locals of the test bodies and are gone by now, so the pointer is cleared before
  // the program member is destroyed. The two switches are put back for the next test.
  void TearDown() override {
    world.probe = nullptr;
    world.panel_on = 0;
    app.night_vision = 0;
  }

  // Reads a rectangle one pixel wide and high, its right and bottom edges excluded. A failed read
  // records a failure and returns black.
  static rgb back_buffer_pixel(int x, int y) {
    gfx::surface* bb = nullptr;
    app.device->get_back_buffer(&bb);
    std::vector<gfx::argb> px;
    EXPECT_EQ(app.device->read_pixels(bb, {x, y, x + 1, y + 1}, px), os::s_ok);
    bb->release();
    return split(px.empty() ? 0 : px[0]);
  }

  // Fills level 0 of a render texture with one colour.
  static void fill(gfx::texture* t, gfx::argb colour) {
    gfx::surface* level = nullptr;
    ASSERT_EQ(t->get_surface_level(0, &level), os::s_ok);
    ASSERT_EQ(proxie.half_render_surface->begin_scene(level, nullptr), os::s_ok);
    // begin_scene has made the texture's level the target, so this clear fills the texture and not
    // the back buffer.
    app.device->clear(0, nullptr, gfx::clear_target, colour, 1.0f, 0);
    proxie.half_render_surface->end_scene();
    level->release();
  }

  test_support::program_harness program;
};

// Marks the stencil inside a screen rectangle (ALWAYS, INCR) without touching the colour.
void mark_stencil(gfx::device& d, float x0, float y0, float x1, float y1) {
  // The field order has to match the vertex format set below: a position already in screen pixels
  // with its rhw, then the diffuse colour.
  struct vertex {
    float x, y, z, rhw;
    std::uint32_t colour;
  };
  constexpr std::uint32_t opaque = 0xFF000000u;  // passes the render defaults' alpha test
  // Strip order: bottom left, top left, bottom right, top right, which gives two triangles
  // covering the rectangle.
  const vertex quad[4] = {{x0, y1, 0, 1, opaque}, {x0, y0, 0, 1, opaque},
                          {x1, y1, 0, 1, opaque}, {x1, y0, 0, 1, opaque}};
  // Culling and depth are off so that neither the winding nor the depth buffer can keep a pixel
  // from being marked. A cleared stencil value of 0 then rises to 1 inside the rectangle.
  d.set_render_state(rs::cull_mode, gfx::value::cull_none);
  d.set_render_state(rs::zenable, gfx::value::zb_false);
  d.set_render_state(rs::color_write_enable, 0);
  d.set_render_state(rs::stencil_enable, 1);
  d.set_render_state(rs::stencil_func, gfx::value::cmp_always);
  d.set_render_state(rs::stencil_pass, gfx::value::stencil_incr);
  d.set_render_state(rs::stencil_ref, 1);
  d.set_fvf(gfx::fvf::xyzrhw | gfx::fvf::diffuse);
  d.draw_primitive_up(gfx::primitive::triangle_strip, 2, quad, sizeof(vertex));
  // Colour writes, depth and culling return to what the overlay needs for drawing. The stencil
  // function, operation and reference stay as set above, with the test itself switched off.
  d.set_render_state(rs::color_write_enable, 0xF);
  d.set_render_state(rs::stencil_enable, 0);
  d.set_render_state(rs::zenable, gfx::value::zb_true);
  d.set_render_state(rs::cull_mode, static_cast<std::uint32_t>(app.cull_mode));
}

TEST_F(RenderPasses, TheShadowOverlayHalvesOnlyTheStencilMarkedPixels) {
  gfx::device& d = *app.device;
  // The second round marks nothing and expects 200 everywhere, which shows that the darkening
  // depends on the stencil and is not a full-screen effect.
  for (const bool marked : {true, false}) {
    SCOPED_TRACE(marked ? "marked rectangle" : "empty stencil");
    d.begin_scene();
    d.clear(0, nullptr, gfx::clear_target | gfx::clear_zbuffer | gfx::clear_stencil,
            0xFFC8C8C8u, 1.0f, 0);
    app.set_render_defaults(true);  // the default counter-clockwise cull
    if (marked) mark_stencil(d, 100.0f, 80.0f, 200.0f, 160.0f);
    proxie.draw_shadow_overlay();
    d.end_scene();
    // The first point lies inside the marked rectangle, x 100 to 200 and y 80 to 160; the second
    // lies well outside. The clear colour 0xC8 is 200, so half of it is 100.
    const rgb inside = back_buffer_pixel(150, 120), outside = back_buffer_pixel(20, 20);
    EXPECT_NEAR(inside.g, marked ? 100 : 200, 3);
    EXPECT_NEAR(inside.r, marked ? 100 : 200, 3);
    EXPECT_EQ(outside.g, 200);
  }
}

TEST_F(RenderPasses, NightVisionShowsTheSecondViewInGreenOverBlack) {
  ASSERT_NE(proxie.second_view_texture, nullptr);
  // Red and blue expect about half the green, as in 57, 115, 57. A black source still expects a
  // green of 26, so the image has a floor above black.
  const struct {
    std::uint32_t green;
    rgb expected;
  } cases[] = {{0x00, {13, 26, 13}}, {0x80, {57, 115, 57}}, {0xFF, {128, 255, 128}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.green);
    fill(proxie.second_view_texture, 0xFF000000u | c.green << 8);
    world.render_texture_view();
    // Three scattered points, so that an image covering only part of the window fails.
    for (const auto& [x, y] : {std::pair{160, 120}, std::pair{40, 200}, std::pair{300, 200}}) {
      const rgb p = back_buffer_pixel(x, y);
      EXPECT_NEAR(p.r, c.expected.r, 4);
      EXPECT_NEAR(p.g, c.expected.g, 4);
      EXPECT_NEAR(p.b, c.expected.b, 4);
    }
  }
}

TEST_F(RenderPasses, TheExternalPanelPutsLightZeroBack) {
  gfx::device& d = *app.device;
  // The values are unlike one another, so a light that is only partly put back shows up in the
  // fields compared below.
  gfx::light before;
  before.type = gfx::light_type::point;
  before.diffuse = {0.1f, 0.2f, 0.3f, 1.0f};
  before.position = {1.0f, 2.0f, 3.0f};
  before.range = 42.0f;
  d.set_light(0, before);
  world.panel_on = 1;
  app.night_vision = 1;
  world.render_texture_view();
  gfx::light after;
  d.get_light(0, after);
  EXPECT_EQ(after.type, before.type);
  EXPECT_FLOAT_EQ(after.diffuse.b, before.diffuse.b);
  EXPECT_FLOAT_EQ(after.position.z, before.position.z);
  EXPECT_FLOAT_EQ(after.range, before.range);
}

TEST_F(RenderPasses, TheNearViewRunsItsStepsInOrderInsideOneScene) {
  trace_probe trace;
  world.probe = &trace;
  proxie.near_view = 1;
  app.night_vision = 0;
  // Above the clouds the transparent objects come first.
  proxie.cloud_base = proxie.camera_alt - 1.0f;
  world.render_frame();
  // Detached at once, so the events hold this one frame only.
  world.probe = nullptr;
  std::vector<std::string> steps;
  for (const std::string& e : trace.events) {
    // Only the begins are kept, without their sign, which leaves the steps in starting order.
    if (e.starts_with("+")) steps.push_back(e.substr(1));
  }
  const std::vector<std::string> head = {"near_view", "near.sky", "near.sea", "near.terrain",
                                         "near.objects"};
  ASSERT_GE(steps.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + 5), head);
  // Position of a step's first begin. A step that never ran gives steps.size(), which fails on the
  // left of EXPECT_LT.
  const auto at = [&](const char* name) {
    return std::find(steps.begin(), steps.end(), name) - steps.begin();
  };
  EXPECT_LT(at("near.transparent"), at("near.weather"));
  EXPECT_LT(at("near.effects_root"), at("near.panel"));
  EXPECT_LT(at("near.panel"), at("gui"));
  EXPECT_EQ(trace.events.back(), "-near_view") << "the GUI draws inside the path";
}

// A 10 m box, its top at y = 10 except a notch down to y = 5 in its north-west quarter.
std::string notched_box() {
  // Four corners at one height, clockwise as seen from above with north up, so the faces look
  // upwards.
  const auto quad = [](float x0, float z0, float x1, float z1, float y) {
    const auto v = [&](float x, float z) {
      return std::to_string(x) + ";" + std::to_string(y) + ";" + std::to_string(z) + ";";
    };
    return v(x0, z0) + "," + v(x0, z1) + "," + v(x1, z1) + "," + v(x1, z0);
  };
  std::string faces;
  for (int q = 0; q < 4; ++q) {
    // Each quad has its own four vertices and two triangles: quad 1 gives 4,5,6 and 4,6,7. The
    // last face closes the list with two semicolons instead of a comma.
    const int b = q * 4;
    faces += "3;" + std::to_string(b) + "," + std::to_string(b + 1) + "," + std::to_string(b + 2) +
             ";,3;" + std::to_string(b) + "," + std::to_string(b + 2) + "," +
             std::to_string(b + 3) + (q == 3 ? ";;" : ";,");
  }
  // Only the four top quads are written, south-west, south-east, north-east and north-west,
  // without side walls. They share no vertices, so the height jumps at the notch instead of
  // sloping.
  return "xof 0303txt 0032\nMesh box {\n16;\n" + quad(-5, -5, 0, 0, 10) + ",\n" +
         quad(0, -5, 5, 0, 10) + ",\n" + quad(0, 0, 5, 5, 10) + ",\n" + quad(-5, 0, 0, 5, 5) +
         ";\n8;\n" + faces +
         "\nMeshMaterialList { 1; 8; 0,0,0,0,0,0,0,0;; Material { 1;1;1;1;; 0.0; 0;0;0;; "
         "0;0;0;; } }\n}\n";
}

TEST_F(RenderPasses, TheScanMapHoldsTheHeightsOfTheScannedTops) {
  ASSERT_NE(world.scan_map, nullptr);
  ASSERT_NE(world.land.objects_frame, nullptr);
  world.camera.set_position(0.0f, 20.0f, 0.0f);
  world.camera.update_world();
  program.folder().write("box.x", notched_box());
  auto box = std::make_unique<mesh>();
  ASSERT_TRUE(box->load("box.x"));
  world.land.objects_frame->add_child(box.get());
  // Brings the new child's world placement up to date before the scan draws it.
  world.land.objects_frame->update_world();
  world.render_scan_map();
  // The frame holds a plain pointer, so the box is taken out before the assertion below can leave
  // the test and free it.
  world.land.objects_frame->remove_child(box.get());
  ASSERT_TRUE(world.scan_map_valid);

  // Undoes the cell's encoding: the low 24 bits count 1/256 m, measured from a base that includes
  // the origin's height and the scan level. With both at zero, a 10 m top is stored as 2560.
  const auto height = [](int column, int row) {
    const std::uint32_t cell = world.scan_map[row * scan_map_size + column];
    return static_cast<float>(cell & 0xFFFFFF) / 256.0f - proxie.origin_offset[1] -
           proxie.scan_map_level;
  };
  // Cells of 0.5 m: column 256 + 2x, row 256 - 2z about the scan centre.
  const struct {
    // Column 261 is x = 2.5 and row 261 is z = -2.5. Column 251 with row 251 is x = -2.5, z = 2.5,
    // inside the notch, hence 5 m.
    int column, row;
    float top;
  } tops[] = {{261, 261, 10.0f}, {261, 251, 10.0f}, {251, 261, 10.0f}, {251, 251, 5.0f}};
  for (const auto& t : tops) {
    SCOPED_TRACE(testing::Message() << t.column << "," << t.row);
    EXPECT_NEAR(height(t.column, t.row), t.top, 0.01f);
    // A top byte of 0xFF marks a cell where something was scanned; an empty cell is 0 as a whole.
    EXPECT_EQ(world.scan_map[t.row * scan_map_size + t.column] >> 24, 0xFFu);
  }
  // Column 10 and row 10 are x = -123 and z = 123, far off the 10 m box.
  EXPECT_EQ(world.scan_map[10 * scan_map_size + 10], 0u) << "nothing scannable there";
  EXPECT_FLOAT_EQ(proxie.scan_centre[0], proxie.origin_offset[0]);
}

TEST_F(RenderPasses, AScanSurfaceOfAnotherSizeCopiesNothing) {
  // The program's own surface is set aside while a smaller one takes its slot, and goes back once
  // the small one is released.
  gfx::surface* const kept = proxie.scan_surface;
  proxie.scan_surface = nullptr;
  ASSERT_TRUE(app.create_render_target(&proxie.scan_surface, 256, 256, gfx::format::a8r8g8b8));
  // A marker value and a raised flag: the first has to survive the call, while the second has to
  // be cleared by it.
  world.scan_map[0] = 0x12345678u;
  world.scan_map_valid = 1;
  world.render_scan_map();
  EXPECT_EQ(world.scan_map[0], 0x12345678u);
  EXPECT_FALSE(world.scan_map_valid);
  gfx::release(proxie.scan_surface);
  proxie.scan_surface = kept;
}

TEST_F(RenderPasses, AThumbnailOfTheClearedWaterSavesAtItsSize) {
  proxie.camera_above_water = 0;  // under water only the clear colour shows
  app.use_caustics = 0;
  proxie.sky_color_dark[0] = 40, proxie.sky_color_dark[1] = 120, proxie.sky_color_dark[2] = 200;
  gfx::texture* thumb = nullptr;
  world.render_thumbnail(&thumb, 160, 120);
  ASSERT_NE(thumb, nullptr);
  ASSERT_TRUE(app.save_texture(thumb, "thumb.jpg", image_file::jpeg));
  gfx::release(thumb);
  const std::string file = program.folder().read("thumb.jpg");
  platform::image::image img;
  std::string error;
  ASSERT_TRUE(platform::image::read(
      std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()), img, error))
      << error;
  EXPECT_EQ(img.width, 160u);
  EXPECT_EQ(img.height, 120u);
  // Steps to row 60 and column 80, the middle of 160 by 120, at four bytes a pixel. row_pitch is
  // used because a stored row may be longer than its pixels.
  const std::uint8_t* centre = img.at(0, 0).bytes.data() + 60 * img.at(0, 0).row_pitch + 80 * 4;
  // The bytes run blue, green, red, so index 2 is the red 40. The tolerance of 6 allows for JPEG
  // loss.
  EXPECT_NEAR(centre[2], 40, 6);
  EXPECT_NEAR(centre[1], 120, 6);
  EXPECT_NEAR(centre[0], 200, 6);
}

TEST_F(RenderPasses, AThumbnailThatCannotBeMadeLeavesANullSlot) {
  // One more than the largest size allowed; the other two rows fail on a zero width and a zero
  // height.
  const auto too_wide = static_cast<std::uint32_t>(app.max_texture_size) + 1;
  const struct {
    std::uint32_t width, height;
  } sizes[] = {{0, 120}, {160, 0}, {too_wide, 16}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(s.width);
    gfx::texture* slot = nullptr;
    world.render_thumbnail(&slot, 16, 16);  // an old texture, released first
    ASSERT_NE(slot, nullptr);
    // Cleared after the good thumbnail, so the single line counted below belongs to the failed
    // one.
    app.clear_log();
    world.render_thumbnail(&slot, s.width, s.height);
    EXPECT_EQ(slot, nullptr);
    const std::string log = app.log_text();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  }
}

TEST_F(RenderPasses, TheRemoteCameraRunsWhileItsWindowDrawsAtMostEvery30Ms) {
  auto v = std::make_unique<vehicle>();
  auto pov = std::make_unique<pov_camera>();
  v->pov_camera = pov.get();
  // A plain pointer to a local vehicle, which is why it is set back to null before the test ends.
  world.current_vehicle = v.get();
  trace_probe trace;
  world.probe = &trace;
  // The rows build on each other, since the 30 ms count from the last run. Row two is 20 ms after
  // the run at 10000 and is skipped; row three is exactly 30 ms after it and runs. Row four is
  // skipped only because its window is 110 ms old; at exactly 100 ms the pass runs again.
  const struct {
    std::uint32_t clock, drawn;
    bool runs;
  } frames[] = {
      {10000, 9950, true},    // the window drew 50 ms ago
      {10020, 10000, false},  // 20 ms after the last run
      {10030, 10000, true},   // 30 ms after it
      {10200, 10090, false},  // the window last drew 110 ms ago
      {10200, 10100, true},   // 100 ms ago
  };
  for (const auto& f : frames) {
    SCOPED_TRACE(f.clock);
    proxie.clock_ms = f.clock;
    proxie.remote_camera_drawn_ms = f.drawn;
    // The probe keeps the events of earlier rows, so the pass is counted as a difference.
    const int before = trace.begins("remote_camera");
    world.run_offscreen_passes();
    EXPECT_EQ(trace.begins("remote_camera") - before, f.runs ? 1 : 0);
  }
  world.current_vehicle = nullptr;
  EXPECT_EQ(proxie.current_camera.projection, &world.camera.projection)
      << "the main camera is current again";
}

TEST_F(RenderPasses, NightVisionGivesItsLightIndexBackEveryFrame) {
  // Taking an index and returning it at once shows which one the pool hands out next. The same
  // probe after the loop must give the same index.
  const int first_free = alloc_light_index();
  free_light_index(first_free);
  const gfx::light* const sun = proxie.sun_light;
  const float sun_green = proxie.sun_color[1];
  app.night_vision = 1;
  // One frame more than the pool holds: a leaked index would empty it.
  for (int i = 0; i <= light_pool_size; ++i) world.run_offscreen_passes();
  // Night vision must also leave the sun's light pointer and colour as it found them.
  EXPECT_EQ(proxie.sun_light, sun);
  EXPECT_FLOAT_EQ(proxie.sun_color[1], sun_green);
  const int again = alloc_light_index();
  free_light_index(again);
  EXPECT_EQ(again, first_free);
}

TEST_F(RenderPasses, TheShadowMapKeepsItsEyeUntilItMoves50MWithoutDynamicShadows) {
  // A 40 m move keeps the map and a 60 m move renews it; with dynamic shadows even 40 m renews it.
  const struct {
    bool dynamic;
    float move;
    bool new_map;
  } cases[] = {{false, 40.0f, false}, {false, 60.0f, true}, {true, 40.0f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.move);
    app.dynamic_shadows = c.dynamic;
    world.camera.set_position(1000.0f, 100.0f, 0.0f);  // far from the last map's eye
    world.camera.update_world();
    world.render_shadow_pass();
    // Copied by value, because the next pass may overwrite the matrix in place.
    const math::matrix first = proxie.shadow_matrices[1];
    world.camera.set_position(1000.0f + c.move, 100.0f, 0.0f);
    world.camera.update_world();
    world.render_shadow_pass();
    EXPECT_EQ(std::memcmp(&proxie.shadow_matrices[1], &first, sizeof(first)) != 0, c.new_map);
    // Moves the eye kept by the pass 6000 m from the next row's start, so that row's first pass
    // has to make a new map whatever the row before left behind.
    world.camera.set_position(-5000.0f, 100.0f, 0.0f);
    world.camera.update_world();
    world.render_shadow_pass();
  }
  app.dynamic_shadows = 0;
}

TEST_F(RenderPasses, TheAltitudeGridLiesAtItsHeightAboveSeaLevel) {
  gfx::device& d = *app.device;
  world.camera.set_position(0.0f, 100.0f, 0.0f);
  world.camera.set_direction(0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 1.0f);  // straight down, north up
  world.camera.update_world();
  const struct {
    // The grid's world height is height minus origin_y. 1050 - 1000 = 50 lies below the camera at
    // 100 and is seen; 150 - 0 = 150 lies above it, behind a camera that looks down.
    float origin_y, height;
    bool seen;
  } cases[] = {{1000.0f, 1050.0f, true}, {0.0f, 150.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    proxie.origin_offset[1] = c.origin_y;
    d.begin_scene();
    d.clear(0, nullptr, gfx::clear_target | gfx::clear_zbuffer, 0xFF000000u, 1.0f, 0);
    app.set_render_defaults(true);
    world.camera.apply_view(0);
    d.set_render_state(rs::lighting, 0);
    d.set_render_state(rs::fog_enable, 0);
    proxie.draw_height_grid(c.height);
    d.end_scene();
    // The grid leaves the depth test off, so whatever draws next has to set the state it needs.
    EXPECT_EQ(d.get_render_state(rs::zenable), gfx::value::zb_false);
    // Looking down from 100 m, a grid 50 m below crosses the middle row and column.
    const gfx::viewport vp = d.get_viewport();
    const int w = static_cast<int>(vp.width), h = static_cast<int>(vp.height);
    const auto is_yellow = [](rgb p) { return p.r > 200 && p.g > 200 && p.b < 60; };
    bool yellow = false;
    // Walks down the middle column and along the middle row at once. The smaller side bounds i, so
    // both reads stay inside the window.
    for (int i = 0; i < std::min(w, h) && !yellow; i += 2) {
      yellow = is_yellow(back_buffer_pixel(w / 2, i)) || is_yellow(back_buffer_pixel(i, h / 2));
    }
    EXPECT_EQ(yellow, c.seen);
  }
  proxie.origin_offset[1] = 0.0f;
}

float flat(float, float) {
  return 0.0f;
}
// Ground that is 60 m high beyond z = 40 and 0 m before it.
float step_north(float, float z) {
  return z > 40.0f ? 60.0f : 0.0f;
}

TEST(ShadowView, BisectsTheCameraRayThreeTimesAgainstTheSurface) {
  const math::vector3 sun{0.0f, -1.0f, 0.0f};
  const math::vector3 camera{0.0f, 100.0f, 0.0f};
  const float r = 0.70710678f;
  // At 45 degrees the ray from 100 m reaches flat ground after 141.42 m, and the expected centre
  // is three quarters along, at 106.066. With the step, the halfway point at y 50 is under the 60
  // m ground, so the centre falls back to a quarter, 35.355. Looking up, a drop of 0.2 per metre
  // reaches the ground after 500 m, and three quarters of that is 375. The size adds the 50 passed
  // in.
  const struct {
    const char* name;
    math::vector3 forward;
    height_at_fn surface;
    math::vector3 centre;
    float size;
  } cases[] = {
      {"flat ground at 45 degrees", {0.0f, -r, r}, flat, {0.0f, 25.0f, 75.0f}, 106.066f + 50.0f},
      {"a 60 m step ahead", {0.0f, -r, r}, step_north, {0.0f, 75.0f, 25.0f}, 35.355f + 50.0f},
      {"looking up descends at slope -0.2", {0.0f, 0.5f, 0.866f}, flat, {0.0f, 25.0f, 324.75f},
       375.0f + 50.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const shadow_view v = find_shadow_view(camera, c.forward, sun, 50.0f, c.surface, flat);
    EXPECT_NEAR(v.centre.y, c.centre.y, 0.01f);
    EXPECT_NEAR(v.centre.z, c.centre.z, 0.01f);
    EXPECT_NEAR(v.size, c.size, 0.01f);
    // The sun points straight down, so the eye is above the centre by the view's size: 25 +
    // 156.066 on flat ground.
    EXPECT_NEAR(v.eye.y, c.centre.y + c.size, 0.01f) << "the eye looks down the sun's ray";
    // The light's view puts the centre straight ahead, s metres away.
    const math::vector3 seen = math::vec3_transform_coord(v.centre, v.view);
    EXPECT_NEAR(seen.x, 0.0f, 0.01f);
    EXPECT_NEAR(seen.z, c.size, 0.01f);
  }
}

TEST(SeaClipPlanes, KeepTheCameraSideForReflectionAndTheOtherForRefraction) {
  const float origin_y = 30.0f, sea_level = 2.0f;
  // World y of the sea surface: sea_level - origin_y.
  const math::vector3 above{0.0f, -27.0f, 0.0f}, below{0.0f, -29.0f, 0.0f};
  const struct {
    int pass;
    bool above_water;
    bool keeps_above;
  } cases[] = {{1, true, true}, {1, false, false}, {2, true, false}, {2, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pass << " " << c.above_water);
    const math::plane p = sea_clip_plane(c.pass, c.above_water, origin_y, sea_level);
    // Both sides are checked, so a plane that keeps everything or nothing fails as well.
    EXPECT_EQ(math::plane_dot_coord(p, above) > 0.0f, c.keeps_above);
    EXPECT_EQ(math::plane_dot_coord(p, below) > 0.0f, !c.keeps_above);
  }
}

}  // namespace
