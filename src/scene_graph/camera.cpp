// The main camera and the viewpoint camera: publishing the current view, projections, the
// per-frame follow logic, clearance above the ground, the floating-origin trigger, and the
// camera keys and wheel.
#include "scene_graph/camera.h"

#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "platform/math/math.h"
#include "platform/os/keys.h"
#include "scene/scene_proxie.h"
#include "scene_graph/light.h"

namespace math = platform::math;
using math::matrix;
using math::vector3;

namespace {

// Moves the cameras and shares their view through pointers in proxie.current_camera. Keys and
// wheel only add to the move array or change the field of view; camera::update() then shifts the
// origin if needed, damps and applies the moves, measures the heights and rebuilds the inverse and
// the rotations. apply_view() later sends view and projection to the device, with a near plane
// taken from the clearance that update() measured. The viewpoint camera has no follow logic here:
// it turns by a base angle plus a step and borrows the main camera's clearance and far distance.
constexpr float pi = 3.14159265f;
constexpr float two_pi = 2.0f * pi;
constexpr float quarter_pi = 0.785398163f;

// Brings any angle into -pi..pi by taking off the nearest whole number of turns: 3.5 becomes
// -2.783.
float wrap_angle(float a) {
  return std::remainder(a, two_pi);
}

// The rotation about y by the heading of m, with m's position kept.
matrix heading_only(const matrix& m) {
  // Row 2 is the forward axis, so its x and z give the heading; pitch and roll drop out.
  matrix h = math::matrix_rotation_y(std::atan2(m.m[2][0], m.m[2][2]));
  h.m[3][0] = m.m[3][0];
  h.m[3][1] = m.m[3][1];
  h.m[3][2] = m.m[3][2];
  return h;
}

}  // namespace

// Moves one full turn from angle to base, so their sum is unchanged: angle 3.5 with base 0 becomes
// -2.783 with base 6.283. Only one turn is moved, so an angle more than three times pi from zero
// is still out of range afterwards.
void wrap_angle_pair(float& angle, float& base) {
  if (angle > pi) {
    base += two_pi;
    angle -= two_pi;
  } else if (angle < -pi) {
    base -= two_pi;
    angle += two_pi;
  }
}

// ---- shared view values ----

view_frame::view_frame() {
  kind = kind_camera;
  for (matrix* m : {&projection, &projection_near, &projection_offset, &world_rotation,
                    &pitch_rotation, &yaw_rotation, &billboard_rotation}) {
    *m = math::matrix_identity();
  }
}

view_frame::~view_frame() {
  // A camera that goes away while current leaves no dangling view behind.
  camera_view_pointers& c = proxie.current_camera;
  if (c.world == &world) {
    // The mouse pointers are kept because publish() does not set them, so the next camera to
    // publish could not restore them.
    camera_view_pointers cleared;
    cleared.mouse_pitch = c.mouse_pitch;
    cleared.mouse_yaw = c.mouse_yaw;
    c = cleared;
  }
}

// Hands out addresses of members, not copies: later changes show through without publishing again,
// and the object must stay where it is while it is current.
void view_frame::publish() {
  camera_view_pointers& c = proxie.current_camera;
  c.aspect = &aspect;
  c.fov = &fov;
  c.view_pitch = &view_pitch;
  c.view_yaw = &view_yaw;
  c.pitch = &pitch;
  c.yaw = &yaw;
  c.roll = &roll;
  c.view = &inverse_world;
  c.projection = &projection;
  c.projection_near = &projection_near;
  c.projection_offset = &projection_offset;
  c.world = &world;
  c.world_rotation = &world_rotation;
  c.pitch_rotation = &pitch_rotation;
  c.yaw_rotation = &yaw_rotation;
  c.billboard_rotation = &billboard_rotation;
}

