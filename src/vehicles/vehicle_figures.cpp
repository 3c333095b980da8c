// Pilot and crew figures: the hang and para glider pilot who lies prone in flight and stands up
// and runs on the ground, the para wing that collapses and reinflates, the seated pilot whose
// pose follows the last control that moved, the quad rotor's pilot standing under the camera,
// and the crew figures' own animation.
#include <algorithm>
#include <cmath>

#include "scene/scene_proxie.h"
#include "scene_graph/skinned_mesh.h"
#include "vehicles/crew_figure.h"
#include "vehicles/vehicle.h"

namespace {

// The pilot's and the wing's animation sets, by their index in the tables of vehicle.h.
enum pilot_set { set_stop, set_run, set_prone, set_pull, set_left, set_stand, set_push, set_right };
enum wing_set { wing_pull, wing_left, wing_close };

// Keeps a phase off both ends of its set: a full stick that works out at 0 gives 0.01 of the
// period, and one that works out at 1 gives 0.99.
float c(float x) { return std::clamp(x, 0.01f, 0.99f); }

// Two blended sets posed at two track times with their weights.
void pose_tracks(CSkinnedMesh& m, float t0, float t1, float w0, float w1) {
  m.set_track_weight(0, w0);
  m.set_track_weight(1, w1);
  m.set_track_times(t0, t1);
}

std::uint32_t index_of(const animation_set_ref& s) { return static_cast<std::uint32_t>(s.index); }

}  // namespace

// Each type has its own branch for the pilot, but the crew loop runs for all of them. On a hang
// glider the body frame is turned before its local matrix is read to place the pilot.
void vehicle::animate_figures() {
  if (type == type_hang_glider) {
    animate_hang_pilot();
    if (body_frame) body_frame->set_rotation(0.0f, 0.5f * smoothed_pitch, 0.5f * smoothed_roll);
    if (pilot_frame && body_frame) {
      // The last term carries the pilot up or down with the tilt of the body's z axis. With
      // pilot_z at 2 and m[2][1] at 0.1 he sits 0.2 higher than on a level body.
      pilot_frame->set_position(pilot_x, pilot_y + wing_height + pilot_z * body_frame->local.m[2][1],
                                pilot_z);
    }
  } else if (type == type_para_glider) {
    animate_para_wing();
    animate_hang_pilot();
    if (wing_frame) wing_frame->set_rotation(0.0f, canopy_angle, 0.0f);
  } else {
    animate_seated_pilot();
  }
  for (int i = 0; i < crew_count; ++i) {
    if (crew[i]) crew[i]->animate();
  }
  if (type == type_quad_rotor && pilot_frame) {
    const bool shown = is_current && !inside_view;
    pilot_frame->active = shown ? 1 : 0;
    // Without a camera matrix the figure is still switched on, but keeps the position and rotation
    // it had.
    if (shown && proxie.current_camera.world) {
      const platform::math::matrix& eye = *proxie.current_camera.world;
      float ground = 0.0f;
      proxie.get_ground_height(eye.m[3][0], eye.m[3][2], ground);
      const float yaw = proxie.current_camera.yaw ? *proxie.current_camera.yaw : 0.0f;
      // The pilot frame sits under the body frame: place it in the body's axes.
      platform::math::vector3 at{eye.m[3][0], ground + 1.0f, eye.m[3][2]};
      if (pilot_frame->parent) pilot_frame->parent->world_to_local(at);
      const bool in_own_tree = pilot_frame->root() == mass_frame;
      // In the vehicle's own tree the parents already turn the figure by the heading, so only the
      // difference is set: a camera yaw of 1.5 with a heading of 1.0 leaves 0.5. In a separate
      // tree the whole yaw is needed.
      pilot_frame->set_rotation(in_own_tree ? yaw - heading : yaw, 0.0f, 0.0f);
      pilot_frame->set_position(at.x, at.y, at.z);
    }
  }
}

