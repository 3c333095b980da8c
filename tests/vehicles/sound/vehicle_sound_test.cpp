// The vehicle's 32 sound slots loaded with the vehicle: its own files first, then the shared
// sounds folder, the engine, start and stop sounds chosen by the engine the structure has.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/sound_device.h"
#include "platform/audio/device.h"
#include "scene/scene_proxie.h"
#include "scene_graph/camera.h"
#include "vehicle_fixture.h"
#include "wave_builder.h"
#include "wave_output.h"

namespace {

// A twentieth of a second of 440 Hz, mono and 16 bits, returned as a string because the folder's
// write takes text.
std::string tone() {
  const audio_test::bytes b =
      audio_test::pcm_wave(1, 16, 22050, audio_test::sine16(440.0, 22050, 0.05, 0.5));
  return {b.begin(), b.end()};
}

// Each failure is logged as one line, so the newlines count the failures.
int lines_of(const std::string& log) {
  int n = 0;
  for (char c : log) n += c == '\n';
  return n;
}

class vehicle_sounds : public vehicle_test::vehicle_folder {
 protected:
  // The wave output is chosen before the card is initialised, and both come before the base
  // creates the vehicle.
  void SetUp() override {
    audio_test::use_wave_output();
    ASSERT_TRUE(sound_card.init());
    vehicle_folder::SetUp();
  }
  // The vehicle holds sounds made on this card, so it goes before the card is released.
  void TearDown() override {
    v.reset();
    sound_card.release();
    vehicle_folder::TearDown();
  }
};

TEST_F(vehicle_sounds, MissingSlotsFallBackByEngineAndLogOnceEach) {
  // A helicopter without [has_engine] still takes the jet sound, while a glider falls back to the
  // plain engine.wav.
  const struct sound_case {
    const char* label;
    std::string cfg;
    const char* engine_file;  // the shared engine sound the slot takes
  } cases[] = {
      {"jet", "airplane [type]\r\n1 [has_engine]\r\njet [engine_type]\r\n", "jet_engine.wav"},
      {"rotor only", "helicopter [type]\r\n", "jet_engine.wav"},
      {"propeller", "airplane [type]\r\n1 [has_engine]\r\nprop [engine_type]\r\n",
       "prop_engine.wav"},
      {"no engine", "glider [type]\r\n", "engine.wav"},
  };
  folder.write("sounds/wind.wav", tone());
  folder.write("sounds/car_start.wav", tone());
  write("horn.wav", tone());
  for (const sound_case& c : cases) {
    SCOPED_TRACE(c.label);
    v = vehicle_test::kite();
    // Only the engine sound the case must choose is there.
    for (const char* engine : {"jet_engine.wav", "prop_engine.wav", "engine.wav"}) {
      const std::string file = std::string("sounds/") + engine;
      // Compared as a std::string, so the text decides and not the addresses of two literals.
      if (engine == std::string(c.engine_file)) {
        folder.write(file, tone());
      } else {
        // Removes what an earlier case left behind, so a wrong choice finds no file and shows in
        // the log. Removing a missing file is no error.
        std::filesystem::remove(folder.path() / file);
      }
    }
    write("vehicle.cfg", c.cfg);
    // The lines counted below must come from this load alone.
    app.clear_log();
    ASSERT_TRUE(v->load("Kite", 0));
    EXPECT_NE(v->sounds[3], nullptr);
    EXPECT_NE(v->sounds[0], nullptr);   // wind.wav, shared
    EXPECT_NE(v->sounds[20], nullptr);  // horn.wav, the vehicle's own
    // The start slot stays empty although car_start.wav is there, because none of these vehicles
    // asks for it.
    EXPECT_EQ(v->sounds[25], nullptr);
    const std::string log = app.log_text();
    EXPECT_EQ(log.find(std::string("sounds\\") + c.engine_file), std::string::npos);
    // 32 slots less the three that found a file. A slot that logged both its own path and the
    // shared one would push the count above 29.
    EXPECT_EQ(lines_of(log), 29) << log;  // every slot but 0, 3 and 20, once
    EXPECT_NE(log.find("Failed to load sounds\\stall.wav\n"), std::string::npos);
    v->stop_sounds();
  }
}

// A loaded vehicle's per-step sounds: each slot has a file of the vehicle's own.
class vehicle_step_sounds : public vehicle_sounds {
 protected:
  void SetUp() override {
    vehicle_sounds::SetUp();
    for (const char* file : {"engine.wav", "turf.wav", "beep.wav", "explode.wav", "skid.wav",
                             "inside.wav", "outside.wav", "start.wav"}) {
      write(file, tone());
    }
    // The frames are built and the sounds loaded directly, without a full load, so each test
    // starts from fields it sets itself.
    build_frames();
    v->type = type_auto;
    v->size = 4.0f;
    v->load_sounds();
    v->mass_frame->update_world();
    // The camera is 100 units behind the vehicle and looks along +z towards it.
    eye.set_position(0.0f, 0.0f, -100.0f);
    eye.set_direction(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    eye.update_world();
    eye.publish();
  }
  void TearDown() override {
    // The eye dies with the fixture, so the published camera is cleared first.
    proxie.current_camera = {};
    vehicle_sounds::TearDown();
  }
  platform::audio::sound_buffer& slot(int i) { return *v->sounds[i]; }
  camera eye;
};

TEST_F(vehicle_step_sounds, EngineGroundAndVarioFollowTheState) {
  v->engine_rpm = 3250.0f;  // half of [rpm_max] 6500
  v->on_ground = 1;
  // The ground sound runs at 5000 Hz for each unit of speed: 0.15 gives 750 and stays silent, 1.0
  // below gives 5000 and plays.
  v->ground_speed = 0.15f;  // 750 Hz: below the threshold
  v->vario_climb = 0.5f;
  v->vertical_speed = 2.0f;
  v->update_sounds();
  EXPECT_TRUE(slot(3).playing() && slot(3).looping());
  // Full rpm is 25000 Hz, so half gives 12500. At 100 rpm it would be 385, too low to play, and
  // the loop stops.
  EXPECT_EQ(slot(3).frequency(), 12500);
  EXPECT_FALSE(slot(9).playing());
  EXPECT_TRUE(slot(6).playing());
  EXPECT_FALSE(slot(6).looping());
  EXPECT_EQ(slot(6).frequency(), 17000);
  EXPECT_TRUE(slot(31).playing());  // heard from outside
  EXPECT_FALSE(slot(30).playing());

  v->ground_speed = 1.0f;
  v->engine_rpm = 100.0f;  // 385 Hz
  // The change from off to on is what triggers the start sound, although the engine loop itself is
  // silent at this rpm.
  v->engine_on = 1;
  v->update_sounds();
  EXPECT_TRUE(slot(9).playing());
  EXPECT_EQ(slot(9).frequency(), 5000);
  EXPECT_FALSE(slot(3).playing());
  EXPECT_TRUE(slot(25).playing()) << "the engine started";
  EXPECT_EQ(v->engine_sound_state, 1);
}

TEST_F(vehicle_step_sounds, ASupersonicVehicleBoomsOnceWhenItsConeReachesTheCamera) {
  // The cone's half angle is asin(1 / mach), 30 degrees at mach 2, and the cosine of that is
  // 0.866.
  v->mach = 2.0f;  // the cone's cosine is 0.866
  proxie.near_view = 1;
  eye.set_position(0.0f, 0.0f, 100.0f);  // ahead: outside the cone
  eye.update_world();
  v->update_sounds();
  EXPECT_EQ(v->audible, 0);
  EXPECT_FALSE(slot(10).playing());
  eye.set_position(0.0f, 0.0f, -100.0f);  // behind: inside it
  eye.update_world();
  v->update_sounds();
  EXPECT_EQ(v->audible, 1);
  EXPECT_TRUE(slot(10).playing());
  // Stopped by hand: if it plays after the next update, it was started a second time.
  slot(10).stop();
  v->update_sounds();
  EXPECT_FALSE(slot(10).playing()) << "one boom only";
}

TEST_F(vehicle_step_sounds, InTheCockpitInsideLoopsAndRemoteVehiclesLeaveItAlone) {
  v->inside_view = 1;
  v->update_sounds();
  EXPECT_TRUE(slot(30).playing() && slot(30).looping());
  EXPECT_FALSE(slot(31).playing());

  v->inside_view = 0;
  // The remote update takes its pitch from the power: half of 25000 is 12500, with no rpm set.
  v->engine_power = 0.5f;
  v->root_point = nullptr;
  slot(11).play(true);  // a skid left over: a remote vehicle never skids
  v->update_sounds_remote();
  EXPECT_TRUE(slot(30).playing()) << "inside.wav untouched";
  // The view is from outside now, yet the remote update does not start the outside sound either.
  EXPECT_FALSE(slot(31).playing());
  EXPECT_EQ(slot(3).frequency(), 12500);
  EXPECT_FALSE(slot(11).playing());

  sound_card.sound_on = 0;
  // The power changes but the frequency set before must stay, which shows that the update left the
  // slot alone.
  v->engine_power = 0.8f;
  v->update_sounds();
  EXPECT_EQ(slot(3).frequency(), 12500) << "nothing at all with sound off";
  sound_card.sound_on = 1;
}

TEST_F(vehicle_step_sounds, TheStepsTailAnimatesWhileShownAndStopsSoundsBeyondTheViewDistance) {
  const std::uint32_t clock = proxie.clock_ms;
  proxie.clock_ms = 60000;
  // Rpm and power both stand at half, so the engine is heard whether the own update or the remote
  // one runs.
  v->engine_rpm = 3250.0f;
  v->engine_power = 0.5f;  // what the remote update hears
  v->visibility_tail(false);
  EXPECT_EQ(v->last_animation_ms, 60000);
  EXPECT_TRUE(slot(3).playing());
  // Culled, but within the view distance: the sounds go on, the parts stay.
  v->mass_frame->visible = 0;
  v->mass_frame->camera_distance = proxie.objects_max - 1.0f;
  // Had the parts been animated, the stamp would move on to 60100.
  proxie.clock_ms += 100;
  v->visibility_tail(true);
  EXPECT_EQ(v->last_animation_ms, 60000);
  EXPECT_TRUE(slot(3).playing());
  // One unit beyond the limit instead of one within it is the only change, and both loops stop.
  v->mass_frame->camera_distance = proxie.objects_max + 1.0f;
  v->visibility_tail(false);
  EXPECT_FALSE(slot(3).playing());
  EXPECT_FALSE(slot(31).playing());
  proxie.clock_ms = clock;
}

TEST_F(vehicle_sounds, SixtyThreeVehiclesShareTheSourcesNearestFirst) {
  // Listed in slot order, so engine.wav is slot 3 and horn.wav slot 20.
  static const char* const files[] = {
      "wind.wav",   "wave.wav",    "walk.wav",   "engine.wav",  "stall.wav",  "break.wav",
      "beep.wav",   "chute.wav",   "chuter.wav", "turf.wav",    "explode.wav", "skid.wav",
      "bounce.wav", "rotor.wav",   "flow.wav",   "splash.wav",  "stress.wav", "bwave.wav",
      "buzzer.wav", "bang.wav",    "horn.wav",   "thrust.wav",  "thruster.wav", "flutter.wav",
      "winch.wav",  "start.wav",   "stop.wav",   "click.wav",   "check.wav",  "change.wav",
      "inside.wav", "outside.wav"};
  for (const char* file : files) folder.write(std::string("sounds/") + file, tone());
  std::vector<std::unique_ptr<vehicle>> fleet;
  for (int i = 0; i < vehicle::max_vehicles; ++i) {
    auto f = vehicle_test::kite();
    vehicle_test::make_frames(*f);
    f->type = type_helicopter;
    f->size = 4.0f;
    f->load_sounds();
    // The fleet stands in a row from 20 to 640 units away, and the index gives the order of
    // distance.
    f->mass_frame->set_position(0.0f, 0.0f, 20.0f + 10.0f * static_cast<float>(i));
    f->mass_frame->update_world();
    // Eight loops each: 504 sounds for the sources there are.
    f->engine_rpm = 3250.0f;
    f->rotor_speed = 10.0f;
    f->on_ground = f->in_water = 1;
    f->ground_speed = 5.0f;
    f->afterburner_on = 1;
    // A time far beyond the clock keeps the horn sounding through both rounds.
    f->horn_until = 1 << 30;
    fleet.push_back(std::move(f));
  }
  for (int round = 0; round < 2; ++round) {
    // The far vehicles ask first and could take every source, so the near ones are heard only if
    // sources are taken back from them. The second round runs with the sources already handed out.
    for (int i = vehicle::max_vehicles - 1; i >= 0; --i) fleet[i]->update_sounds();  // far first
    sound_card.commit_deferred();
  }
  EXPECT_TRUE(fleet.front()->sounds[3]->playing()) << "the nearest engine is heard";
  EXPECT_FALSE(fleet.back()->sounds[3]->playing()) << "the farthest gave its source away";
  // The fleet is local to the test, so its sounds end here, before the teardown releases the card.
  for (auto& f : fleet) f->stop_sounds();
}

}  // namespace
