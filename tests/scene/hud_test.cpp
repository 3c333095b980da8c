// The head-up display painters drawn into 640 x 480 contexts for known attitudes and vehicle
// values, checked by their pixels: sky and ground, the ladder, tapes and texts.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "platform/gdi/context.h"
#include "platform/gdi/texture_context.h"
#include "scene/hud_input.h"
#include "scene/scene_proxie.h"

namespace {

namespace gdi = platform::gdi;

constexpr std::uint32_t white = 0xFFFFFFFF;
constexpr std::uint32_t black = 0xFF000000;
constexpr std::uint32_t sky = 0xFF3C5DAA;     // 60, 93, 170
constexpr std::uint32_t ground = 0xFF54340E;  // 84, 52, 14

class Hud : public ::testing::Test {
 protected:
  void SetUp() override {
    proxie_->load_overlay_objects();
    app.hud_shown = 0;
    in_.camera.fov = 1.0f;
  }

  gdi::context paint(void (scene_proxie::*painter)(gdi::context&, const hud_input&) const) {
    std::optional<gdi::context> dc = gdi::context::create(640, 480);
    EXPECT_TRUE(dc);
    ((*proxie_).*painter)(*dc, in_);
    return std::move(*dc);
  }

  // Whether every pixel the text inks on its own (black on white, in the overlay font at
  // the point's pixel) is inked in `dc` too, in `ink`.
  bool shows(const gdi::context& dc, float x, float y, const char* text,
             std::uint32_t ink = black) const {
    return shows_at(dc, {graphics::pixel_x(x), graphics::pixel_y(y)}, text, ink);
  }
  bool shows_at(const gdi::context& dc, gdi::point at, const char* text, std::uint32_t ink) const {
    std::optional<gdi::context> ref = gdi::context::create(640, 480);
    ref->fill_rect({0, 0, 640, 480}, {{255, 255, 255}});
    ref->select(proxie_->overlay_font);
    ref->text_out(at.x, at.y, text);
    int inked = 0;
    for (int py = 0; py < 480; ++py) {
      for (int px = 0; px < 640; ++px) {
        if (ref->pixel(px, py) != black) continue;
        ++inked;
        if (dc.pixel(px, py) != ink) return false;
      }
    }
    return inked > 0;
  }

  // Pixels of the box that are neither of the two colours.
  static int other_pixels(const gdi::context& dc, gdi::rect box, std::uint32_t a, std::uint32_t b) {
    int n = 0;
    for (int y = box.top; y < box.bottom; ++y) {
      for (int x = box.left; x < box.right; ++x) n += dc.pixel(x, y) != a && dc.pixel(x, y) != b;
    }
    return n;
  }