// A state machine kept in pilot_anim_state: 1 runs, 2 plays the prone set forwards or backwards, 3
// steers lying down, 6 stands and leans with the stick, and 0 has no pose chosen yet. The height
// and the last ground contact pick one of three branches, and each leads the states towards its
// own goal. Without a mesh or a visible mass frame nothing changes, gear_down included.
void vehicle::animate_hang_pilot() {
  if (!pilot_mesh || !mass_frame || !mass_frame->visible) return;
  CSkinnedMesh& m = *pilot_mesh;
  const float dt = proxie.sim_frame_time;
  const std::int32_t clock = static_cast<std::int32_t>(proxie.clock_ms);
  // Climbing halves the limit, so with a span of 10 the pilot lies down once he is 5 up after a
  // take-off, but starts to get up at 10 on the way down.
  const float limit = vertical_speed > 0.0f ? 0.5f * wing_span : wing_span;
  const bool near = height_above_surface_or_water < limit;
  gear_down = near ? 1 : 0;
  // The time of contact is kept so that a hop of less than a second still counts as being on the
  // ground and does not break off the run.
  if (on_ground) last_ground_contact_ms = clock;
  const float prone = pilot_anims[set_prone].period;
  const auto blend = [&](pilot_set a, pilot_set b) {
    m.blend_animations(index_of(pilot_anims[a]), index_of(pilot_anims[b]), 0.5f, 0.5f);
  };
  const auto select = [&](pilot_set s) { m.select_animation(index_of(pilot_anims[s])); };
  // The size of each input is its track's weight, and the added 0.01 keeps the two weights from
  // both being zero. Pitch 0.5 with roll 0 gives push a phase of 0.25 and weight 0.51, right a
  // phase of 0.5 and weight 0.01.
  const auto stand_pose = [&] {
    pose_tracks(m, c((1.0f - smoothed_pitch) * 0.5f) * pilot_anims[set_push].period,
                c((1.0f - smoothed_roll) * 0.5f) * pilot_anims[set_right].period,
                std::fabs(smoothed_pitch) + 0.01f, std::fabs(smoothed_roll) + 0.01f);
  };
  const auto pose_at = [&](float t) { m.set_time(t); };
  std::int32_t& state = pilot_anim_state;
  float& t = pilot_anim_time;
  if (near && clock - last_ground_contact_ms < 1000) {
    switch (state) {
      case 0:
        blend(set_push, set_right);
        state = 6;
        break;
      case 1:
        // The stride follows the ground speed: at 5 the step is dt over the period, at 10 twice
        // that, and a negative speed steps backwards.
        m.advance_time(ground_speed * 0.2f * dt / std::max(0.01f, pilot_anims[set_run].period));
        if (std::fabs(ground_speed) < 0.25f) {
          blend(set_push, set_right);
          state = 6;
        }
        break;
      case 2:
        // The step is scaled by the period, so getting up takes one second whatever the length of
        // the set: a period of 3 at a dt of 0.02 moves 0.06 a call, 50 calls in all.
        t -= dt * prone;
        pose_at(t);
        if (t < 0.01f) {
          select(set_run);
          t = 0.0f;
          state = 1;
        }
        break;
      case 3:
      case 4:
      case 5:
        // Starts at the end of the prone set, where he lies flat, and lets state 2 play it
        // backwards.
        select(set_prone);
        t = prone;
        state = 2;
        break;
      case 6:
        stand_pose();
        if (std::fabs(ground_speed) > 0.25f) {
          select(set_run);
          state = 1;
        }
        break;
      default: break;
    }
  } else if (near) {
    // Near the ground but without recent contact the pilot only gets upright and stands. Running
    // waits for the touchdown, when the branch above takes over from state 6.
    switch (state) {
      case 0:
      case 1:
      case 5:
        blend(set_push, set_right);
        state = 6;
        break;
      case 2:
        t -= dt * prone;
        pose_at(t);
        if (t < 0.01f) {
          blend(set_push, set_right);
          m.set_track_times(0.0, 0.0);
          state = 6;
        }
        break;
      case 3:
      case 4:
        select(set_prone);
        t = prone;
        state = 2;
        break;
      case 6: stand_pose(); break;
      default: break;
    }
  } else {
    // High up the prone set plays forwards. State 2 shares its time with the branches above, so a
    // change of height halfway turns the movement round from where it is instead of restarting it.
    switch (state) {
      case 0:
      case 1:
      case 5:
      case 6:
        select(set_prone);
        t = 0.0f;
        pose_at(0.0f);
        state = 2;
        break;
      case 2:
        t += dt * prone;
        pose_at(t);
        if (t > prone) {
          blend(set_pull, set_left);
          state = 3;
        }
        break;
      case 3:
        // The pull phase rises with pitch, the reverse of the standing pose: pitch 1 gives 0.99
        // here and 0.01 there.
        pose_tracks(m, c((smoothed_pitch + 1.0f) * 0.5f) * pilot_anims[set_pull].period,
                    c((1.0f - smoothed_roll) * 0.5f) * pilot_anims[set_left].period,
                    std::fabs(smoothed_pitch) + 0.01f, std::fabs(smoothed_roll) + 0.01f);
        break;
      default: break;
    }
  }
}

