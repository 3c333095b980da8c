// The default world's models as the build writes them: every .x read by an independent reader
// (assimp, when installed) and by our own, each vehicle's files holding the frames and animation
// sets its animation moves, each main mesh within its triangle budget beside a smaller far mesh,
// and a model the generator cannot write failing the build with the file's name and leaving no
// part of it behind.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/model/x_document.h"
#include "platform/model/x_mesh.h"
#include "platform/os/files.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
namespace model = platform::model;

// The folder is fixed when the test is compiled, so the world must be built there before the tests
// run.
const fs::path world_dir = KS_WORLD_DIR;

// The extension is compared with case, so a file ending in ".X" is passed over. The order of the
// files is whatever the file system gives, and a missing folder throws.
std::vector<fs::path> models() {
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(world_dir)) {
    if (e.is_regular_file() && e.path().extension() == ".x") files.push_back(e.path());
  }
  return files;
}

// A command's exit status and everything it printed.
int run(const std::string& command, std::string& output) {
  output.clear();
  // Error output is joined to the normal output, so the callers can search both in one string.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
  // This is the wait status rather than the bare exit code, so callers should only compare it with
  // 0. A pipe that cannot be opened gives -1, which also counts as failure.
  return pclose(pipe);
}

// The names are kept as sets, so a name used twice in a file counts once and its place in the tree
// is lost.
struct parsed {
  model::x_document doc;
  std::set<std::string> frames, sets;
};

void collect(const model::x_object& o, parsed& p) {
  if (o.is(model::x_id::frame)) p.frames.insert(o.name);
  if (o.is(model::x_id::animation_set)) p.sets.insert(o.name);
  for (const model::x_child& c : o.children) {
    // Only objects nested in place are followed. A reference adds no name where it stands, so a
    // frame has to be defined in the file to be found.
    if (!c.is_reference) collect(*c.object, p);
  }
}