void view_frame::derive_rotations() {
  const auto& w = world.m;
  // Measured against the horizontal length of the forward axis, so pitch stays within a quarter
  // turn either way, whatever the heading.
  pitch = std::atan2(w[2][1], std::sqrt(w[2][0] * w[2][0] + w[2][2] * w[2][2]));
  yaw = std::atan2(w[2][0], w[2][2]);
  roll = std::atan2(w[0][1], w[1][1]);
  pitch_rotation = math::matrix_rotation_x(-pitch);
  yaw_rotation = math::matrix_rotation_y(yaw);
  // Pitch and yaw without roll, so what uses this matrix stays upright when the camera banks.
  billboard_rotation = math::matrix_multiply(pitch_rotation, yaw_rotation);
  world_rotation = world;
  world_rotation.m[3][0] = world_rotation.m[3][1] = world_rotation.m[3][2] = 0.0f;
}

// Reads fov, aspect and near_plane, so those must be set first; both apply_view() methods call
// read_viewport() before this.
void view_frame::build_projections(float far_distance) {
  projection_near = math::matrix_perspective_fov_lh(fov, aspect, 0.1f, 1000.0f);
  projection = math::matrix_perspective_fov_lh(fov, aspect, near_plane, far_distance);
  projection_offset = math::matrix_perspective_fov_lh(fov, aspect, near_plane + 0.1f, far_distance);
}

void view_frame::read_viewport() {
  viewport = scene_device().viewport();
  // An empty viewport keeps the previous aspect instead of dividing by zero.
  if (viewport.width > 0 && viewport.height > 0) {
    aspect = static_cast<float>(viewport.width) / static_cast<float>(viewport.height);
  }
}

// ---- main camera ----

camera::camera() {
  set_name("camera");
  fov = quarter_pi;
  publish();
}

float camera::far_distance() {
  // The visibility can be far less than the stars' sphere and the sky dome, which must not be
  // cut off to the clear colour.
  constexpr float sky_extent = 33000.0f;
  return proxie.near_view ? std::max(proxie.sky_far, sky_extent) : proxie.globe_far;
}

void camera::apply_view(int mode) {
  // The near plane is a hundredth of the clearance, held between 0.25 and hi: a clearance of 200
  // gives 2.0, but chasing at distance 12 caps it at 1.2. The lower bound is applied last, so it
  // wins when hi is smaller.
  const float h = proxie.camera_clearance / 100.0f;
  const float hi = (!parent && !look_at_mode && followed) ? follow_distance * 0.1f : 5.0f;
  near_plane = std::max(0.25f, std::min(hi, h));
  read_viewport();
  build_projections(far_distance());
  render_device& device = scene_device();
  if (mode == 0 || mode == 2) {
    device.set_view(get_inverse_world());
  } else if (mode == 1) {
    // tide_alt is an absolute height; taking off the origin offset gives the sea's height in the
    // shifted coordinates the view uses.
    const float sea = proxie.tide_alt - proxie.origin_offset[1];
    const float up = proxie.camera_above_water ? 1.0f : -1.0f;
    // The mirror comes first in the product, so points are reflected in the sea plane before the
    // ordinary view is applied.
    const matrix mirror = math::matrix_reflect({0.0f, up, 0.0f, -up * sea});
    device.set_view(math::matrix_multiply(mirror, get_inverse_world()));
  } else {
    return;
  }
  device.set_projection(projection);
}

void camera::trigger_origin_shift() {
  const vector3 p = world_position();
  const float c = origin_cell;
  // Truncation counts whole cells towards zero: with a cell of 1000, x = 2300 gives 2 and x = -900
  // gives 0. A cell size of zero or less turns the shift off.
  const float ix = c > 0.0f ? std::trunc(p.x / c) : 0.0f;
  const float iy = c > 0.0f ? std::trunc(p.y / c) : 0.0f;
  const float iz = c > 0.0f ? std::trunc(p.z / c) : 0.0f;
  if (ix == 0.0f && iy == 0.0f && iz == 0.0f) {
    // Cleared on frames without a shift, so that the last shift is not taken for a new one.
    proxie.origin_shifted = 0;
    proxie.origin_shift[0] = proxie.origin_shift[1] = proxie.origin_shift[2] = 0.0f;
    return;
  }
  proxie.origin_shifted = 1;
  proxie.origin_shift[0] = ix * c;
  proxie.origin_shift[1] = iy * c;
  proxie.origin_shift[2] = iz * c;
  proxie.shift_world_origin(ix * c, iy * c, iz * c);
}