  std::unique_ptr<scene_proxie> proxie_ = std::make_unique<scene_proxie>();
  hud_input in_;
  hud_vehicle vehicle_;
};

TEST_F(Hud, DrawingObjectsAreMadeAndFreed) {
  EXPECT_TRUE(proxie_->overlay_font.valid());
  EXPECT_EQ(proxie_->black_pen.width, 2);
  EXPECT_EQ(proxie_->white_pen.colour.g, 255);
  EXPECT_EQ(proxie_->brown_brush.colour.r, 84);
  EXPECT_EQ(proxie_->blue_brush.colour.b, 170);
  proxie_->release_overlay_objects();
  proxie_->release_overlay_objects();
  EXPECT_FALSE(proxie_->overlay_font.valid());
}

TEST_F(Hud, AttitudeFrameFollowsPitchAndRoll) {
  struct row {
    const char* name;
    float pitch, roll;
    gdi::point sky_at, ground_at;
  };
  // The free camera's angles: level, nose up 10 degrees (the horizon 150 pixels lower), and
  // rolled a quarter turn (ground to the left).
  const row rows[] = {{"level", 0, 0, {20, 230}, {20, 250}},
                      {"nose up", 10.0f / 57.29578f, 0, {20, 380}, {20, 395}},
                      {"rolled", 0, 1.5707964f, {630, 240}, {10, 240}}};
  for (const row& r : rows) {
    in_.camera.pitch = r.pitch;
    in_.camera.roll = r.roll;
    const gdi::context dc = paint(&scene_proxie::draw_attitude_hud);
    SCOPED_TRACE(r.name);
    EXPECT_EQ(dc.pixel(r.sky_at.x, r.sky_at.y), sky);
    EXPECT_EQ(dc.pixel(r.ground_at.x, r.ground_at.y), ground);
  }
}

TEST_F(Hud, AttitudeLadderTapesAndTextsInWhite) {
  vehicle_.heading = 0.0f;
  vehicle_.altitude = 1000.0f / 3.28084f;
  vehicle_.gear_down = true;
  in_.vehicle = &vehicle_;
  const gdi::context dc = paint(&scene_proxie::draw_attitude_hud);
  // The horizon line across the centre; a five-degree line 0.314 units up at a field of
  // view of 1; the short one-degree line between.
  EXPECT_EQ(dc.pixel(300, 240), white);
  EXPECT_EQ(dc.pixel(300, 165), white);
  EXPECT_EQ(dc.pixel(320, 225), white);
  EXPECT_EQ(dc.pixel(300, 225), sky);
  // Its number at (0.2, 0.03) of the turned frame, whose x offsets take 240 pixels a unit.
  EXPECT_TRUE(shows_at(dc, {320 + 48, 240 - 7}, "0", white));
  EXPECT_TRUE(shows(dc, -0.03f, 0.82f, "000", white));  // heading 0 at the tape's centre
  EXPECT_TRUE(shows(dc, 0.78f, 0.03f, "1000", white));  // 1000 ft at the altitude mark
  EXPECT_TRUE(shows(dc, -0.3f, -0.72f, "Gear Down - Hook Up", white));
  EXPECT_TRUE(shows(dc, -0.3f, -0.82f, "Trim 0.0", white));
}

TEST_F(Hud, AttitudePainterWithoutVehicleStopsAfterTheSpeedTape) {
  const gdi::context dc = paint(&scene_proxie::draw_attitude_hud);
  EXPECT_EQ(dc.pixel(300, 240), white);                               // the ladder
  EXPECT_TRUE(shows(dc, -0.03f, 0.82f, "000", white));                // the heading tape
  EXPECT_EQ(other_pixels(dc, {150, 395, 460, 470}, ground, sky), 0);  // no status texts
  in_.vehicle = &vehicle_;
  EXPECT_GT(
      other_pixels(paint(&scene_proxie::draw_attitude_hud), {150, 395, 460, 470}, ground, sky), 0);
}

TEST_F(Hud, OverlayHeadingTapeAroundTheHeading) {
  // At 355 degrees the tape starts at 330 on its left end and 000 follows 350 right of the
  // centre, the heading half-way between them.
  vehicle_.heading = 355.0f / 57.29578f;
  in_.vehicle = &vehicle_;
  const gdi::context dc = paint(&scene_proxie::draw_hud);
  EXPECT_EQ(dc.pixel(10, 10), white);
  EXPECT_TRUE(shows(dc, -0.43f, 0.82f, "330"));
  EXPECT_TRUE(shows(dc, -0.11f, 0.82f, "350"));
  EXPECT_TRUE(shows(dc, 0.05f, 0.82f, "000"));
  EXPECT_EQ(dc.pixel(250, 71), black);  // the base line
}

TEST_F(Hud, OverlayLadderTurnsWithTheRoll) {
  vehicle_.roll = 0.5f;  // drawn turned by -0.5
  in_.vehicle = &vehicle_;
  const gdi::context dc = paint(&scene_proxie::draw_hud);
  EXPECT_EQ(
      dc.pixel(320 + std::lround(30 * std::cos(-0.5f)), 240 + std::lround(30 * std::sin(-0.5f))),
      black);
  EXPECT_EQ(dc.pixel(350, 240), white);
  // Without a vehicle the overlay still draws the ladder, last.
  in_.vehicle = nullptr;
  EXPECT_EQ(paint(&scene_proxie::draw_hud).pixel(350, 240), black);
}

TEST_F(Hud, OverlayStatusTexts) {
  struct row {
    const char* name;
    void (*set)(hud_vehicle&);
    float x, y;
    const char* text;
    bool shown;
  };
  const row rows[] = {
      {"mach 0.5 is not shown", [](hud_vehicle& v) { v.mach = 0.5f; }, -0.9f, -0.52f, "Mach 0.50",
       false},
      {"mach 0.51 is", [](hud_vehicle& v) { v.mach = 0.51f; }, -0.9f, -0.52f, "Mach 0.51", true},
      {"reverse and stall share a place", [](hud_vehicle& v) { v.reverse = v.stalled = true; },
       0.7f, -0.72f, "Stall", true},
      {"reverse", [](hud_vehicle& v) { v.reverse = true; }, 0.7f, -0.72f, "Reverse", true},
      {"store",
       [](hud_vehicle& v) {
         v.station = 2;
         v.store_name = "AIM-9";
         v.store_count = 4;
         v.store_used = 1;
       },
       -0.85f, -0.72f, "AIM-9 (3)", true},
      {"station", [](hud_vehicle& v) { v.station = 2; }, -0.85f, -0.82f, "Station 2", true},
      {"quad mode",
       [](hud_vehicle& v) {
         v.type = 13;
         v.quad_mode = 3;
       },
       -0.3f, -0.62f, "GPS Mode", true},
      {"helicopter",
       [](hud_vehicle& v) {
         v.type = 8;
         v.rotor_speed = 31.4159265f;
         v.torque = 7;
       },
       -0.3f, -0.62f, "Rotor RPM 300 - Torque 7", true},
      {"flaps and trim",
       [](hud_vehicle& v) {
         v.has_flaps = true;
         v.flap_step = 2;
         v.trim = 0.0174533f;
       },
       -0.3f, -0.82f, "Flaps 20% - Trim 1.0", true},
      {"engine rounds up",
       [](hud_vehicle& v) {
         v.has_engine = v.engine_running = true;
         v.throttle = 0.501f;
         v.fuel = 0.25f;
       },
       -0.3f, -0.92f, "Throttle 51% - Fuel 25%", true},
      {"engine off",
       [](hud_vehicle& v) {
         v.has_engine = true;
         v.fuel = 1.0f;
       },
       -0.3f, -0.92f, "Engine OFF - Fuel 100%", true},
      {"climb", [](hud_vehicle& v) { v.vertical_speed = 5.08f; }, 0.75f, 0.71f, "1000", true},
      {"far left waypoint C",
       [](hud_vehicle& v) {
         v.waypoint = 3;
         v.waypoint_bearing = -2.0f;
         v.waypoint_distance = 3704.0f;
       },
       -0.55f, 1.0f, "Wpt C", true},
      {"its distance",
       [](hud_vehicle& v) {
         v.waypoint = 3;
         v.waypoint_bearing = -2.0f;
         v.waypoint_distance = 3704.0f;
       },
       -0.55f, 0.92f, "2.00 nm", true},
  };
  for (const row& r : rows) {
    vehicle_ = {};
    r.set(vehicle_);
    in_.vehicle = &vehicle_;
    EXPECT_EQ(shows(paint(&scene_proxie::draw_hud), r.x, r.y, r.text), r.shown) << r.name;
  }
}

TEST_F(Hud, WindShowsOnlyWithinTheTape) {
  in_.camera.yaw = 1.0f;
  proxie_->wind_speed = 20.0f;
  proxie_->wind_dir = 1.0f;  // from straight behind: beyond the tape's ends
  EXPECT_FALSE(shows(paint(&scene_proxie::draw_hud), 2.83f, 1.0f, "Wind"));
  proxie_->wind_dir = 1.0f + 3.14159265f;  // from ahead
  const gdi::context dc = paint(&scene_proxie::draw_hud);
  EXPECT_TRUE(shows(dc, -0.05f, 1.0f, "Wind"));
  EXPECT_TRUE(shows(dc, -0.05f, 0.92f, "38.9 kt"));
}

TEST_F(Hud, RemoteCameraValues) {
  vehicle_.remaining_time = 12;
  vehicle_.camera_distance = 40.6f;
  in_.vehicle = &vehicle_;
  const gdi::context dc = paint(&scene_proxie::draw_remote_camera_hud);
  EXPECT_TRUE(shows(dc, -0.85f, -0.52f, "Time Left 12 sec"));
  EXPECT_TRUE(shows(dc, 0.6f, -0.52f, "Distance 40 m"));
  EXPECT_FALSE(shows(dc, -0.3f, -0.72f, "Gear Up - Hook Up"));  // no status texts here
}

TEST_F(Hud, AttitudeIntoAnR5G6B5Texture) {
  std::vector<std::uint16_t> texels(640 * 480, 0);
  std::optional<gdi::texture_context> t =
      gdi::texture_context::open(texels.data(), 1280, 640, 480, gdi::pixel_format::r5g6b5);
  ASSERT_TRUE(t);
  proxie_->draw_attitude_hud(t->dc(), in_);
  t->release();
  const auto rgb565 = [](int r, int g, int b) { return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3; };
  EXPECT_EQ(texels[10 * 640 + 10], rgb565(60, 93, 170));
  EXPECT_EQ(texels[470 * 640 + 10], rgb565(84, 52, 14));
}

}  // namespace