// State 3 flies and steers, state 8 plays the closing set; other states are left alone. A canopy
// angle of -1.25 divides the two, and as the collapse reverses from its current time, a wing that
// lifts early opens from where it had got to.
void vehicle::animate_para_wing() {
  if (!wing_mesh || !mass_frame || !mass_frame->visible) return;
  CSkinnedMesh& m = *wing_mesh;
  const float dt = proxie.sim_frame_time;
  const float close = wing_anims[wing_close].period;
  float& t = wing_anim_time;
  if (wing_anim_state == 3) {
    if (canopy_angle < -1.25f) {
      m.select_animation(index_of(wing_anims[wing_close]));
      wing_anim_state = 8;
      t = 0.0f;
      m.set_time(0.0);
    } else {
      // Pitch is used unscaled, so at or below zero the pull set stays at 0.01 of its period,
      // while roll covers its set from side to side.
      pose_tracks(m, c(smoothed_pitch) * wing_anims[wing_pull].period,
                  c(0.5f * smoothed_roll + 0.5f) * wing_anims[wing_left].period,
                  std::fabs(smoothed_pitch) + 0.01f, std::fabs(smoothed_roll) + 0.01f);
    }
  } else if (wing_anim_state == 8) {
    if (canopy_angle < -1.25f) {
      // Held just short of the end for as long as the wing lies down.
      t = std::min(close - 0.01f, t + dt * close);
      m.set_time(t);
    } else {
      t -= dt * close;
      m.set_time(t);
      if (t < 0.0f) {
        m.blend_animations(index_of(wing_anims[wing_pull]), index_of(wing_anims[wing_left]), 0.5f,
                           0.5f);
        wing_anim_state = 3;
        m.set_track_times(0.0, 0.0);
      }
    }
  }
}

void vehicle::animate_seated_pilot() {
  if (!pilot_mesh || !mass_frame || !mass_frame->visible) return;
  CSkinnedMesh& m = *pilot_mesh;
  const float dt = proxie.sim_frame_time;
  const float inputs[4] = {smoothed_roll, smoothed_pitch, smoothed_yaw, throttle[0]};
  float change[4] = {};
  for (int i = 0; i < 4; ++i) {
    // The follower closes a share of 2 * dt of the gap per call, so the gap measures how fast a
    // control moves. Under a steady movement it settles near half the rate, and a threshold of 0.2
    // answers to about 0.4 a second.
    change[i] = inputs[i] - followers[i];
    followers[i] += change[i] * 2.0f * dt;
  }
  // The three poses the hands and feet take, in the order a change is looked for: the state,
  // its animation set, the follower change that calls it and its threshold, the phase (before
  // the c() limit) and the input that weights it.
  const struct seated_pose {
    std::int32_t state;
    pilot_set set;
    float change;
    float threshold;
    float phase;
    float input;
  } poses[] = {
      {3, set_pull, change[1], 0.2f, (smoothed_pitch + 1.0f) * 0.5f, smoothed_pitch},
      {7, set_right, change[2], 0.2f, (1.0f - smoothed_yaw) * 0.5f, smoothed_yaw},
      {6, set_push, change[3], 0.1f, throttle[0], throttle[0]},
  };
  const auto blend_to = [&](const seated_pose& p) {
    m.blend_animations(index_of(pilot_anims[p.set]), index_of(pilot_anims[set_left]), 0.5f, 0.5f);
    pilot_anim_state = p.state;
  };
  if (pilot_anim_state == 0) {
    blend_to(poses[0]);
    m.set_track_times(0.0, 0.0);
    return;
  }
  // Roll stays on the second track in all three poses, which is why blend_to always puts set_left
  // there and the roll follower calls no pose.
  const float t1 = c((1.0f - smoothed_roll) * 0.5f) * pilot_anims[set_left].period;
  const float w1 = std::fabs(smoothed_roll) + 0.01f;
  for (const seated_pose& p : poses) {
    if (p.state != pilot_anim_state) continue;
    pose_tracks(m, c(p.phase) * pilot_anims[p.set].period, t1, std::fabs(p.input) + 0.01f, w1);
    for (const seated_pose& next : poses) {
      // A pose holds until another control moves fast enough, so the hands stay on the last one
      // used. If several move at once the table's order decides, and the new blend gets its times
      // and weights on the next call.
      if (&next != &p && std::fabs(next.change) > next.threshold) {
        blend_to(next);
        break;
      }
    }
    return;
  }
}