void camera::place(float pitch_target, float yaw_target) {
  // The view offsets follow their targets a quarter of the way each update, the short way round.
  const float targets[2] = {pitch_target, yaw_target};
  float* offsets[2] = {&view_pitch, &view_yaw};
  for (int i = 0; i < 2; ++i) {
    float& v = *offsets[i];
    // Both the gap and the result are wrapped. From 3.0 towards -3.0 the gap is 0.283, not -6.0,
    // so the offset goes to 3.071 and on across pi.
    v = wrap_angle(v + 0.25f * wrap_angle(targets[i] - v));
    if (std::fabs(v) < 0.001f) v = 0.0f;
  }

  if (parent) {
    // The step is turned from the camera's axes into its parent's, and the parent moves instead of
    // the camera.
    const vector3 step = rotate_vector({move[0], move[1], move[2]}, local);
    parent->move_local(step.x, step.y, step.z);
    if (level_parent) parent->world = heading_only(parent->world);
    set_rotation(-view_yaw, -view_pitch, 0.0f);
  } else if (followed && !look_at_mode) {
    const matrix& fw = followed->world;
    const float heading = std::atan2(fw.m[2][0], fw.m[2][2]);
    const float ft = proxie.frame_time;
    float ty = heading - follow_yaw;
    // Any full turn goes into follow_yaw, so the chase swings the short way: heading -3.0 with
    // follow_yaw 3.0 gives a gap of 0.283 from -3.283.
    wrap_angle_pair(ty, follow_yaw);
    if (app.use_simple_chase) {
      // Closes a share of the gap in proportion to the frame time: a tenth of it at 0.05.
      follow_yaw += 2.0f * ft * ty;
      set_rotation(follow_yaw + view_yaw, view_pitch, 0.0f);
    } else {
      const float climb =
          std::atan2(fw.m[2][1], std::sqrt(fw.m[2][0] * fw.m[2][0] + fw.m[2][2] * fw.m[2][2]));
      float tp = climb - follow_pitch;
      wrap_angle_pair(tp, follow_pitch);
      follow_pitch += 2.0f * ft * tp;
      follow_yaw += 2.0f * ft * ty;
      set_rotation(follow_yaw + view_yaw, view_pitch - follow_pitch, 0.0f);
    }
    follow_distance = std::max(min_distance, follow_distance - move[2]);
    // Stepping back along the camera's own forward axis leaves the followed frame straight ahead
    // at follow_distance.
    const vector3 eye = followed->world_position() - matrix_forward(world) * follow_distance;
    set_position(eye.x, eye.y, eye.z);
    followed->move_local(move[0], move[1], move[3]);
  } else if (followed) {
    look_at(followed);
    if (auto_zoom) {
      follow_distance = std::max(min_distance, follow_distance - move[2]);
      const float d = math::length(followed->world_position() - world_position());
      // Within follow_distance the ratio is 1 and so is the field of view; farther away it
      // narrows, to about 0.19 at eight times the distance.
      fov = std::pow(follow_distance / std::max(follow_distance, d), 0.8f);
    } else {
      move_local(move[0], move[1], move[2]);
    }
  } else {
    if (!proxie.near_view && proxie.current_camera.mouse_yaw) {
      // Meridians converge towards the poles: a move east turns the heading slightly.
      *proxie.current_camera.mouse_yaw -=
          std::tan(proxie.camera_north / 57.29578f) * (world.m[2][0] * move[2]) / 6366707.0f;
    }
    set_rotation(-view_yaw, -view_pitch, 0.0f);
    move_local(move[0], move[1], move[2]);
  }
}

