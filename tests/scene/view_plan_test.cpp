// The drawing order of the near view, the globe view, the view content and the remote camera,
// against the step lists the views must run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/view_plan.h"

namespace {

using flags = view_plan_input::vehicle_flags;

// Joins the first plan.count steps with spaces, so a case can state a whole plan as one literal. A
// step with a vehicle index of 0 or more gets it after a colon, as in "mesh:1"; a negative index
// marks a step tied to no vehicle, which is written as its bare name.
std::string steps_of(const view_plan& plan) {
  std::string out;
  for (int i = 0; i < plan.count; ++i) {
    if (!out.empty()) out += ' ';
    out += view_step_name(plan.steps[i].step);
    if (plan.steps[i].vehicle >= 0) out += ":" + std::to_string(plan.steps[i].vehicle);
  }
  return out;
}

// One row of the table. A vehicle's position in the vector is the index its steps carry in the
// expected text, and current points into the same vector, with -1 for none.
struct plan_case {
  const char* name;
  view_path path;
  std::vector<flags> vehicles;
  int current;
  bool hide_water;
  float near_plane;
  bool shadows;
  float cloud_base;
  bool caustics;
  const char* expected;
};

// The cloud bases are set against this height: 800 puts the weather before the transparent
// objects, while 10 and exactly 100 put it after them, so an equal height counts as below.
constexpr float camera_alt = 100.0f;
// These initialisers are positional: the first flag means in the cockpit, the second a water mask,
// the third a deck. Reordering the members of vehicle_flags would change the cases without a
// compile error.
const flags cockpit{true, false, false};
const flags plain{};
const flags deck{false, false, true};
const flags masked{false, true, false};

TEST(NearViewPlan, ListsTheStepsOfEachPathInOrder) {
  // In the mixed shadow row, vehicle 2 has a mask, so it gets water_mask:2 before the sea and
  // later effects:2, but no mesh or shadow. Vehicle 1 is a deck and is drawn before the overlay;
  // vehicle 0 casts planar_shadow:0 first and is drawn after the overlay.
  const plan_case cases[] = {
      {"cockpit in the loop at near plane 0.3", view_path::near, {cockpit}, 0, false, 0.3f,
       false, 800.0f, false,
       "sky sea terrain objects mesh:0 weather transparent effects_root effects:0"},
      {"cockpit apart at near plane 0.6", view_path::near, {cockpit}, 0, false, 0.6f, false,
       800.0f, false, "sky sea terrain objects weather transparent effects_root cockpit:0"},
      {"cockpit apart with [hide_water]", view_path::near, {cockpit}, 0, true, 0.3f, false,
       800.0f, false, "sky sea terrain objects weather transparent effects_root cockpit:0"},
      {"cloud base at the camera", view_path::near, {}, -1, false, 0.3f, false, camera_alt,
       false, "sky sea terrain objects transparent weather effects_root"},
      {"cloud base below the camera", view_path::near, {}, -1, false, 0.3f, false, 10.0f, false,
       "sky sea terrain objects transparent weather effects_root"},
      {"shadows: a deck first, a water mask before the sea", view_path::near,
       {plain, deck, masked}, -1, false, 0.3f, true, 800.0f, false,
       "sky water_mask:2 sea terrain objects planar_shadow:0 mesh:1 shadow_overlay mesh:0 "
       "weather transparent effects_root effects:0 effects:1 effects:2"},
      {"shadows: a listed deck vehicle draws first and casts none", view_path::near, {deck, plain},
       -1, false, 0.3f, true, 800.0f, false,
       "sky sea terrain objects mesh:0 planar_shadow:1 shadow_overlay mesh:1 weather "
       "transparent effects_root effects:0 effects:1"},
      {"shadows with no vehicle still draw the overlay", view_path::near, {}, -1, false, 0.3f,
       true, 800.0f, false,
       "sky sea terrain objects shadow_overlay weather transparent effects_root"},
      {"under water with caustics", view_path::near, {plain}, -1, false, 0.3f, false, 800.0f,
       true,
       "sky sea terrain objects mesh:0 weather transparent effects_root effects:0 sun_glow "
       "caustics"},
      {"globe view in a cockpit", view_path::globe, {cockpit, plain}, 0, false, 0.3f, true,
       800.0f, true, "earth_shell globe_sky earth mesh:1 effects_root effects:1 cockpit:0"},
      {"view content in a cockpit", view_path::near_content, {plain, cockpit}, 1, false, 0.3f,
       true, 800.0f, true,
       "sky sea terrain objects mesh:0 weather transparent effects_root effects:0 sun_glow "
       "caustics cockpit:1"},
      {"remote camera leaves the current vehicle to its cockpit pass",
       view_path::remote_camera, {plain, plain}, 0, false, 0.3f, false, 800.0f, false,
       "sky sea terrain objects mesh:1 weather transparent effects_root effects:1 cockpit:0"},
  };
  for (const plan_case& c : cases) {
    // One test body runs the whole table, so a failure needs the row's name to be traceable.
    SCOPED_TRACE(c.name);
    view_plan_input in;
    in.path = c.path;
    // The input only points into the row's vector, which outlives the call. For an empty vector
    // the pointer may be null, and the count of 0 is what keeps it from being read.
    in.vehicles = c.vehicles.data();
    in.vehicle_count = static_cast<int>(c.vehicles.size());
    in.current = c.current;
    in.hide_water = c.hide_water;
    in.near_plane = c.near_plane;
    in.vehicle_shadows = c.shadows;
    in.cloud_base = c.cloud_base;
    in.camera_alt = camera_alt;
    in.caustics_on = c.caustics;
    view_plan plan;
    near_view_plan(in, plan);
    EXPECT_EQ(steps_of(plan), c.expected);
  }
}

// Vehicle 0 is both a deck and the cockpit vehicle. The near plane of 0.6 takes it out of the
// vehicle loop, so it has no mesh:0 or effects:0 and, unlike a deck in the loop, casts
// planar_shadow:0. The path is left at its default.
TEST(NearViewPlan, AnInCockpitDeckVehicleDrawnApartCastsItsShadowAndComesLast) {
  const std::vector<flags> vehicles = {flags{true, false, true}, deck};
  view_plan_input in;
  in.vehicles = vehicles.data();
  in.vehicle_count = 2;
  in.current = 0;
  in.near_plane = 0.6f;
  in.vehicle_shadows = true;
  in.cloud_base = 800.0f;
  in.camera_alt = camera_alt;
  view_plan plan;
  near_view_plan(in, plan);
  EXPECT_EQ(steps_of(plan),
            "sky sea terrain objects planar_shadow:0 mesh:1 shadow_overlay weather transparent "
            "effects_root effects:1 cockpit:0");
  EXPECT_TRUE(plan.cockpit_apart);
}

}  // namespace
