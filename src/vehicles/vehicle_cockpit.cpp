// Cockpit mouse controls: a left press grabs the lever, stick, pedal, handle or door of the 3D
// cockpit under the cursor (or the control a panel instrument names), each move while the
// button is down turns the drag totals into the control's new value, and the release lets go,
// on a double click returning the control to rest.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "cockpit/panel.h"
#include "platform/math/math.h"
#include "platform/os/keys.h"
#include "platform/os/messages.h"
#include "scene/scene_proxie.h"
#include "scene_graph/mesh.h"
#include "vehicles/vehicle.h"

namespace {

// Ties several entries of named_parts to one grabbed_control value, so that touching parts 48, 51
// or 88 grabs control 2 alike. Groups further apart may share an id when they drag the same way,
// as 96 and the run 65 to 72 both do with 5.
struct pick_group {
  std::initializer_list<int> slots;
  std::int32_t id;
  const char* name;
};

// The cockpit parts in the order they are tried; the first hit wins.
const pick_group pick_order[] = {
    {{14, 15, 16, 17, 22, 23, 18, 19, 20, 21}, 1, "Stick"},
    {{48, 51, 88}, 2, "Throttle"},
    {{52, 53, 54}, 23, "Reverse"},
    {{49}, 34, "Throttle 1"},
    {{50}, 35, "Throttle 2"},
    {{57}, 4, "Control Bar"},
    {{59, 60}, 37, "Brakes"},
    {{96}, 5, "Flaps"},
    {{64, 99}, 6, "Cable"},
    {{97}, 14, "Trim"},
    {{98}, 15, "Gear"},
    {{63}, 16, "Spoilers"},
    {{101, 100}, 17, "Pitch"},
    {{103, 102}, 18, "Mixture"},
    {{44, 45, 46, 47}, 3, "Rudder"},
    {{0, 1, 2, 3, 86, 87}, 7, "Elevator"},
    {{4, 5, 6, 7}, 8, "Rudder"},
    {{8, 10, 12}, 9, "Ailerons"},
    {{9, 11, 13}, 10, "Ailerons"},
    {{65, 66, 67, 68, 69, 70, 71, 72}, 5, "Flaps"},
    {{61, 62, 75, 76, 77, 78, 79, 80, 81, 82}, 16, "Spoilers"},
    {{94}, 26, "Burner"},
    {{95}, 27, "Canopy"},
    {{116, 119, 122, 117, 120, 123}, 31, "Mail Sail"},
    {{128, 131, 134, 129, 132, 135}, 32, "Jib Sail"},
    {{141, 142}, 33, "Swing Door"},
    {{143, 144}, 38, "Slide Door"},
    {{145, 146}, 39, "Sweep Door"},
    {{147, 148}, 42, "Folding Wing"},
    {{55, 56}, 23, "Thrust Reverse"},
};

// Maps an instrument's pick id to the same control numbers that pick_group uses, so both routes
// end in one switch in drag_grabbed_control. Several ids may name one control: 40 and 41 both grab
// 2.
struct pick_id_entry {
  std::int32_t pick_id;
  std::int32_t control;
  const char* name;
};

// Panel instruments' pick ids and the controls they grab.
constexpr pick_id_entry pick_ids[] = {
    {16, 1, "Rudder"},         {30, 5, "Flaps"},          {31, 16, "Spoilers"},
    {32, 14, "Trim"},          {33, 15, "Gear"},          {34, 1, "Stick"},
    {36, 40, "Gear"},          {37, 41, "Brakes"},        {40, 2, "Throttle"},
    {41, 2, "Throttle"},       {42, 34, "Throttle 1"},    {43, 35, "Throttle 2"},
    {44, 50, "Azipod 1"},      {45, 51, "Azipod 2"},      {46, 17, "Pitch"},
    {47, 17, "Pitch"},         {48, 18, "Mixture"},       {49, 18, "Mixture"},
    {53, 24, "Flow"},          {60, 28, "Bow Thruster"},  {61, 29, "Stern Thruster"},
    {64, 43, "Horn"},          {65, 47, "Left Stick"},    {66, 1, "Right Stick"},
    {70, 31, "Main Sail"},     {73, 31, "Main Sail"},     {71, 32, "Jib Sail"},
    {74, 32, "Jib Sail"},      {80, 19, "Engine"},        {81, 20, "Auto Pilot"},
    {82, 30, "Auto Sail"},     {83, 21, "Lights"},        {85, 22, "Park Brakes"},
    {86, 23, "Reverse"},       {87, 25, "Anchor"},        {88, 36, "Dock"},
    {89, 44, "Cab Lights"},    {90, 45, "Nav Lights"},    {91, 46, "Anc Lights"},
    {92, 48, "Angle Mode"},    {93, 49, "GPS Mode"},
};

// Indexes into the vehicle's sounds. The chuter, click, check and change values repeat the
// sound_slot enumerators in vehicle_control_local.h and have to stay equal to them.
constexpr int chuter_slot = 8;
constexpr int winch_slot = 24;
constexpr int click_slot = 27;
constexpr int check_slot = 28;
constexpr int change_slot = 29;
// This one is passed to proxie.play_sound and is not an index into the vehicle's sounds.
constexpr int release_scene_sound = 7;

float clamp1(float a, float lo, float hi) { return std::clamp(a, lo, hi); }

// strncpy writes no terminator when the text fills the room it is given, so the last byte is set
// by hand; names longer than 31 characters are cut.
void set_name(char (&field)[32], const char* text) {
  std::strncpy(field, text, sizeof field - 1);
  field[sizeof field - 1] = '\0';
}

}  // namespace

