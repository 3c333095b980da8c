// The cameras: the floating-origin trigger, the smoothing of the view offsets, the follow
// modes, keeping above the ground, zoom keys and wheel, the projections of each view, the
// published view pointers, and the viewpoint camera's rotations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>

#include "app/d3d_app.h"
#include "platform/math/math.h"
#include "platform/os/keys.h"
#include "recording_device.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/camera.h"
#include "scene_graph/light.h"

namespace {

namespace math = platform::math;
using math::vector3;

constexpr float pi = 3.14159265f;
// The unzoomed field of view, 45 degrees. The reported zoom is this angle divided by the current
// one.
constexpr float quarter_pi = 0.785398163f;

// The scene's own camera, free at the origin over an empty world.
class Camera : public ::testing::Test {
 protected:
  // The camera and the proxie are globals that carry state from test to test, so the fields the
  // tests change are set back here. Publishing comes last and aims the proxie's view pointers at
  // this camera, whichever one was published before.
  void SetUp() override {
    reset_world();
    cam.detach();
    cam.reset();
    cam.followed = nullptr;
    cam.look_at_mode = 0;
    cam.auto_zoom = 1;
    cam.view_pitch = cam.view_yaw = 0.0f;
    cam.follow_pitch = cam.follow_yaw = 0.0f;
    cam.follow_distance = 10.0f;
    for (float& m : cam.move) m = 0.0f;
    cam.fov = cam.normal_fov = quarter_pi;
    cam.publish();
  }
  // Tests let the camera follow frames that are locals of the test body, so the pointer is cleared
  // here before anything updates the camera again.
  void TearDown() override {
    cam.detach();
    cam.followed = nullptr;
    cam.reset();
    cam.publish();
    reset_world();
  }
  // The worked numbers in the tests depend on these values: a frame time of 0.1 s, ground at -100
  // m, water at 0 and a clock of 1000 ms with no hold on the wheel.
  static void reset_world() {
    for (int i = 0; i < 3; ++i) proxie.origin_offset[i] = proxie.origin_shift[i] = 0.0f;
    proxie.geo_origin[0] = proxie.geo_origin[1] = 0.0f;
    proxie.origin_shifted = 0;
    proxie.outside_height = -100.0f;
    proxie.tide_alt = 0.0f;
    proxie.near_view = 1;
    proxie.scenery_loaded = 0;
    proxie.frame_time = proxie.sim_frame_time = 0.1f;
    proxie.wheel_until = 0;
    proxie.clock_ms = 1000;
    proxie.status_line[0] = '\0';
    app.use_simple_chase = 1;
    app.camera_keys = 0;
  }
  // Returns a string so that EXPECT_EQ compares the text and not two char pointers.
  std::string status() const { return proxie.status_line; }

