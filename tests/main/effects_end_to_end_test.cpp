// The vehicles' effects as a user meets them in the built world: the jet on the airfield with
// its flames, smokes and trails and the heat plume's second view; the launch's bow spray by its
// speed and its horn steam; a crash's burst and fire, put out by Page Up.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/d3d_app.h"
#include "environment/flame.h"
#include "environment/smoke.h"
#include "environment/sprinkle.h"
#include "log_complaints.h"
#include "platform/os/keys.h"
#include "scene/render_probe.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "scene_graph/mesh.h"
#include "support/program_harness.h"
#include "vehicles/vehicle.h"

namespace {

namespace os = platform::os;

// Counts the passes of one name.
class pass_counter : public render_probe {
 public:
  explicit pass_counter(const char* name) : name_(name) {}
  void begin(const char* name) override { count += name_ == name; }
  void end(const char*) override {}
  int count = 0;

 private:
  std::string name_;
};

std::string settings(const std::string& more) {
  return test_support::client_size_settings(160, 120) + more;
}

int smokes_under(const frame* f) {
  int n = 0;
  for (std::int32_t i = 0; i < f->child_count; ++i) n += f->children[i]->kind == kind_smoke;
  return n;
}

// Sprinkles keep the plain frame's kind.
int sprays_under(const frame* f) {
  int n = 0;
  for (std::int32_t i = 0; i < f->child_count; ++i) {
    n += dynamic_cast<const sprinkle*>(f->children[i]) != nullptr;
  }
  return n;
}

int fires_under(const frame* f) {
  int n = 0;
  for (std::int32_t i = 0; i < f->child_count; ++i) {
    const frame* c = f->children[i];
    n += c->kind == kind_smoke && static_cast<const smoke*>(c)->fire && !c->dead;
  }
  return n;
}

TEST(VehicleEffects, TheJetOnTheAirfieldShowsItsFlamesSmokesTrailsAndHeatPlume) {
  app.clear_log();
  test_support::program_harness program(test_support::default_world{},
                                        settings("1\t[use_refmap]\n1\t[see_heat_plume]\n"));
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.settle());
  ASSERT_TRUE(program.start_situation("Jet - coast airfield"));
  vehicle* v = world.current_vehicle;
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(app.see_heat_plume);
  EXPECT_TRUE(v->engine_on) << "the situation starts it idling";
  // As its files give: two smokes, two flames, two wing-tip trails.
  EXPECT_EQ(v->smoke_count, 2);
  EXPECT_EQ(v->flame_count, 2);
  EXPECT_EQ(v->trail_count, 2);
  for (int i = 0; i < v->smoke_count; ++i) {
    EXPECT_EQ(v->smokes[i]->parent, v->smoke_frame);
    EXPECT_EQ(v->smokes[i]->heat_plume, 1) << "a jet's smokes are plumes";
  }
  for (int s = 89; s <= 93; ++s) {
    if (const mesh* part = v->named_parts[s]) {
      EXPECT_EQ(part->active, 0) << "flame part " << s;
    }
  }

  // Two seconds at the real rate: the second view drawn for the plumes every frame.
  pass_counter second_view("second_view");
  world.probe = &second_view;
  int frames = 0;
  for (float time = 0.0f; time < 2.0f; time += proxie.sim_frame_time, ++frames) {
    ASSERT_TRUE(program.settle());
  }
  world.probe = nullptr;
  EXPECT_GE(second_view.count, frames - 1) << "of " << frames << " frames";
  // The flames follow the throttle the situation set.
  for (int i = 0; i < v->flame_count; ++i) {
    // The step's throttle, which moves on a little after the flames took it.
    EXPECT_NEAR(v->flames[i]->scale_x, v->flames[i]->base_size * v->throttle[0], 0.02f);
    EXPECT_GT(v->flames[i]->scale_x, 0.0f);
  }
  const std::string log = app.log_text();
  EXPECT_EQ(log.find("Failed to load"), std::string::npos) << log;
  EXPECT_EQ(main_test::joined(main_test::complaints(log)), "");
}