bool vehicle::pick_cockpit_control(int x, int y, std::int32_t /*flags*/) {
  // Lets go of the earlier control without returning it to rest. With Shift held this call does
  // nothing, so the earlier control can still be grabbed during the tests below.
  release_grabbed_control(false);
  platform::math::vector3 direction;
  platform::math::vector3 origin;
  proxie.pick_ray(direction, origin, static_cast<float>(x), static_cast<float>(y), true);
  // The table order decides between overlapping parts, because the hit distance is not compared: a
  // stick part wins over a throttle lever that lies nearer the eye on the same ray.
  for (const pick_group& g : pick_order) {
    for (int slot : g.slots) {
      mesh* part = named_parts[slot];
      if (!part) continue;
      frame* hit = nullptr;
      float distance = 0.0f;
      if (part->hit_ray(direction, origin, hit, distance)) {
        grabbed_control = g.id;
        set_name(grabbed_name, g.name);
        return true;
      }
    }
  }
  // No part: the press goes to the cockpit panel, whose instrument names the control.
  if (panel && panel->pick(x, y)) {
    set_control_by_pick_id(panel->picked_kind);
    return true;
  }
  // Nothing was hit, yet a control kept by Shift may still be held, and then the press counts as
  // taken and its drag goes on moving that control.
  return grabbed_control > 0;
}

void vehicle::set_control_by_pick_id(std::int32_t pick_id) {
  // The bounds are the lowest and highest ids in pick_ids, so an entry added outside 16 to 93
  // needs them widened. An id in the gaps, such as 50, leaves the grabbed control as it was.
  if (pick_id < 16 || pick_id > 93) return;
  for (const pick_id_entry& e : pick_ids) {
    if (e.pick_id != pick_id) continue;
    grabbed_control = e.control;
    set_name(grabbed_name, e.name);
    return;
  }
}