void camera::measure_heights() {
  const vector3 p = world_position();
  float ground = 0.0f, water = 0.0f;
  proxie.get_ground_height(p.x, p.z, ground);
  proxie.get_water_height(p.x, p.z, water);
  proxie.camera_ground = ground;
  proxie.camera_water = water;
  proxie.camera_alt = proxie.origin_offset[1] + p.y;
  proxie.camera_clearance = p.y - std::max(ground, water);
  float surface = ground;
  proxie.camera_on_deck = proxie.get_deck_height(p.x, p.z, surface, false);
  // Objects are looked up only when the camera is under 100 above ground or water, which spares
  // the query at height.
  if (proxie.camera_clearance < 100.0f) proxie.get_object_height(p.x, p.z, surface);
  proxie.camera_object_clearance = p.y - std::max(water, surface);
  proxie.camera_clearance = std::min(proxie.camera_clearance, proxie.camera_object_clearance);

  if (!parent) {
    // The surface here is ground, deck or object but not water, so the camera may go below the sea
    // yet keeps min_height above the bottom.
    const float lift = surface + min_height - p.y;
    if (lift > 0.0f) move_by(0.0f, lift, 0.0f);
    // A free or look-at camera is carried along with the deck; a chasing one gets its position
    // from the frame it follows.
    if (proxie.camera_on_deck && (!followed || look_at_mode)) {
      const float dt = proxie.sim_frame_time;
      move_by(proxie.deck_velocity[0] * dt, proxie.deck_velocity[1] * dt,
              proxie.deck_velocity[2] * dt);
    }
  }
  // The margin of near_plane counts the camera as under water before its eye reaches the surface.
  // apply_view() uses the result to pick the side of the mirror plane.
  proxie.camera_above_water = world.m[3][1] > water + near_plane;
}

void camera::update(float pitch_target, float yaw_target) {
  trigger_origin_shift();
  // The published eye may be another camera, such as the viewpoint one, so east and north follow
  // whichever is current.
  const matrix* eye = proxie.current_camera.world ? proxie.current_camera.world : &world;
  double east = 0.0, north = 0.0;
  proxie.world_to_geo(eye->m[3][0], eye->m[3][2], east, north);
  proxie.camera_east = static_cast<float>(east);
  proxie.camera_north = static_cast<float>(north);
  // Moves fade rather than stop, so a key press glides on: a single step s adds up to about 9 s of
  // travel.
  for (float& m : move) m *= 0.9f;
  place(pitch_target, yaw_target);
  measure_heights();
  // Set after place() and measure_heights() have moved the camera, so the inverse matches its
  // final position.
  inverse_stale = 1;
  get_inverse_world();
  derive_rotations();
  frame::update();
}

float camera::key_step() const {
  const float dt = proxie.sim_frame_time;
  if (parent) return 0.2f * dt;
  // Steps grow with the chase distance: 50 away gives a rate of 10, held between 2 and 20.
  if (followed) return std::clamp(follow_distance * 0.2f, 2.0f, 20.0f) * dt;
  return 20.0f * dt;
}

void camera::handle_key(int key, bool shift) {
  namespace os = platform::os;
  const float s = key_step();
  const auto zoom_status = [this] {
    proxie.set_status("Zoom = %4.2f", static_cast<double>(normal_fov / fov));
  };
  switch (key) {
    case os::vk_end:
      move[2] -= s;
      break;
    case os::vk_home:
      move[2] += s;
      break;
    case 'X':
      fov = shift ? normal_fov : std::min(max_fov, fov + 0.01f);
      zoom_status();
      break;
    case 'Z':
      fov = shift ? normal_fov : std::max(min_fov, fov - 0.01f);
      zoom_status();
      break;
    case os::vk_numpad0:
      move[1] -= s;
      break;
    case os::vk_numpad0 + 1:
      move[0] -= s;
      break;
    case os::vk_numpad0 + 3:
      move[0] += s;
      break;
    // While chasing, move[2] alters the follow distance, so these keys write move[3], which
    // place() applies to the followed frame.
    case os::vk_numpad0 + 7:
      (chasing() ? move[3] : move[2]) -= s;
      break;
    case os::vk_numpad0 + 9:
      (chasing() ? move[3] : move[2]) += s;
      break;
    case os::vk_decimal:
      move[1] += s;
      break;
    case os::vk_f1 + 6: {  // F7
      // 0.9 lies between the two settings, 0.785 and 1.0, so it tells which one is active.
      const bool wide = normal_fov < 0.9f;
      normal_fov = wide ? 1.0f : quarter_pi;
      proxie.set_status("%s", wide ? "Wide View" : "Normal View");
      fov = normal_fov;
      proxie.play_sound(scene_proxie::click_sound);
      break;
    }
    default:
      break;
  }
}

