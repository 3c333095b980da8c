// A frame's per-vehicle animation work for a full table of 63 vehicles: the part poses of a main
// mesh with 48 named parts, the emitters, and the sound update over all 2016 buffers (on
// OpenAL Soft's wave-file output, so that no sound card is needed). The frame budget for all of it is 1 ms, of which
// the sounds may take 0.3 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/sound_device.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "vehicles/vehicle.h"

namespace {

namespace fs = std::filesystem;

// Each name becomes one frame in the model that parts_model writes, so the order here also sets
// each part's place along x. With 48 names, one call of find_named_parts has 48 frames to look
// among.
constexpr const char* part_names[] = {
    "elevatorl", "elevatorr", "rudderl",  "aileronl", "aileronr", "stickl",   "stickr",
    "yokel",     "yoker",     "spropl",   "spropr",   "fpropl",   "fpropr",   "srotor",
    "frotor",    "strotor",   "ftrotor",  "pedalr",   "pedall",   "thrott",   "throt1",
    "throt2",    "flapl",     "flapr",    "spoill",   "spoilr",   "flamel",   "flamer",
    "flapsh",    "trimh",     "gearh",    "pitch",    "mixt",     "steer",    "wheel1",
    "wheel2",    "wheel3",    "wheel4",   "doorl",    "doorr",    "camera",   "camerab",
    "sprop1",    "fprop1",    "sprop2",   "fprop2",   "radarl",   "string"};

// Builds a text .x file with one frame of a single triangle per name. The position sits in the
// last row of the row-major matrix, so part 0 stands at x = 0.000000, part 3 at 0.300000 and the
// last, part 47, at 4.700000.
std::string parts_model() {
  std::string x = "xof 0303txt 0032\n";
  int i = 0;
  for (const char* name : part_names) {
    const std::string at = std::to_string(0.1 * i++);
    x += std::string("Frame ") + name + " {\n FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, " +
         at + ",0,0,1;; }\n Mesh { 3; 0;0;0;, 0.1;0;0;, 0;0.1;0;; 1; 3;0,1,2;;\n"
         " MeshMaterialList { 1; 1; 0;; Material { 0.8;0.8;0.8;1.0;; 0.0; 0.0;0.0;0.0;; "
         "0.0;0.0;0.0;; } } }\n}\n";
  }
  return x;
}

// Makes a complete WAV file in memory: a 44-byte header and 2205 samples of 16-bit mono at 22050
// Hz, which is 0.1 s of sound and 4454 bytes in all.
std::string tone() {
  std::string w = "RIFF";
  const std::uint32_t samples = 2205;
  // The bytes are appended in the host's own order. RIFF fields are little-endian, so the file is
  // only valid when made on a little-endian machine.
  const auto u32 = [&w](std::uint32_t v) { w.append(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&w](std::uint16_t v) { w.append(reinterpret_cast<const char*>(&v), 2); };
  // The RIFF size leaves out the first 8 bytes of the file: 36 + 4410 = 4446 for a file of 4454.
  u32(36 + samples * 2);
  w += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(22050);
  // Bytes per second, which must agree with the fields around it: 22050 samples of 2 bytes each.
  u32(44100);
  u16(2);
  u16(16);
  w += "data";
  u32(samples * 2);
  // A sawtooth that repeats every 50 samples, or 441 times a second. Its peak is 49 * 600 = 29400,
  // below the signed 16-bit limit of 32767, so the cast never turns a sample negative.
  for (std::uint32_t i = 0; i < samples; ++i) u16(static_cast<std::uint16_t>((i % 50) * 600));
  return w;
}

// A working folder with vehicles\bench\ for the life of the program.
struct bench_world {
  bench_world() {
    // mkdtemp replaces the six X characters in place, so it needs a writable string that ends in
    // them.
    std::string pattern = (fs::temp_directory_path() / "kestrune-animate-XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
    fs::create_directories(path / "vehicles" / "bench");
    fs::create_directories(path / "sounds");
    // The old folder is noted before the switch, because the destructor goes back to it. The
    // switch itself is needed since the fleet loads its mesh by a relative path.
    previous = fs::current_path();
    fs::current_path(path);
    // The stream is a temporary that closes at the end of the statement, so the model is fully on
    // disk before a vehicle loads it.
    std::ofstream(path / "vehicles" / "bench" / "vehicle.x", std::ios::binary) << parts_model();
  }
  // Leaves the folder before deleting it, so that the process does not stand in a removed
  // directory. The error_code forms keep a failure from throwing out of a destructor.
  ~bench_world() {
    std::error_code ec;
    fs::current_path(previous, ec);
    fs::remove_all(path, ec);
  }
  fs::path path, previous;
};

// Built on the first call and destroyed at program exit, so both benchmarks share one folder.
const bench_world& world() {
  static const bench_world w;
  return w;
}

// 63 vehicles with their frames and parts bound, flying with their engines running.
struct fleet {
  explicit fleet(bool with_sounds) {
    // Called even without sounds, because the first call also makes the model file and switches
    // the working folder that the load below relies on.
    const bench_world& folder = world();
    if (with_sounds) {
      const std::string t = tone();
      // The list has 32 files, all with the same tone; 63 vehicles times 32 gives the 2016
      // buffers. They must be on disk before load_sounds runs further down.
      for (const char* file :
           {"wind.wav", "wave.wav", "walk.wav", "engine.wav", "stall.wav", "break.wav",
            "beep.wav", "chute.wav", "chuter.wav", "turf.wav", "explode.wav", "skid.wav",
            "bounce.wav", "rotor.wav", "flow.wav", "splash.wav", "stress.wav", "bwave.wav",
            "buzzer.wav", "bang.wav", "horn.wav", "thrust.wav", "thruster.wav", "flutter.wav",
            "winch.wav", "start.wav", "stop.wav", "click.wav", "check.wav", "change.wav",
            "inside.wav", "outside.wav"}) {
        std::ofstream(folder.path / "sounds" / file, std::ios::binary) << t;
      }
    }
    for (int i = 0; i < vehicle::max_vehicles; ++i) {
      auto v = std::make_unique<vehicle>();
      std::strcpy(v->name, "bench");
      v->type = type_helicopter;
      // Frames are made from the top down, since each call takes its parent's pointer, which must
      // already be filled in.
      create_frame(nullptr, &v->mass_frame, "mass_frame");
      create_frame(v->mass_frame, &v->body_frame, "body_frame");
      create_frame(v->body_frame, &v->pilot_frame, "pilot_frame");
      create_frame(v->body_frame, &v->view_frame, "view_frame");
      create_frame(v->body_frame, &v->smoke_frame, "smoke_frame");
      hierarchy* main = nullptr;
      create_hierarchy(v->body_frame, &main);
      // The order matters from here: the model is loaded, then set as body_mesh, and only then are
      // its parts looked up and finished.
      main->load("vehicles\\bench\\vehicle.x");
      v->body_mesh = main;
      v->find_named_parts();
      v->finish_parts();
      // The vehicles stand in a row 30 units apart, from x = 0 to x = 1860 for the last one.
      v->mass_frame->set_position(static_cast<float>(i) * 30.0f, 100.0f, 0.0f);
      v->mass_frame->update_world();
      v->size = 10.0f;
      // No physics step runs in these benchmarks, so the state that the animation and the sounds
      // read is set by hand and starts out equal for all vehicles.
      v->engine_on = 1;
      v->engine_rpm = 3000.0f;
      v->rotor_speed = 30.0f;
      v->engine_power = 0.7f;
      v->aileron_angle = 0.1f;
      v->on_ground = 1;
      v->ground_speed = 5.0f;
      // Two emitters of 64 particles make 128 per vehicle and 8064 for the whole fleet.
      v->smoke_entry_count = 2;
      v->smoke_entries[0].particles = 64;
      v->smoke_entries[1].particles = 64;
      if (with_sounds) v->load_sounds();
      vehicles.push_back(std::move(v));
    }
  }
  std::vector<std::unique_ptr<vehicle>> vehicles;
};

void BM_AnimateAndEmitters63(benchmark::State& state) {
  fleet f(false);
  proxie.sim_frame_time = proxie.frame_time = 0.016f;
  for (auto _ : state) {
    // The clock moves once per iteration, not once per vehicle, so the whole fleet is animated at
    // the same time stamp.
    proxie.clock_ms += 33;  // every frame past the 30 ms gate
    for (auto& v : f.vehicles) v->animate();
  }
}
BENCHMARK(BM_AnimateAndEmitters63)->Unit(benchmark::kMicrosecond);

void BM_UpdateSounds2016Buffers(benchmark::State& state) {
  // The configuration file and the variable naming it must be in place before init, because OpenAL
  // Soft reads them when it starts up. The wave driver then writes the mixed sound to out.wav.
  const fs::path conf = world().path / "alsoft.conf";
  std::ofstream(conf) << "[general]\ndrivers=wave\n[wave]\nfile="
                      << (world().path / "out.wav").string() << "\n";
  ::setenv("ALSOFT_CONF", conf.c_str(), 1);
  if (!sound_card.init()) {
    state.SkipWithError("no sound output");
    return;
  }
  {
    // The enclosing block destroys the fleet before sound_card.release, so the vehicles go while
    // the device is still open.
    fleet f(true);
    for (auto _ : state) {
      for (auto& v : f.vehicles) v->update_sounds();
      // One commit follows the updates of all 63 vehicles and is part of the measured time, as it
      // belongs to the cost of a frame.
      sound_card.commit_deferred();
    }
    for (auto& v : f.vehicles) v->stop_sounds();
  }
  sound_card.release();
}
BENCHMARK(BM_UpdateSounds2016Buffers)->Unit(benchmark::kMicrosecond);

}  // namespace