  camera& cam = world.camera;
};

TEST_F(Camera, LeavingTheFirstCellShiftsTheOriginByWholeCells) {
  const struct {
    vector3 position;
    bool shifted;
    vector3 shift;
  } cases[] = {
      {{1999.0f, 0.0f, -1500.0f}, true, {1000.0f, 0.0f, -1000.0f}},
      {{999.9f, 0.0f, 999.9f}, false, {}},
      {{1500.0f, 0.0f, 0.0f}, true, {1000.0f, 0.0f, 0.0f}},
      {{-999.9f, 0.0f, 0.0f}, false, {}},
      {{-1000.0f, 0.0f, 0.0f}, true, {-1000.0f, 0.0f, 0.0f}},
      {{0.0f, 2500.0f, 0.0f}, true, {0.0f, 2000.0f, 0.0f}},
  };
  for (const auto& c : cases) {
    // The offset has to start at 0 in each case, or it could not be compared with the shift of
    // this single update.
    reset_world();
    cam.set_position(c.position.x, c.position.y, c.position.z);
    cam.update(0.0f, 0.0f);
    EXPECT_EQ(static_cast<bool>(proxie.origin_shifted), c.shifted) << c.position.x;
    EXPECT_EQ(proxie.origin_shift[0], c.shift.x);
    EXPECT_EQ(proxie.origin_shift[1], c.shift.y);
    EXPECT_EQ(proxie.origin_shift[2], c.shift.z);
    EXPECT_EQ(proxie.origin_offset[0], c.shift.x);
    // The free camera moved back with the world.
    EXPECT_NEAR(cam.world.m[3][0], c.position.x - c.shift.x, 1e-3f);
    EXPECT_NEAR(cam.world.m[3][2], c.position.z - c.shift.z, 1e-3f);
  }
}

// From -pi + 0.1 to pi - 0.1 the direct way is almost a full turn, but across the wrap it is only
// 0.2. One update covers a quarter of that, 0.05. After 40 more, about 0.15 * 0.75^40 = 1.5e-6 is
// left.
TEST_F(Camera, ViewOffsetsApproachTheirTargetsTheShortWayAcrossTheWrap) {
  cam.view_yaw = -pi + 0.1f;
  cam.update(0.0f, pi - 0.1f);
  EXPECT_NEAR(cam.view_yaw, -pi + 0.05f, 1e-5f);  // a quarter of the 0.2 gap, backwards
  for (int i = 0; i < 40; ++i) cam.update(0.0f, pi - 0.1f);
  // Compared modulo a full turn, since the yaw may settle on either side of the wrap.
  EXPECT_NEAR(std::remainder(cam.view_yaw - (pi - 0.1f), 2.0f * pi), 0.0f, 1e-4f);
  cam.view_pitch = 0.0f;
  // A quarter of 0.003 is 0.00075, which is under the snapping limit.
  cam.update(0.003f, 0.0f);  // an offset below 0.001 is snapped to 0
  EXPECT_EQ(cam.view_pitch, 0.0f);
}

// Starting 0.5 m over ground at 10 m, the camera ends at 11.5 m. The same 0.5 m over water, with
// the sea floor far below, leaves it where it is.
TEST_F(Camera, AFreeCameraIsKeptAboveTheGroundButNotAboveTheWater) {
  proxie.outside_height = 10.0f;  // flat ground at 10 m
  cam.set_position(0.0f, 10.5f, 0.0f);
  cam.update(0.0f, 0.0f);
  EXPECT_FLOAT_EQ(cam.world.m[3][1], 11.5f);
  EXPECT_FLOAT_EQ(proxie.camera_ground, 10.0f);
  EXPECT_FLOAT_EQ(proxie.camera_clearance, 0.5f);  // measured before the lift
  EXPECT_TRUE(proxie.camera_above_water);

  proxie.outside_height = -100.0f;  // deep sea floor; water at 0
  cam.set_position(0.0f, 0.5f, 0.0f);
  cam.update(0.0f, 0.0f);
  EXPECT_FLOAT_EQ(cam.world.m[3][1], 0.5f);
  EXPECT_FALSE(proxie.camera_above_water);  // within the near plane of the surface
  EXPECT_FLOAT_EQ(proxie.camera_alt, 0.5f);
}

// At latitude 60 the expected turn is -1.732 * 1000 / 6366707, about -0.00027 rad. The tolerance
// is tight because the value itself is so small.
TEST_F(Camera, InTheGlobeViewAMoveEastTurnsTheMouseYawWithTheMeridians) {
  float mouse_yaw = 0.0f;
  proxie.current_camera.mouse_yaw = &mouse_yaw;
  proxie.near_view = 0;
  proxie.geo_origin[1] = 60.0f;  // the camera's latitude once update converts its position
  cam.set_rotation(pi / 2.0f, 0.0f, 0.0f);  // facing east
  cam.move[2] = 1000.0f / 0.9f;             // 1000 m after this update's decay
  cam.update(0.0f, 0.0f);
  EXPECT_NEAR(mouse_yaw, -std::tan(60.0f / 57.29578f) * 1000.0f / 6366707.0f, 1e-7f);
  // The slot points at a local variable, so it must be emptied before the test returns.
  proxie.current_camera.mouse_yaw = nullptr;
}

// At 20 m the angle becomes 0.5^0.8, about 0.574, narrower than the normal 0.785. Auto zoom is
// already switched on by SetUp.
TEST_F(Camera, LookAtModeWithAutoZoomNarrowsTheViewWithDistance) {
  frame target;
  target.set_position(0.0f, 0.0f, 20.0f);
  cam.followed = &target;
  cam.look_at_mode = 1;
  cam.update(0.0f, 0.0f);
  EXPECT_NEAR(cam.fov, std::pow(0.5f, 0.8f), 1e-5f);
  EXPECT_NEAR(cam.world.m[2][2], 1.0f, 1e-5f);  // facing the target
}

// One update turns the yaw by 2 * 0.1 = a fifth of the quarter turn to the target's heading, about
// 0.314. The eye sits the follow distance of 10 behind the target along the camera's own forward
// axis, not along the target's heading.
TEST_F(Camera, ChaseModeSitsBehindTheFollowedFrameAndTurnsTowardsItsHeading) {
  frame target;
  target.set_rotation(pi / 2.0f, 0.0f, 0.0f);  // heading east
  target.set_position(0.0f, 0.0f, 100.0f);
  cam.followed = &target;
  cam.update(0.0f, 0.0f);
  EXPECT_NEAR(cam.follow_yaw, 2.0f * 0.1f * pi / 2.0f, 1e-5f);
  const vector3 forward = matrix_forward(cam.world);
  const vector3 eye = target.world_position() - forward * 10.0f;
  EXPECT_NEAR(cam.world.m[3][0], eye.x, 1e-4f);
  EXPECT_NEAR(cam.world.m[3][2], eye.z, 1e-4f);

  // Keys move the follow distance down to the minimum.
  cam.move[2] = 50.0f;
  // A move of 50 far exceeds the distance of 10, so what is checked here is the clamp.
  cam.update(0.0f, 0.0f);
  EXPECT_EQ(cam.follow_distance, cam.min_distance);
}

// With simple chase off the pitch follows too, at the same rate: the target climbs at 0.5 rad and
// one update takes a fifth of it, 0.1.
TEST_F(Camera, ChasingPitchToo) {
  app.use_simple_chase = 0;
  frame target;
  target.set_rotation(0.0f, -0.5f, 0.0f);  // nose up: its forward climbs
  cam.followed = &target;
  cam.update(0.0f, 0.0f);
  const float climb = std::atan2(target.world.m[2][1], target.world.m[2][2]);
  EXPECT_NEAR(cam.follow_pitch, 2.0f * 0.1f * climb, 1e-5f);
}

// The parent's quarter turn makes the camera's forward axis +x, so a forward move shows up as x in
// the parent's position: the parent moves and carries the camera with it.
TEST_F(Camera, AnAttachedCameraMovesItsParentAlongItsAxes) {
  frame vehicle;
  vehicle.set_rotation(pi / 2.0f, 0.0f, 0.0f);
  vehicle.add_child(&cam);
  cam.move[2] = 1.0f;
  cam.update(0.0f, 0.0f);
  EXPECT_NEAR(vehicle.world.m[3][0], 0.9f, 1e-5f);  // decayed once, then along its forward
  cam.level_parent = 1;
  vehicle.set_rotation(pi / 2.0f, 0.3f, 0.2f);
  cam.update(0.0f, 0.0f);
  // This element is the height of the parent's up axis; 1 means that neither pitch nor roll is
  // left.
  EXPECT_NEAR(vehicle.world.m[1][1], 1.0f, 1e-5f);  // levelled to its heading
  // The parent is a local and the camera is not, so the link has to be cut before the parent goes.
  cam.detach();
}

// The limits are 2.0 and 0.01, which read as 0.785 / 2.0 = 0.39 and 0.785 / 0.01 = 78.54. The 300
// presses are there to run into each limit; the true argument restores the normal view at once.
TEST_F(Camera, ZoomKeysStopAtTheirLimitsAndReportTheZoom) {
  for (int i = 0; i < 300; ++i) cam.handle_key('X', false);
  EXPECT_FLOAT_EQ(cam.fov, 2.0f);
  EXPECT_EQ(status(), "Zoom = 0.39");
  for (int i = 0; i < 300; ++i) cam.handle_key('Z', false);
  EXPECT_FLOAT_EQ(cam.fov, 0.01f);
  EXPECT_EQ(status(), "Zoom = 78.54");
  cam.handle_key('X', true);
  EXPECT_FLOAT_EQ(cam.fov, quarter_pi);
  EXPECT_EQ(status(), "Zoom = 1.00");
}

// The key changes both the normal angle and the current one, so the view switches at once.
TEST_F(Camera, F7SwitchesBetweenTheWideAndTheNormalView) {
  const int f7 = platform::os::vk_f1 + 6;
  cam.handle_key(f7, false);
  EXPECT_FLOAT_EQ(cam.normal_fov, 1.0f);
  EXPECT_FLOAT_EQ(cam.fov, 1.0f);
  EXPECT_EQ(status(), "Wide View");
  cam.handle_key(f7, false);
  EXPECT_FLOAT_EQ(cam.normal_fov, quarter_pi);
  EXPECT_FLOAT_EQ(cam.fov, quarter_pi);
  EXPECT_EQ(status(), "Normal View");
}

// A step is the mode's speed times the frame time of 0.1: speed 20 when free, 10 when chasing at a
// distance of 50, and 2 at a distance of 1. Each key fills a different slot of move, so the steps
// do not add up between checks.
TEST_F(Camera, MoveKeysStepByTheModesSpeed) {
  namespace os = platform::os;
  cam.handle_key(os::vk_home, false);
  EXPECT_FLOAT_EQ(cam.move[2], 20.0f * 0.1f);  // free
  cam.handle_key(os::vk_numpad0 + 1, false);
  EXPECT_FLOAT_EQ(cam.move[0], -2.0f);
  frame target;
  cam.followed = &target;
  cam.follow_distance = 50.0f;
  cam.handle_key(os::vk_numpad0 + 9, false);  // chasing: moves the followed frame
  EXPECT_FLOAT_EQ(cam.move[3], 10.0f * 0.1f);
  cam.follow_distance = 1.0f;
  cam.handle_key(os::vk_decimal, false);
  EXPECT_FLOAT_EQ(cam.move[1], 2.0f * 0.1f);
  cam.handle_key('Q', false);  // not a camera key
  EXPECT_FLOAT_EQ(cam.move[1], 0.2f);
}

// A wheel delta of 120 narrows the angle by 0.06, between a tenth of the normal angle and the
// normal angle itself. With Shift the same delta adds 120 * 0.1 * 2 = 24 to the forward move.
TEST_F(Camera, TheWheelZoomsWithinItsRangeUnlessTheGuiHoldsIt) {
  cam.handle_wheel(120, false);
  EXPECT_FLOAT_EQ(cam.fov, quarter_pi - 0.06f);
  for (int i = 0; i < 100; ++i) cam.handle_wheel(120, false);
  EXPECT_FLOAT_EQ(cam.fov, 0.1f * quarter_pi);
  cam.handle_wheel(-100000, false);
  EXPECT_FLOAT_EQ(cam.fov, quarter_pi);

  cam.handle_wheel(120, true);  // Shift: moves forward
  EXPECT_FLOAT_EQ(cam.move[2], 120.0f * 0.1f * 2.0f);

  // The clock also stands at 1000, so the hold still counts at its very last millisecond and the
  // move stays at 24.
  proxie.wheel_until = 1000;  // the GUI took the wheel until now
  cam.handle_wheel(120, true);
  EXPECT_FLOAT_EQ(cam.move[2], 24.0f);

  proxie.wheel_until = 0;
  app.camera_keys = 1;
  cam.handle_wheel(120, false);
  EXPECT_FLOAT_EQ(cam.fov, quarter_pi);
}

// A clearance of 300 gives a main near plane of 3; the offset projection starts 0.1 farther out,
// and the near one keeps 0.1 to 1000 in both views. Both far values are set each time, so only
// near_view can decide which one is used.
TEST_F(Camera, TheThreeProjectionsUseTheFarClipOfTheView) {
  recording_device device;
  proxie.camera_clearance = 300.0f;  // near plane 3 m
  const struct {
    std::uint8_t near_view;
    float far;
  } views[] = {{1, 35000.0f}, {0, 200000.0f}};
  for (const auto& v : views) {
    proxie.near_view = v.near_view;
    proxie.sky_far = 35000.0f;
    proxie.globe_far = 200000.0f;
    cam.apply_view(0);
    EXPECT_FLOAT_EQ(cam.aspect, 640.0f / 480.0f);
    EXPECT_FLOAT_EQ(cam.near_plane, 3.0f);
    const struct {
      const math::matrix& m;
      float near_z, far_z;
    } projections[] = {{cam.projection, 3.0f, v.far},
                       {cam.projection_near, 0.1f, 1000.0f},
                       {cam.projection_offset, 3.1f, v.far}};
    for (const auto& p : projections) {
      const math::matrix want =
          math::matrix_perspective_fov_lh(quarter_pi, 640.0f / 480.0f, p.near_z, p.far_z);
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(p.m.m[r][c], want.m[r][c]) << p.near_z;
    }
    // This element depends on both clip planes and differs between the three projections, so it
    // shows that the device received the main one.
    EXPECT_FLOAT_EQ(device.projection.m[3][2], cam.projection.m[3][2]);
  }
}

// The near plane is a hundredth of the clearance, held between 0.25 and 5: 10 gives 0.1, raised to
// 0.25, and 1e5 gives 1000, cut to 5. When chasing at 20 m it stops at 2, a tenth of the follow
// distance.
TEST_F(Camera, TheNearPlaneFollowsClearanceAndTheChaseDistance) {
  const struct {
    float clearance;
    bool chasing;
    float near_plane;
  } cases[] = {
      {10.0f, false, 0.25f}, {300.0f, false, 3.0f}, {1e5f, false, 5.0f}, {1e5f, true, 2.0f}};
  frame target;
  for (const auto& c : cases) {
    proxie.camera_clearance = c.clearance;
    cam.followed = c.chasing ? &target : nullptr;
    cam.follow_distance = 20.0f;
    cam.apply_view(3);
    EXPECT_FLOAT_EQ(cam.near_plane, c.near_plane) << c.clearance;
  }
}

// With the sea at 5, a height of 8 mirrors to 2 * 5 - 8 = 2. The view sent to the device must show
// the first point where the camera's unmirrored view shows the second.
TEST_F(Camera, TheReflectionPassMirrorsTheViewInTheSea) {
  recording_device device;
  proxie.tide_alt = 5.0f;
  proxie.origin_offset[1] = 0.0f;
  proxie.camera_above_water = 1;
  cam.set_position(0.0f, 20.0f, 0.0f);
  cam.apply_view(1);
  // A point 3 m above the sea is seen where its mirror image 3 m below would be.
  const vector3 above = transform_point({0.0f, 8.0f, 10.0f}, device.view);
  const vector3 mirror = transform_point({0.0f, 2.0f, 10.0f}, cam.get_inverse_world());
  EXPECT_NEAR(above.y, mirror.y, 1e-4f);
  EXPECT_NEAR(above.z, mirror.z, 1e-4f);
}

TEST_F(Camera, ThePublishedPointersFollowTheCurrentCamera) {
  // Pins the layout: exactly four pointers' worth of bytes must come before the mouse slots, so
  // adding or moving a member ahead of them fails here.
  EXPECT_EQ(offsetof(camera_view_pointers, mouse_pitch), 4 * sizeof(void*));
  EXPECT_EQ(offsetof(camera_view_pointers, mouse_yaw), 5 * sizeof(void*));
  float mouse_pitch = 0.0f;
  proxie.current_camera.mouse_pitch = &mouse_pitch;
  EXPECT_EQ(proxie.current_camera.fov, &cam.fov);
  EXPECT_EQ(proxie.current_camera.view, &cam.inverse_world);
  {
    // The inner scope destroys this camera before the checks that follow, which need its view
    // pointers to be gone while the mouse slot stays.
    pov_camera pov;
    pov.publish();
    EXPECT_EQ(proxie.current_camera.world, &pov.world);
    EXPECT_EQ(proxie.current_camera.billboard_rotation, &pov.billboard_rotation);
    EXPECT_EQ(proxie.current_camera.mouse_pitch, &mouse_pitch);  // the mouse keeps its slots
  }
  EXPECT_EQ(proxie.current_camera.world, nullptr);  // no dangling view after it went
  EXPECT_EQ(proxie.current_camera.mouse_pitch, &mouse_pitch);
  proxie.current_camera.mouse_pitch = nullptr;
}

// The toggle returns true both when it adds the light and when it removes it, so the result does
// not tell whether the light is on; the pointer and the child count do.
TEST_F(Camera, TheFloodLightIsAChildLightThatComesAndGoes) {
  recording_device device;
  EXPECT_TRUE(cam.toggle_flood_light());
  ASSERT_NE(cam.flood_light, nullptr);
  EXPECT_EQ(cam.flood_light->parent, &cam);
  EXPECT_FLOAT_EQ(cam.flood_light->d3d_light.range, 5000.0f);
  EXPECT_TRUE(device.enabled.at(cam.flood_light->index));
  EXPECT_TRUE(cam.toggle_flood_light());
  EXPECT_EQ(cam.flood_light, nullptr);
  EXPECT_EQ(cam.child_count, 0);
}

// 3.0 + 0.5 passes pi and wraps to 3.5 - 2 * pi, about -2.78. The yaw derived from the view has
// the opposite sign to view_yaw, while the pitch keeps its sign.
TEST(PovCamera, RotationsAreWrappedAndDeriveTheViewAngles) {
  pov_camera pov;
  EXPECT_EQ(pov.kind, kind_camera);
  EXPECT_STREQ(pov.name, "pov_camera");
  EXPECT_FLOAT_EQ(pov.fov, 1.0f);
  pov.set_angles(0.2f, 3.0f);
  pov.rotate(0.0f, 0.5f);
  EXPECT_NEAR(pov.view_yaw, 3.5f - 2.0f * pi, 1e-5f);
  EXPECT_NEAR(pov.view_pitch, 0.2f, 1e-6f);
  EXPECT_FALSE(pov.inverse_stale);
  pov.apply_view();
  EXPECT_NEAR(pov.yaw, -pov.view_yaw, 1e-5f);
  EXPECT_NEAR(pov.pitch, pov.view_pitch, 1e-5f);

  frame vehicle;
  vehicle.set_rotation(1.0f, 0.4f, 0.3f);
  vehicle.add_child(&pov);
  pov.level_parent = 1;
  pov.refresh_view();
  EXPECT_NEAR(vehicle.world.m[1][1], 1.0f, 1e-5f);
  pov.detach();
  // The viewpoint camera is a local, so the published pointers are put back on the scene's camera,
  // which outlives it.
  world.camera.publish();
}

// The angle and its base move by opposite turns, so their sum stays the same: 4 and 1 become about
// -2.28 and 7.28, still 5 together. An angle already within half a turn, such as 3, leaves both
// alone.
TEST(WrapAnglePair, MovesTheBaseByAWholeTurn) {
  const struct {
    float angle, base, angle_after, base_after;
  } cases[] = {{4.0f, 1.0f, 4.0f - 2.0f * pi, 1.0f + 2.0f * pi},
               {-4.0f, 1.0f, -4.0f + 2.0f * pi, 1.0f - 2.0f * pi},
               {3.0f, 1.0f, 3.0f, 1.0f}};
  for (const auto& c : cases) {
    // The function changes both arguments in place, so it works on copies of the constant row.
    float a = c.angle, b = c.base;
    wrap_angle_pair(a, b);
    EXPECT_FLOAT_EQ(a, c.angle_after);
    EXPECT_FLOAT_EQ(b, c.base_after);
  }
}

}  // namespace