void camera::handle_wheel(int delta, bool shift) {
  if (static_cast<std::int64_t>(proxie.wheel_until) >= static_cast<std::int64_t>(proxie.clock_ms))
    return;
  const float s = key_step();
  const float d = static_cast<float>(delta);
  if (shift) {
    move[2] += d * 0.1f * s;
  } else if (chasing()) {
    move[2] += d * 0.02f * s;
  } else if (!app.camera_keys) {
    // A wheel notch of 120 narrows the view by 0.06, down to a tenth of normal_fov and never wider
    // than normal_fov.
    fov = std::min(normal_fov, std::max(0.1f * normal_fov, fov - 0.0005f * d));
  }
}

void camera::on_key(std::uint32_t message, platform::os::wparam w, platform::os::lparam) {
  namespace os = platform::os;
  const bool shift = os::key_down(os::vk_shift);
  if (message == os::wm_keydown) {
    handle_key(static_cast<int>(w), shift);
  } else if (message == os::wm_mousewheel) {
    // The wheel delta is the signed high word; the 16-bit cast keeps 0xFF88 as -120 instead of
    // 65416.
    handle_wheel(static_cast<std::int16_t>((w >> 16) & 0xFFFF), shift);
  }
}

bool camera::toggle_flood_light() {
  // The old light goes before the flag flips, so switching on starts with a newly created light.
  release_light(&flood_light);
  flood_light_on = !flood_light_on;
  if (flood_light_on && create_light(this, &flood_light) == platform::os::s_ok) {
    flood_light->set_range(5000.0f);
    flood_light->render();
  }
  return true;
}

// ---- viewpoint camera ----

pov_camera::pov_camera() {
  set_name("pov_camera");
}

void pov_camera::apply_view() {
  near_plane = std::max(0.25f, std::min(5.0f, proxie.camera_clearance / 100.0f));
  read_viewport();
  // Derived here because this camera has no update() of its own in which to do it.
  derive_rotations();
  build_projections(camera::far_distance());
  render_device& device = scene_device();
  device.set_view(get_inverse_world());
  device.set_projection(projection);
}

void pov_camera::turn() {
  set_rotation(-view_yaw, -view_pitch, 0.0f);
  // Rebuilds the inverse at once, so a published pointer to it does not show the previous
  // direction.
  inverse_stale = 1;
  get_inverse_world();
}

void pov_camera::rotate(float pitch_step, float yaw_step) {
  // Steps count from the base angles and do not add up: calling with the same step twice gives the
  // same view.
  view_pitch = base_pitch + pitch_step;
  view_yaw = base_yaw + yaw_step;
  // Takes the full turn that the wrap would hand to a base, since only the wrapped angle matters
  // here.
  float ignored = 0.0f;
  wrap_angle_pair(view_pitch, ignored);
  wrap_angle_pair(view_yaw, ignored);
  turn();
}

void pov_camera::set_angles(float p, float y) {
  base_pitch = p;
  base_yaw = y;
  rotate(0.0f, 0.0f);
}

void pov_camera::refresh_view() {
  // The parent is levelled before the turn, so the inverse is rebuilt after the parent has
  // changed.
  if (level_parent && parent) parent->world = heading_only(parent->world);
  turn();
}
