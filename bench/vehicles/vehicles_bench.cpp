// Loading-time costs of a vehicle's files: a 256-element elements.cfg read, turned into text
// and saved (the save includes the safe replace and its flush to disk), a vehicle.cfg with every
// key read, and the record made and released.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "vehicles/body_point.h"
#include "vehicles/vehicle.h"

namespace {

namespace fs = std::filesystem;

// A working folder holding vehicles\bench\ for the life of the benchmark program.
struct bench_folder {
  bench_folder() {
    std::string pattern = (fs::temp_directory_path() / "kestrune-bench-XXXXXX").string();
    // mkdtemp fills in the X characters of the string itself and returns null on failure, so path
    // is taken from the pattern only after it succeeds.
    if (mkdtemp(pattern.data())) path = pattern;
    fs::create_directories(path / "vehicles" / "bench");
    // The old working folder is kept for the destructor and must be read before the switch on the
    // next line.
    previous = fs::current_path();
    fs::current_path(path);
  }
  // Steps out of the folder before removing it, and takes error codes so that nothing is thrown
  // while the program shuts down.
  ~bench_folder() {
    std::error_code ec;
    fs::current_path(previous, ec);
    fs::remove_all(path, ec);
  }
  // Replaces any file of that name. Binary mode keeps the line ends as given, and the temporary
  // stream closes at the end of the statement, so the text can be read back as soon as this
  // returns.
  void write(const char* file, const std::string& text) const {
    std::ofstream(path / "vehicles" / "bench" / file, std::ios::binary) << text;
  }
  fs::path path, previous;
};

// One folder serves all benchmarks, made on first use. Each benchmark therefore writes the files
// it needs at its start, as an earlier one may have left other text under the same name.
const bench_folder& folder() {
  static const bench_folder f;
  return f;
}

// A wing, a wheel or a motor in turn, each with the keys the writer gives it.
std::string elements_file() {
  // Each line is a value, a tab and a bracketed key, and an empty line closes a block. The body
  // comes first and counts as an element, which is why the loop starts at 1 and the total is
  // max_elements.
  std::string s = "body\t[element]\n1200\t[mass]\n1500\t[i_xx]\n2000\t[i_yy]\n900\t[i_zz]\n\n";
  for (int i = 1; i < vehicle::max_elements; ++i) {
    // Gives every element its own x: the first gets 0.010000, and element 255 gets 2.550000.
    const std::string x = std::to_string(0.01 * i);
    // Element 1 is a wheel, 2 a motor and 3 a wing. With 256 elements the 255 after the body split
    // evenly, 85 of each kind.
    switch (i % 3) {
      case 0:
        s += "wing\t[element]\n" + x +
             "\t[x]\n0.5\t[y]\n-2\t[z]\n0.05\t[alfa]\n4\t[wing_sur]\n"
             "5.2\t[wing_cla]\n0.03\t[wing_cd0]\n0.04\t[wing_cdi]\n0.02\t[wing_al0]\n"
             "0.3\t[wing_alm]\naileronl\t[control]\n\n";
        break;
      case 1:
        s += "wheel\t[element]\n" + x +
             "\t[x]\n-1.2\t[y]\n1\t[z]\n30000\t[kt]\n3000\t[kd]\n"
             "0.8\t[kf]\n0.02\t[kw]\n1000\t[wkt]\n1000\t[wkd]\n1\t[wkf]\n0.1\t[wkw]\n"
             "20000\t[max_thrust]\n5000\t[max_float]\n1\t[max_land]\n0.3\t[radius]\n"
             "brake\t[control]\n\n";
        break;
      default:
        s += "motor\t[element]\npropvp\t[motor_type]\n" + x +
             "\t[x]\n0\t[y]\n2\t[z]\n"
             "3600\t[fuel_time]\n2700\t[rpm_max]\n600\t[rpm_min]\n180\t[motor_hp]\n"
             "1.9\t[prop_diam]\n5000\t[max_thrust]\n1\t[num_props]\n0.8\t[prop_wash]\n"
             "engine\t[control]\n\n";
        break;
    }
  }
  return s;
}

// Sets only the name, which matches the folder made by bench_folder. No load is called, so the
// benchmarks using this measure single readers and writers on an otherwise new record.
std::unique_ptr<vehicle> bench_vehicle() {
  auto v = std::make_unique<vehicle>();
  std::strcpy(v->name, "bench");
  return v;
}

void BM_ReadElements256(benchmark::State& state) {
  folder().write("elements.cfg", elements_file());
  auto v = bench_vehicle();
  for (auto _ : state) {
    v->read_elements_cfg();
    benchmark::DoNotOptimize(v->element_count);
    // Clearing gives the next read a vehicle without elements again; its cost is part of the
    // measured time.
    v->clear_elements();
  }
}
BENCHMARK(BM_ReadElements256)->Unit(benchmark::kMicrosecond);

void BM_WriteElements256(benchmark::State& state) {
  folder().write("elements.cfg", elements_file());
  auto v = bench_vehicle();
  // Read once outside the loop, so only the writing is timed.
  v->read_elements_cfg();
  std::string text;
  for (auto _ : state) {
    // The same string is used again, so in practice the room grown in the first iteration stays
    // and later ones measure formatting more than allocation.
    text.clear();
    v->write_element(v->root_point, text);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_WriteElements256)->Unit(benchmark::kMicrosecond);

void BM_SaveElements256(benchmark::State& state) {
  folder().write("elements.cfg", elements_file());
  auto v = bench_vehicle();
  v->read_elements_cfg();
  // The target is the same elements.cfg that was read above, so every iteration replaces an
  // existing file rather than making a new one.
  for (auto _ : state) benchmark::DoNotOptimize(v->save_elements_cfg());
}
BENCHMARK(BM_SaveElements256)->Unit(benchmark::kMicrosecond);

void BM_ReadVehicleCfg(benchmark::State& state) {
  std::string cfg = "airplane\t[type]\n";
  // All 65 of these keys take a number, and each gets the same 1.25, for a line such as 1.25, a
  // tab and [mass].
  for (const char* key :
       {"[mass]",          "[crew_mass]",   "[wing_sur]",         "[wing_span]",
        "[wing_dihedral]", "[wing_height]", "[wing_al0]",         "[wing_alm]",
        "[wing_cla]",      "[wing_cd0]",    "[wing_cdi]",         "[cd_flaps]",
        "[al_flaps]",      "[cd_spoilers]", "[al_spoilers]",      "[cd_gear]",
        "[body_area]",     "[body_cd]",     "[cockpit_size]",     "[auto_pilot_gain]",
        "[pilot_x]",       "[pilot_y]",     "[pilot_z]",          "[main_gear_x]",
        "[main_gear_y]",   "[main_gear_z]", "[nose_gear_y]",      "[nose_gear_z]",
        "[camera_x]",      "[camera_y]",    "[camera_z]",         "[cable_x]",
        "[cable_y]",       "[cable_z]",     "[hook_x]",           "[hook_y]",
        "[hook_z]",        "[sink_max]",    "[max_tilt]",         "[max_g]",
        "[min_g]",         "[fuel_time]",   "[rpm_max]",          "[rpm_min]",
        "[motor_hp]",      "[prop_diam]",   "[max_thrust]",       "[max_altitude]",
        "[num_props]",     "[has_gear]",    "[has_flaps]",        "[has_brakes]",
        "[panel_x]",       "[panel_y]",     "[panel_z]",          "[panel_scale]",
        "[rotor_radius]",  "[rotor_mass]",  "[deck_alt]",         "[volume]",
        "[doors_angle]",   "[steer_angle]", "[orientation_gain]", "[rotation_gain]",
        "[climb_gain]"}) {
    cfg += "1.25\t" + std::string(key) + "\n";
  }
  // Adds two keys with words for values, then a remark and an empty line, so the reader also meets
  // lines that carry no key.
  cfg += "prop\t[engine_type]\npilot_a\t[pilot_name]\n// a remark\n\n";
  folder().write("vehicle.cfg", cfg);
  auto v = bench_vehicle();
  // The same record is read into again each time; it is not cleared between iterations.
  for (auto _ : state) benchmark::DoNotOptimize(v->read_vehicle_cfg());
}
BENCHMARK(BM_ReadVehicleCfg)->Unit(benchmark::kMicrosecond);

void BM_ConstructAndRelease(benchmark::State& state) {
  for (auto _ : state) {
    // The pointer goes out of scope at the end of each iteration, so construction and release are
    // both timed.
    auto v = std::make_unique<vehicle>();
    benchmark::DoNotOptimize(v.get());
  }
}
BENCHMARK(BM_ConstructAndRelease)->Unit(benchmark::kMicrosecond);

// A main mesh 11 m wide and 8 m long for the built-in structure.
std::string box_mesh() {
  // A single triangle is enough to span the hull: its corners reach from -5.5 to 5.5 in x, from
  // -0.9 to 1.2 in y and from -4 to 3.5 in z.
  return "xof 0303txt 0032\nMesh hull { 3; -5.5;-0.9;-4;, 5.5;1.2;3.5;, -5.5;1.2;3.5;; 1; "
         "3;0,1,2;;\n MeshMaterialList { 1; 1; 0;; Material { 0.8;0.8;0.8;1.0;; 0.0; "
         "0.0;0.0;0.0;; 0.0;0.0;0.0;; } }\n}\n";
}

// The airplane's point tree cleared and built again over its kept frames and meshes.
void BM_BuildAirplaneStructure(benchmark::State& state) {
  // Both files must be there before load. The settings are kept to the type and the engine, and
  // the mesh gives the size.
  folder().write("vehicle.cfg", "airplane\t[type]\n1\t[has_engine]\n");
  folder().write("vehicle.x", box_mesh());
  auto v = std::make_unique<vehicle>();
  std::strcpy(v->name, "bench");
  // After SkipWithError the loop below runs no iterations, so nothing is built on a vehicle that
  // failed to load.
  if (!v->load("bench", 0)) state.SkipWithError("the vehicle did not load");
  for (auto _ : state) {
    // The old tree has to go before each build. Clearing is timed with the building, while the
    // load above is not.
    v->clear_elements();
    v->build_structure();
    benchmark::DoNotOptimize(v->root_point);
  }
}
BENCHMARK(BM_BuildAirplaneStructure)->Unit(benchmark::kMicrosecond);

// A whole vehicle folder loaded again: vehicle.cfg, structure, meshes and side files.
void BM_LoadVehicle(benchmark::State& state) {
  // Writes the same two files as the structure benchmark, so that this one also works when it is
  // run alone through a filter.
  folder().write("vehicle.cfg", "airplane\t[type]\n1\t[has_engine]\n");
  folder().write("vehicle.x", box_mesh());
  for (auto _ : state) {
    // A new record per iteration keeps every load a first load for its vehicle; making and
    // destroying the record is included in the time.
    auto v = std::make_unique<vehicle>();
    benchmark::DoNotOptimize(v->load("bench", 0));
  }
}
BENCHMARK(BM_LoadVehicle)->Unit(benchmark::kMillisecond);

}  // namespace