// Controls fall into two kinds. Sticks and pedals take their value straight from the totals v and
// h, while levers and switches compare v with drag_reference and move one notch each time the
// difference passes a threshold. A picked panel instrument or window gets the move as well, before
// the switch runs.
void vehicle::drag_grabbed_control(int x, int y, std::int32_t /*flags*/, float v, float h) {
  if (panel && (panel->picked_instrument > 0 || panel->picked_window > 0)) {
    panel->move(x, y, v, h);  // a knob turns with the vertical drag
  }
  // Distance dragged since the last accepted step. With a threshold of 0.03 and the reference at
  // 0, v = 0.04 gives one step and sets the reference to 0.04, so the next step up needs v above
  // 0.07.
  const float up = v - drag_reference;
  // A stepped control: +1 up, -1 down past the threshold, 0 in between.
  const auto step = [up](float threshold) { return up > threshold ? 1 : up < -threshold ? -1 : 0; };
  const auto moved = [this, v] { drag_reference = v; };
  // A switch: up sets, down clears, with the check sound on every step.
  const auto switch_flag = [&](std::uint8_t& flag) {
    const int s = step(0.03f);
    if (s > 0 && !flag) {
      flag = 1;
    } else if (s < 0 && flag) {
      flag = 0;
    } else {
      // The flag already has the wanted value, so there is no sound and the reference stays where
      // it was; the drag has to come back past it to switch the other way.
      return;
    }
    play_slot(check_slot);
    moved();
  };
  // Moves a 0 to 1 lever by 0.1 for each step. A large jump still counts as one step, because the
  // reference then goes to v itself, and at the end stop the reference keeps following, so
  // reversing answers at once.
  const auto lever = [&](float& value, int entry) {
    const int s = step(0.01f);
    if (s != 0) {
      value = std::clamp(value + 0.1f * static_cast<float>(s), 0.0f, 1.0f);
      moved();
    }
    automatic_controls[entry] = 1;
  };
  switch (grabbed_control) {
    case 1:
      // The factor 2 gives full deflection at half a unit of drag: h = 0.25 gives 0.5 and h = 0.5
      // gives 1. Pitch is negated, so dragging down makes it positive.
      roll_input = clamp1(2.0f * h, -1.0f, 1.0f);
      pitch_input = clamp1(-2.0f * v, -1.0f, 1.0f);
      automatic_controls[0] = automatic_controls[1] = 1;
      break;
    case 4:
      roll_input = clamp1(h, -1.0f, 1.0f);
      pitch_input = clamp1(-v, -1.0f, 1.0f);
      automatic_controls[0] = automatic_controls[1] = 1;
      break;
    case 37:
      roll_input = clamp1(h, -1.0f, 1.0f);
      pitch_input = clamp1(v, -1.0f, 1.0f);
      automatic_controls[0] = automatic_controls[1] = 1;
      break;
    case 47:
      yaw_input = clamp1(2.0f * h, -1.0f, 1.0f);
      // Zero drag means half throttle here: v = 0.1 gives 0.7, and the ends 0 and 1 are reached at
      // v = -0.25 and 0.25.
      throttle[0] = clamp1(2.0f * v, -0.5f, 0.5f) + 0.5f;
      automatic_controls[2] = automatic_controls[3] = 1;
      break;
    case 3:
      yaw_input = clamp1(2.0f * h, -1.0f, 1.0f);
      automatic_controls[2] = 1;
      break;
    case 7:
      pitch_input = clamp1(2.0f * v, -1.0f, 1.0f);
      automatic_controls[1] = 1;
      break;
    case 8:
      // Types in this enumerator range steer with roll_input and the others with yaw_input.
      // release_grabbed_control makes the same range test to centre the right one, so the two must
      // agree.
      if (type >= type_auto && type <= type_balloon) {
        roll_input = clamp1(2.0f * h, -1.0f, 1.0f);
        automatic_controls[0] = 1;
      } else {
        yaw_input = clamp1(2.0f * h, -1.0f, 1.0f);
        automatic_controls[2] = 1;
      }
      break;
    case 9:
      // The two aileron groups, controls 9 and 10, have opposite signs: v = 0.2 rolls by -0.4 from
      // this one and by 0.4 from the other.
      roll_input = clamp1(-2.0f * v, -1.0f, 1.0f);
      automatic_controls[0] = 1;
      break;
    case 10:
      roll_input = clamp1(2.0f * v, -1.0f, 1.0f);
      automatic_controls[0] = 1;
      break;
    case 2: lever(throttle[0], 3); break;
    case 34:
    case 35: {
      const int engine = grabbed_control == 34 ? 1 : 2;
      // With twin_engines each lever has its own throttle, 1 or 2, and its own entry, 4 or 5;
      // otherwise both levers move the shared throttle[0] and mark entry 3.
      float& value = twin_engines ? throttle[engine] : throttle[0];
      const int entry = twin_engines ? 3 + engine : 3;
      const int s = step(0.01f);
      const float next = std::clamp(value + 0.1f * static_cast<float>(s), 0.0f, 1.0f);
      // Unlike the lever lambda, this moves the reference and marks the entry only when the value
      // changes, so a drag beyond the end stop has to be undone first.
      if (next != value) {
        moved();
        value = next;
        automatic_controls[entry] = 1;
      }
      break;
    }
    case 50:
    case 51: {
      const int engine = grabbed_control == 50 ? 1 : 2;
      // The drag is read as a polar vector: its length sets the power and its direction the angle.
      // No drag gives 0.5, a length of 0.1 gives 0.7 and 0.25 or more gives 1; straight up is
      // angle 0 and straight right is a quarter turn.
      const float r = std::sqrt(v * v + h * h);
      throttle[engine] = clamp1(2.0f * r + 0.5f, -1.0f, 1.0f);
      azimuth_angles[engine - 1] = std::atan2(h, v);
      automatic_controls[3 + engine] = automatic_controls[2] = 1;
      break;
    }
    case 17: lever(prop_pitch, 6); break;
    case 18: lever(mixture, 7); break;
    case 24:
      flow = clamp1(10.0f * v, -1.0f, 1.0f);
      moved();
      automatic_controls[8] = 1;
      break;
    case 26:
    case 27:
      // Only a downward pull acts, by 0.1 for each step, lowering the flow for control 26 and
      // raising it for 27. An upward drag leaves the reference alone.
      if (up < -0.01f) {
        flow = grabbed_control == 26 ? std::max(-1.0f, flow - 0.1f) : std::min(1.0f, flow + 0.1f);
        moved();
      }
      automatic_controls[8] = 1;
      break;
    case 28:
    case 29:
      thrusters[grabbed_control - 28] = clamp1(10.0f * h, -1.5f, 1.5f);
      drag_reference_h = h;
      automatic_controls[9] = 1;
      break;
    case 31:
    case 32:
      if (has_sails) {
        float& sheet = grabbed_control == 31 ? main_sail : jib_sail;
        const float old = sheet;
        // The total h is applied again on each move, so the sheet runs faster the further the
        // mouse is from where it was pressed: h = 0.2 takes off 0.1 per move.
        sheet = clamp1(old - 0.5f * h, -1.5f, 1.5f);
        // A change of sign means that the sail has gone over to the other side, for example from
        // 0.02 to -0.03.
        if ((sheet < 0.0f) != (old < 0.0f)) play_slot(chuter_slot);
        play_slot(winch_slot);
      }
      automatic_controls[10] = 1;
      break;
    case 41:
      // Adds up over the moves like the sails. std::clamp needs gear_max_kf to be zero or more.
      brake = clamp1(brake + v, 0.0f, gear_max_kf);
      automatic_controls[11] = 1;
      break;
    case 5: {
      const int s = step(0.03f);
      const std::int32_t before = flaps;
      // Dragging down extends and dragging up retracts; the tests keep flaps within 0 to 4, and at
      // either end neither the sound nor the reference changes.
      if (s > 0 && flaps >= 1) --flaps;
      if (s < 0 && flaps <= 3) ++flaps;
      if (flaps != before) {
        play_slot(change_slot);
        moved();
      }
      automatic_controls[13] = 1;
      break;
    }
    case 16: {
      const int s = step(0.03f);
      const std::int32_t before = spoilers;
      if (s > 0 && spoilers >= 1) --spoilers;
      if (s < 0 && spoilers <= 5) spoilers = std::min(6, spoilers + 1);
      if (spoilers != before) {
        play_slot(change_slot);
        moved();
      }
      automatic_controls[12] = 1;
      break;
    }
    case 14: {
      const int s = step(0.03f);
      if (s == 0) break;
      trim = s < 0 ? std::min(0.262f, trim + 0.02f) : std::max(-0.262f, trim - 0.02f);
      play_slot(click_slot);
      moved();
      break;
    }
    case 15: {
      // The gear lever is locked while the vehicle stands on the ground.
      if (on_ground) break;
      const int s = step(0.03f);
      if ((s < 0 && !gear_down) || (s > 0 && gear_down)) {
        gear_down = s < 0 ? 1 : 0;
        play_slot(change_slot);
        moved();
      }
      break;
    }
    case 6: {
      const int s = step(0.03f);
      if (s < 0 && hook_down) {
        // With no cable to let go, the hook comes up.
        hook_down = 0;
        play_slot(check_slot);
        moved();
      } else if (s > 0 && !hook_down) {
        hook_down = 1;
        play_slot(check_slot);
        moved();
      }
      break;
    }
    case 25:
      if (step(0.03f) != 0) moved();
      break;
    case 36:
      // The reference is not moved here, so both thresholds are measured from the start of the
      // drag.
      if (up < -0.03f) docked = 0;
      if (up > 0.03f) docked = 1;
      break;
    case 19: switch_flag(engine_on); break;
    case 20: {
      const int s = step(0.03f);
      if (s == 0) break;
      // Clears the controller terms before the autopilot changes state, and drops the grab too, so
      // one press switches it once and further moves reach the default case.
      clear_grabbed_control();
      const std::uint8_t next = s > 0 ? 1 : 0;
      if (next != autopilot_on) autopilot_on = next;
      play_slot(check_slot);
      moved();
      break;
    }
    case 30: switch_flag(auto_sail_on); break;
    case 22: switch_flag(brakes_held); break;
    case 23: switch_flag(reverse); break;
    case 40: {
      // Park (top), reverse, drive (bottom).
      const int s = step(0.03f);
      // Folds the two flags into a gate of three positions, with the held brakes taking
      // precedence. From drive, one step up gives reverse and a second gives park; writing both
      // flags below keeps them from being set together.
      const int position = brakes_held ? 2 : reverse ? 1 : 0;
      const int next = std::clamp(position + s, 0, 2);
      if (next == position) break;
      moved();
      brakes_held = next == 2 ? 1 : 0;
      reverse = next == 1 ? 1 : 0;
      play_slot(check_slot);
      break;
    }
    case 21: {
      const int s = step(0.03f);
      if (s == 0) break;
      cockpit_light = s > 0 ? 1 : 0;
      set_lights(true);
      play_slot(check_slot);
      moved();
      break;
    }
    case 44:
    case 45:
    case 46: {
      const int s = step(0.03f);
      if (s == 0) break;
      std::uint8_t& flag = grabbed_control == 44   ? cabin_lights
                           : grabbed_control == 45 ? nav_lights
                                                   : anchor_lights;
      flag = s > 0 ? 1 : 0;
      set_lights(false);
      play_slot(check_slot);
      moved();
      break;
    }
    case 33: {
      const int s = step(0.03f);
      if ((s > 0 && !doors_open) || (s < 0 && doors_open)) {
        doors_open = s > 0 ? 1 : 0;
        play_slot(change_slot);
        moved();
      }
      break;
    }
    case 39: {
      const int s = step(0.03f);
      // The sense is opposite to the doors above: dragging down switches this on, dragging up
      // switches it off.
      if ((s < 0 && !sweep_on) || (s > 0 && sweep_on)) {
        sweep_on = s < 0 ? 1 : 0;
        play_slot(change_slot);
        moved();
      }
      break;
    }
    case 42: {
      const int s = step(0.03f);
      if (s == 0) break;
      folding_on = s > 0 ? 1 : 0;
      play_slot(change_slot);
      moved();
      break;
    }
    case 38: {
      // This control slides sideways, so it keeps its own horizontal reference; the moved lambda
      // updates just the vertical one.
      const float right = h - drag_reference_h;
      if ((right < -0.03f && !canopy_open) || (right > 0.03f && canopy_open)) {
        canopy_open = right < 0.0f ? 1 : 0;
        play_slot(change_slot);
        drag_reference_h = h;
      }
      break;
    }
    case 48: {
      const int s = step(0.03f);
      if ((s > 0 && !(flight_mode & 1)) || (s < 0 && (flight_mode & 1))) {
        // Switching off clears the whole mode, bit 2 included, because the GPS switch below sets
        // bit 2 only together with bit 1.
        flight_mode = s > 0 ? (flight_mode | 1) : 0;
        play_slot(check_slot);
        moved();
      }
      camera_upright = 0;
      break;
    }
    case 49: {
      const int s = step(0.03f);
      if (s > 0 && !(flight_mode & 2)) {
        flight_mode |= 3;
        camera_upright = 1;
      } else if (s < 0 && (flight_mode & 2)) {
        // Dropping bit 2 alone takes mode 3 back to 1, so the angle mode stays on.
        flight_mode &= ~2;
        camera_upright = 0;
      } else {
        break;
      }
      play_slot(check_slot);
      moved();
      break;
    }
    case 43:
      if (v < drag_reference) {
        // The further down the pull, the longer the horn sounds after the latest move: 0.05 below
        // the reference gives 500 ms from now.
        horn_until = static_cast<std::int32_t>(proxie.clock_ms) +
                     static_cast<std::int32_t>((drag_reference - v) * 10000.0f);
      }
      break;
    default: break;
  }
}