// Names are added to what the result already holds, so each file needs a fresh one. They are
// gathered only after the whole text has parsed; on failure the error tells which step stopped.
bool read(const fs::path& file, parsed& p, std::string& error) {
  std::string text;
  // The limit is 64 MiB.
  if (!platform::os::read_file(file.string(), text, 64u << 20)) {
    error = "cannot read";
    return false;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  if (!model::parse_x({bytes, text.size()}, p.doc, error)) return false;
  for (const model::x_object* o : p.doc.top()) collect(*o, p);
  return true;
}

TEST(WorldModels, AssimpReadsEveryModelTheGeneratorWrites) {
  std::string output;
  if (run("command -v assimp", output) != 0) {
    GTEST_SKIP() << "assimp is not installed (scripts/install-deps installs assimp-utils): the "
                    "built world's models are not read by an independent reader";
  }
  const std::vector<fs::path> files = models();
  // Without a lower bound an empty world folder would pass, as the loop would have nothing to
  // check.
  ASSERT_GT(files.size(), 60u);
  for (const fs::path& f : files) {
    const int status = run("assimp info \"" + f.string() + "\"", output);
    EXPECT_EQ(status, 0) << f << "\n" << output;
    // A file must pass both checks: a printed error fails it even when the command ends with
    // status 0.
    EXPECT_EQ(output.find("ERROR"), std::string::npos) << f << "\n" << output;
  }
}

TEST(WorldModels, OurReaderReadsEveryModelIntoMeshes) {
  for (const fs::path& f : models()) {
    parsed p;
    std::string error;
    ASSERT_TRUE(read(f, p, error)) << f << ": " << error;
    model::x_mesh m;
    ASSERT_TRUE(model::build_x_mesh(p.doc, m, error)) << f << ": " << error;
    // A file can parse and build and still hold no faces, which would draw nothing.
    EXPECT_GT(m.face_count(), 0u) << f;
  }
}

// The frames each vehicle's animation moves, and the animation sets it plays, in its files.
TEST(WorldModels, EachVehicleHoldsTheFramesAndSetsItsAnimationMoves) {
  // These frames are shared by the trainer, trainer_el and ultralight rows, so a name added here
  // is demanded of all three.
  const std::vector<std::string> airplane = {"aileronl", "aileronr", "elevatorl", "elevatorr",
                                             "rudderl",  "spropl",   "fpropl",    "stickl",
                                             "pedall",   "pedalr",   "thrott"};
  struct expected {
    std::string file;
    std::vector<std::string> frames;
    std::vector<std::string> sets;
  };
  // The names are the least a file must hold; extra frames and sets pass. A row with both lists
  // empty still requires the file to exist and parse. The trainer's vehicle.x has two rows, the
  // second for frames the other airplanes are not asked for.
  std::vector<expected> table = {
      {"vehicles/trainer/vehicle.x", airplane, {}},
      {"vehicles/trainer/vehicle.x",
       {"flapl", "flapr", "flapsh", "gearh", "trimh", "lightsl", "lightsr"},
       {}},
      {"vehicles/trainer/gear.x", {"wheel1", "wheel2", "wheel3"}, {"retract"}},
      {"vehicles/trainer/anim.x", {"canopy"}, {"open"}},
      {"vehicles/trainer_el/vehicle.x", airplane, {}},
      {"vehicles/ultralight/vehicle.x", airplane, {}},
      {"vehicles/glider/vehicle.x",
       {"aileronl", "aileronr", "elevatorl", "elevatorr", "rudderl", "stickl", "spoill", "spoilr"},
       {}},
      {"vehicles/jet/vehicle.x",
       {"aileronl", "aileronr", "elevatorl", "elevatorr", "rudderl", "stickl", "thrott", "flamel",
        "flamer"},
       {}},
      {"vehicles/helicopter/vehicle.x",
       {"srotor", "frotor", "strotor", "ftrotor", "stickl", "collect"},
       {}},
      {"vehicles/autogyro/vehicle.x", {"srotor", "frotor", "spropl", "fpropl", "stickl"}, {}},
      {"vehicles/quad/vehicle.x",
       {"sprop1", "fprop1", "sprop2", "fprop2", "sprop3", "fprop3", "sprop4", "fprop4", "camerab",
        "camera"},
       {}},
      {"vehicles/hang_glider/vehicle.x", {"flexwing"}, {}},
      {"vehicles/trike/vehicle.x", {"flexwing", "spropl", "fpropl"}, {}},
      {"vehicles/paraplane/vehicle.x", {"parawing", "spropl", "fpropl"}, {}},
      {"vehicles/para_glider/wing.x", {"canopy", "left", "right"}, {"pull", "left", "close"}},
      {"vehicles/balloon/vehicle.x", {"flamem", "burnerh", "canopyh"}, {}},
      {"vehicles/launch/boat.x", {"stwheel", "radarl", "spropl", "rudderl"}, {}},
      {"vehicles/submarine/vehicle.x", {"stwheel", "radarl", "spropl", "rudderl", "elevatorl"}, {}},
      {"pilots/pilot_a/pilot.x",
       {"hips", "spine", "arm"},
       {"stop", "run", "prone", "pull", "left", "stand", "push", "right"}},
      {"pilots/eject_pilot/pilot.x", {"hips", "spine", "arm"}, {"stand", "left", "stop"}},
      {"pilots/deckhand.x", {"body", "head"}, {"work"}},
      {"common/chute.x", {"canopy"}, {"open"}},
  };
  // The parts the cars and the catamaran keep in files of their own.
  for (const char* car : {"jeep", "amphib"}) {
    for (const char* part : {"stwheel", "wheel1", "wheel2", "wheel3", "wheel4", "wheels"}) {
      // Of a car's six parts only "wheels" must carry an animation set, "roll".
      table.push_back({std::string("vehicles/") + car + "/" + part + ".x",
                       {},
                       std::string(part) == "wheels" ? std::vector<std::string>{"roll"}
                                                     : std::vector<std::string>{}});
    }
  }
  for (const char* part : {"sailb", "sailbl", "sailbr", "sailbf", "sails", "sailsl", "sailsr",
                           "sailsf", "spin", "rudder", "rudder2", "prop", "prop2", "wheel"}) {
    table.push_back({std::string("vehicles/catamaran/") + part + ".x", {}, {}});
  }
  for (const expected& e : table) {
    SCOPED_TRACE(e.file);
    parsed p;
    std::string error;
    ASSERT_TRUE(read(world_dir / e.file, p, error)) << error;
    // Missing names do not stop the test, so one run lists all that a file lacks. A file that
    // cannot be read does stop it, and later rows go unchecked.
    for (const std::string& f : e.frames) EXPECT_TRUE(p.frames.count(f)) << "frame " << f;
    for (const std::string& s : e.sets) EXPECT_TRUE(p.sets.count(s)) << "set " << s;
  }
}

TEST(WorldModels, EachMainMeshKeepsItsTriangleBudgetBesideASmallerFarMesh) {
  int vehicles = 0;
  for (const auto& e : fs::directory_iterator(world_dir / "vehicles")) {
    if (!e.is_directory()) continue;
    for (const char* main : {"vehicle.x", "boat.x"}) {
      const fs::path file = e.path() / main;
      // A folder with neither file is skipped, and one with both would count as two vehicles.
      if (!fs::exists(file)) continue;
      SCOPED_TRACE(file.string());
      ++vehicles;
      std::string error;
      parsed near, far;
      model::x_mesh near_mesh, far_mesh;
      // The mesh is built only if the read succeeded, so the error shown belongs to the step that
      // failed.
      ASSERT_TRUE(read(file, near, error) && model::build_x_mesh(near.doc, near_mesh, error))
          << error;
      EXPECT_LE(near_mesh.face_count(), 6000u);
      ASSERT_TRUE(read(e.path() / "simple.x", far, error) &&
                  model::build_x_mesh(far.doc, far_mesh, error))
          << error;
      // The far mesh must be strictly smaller, so a plain copy of the main mesh fails, whereas a
      // main mesh of exactly 6000 faces is still within its budget.
      EXPECT_LT(far_mesh.face_count(), near_mesh.face_count());
    }
  }
  // The exact count catches a vehicle whose main file is missing, which the loop would skip in
  // silence. Adding or removing a vehicle means changing this number.
  EXPECT_EQ(vehicles, 19);
}

TEST(WorldModels, AModelThatCannotBeWrittenFailsTheBuildWithItsNameAndLeavesNoPart) {
  test_support::temp_folder folder;
  // A folder where the parachute's file goes: the file cannot take its place.
  fs::create_directories(folder.path() / "common" / "chute.x" / "inside");
  std::string output;
  // The quotes keep a path with spaces as one argument. The run is asked for "pilots", and the
  // blocked file lies under "common", so the parachute has to be written as part of that group.
  const int status = run(
      "\"" + std::string(KS_WORLD_GEN) + "\" \"" + folder.path().string() + "\" pilots", output);
  EXPECT_NE(status, 0);
  EXPECT_NE(output.find("chute.x"), std::string::npos) << output;
  // The whole folder is searched, so a partial file left beside any other model written in the run
  // fails the test too.
  for (const auto& e : fs::recursive_directory_iterator(folder.path())) {
    EXPECT_NE(e.path().extension(), ".part") << e.path();
  }
}

TEST(WorldModels, EachScenerysNavaidsFileOpensWithTheFormatsHeader) {
  for (const char* scenery : {"coast", "reef"}) {
    std::string text;
    ASSERT_TRUE(platform::os::read_file((world_dir / "scenery" / scenery / "navaids.txt").string(),
                                        text, 1 << 20));
    // The header is everything before the first "ADF", and it is compared to the byte, including
    // the tabs and the space before each line end. If no "ADF" follows, the whole text is
    // compared.
    EXPECT_EQ(text.substr(0, text.find("ADF")),
              "// Kestrune - NavAids File \n// \n"
              "// Type\tName\tFreq\tEast\tNorth\tHdg\tRange \n"
              "// ----\t----\t----\t----\t-----\t---\t----- \n")
        << scenery;
  }
}

}  // namespace
