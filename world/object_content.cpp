// The coast's objects and places: its object lists (the airfield, the harbour with its robots,
// the town through a relative list, a market in an absolute one and a subfolder's list), the
// grass texture's tile list for the automatic objects, the draped strips' textures, the cargo
// manifests and cargo, and the start locations and map titles of both sceneries.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "pictures.h"
#include "scenery_layout.h"
#include "world_steps.h"

namespace {

namespace fs = std::filesystem;
using namespace world_pictures;
using world_layout::feature_kind;

constexpr double metres_per_degree = 111120.0;
constexpr double degrees_per_radian = 57.29577951308232;

bool write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

struct place {
  double longitude, latitude;
};

// The point `east` and `north` metres from a feature's centre.
place from(const world_layout::feature& f, double east, double north) {
  return {f.longitude + east / (metres_per_degree * std::cos(f.latitude / degrees_per_radian)),
          f.latitude + north / metres_per_degree};
}

// One geographic list line.
std::string entry(const char* name, place p, float y, float a, float b, float c, float d) {
  char line[256];
  std::snprintf(line, sizeof line, "%s\t%.6f\t%.6f\t%g\t%g\t%g\t%g\t%g\n", name, p.longitude,
                p.latitude, y, a, b, c, d);
  return line;
}

// One relative list line: metres east and north of the include line.
std::string local(const char* name, float x, float z, float y, float a, float b, float c,
                  float d) {
  char line[256];
  std::snprintf(line, sizeof line, "%s\t%g\t%g\t%g\t%g\t%g\t%g\t%g\n", name, x, z, y, a, b, c, d);
  return line;
}

std::string location(place p, float heading) {
  char line[128];
  std::snprintf(line, sizeof line, "%8.6f   %8.6f   %5.3f\n", p.longitude, p.latitude, heading);
  return line;
}

std::string title(place p, const char* text) {
  char line[128];
  std::snprintf(line, sizeof line, "%8.6f   %8.6f   %s\n", p.longitude, p.latitude, text);
  return line;
}

// The airfield: a runway of 2000 x 45 m along the strip from its south-west threshold, its
// taxiway, glide-slope and end lights, the windsock, the hangar and the tower with its beam and
// obstruction light.
std::string airfield() {
  const world_layout::feature& strip = world_layout::find(feature_kind::airfield);
  const double h = strip.heading / degrees_per_radian;
  const double along_e = std::sin(h), along_n = std::cos(h);  // towards the far end
  const double across_e = std::cos(h), across_n = -std::sin(h);
  const auto at = [&](double along, double across) {
    return from(strip, along * along_e + across * across_e, along * along_n + across * across_n);
  };
  // A heading of the models' turn: the local x axis along the runway.
  const float turn = static_cast<float>(-(1.5707963 - h));
  // A heading of the light rows, laid along (cos a, sin a) in east and north.
  const float across_row = static_cast<float>(std::atan2(across_n, across_e));
  std::string s = "\n// The airfield\n\n";
  s += entry("runway_asphalt.jpg", at(-1000, 0), 0, turn, 20, 1, 0.45f);
  s += entry("patch_taxi.jpg", at(-700, 60), 0, turn, 4, 1, 0.25f);
  s += entry("[PathVASI]", at(-700, 30), 0, across_row, 5, 40, 2);
  s += entry("[PathRed]", at(1000, -50), 0, across_row, 5, 100, 1.5f);
  s += entry("windsock.x", at(-800, 80), 0, turn, 1, 1, 1);
  s += entry("group_hangar.x", at(-400, 150), 0, turn, 1, 1, 1);
  s += entry("tower.x", at(0, 150), 0, turn, 1, 1, 1);
  s += entry("[Beam]", at(0, 150), 21, 0, 1, 1, 1);
  s += entry("[Blink]", at(0, 150), 22, 2, 255, 0, 0);
  return s;
}

// The harbour: the quay, the lighthouse, buoys, the robot crane and boat, lamps, the track up
// to the town and the flak.
std::string harbour() {
  const world_layout::feature& f = world_layout::find(feature_kind::harbour);
  const auto at = [&](double east, double north) { return from(f, east, north); };
  std::string s = "\n// The harbour\n\n";
  s += entry("patch_quay.jpg", at(-361, 219), 0, -0.785f, 2, 1, 0.6f);
  s += entry("lighthouse.def", at(-420, 0), 0, 0, 1, 1, 1);
  for (const place p : {at(0, 0), at(100, -100), at(-100, -150)}) {
    s += entry("buoy_float.def", p, 0, 0, 1, 1, 1);
  }
  s += entry("buoy_float.x", at(150, 50), 0, 0, 1, 1, 1);
  s += entry("mast_red.def", at(-300, 330), 12, 0, 1, 1, 1);
  s += entry("anim_robo_crane.x", at(-250, 330), 0, 0.785f, 3, 10, 0);
  s += entry("robo_boat.x", at(-100, 0), 0, 0, 1, 1, 1);
  for (const place p : {at(-330, 250), at(-260, 320), at(-390, 170)}) {
    s += entry("[Light]", p, 6, 30, 1, 0.9f, 0.7f);
  }
  s += entry("track_dirt.jpg", at(-330, 330), 0.3f, 2.507f, 6, 400, 0.3f);
  s += entry("[Fire]", at(-200, 380), 0, 2, 1, 1, 1);
  // The harbour's flak on the quay, the coast's own weapon of that name.
  s += entry("flak.wpn", at(-330, 290), 0, 0, 1, 1, 1);
  return s;
}

// The town's list in metres about its include line: rows of shops and flats along both sides of
// its two streets, houses of three shapes round them, the church, a park and a sign.
std::string town() {
  std::string s = "\n// The town, in metres about its include line\n\n";
  // The main street runs east along z = -30, the cross street north along x = -20.
  for (const float x : {-150.0f, -100.0f, -55.0f, 20.0f, 65.0f, 115.0f, 160.0f}) {
    s += local("block_row.x", x, -14.0f, 0, 0.0f, 1, 1, 1);
    s += local("block_row.x", x, -46.0f, 0, 3.1416f, 1, 1, 1);
  }
  for (const float z : {-100.0f, 40.0f, 85.0f}) {
    s += local("block_row.x", -4.0f, z, 0, -1.5708f, 1, 1, 1);
    s += local("block_row.x", -36.0f, z, 0, 1.5708f, 1, 1, 1);
  }
  const char* houses[] = {"house.x", "house_tall.x", "house_hipped.x"};
  int n = 0;
  for (int row = 0; row < 6; ++row) {
    for (int column = 0; column < 9; ++column, ++n) {
      const float x = -175.0f + 40.0f * static_cast<float>(column) + (row % 2 ? 12.0f : 0.0f);
      const float z = -130.0f + 30.0f * static_cast<float>(row) + (row >= 3 ? 50.0f : 0.0f);
      // Clear of the streets, their rows and the church.
      if (std::fabs(z + 30.0f) < 35.0f || std::fabs(x + 20.0f) < 32.0f) continue;
      if (std::fabs(x) < 25.0f && z > 110.0f) continue;
      s += local(houses[(n * 7) % 3], x, z, 0, 0.25f * static_cast<float>((n * 5) % 7), 1, 1, 1);
    }
  }
  // The outskirts up the slope: houses scattered on a 40 m grid to 650 m out, leaving the
  // harbour's side to the south-east and a few plots empty as gardens and fields.
  for (int i = -16; i <= 16; ++i) {
    for (int j = -16; j <= 16; ++j, ++n) {
      const float x = 40.0f * static_cast<float>(i), z = 40.0f * static_cast<float>(j);
      const float r = std::hypot(x, z);
      if (r < 230.0f || r > 650.0f || (x > 120.0f && z < -120.0f)) continue;
      const unsigned hash = static_cast<unsigned>(i + 37) * 73856093u ^ static_cast<unsigned>(j + 41) * 19349663u;
      if (hash % 100 < 55) continue;
      const float dx = static_cast<float>(hash % 17) - 8.0f, dz = static_cast<float>(hash / 17 % 17) - 8.0f;
      s += local(houses[hash / 289 % 3], x + dx, z + dz, 0, 0.1f * static_cast<float>(hash % 31), 1, 1, 1);
    }
  }
  for (const auto& [x, z] : {std::pair{-300.0f, 260.0f}, {250.0f, 320.0f}, {-420.0f, -200.0f}}) {
    s += local("tree_array.dds", x, z, 0, 20, 6, 10, 60);
  }
  s += local("group_church.x", 0, 140, 0, 0, 1, 1, 1);
  s += local("road_asphalt.jpg", -180, -30, 0, 0, 8, 360, 0);
  s += local("road_asphalt.jpg", -20, -130, 0, 1.5708f, 8, 260, 0);
  s += local("tree_array.dds", 150, 120, 0, 30, 6, 10, 40);
  s += local("sign_decal.dds", -30, -40, 0, 0, 3, 2, 1);
  s += local("[Smoke]", 60, 140, 20, 3, 120, 120, 120);
  return s;
}

bool write_coast(const fs::path& root) {
  const fs::path coast = root / "scenery" / "coast";
  const world_layout::feature& t = world_layout::find(feature_kind::town);
  const world_layout::feature& hills = world_layout::find(feature_kind::hills);
  const world_layout::feature& h = world_layout::find(feature_kind::harbour);
  const world_layout::feature& strip = world_layout::find(feature_kind::airfield);
  const double heading = strip.heading / degrees_per_radian;
  const place threshold = from(strip, -1000 * std::sin(heading), -1000 * std::cos(heading));

  const std::string objects =
      "// The coast's objects\n" + airfield() + harbour() + "\n// The town and its market\n\n" +
      entry("rel_town.txt", from(t, 0, 0), 0, 0.3f, 1, 1, 1) +
      "abs_market.txt\t0\t0\t0\t0\t1\t1\t1\n" +
      entry("[Thermal]", from(hills, 0, 0), 0, 0, 200, 500, 3);
  std::string market = "\n// The market, geographic\n\n";
  for (int i = 0; i < 4; ++i) {
    market += entry("common\\box.x", from(t, 200 + 12 * i, -150), 0, 0, 3, 2, 3);
  }
  std::string north = "\n// The north of the town\n\n";
  for (int i = 0; i < 3; ++i) north += entry("house.x", from(t, -60 + 60 * i, 520), 0, 0, 1, 1, 1);

  std::error_code error;
  fs::create_directories(coast / "town_north", error);
  if (error) return false;
  // Made by the program at its first load from the tile lists, never shipped.
  fs::remove(coast / "auto_objects.txt", error);
  fs::copy_file(coast / "tree.dds", coast / "tree_decal.dds", fs::copy_options::overwrite_existing,
                error);
  const place quay = from(h, -290, 290);
  return !error && write_text(coast / "objects.txt", objects) &&
         write_text(coast / "rel_town.txt", town()) && write_text(coast / "abs_market.txt", market) &&
         write_text(coast / "town_north" / "objects.txt", north) &&
         // The grass texture's tile list, in tile units of the coast's tile size.
         write_text(coast / "grass.txt",
                    "\n// User objects saved in tile units at grass.jpg\n"
                    "// Original tile size = 868.125\n\n"
                    // A farm on every grass tile, its house and barn, a copse and a wood, a
                    // few trees beside them.
                    "house_hipped.x\t0.3\t0.6\t0\t0.5\t1\t1\t1\n"
                    "barn.x\t0.34\t0.64\t0\t0.5\t1\t1\t1\n"
                    "tree_decal.dds\t0.7\t0.2\t0\t0\t6\t9\t1\n"
                    "tree_decal.dds\t0.2\t0.3\t0\t0\t5\t8\t1\n"
                    "tree_array.dds\t0.5\t0.5\t0\t40\t6\t10\t150\n"
                    "tree_array.dds\t0.15\t0.85\t0\t25\t7\t11\t90\n") &&
         write_text(coast / "robo_boat.txt",
                    "on_water\nset_speed 4\nset_sound horn.wav\nplay\nmove 150 0 0 3.1416\n"
                    "wait 4\nplay\nmove 150 0 0 3.1416\nwait 4\ngoto 3\n") &&
         write_text(coast / "anim_robo_crane.txt",
                    "on_ground\nset_fps 10\nwait 6\nmove 20 0 0 0\nwait 6\nmove -20 0 0 0\n"
                    "goto 2\n") &&
         write_text(coast / "manifest.txt",
                    "crate.x 450 kg\nThe harbour's crate of spare parts\n"
                    "net.x 80 kg\nA fishing net\n") &&
         write_text(coast / "abs_cargo.txt",
                    "\n// User objects saved in geographic coordinates\n\n" +
                        entry("crate.x", quay, 0, 0, 1, 1, 1)) &&
         write_text(coast / "locations.txt", location(threshold, static_cast<float>(heading)) +
                                                 location(quay, 0.785f) +
                                                 location(from(t, 0, 0), 0.0f)) &&
         write_text(coast / "titles.txt", title(from(strip, 0, 300), "Airfield") +
                                              title(from(h, 0, 0), "    Harbour") +
                                              title(from(t, 0, 200), "Old Town"));
}

bool write_reef(const fs::path& root) {
  const fs::path reef = root / "scenery" / "reef";
  const world_layout::feature& isle = world_layout::find(feature_kind::isle);
  return write_text(reef / "locations.txt", location(from(isle, 0, 0), 0.0f) +
                                                location(from(isle, -400, 200), 1.571f) +
                                                location(from(isle, 300, -300), 3.142f)) &&
         write_text(reef / "titles.txt", title(from(isle, 0, 0), "Reef Isle") +
                                             title(from(isle, -400, 200), "  West Beach") +
                                             title(from(isle, 300, -300), "South Point"));
}

// The draped strips' textures: asphalt with its markings, taxiway, quay stones, dirt.
bool write_strip_textures(const fs::path& coast) {
  const auto grain = [](float s, float t, std::uint32_t seed) {
    return tiled_noise(s, t, 16, 3, seed);
  };
  using platform::image::format;
  return draw(coast / "runway_asphalt.jpg", format::x8r8g8b8, 256, 256,
              [&](float s, float t) {
                const float g = 0.25f + 0.1f * grain(s, t, 301);
                const bool line = std::fabs(t - 0.5f) < 0.01f && std::fmod(s * 8.0f, 1.0f) < 0.5f;
                const bool edge = t < 0.03f || t > 0.97f;
                return line || edge ? argb(1, 0.9f, 0.9f, 0.9f) : argb(1, g, g, g);
              }) &&
         draw(coast / "patch_taxi.jpg", format::x8r8g8b8, 128, 128,
              [&](float s, float t) {
                const float g = 0.3f + 0.1f * grain(s, t, 302);
                return std::fabs(t - 0.5f) < 0.015f ? argb(1, 0.9f, 0.75f, 0.1f) : argb(1, g, g, g);
              }) &&
         draw(coast / "road_asphalt.jpg", format::x8r8g8b8, 128, 128,
              [&](float s, float t) {
                const float g = 0.22f + 0.1f * grain(s, t, 303);
                const bool line = std::fabs(t - 0.5f) < 0.02f && std::fmod(s * 4.0f, 1.0f) < 0.5f;
                return line ? argb(1, 0.95f, 0.95f, 0.95f) : argb(1, g, g, g);
              }) &&
         draw(coast / "patch_quay.jpg", format::x8r8g8b8, 128, 128,
              [&](float s, float t) {
                const float g = 0.5f + 0.15f * grain(s, t, 304);
                const bool joint = std::fmod(s * 8.0f, 1.0f) < 0.05f || std::fmod(t * 8.0f, 1.0f) < 0.05f;
                return joint ? argb(1, 0.3f, 0.3f, 0.3f) : argb(1, g, g * 0.97f, g * 0.9f);
              }) &&
         draw(coast / "track_dirt.jpg", format::x8r8g8b8, 128, 128, [&](float s, float t) {
           const float g = grain(s, t, 305);
           return argb(1, 0.45f + 0.15f * g, 0.35f + 0.1f * g, 0.22f + 0.08f * g);
         });
}

bool write_object_content(const fs::path& root) {
  std::error_code error;
  fs::create_directories(root / "common", error);
  return !error &&
         write_text(root / "common" / "manifest.txt",
                    "crate.x 500 kg\nA wooden crate of supplies\nbarrel.x 200 kg\nA barrel of fuel\n") &&
         write_coast(root) && write_reef(root) &&
         write_strip_textures(root / "scenery" / "coast");
}

const world_step step("scenery_objects", write_object_content);

}  // namespace