void vehicle::release_grabbed_control(bool recentre) {
  // Shift latches the control: the grab, its name, the references and the automatic_controls marks
  // all survive the release.
  if (platform::os::key_down(platform::os::vk_shift)) return;
  if (recentre) {
    proxie.play_sound(release_scene_sound);
    const bool surface = type >= type_auto && type <= type_balloon;
    switch (grabbed_control) {
      case 1:
      case 4:
      case 37: roll_input = pitch_input = 0.0f; break;
      case 2:
      case 34:
      case 35:
        // All throttles go to rest together, whichever lever was held. For a boat rest is 0.5, the
        // middle of the range.
        for (float& t : throttle) t = type == type_boat ? 0.5f : 0.0f;
        break;
      case 3: yaw_input = 0.0f; break;
      case 7: pitch_input = 0.0f; break;
      case 8: (surface ? roll_input : yaw_input) = 0.0f; break;
      case 9:
      case 10: roll_input = 0.0f; break;
      case 14: trim = 0.0f; break;
      default: break;
    }
  }
  grabbed_control = 0;
  drag_reference = 0.0f;
  drag_reference_h = 0.0f;
  grabbed_name[0] = '\0';
  // Clears the whole array, while clear_grabbed_control clears its first four entries only.
  std::memset(automatic_controls, 0, sizeof automatic_controls);
  if (panel) panel->unpick();
}