TEST(VehicleEffects, TheLaunchThrowsItsSprayAboveWalkingPaceAndBlowsSteam) {
  app.clear_log();
  test_support::program_harness program(test_support::default_world{}, settings(""));
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.settle());
  ASSERT_TRUE(program.start_situation("Boat - reef"));
  vehicle* v = world.current_vehicle;
  ASSERT_NE(v, nullptr);
  ASSERT_NE(v->spray, nullptr) << "its bow spray";
  EXPECT_EQ(v->spray->kind, sprinkle::bow_spray);
  EXPECT_EQ(v->spray->parent, v->smoke_frame);

  // Shift+H: the horn's steam, as many puffs as its entry gives, none brighter than a byte.
  program.key('H', true);
  ASSERT_TRUE(program.settle());
  int horn = -1;
  for (int i = 0; i < v->smoke_entry_count; ++i) {
    if (v->smoke_entries[i].horn) horn = i;
  }
  ASSERT_GE(horn, 0);
  ASSERT_LT(horn, v->smoke_count);
  const smoke& steam = *v->smokes[horn];
  EXPECT_GT(steam.count, 0);
  EXPECT_EQ(steam.count, v->smoke_entries[horn].active_puffs);
  for (int i = 0; i < steam.count; ++i) {
    const std::uint32_t c = steam.puff_color(steam.puffs[i], smoke::puff_path::plain);
    EXPECT_LE(c >> 24, static_cast<std::uint32_t>(steam.alpha_max));
  }

  // Full throttle to 4 m/s through the water (the launch tops out near 4.9 there, with the reef's
  // current of 0.8 m/s behind it): a pair born in every sub-step, the newest at its birth alpha.
  // Then the throttle closed down to 2 m/s: none born.
  for (int i = 0; i < 2; ++i) program.key(os::vk_f1 + 3);  // three times the real rate
  if (!v->engine_on) program.key('E');
  const sprinkle& s = *v->spray;
  const auto run_until = [&](float seconds, const auto& reached) {
    for (float time = 0.0f; time < seconds; time += proxie.sim_frame_time) {
      if (!program.settle()) return false;
      if (reached(std::hypot(v->velocity.x, v->velocity.z))) return true;
    }
    return false;
  };
  for (int i = 0; i < 20; ++i) program.key('6');
  ASSERT_TRUE(run_until(60.0f, [&](float speed) { return speed > 4.0f && s.speed > 4.0f; }))
      << "the launch reached 4 m/s";
  EXPECT_EQ(s.emitting, 1);
  EXPECT_GT(s.count, 0);
  EXPECT_EQ(s.alpha[0], s.life_factor * s.fade_rate) << "born this frame at " << s.speed;
  for (int i = 0; i < 20; ++i) program.key('5');
  ASSERT_TRUE(run_until(180.0f, [&](float speed) { return speed < 2.0f && s.speed < 2.0f; }))
      << "the launch slowed to 2 m/s";
  EXPECT_LT(s.alpha[0], s.life_factor * s.fade_rate) << "none born at " << s.speed;
  EXPECT_EQ(main_test::joined(main_test::complaints(app.log_text())), "");
}

TEST(VehicleEffects, ACrashBurstsAndBurnsUntilPageUpRepairs) {
  app.clear_log();
  test_support::program_harness program(test_support::default_world{}, settings(""));
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.settle());
  ASSERT_TRUE(program.start_situation("Airplane - coast circuit"));
  vehicle* v = world.current_vehicle;
  ASSERT_NE(v, nullptr);
  frame* root = world.land.effects_frame;
  ASSERT_NE(root, nullptr);
  const int sprays_before = sprays_under(root);
  ASSERT_EQ(fires_under(v->smoke_frame), 0);

  v->crash(3.0f);
  EXPECT_EQ(sprays_under(root), sprays_before + 1) << "the burst";
  EXPECT_EQ(fires_under(v->smoke_frame), 1) << "the wreck burning";
  ASSERT_TRUE(program.settle());
  EXPECT_EQ(fires_under(v->smoke_frame), 1) << "still burning a frame later";

  program.key(os::vk_prior);  // Page Up repairs; a frame runs after it
  EXPECT_EQ(smokes_under(v->smoke_frame) - v->smoke_count, 0) << "put out";
  EXPECT_FALSE(v->crashed);
}

}  // namespace
